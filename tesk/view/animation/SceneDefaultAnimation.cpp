/*
 * Runs a screen's show or hide as a tween from one pose to another. Show and Hide fix the start
 * and end values, record the direction in m_State and start the tween. ApplyProgress then writes
 * each eased pose, and OnEndAnimation reports the end through OnShown or OnHidden. The layout
 * rectangles and the group alpha are looked up on first use and kept in refs. A transition that
 * has nothing to move skips the tween and reports its end within the same call.
 */
#include "tesk/view/animation/SceneDefaultAnimation.h"

#include "tesk/view/core/Manager.h"

#include "engine/core/Log.h"
#include "engine/core/ScreenMetrics.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/LayoutRect.h"

#include <cmath>

namespace Tesk::View {

namespace {

// The hidden pose and the start of a scaling show use this value, while a scaling hide ends at
// exactly 0.
constexpr float kEpsilon = 0.00001f;

} // namespace

void SceneDefaultAnimation::OnCreate()
{
    // Outside play the curves stay null, and ApplyProgress then leaves the view alone.
    if (!engine::Application::IsPlaying()) {
        return;
    }
    const float duration = Manager::SceneAnimationDuration();
    // Not greater than 0 includes a duration that is not a number.
    m_AnimationDuration = duration > 0.0f ? duration : Manager::kTransitionDuration;
    // The curves are resolved once here, so a SetEaseTypes call after creation does not change the
    // ones in use.
    m_ShowEase = GetEasingFunction(m_ShowEaseType);
    m_HideEase = GetEasingFunction(m_HideEaseType);
}

engine::LayoutRect* SceneDefaultAnimation::RectTransform()
{
    // A failed lookup is not remembered: while the ref is empty, each call tries again. The cast
    // gives null for an object with a plain transform.
    if (!m_RectTransform.Get()) {
        m_RectTransform = dynamic_cast<engine::LayoutRect*>(GetTransform());
    }
    return m_RectTransform.Get();
}

engine::GroupAlpha* SceneDefaultAnimation::CanvasGroup()
{
    if (!m_CanvasGroup.Get()) {
        m_CanvasGroup = GetComponent<engine::GroupAlpha>();
    }
    return m_CanvasGroup.Get();
}

engine::LayoutRect* SceneDefaultAnimation::CanvasRectTransform()
{
    if (!m_CanvasRectTransform.Get()) {
        // The search begins at the parent, so a canvas on the view's own object does not count. It
        // stops at the nearest canvas above, even if that one has no layout rectangle, in which
        // case the sizes below fall back to screen pixels.
        for (engine::SceneObject* o = GetSceneObject()->GetParent(); o; o = o->GetParent()) {
            if (o->GetComponent<engine::Canvas>()) {
                m_CanvasRectTransform = dynamic_cast<engine::LayoutRect*>(o->GetTransform());
                break;
            }
        }
    }
    return m_CanvasRectTransform.Get();
}

// Slides are measured in the canvas's own units, the same ones the anchored position uses. On a
// canvas 640 wide, a view hidden to the right sits at x = 640 whatever the pixel width of the
// screen.
float SceneDefaultAnimation::ScreenWidth()
{
    if (engine::LayoutRect* canvas = CanvasRectTransform()) {
        return canvas->GetSizeDelta().x;
    }
    return static_cast<float>(engine::ScreenMetrics::Width());
}

float SceneDefaultAnimation::ScreenHeight()
{
    if (engine::LayoutRect* canvas = CanvasRectTransform()) {
        return canvas->GetSizeDelta().y;
    }
    return static_cast<float>(engine::ScreenMetrics::Height());
}

void SceneDefaultAnimation::HideBeforeShowing()
{
    switch (m_AnimationType) {
    case AnimationType::None:
        break;
    case AnimationType::Fade:
        if (engine::GroupAlpha* group = CanvasGroup()) {
            group->SetAlpha(0.0f);
        }
        break;
    case AnimationType::Scale:
        if (engine::LayoutRect* rect = RectTransform()) {
            rect->SetLocalScale(glm::vec3(kEpsilon));
        }
        break;
    case AnimationType::SlideFromBottom:
        if (engine::LayoutRect* rect = RectTransform()) {
            // Vertical slides also put x back to 0, whereas the horizontal ones below keep the y
            // the view already has.
            rect->SetAnchoredPosition({0.0f, -ScreenHeight()});
        }
        break;
    case AnimationType::SlideFromTop:
        if (engine::LayoutRect* rect = RectTransform()) {
            rect->SetAnchoredPosition({0.0f, ScreenHeight()});
        }
        break;
    case AnimationType::SlideFromLeft:
        if (engine::LayoutRect* rect = RectTransform()) {
            rect->SetAnchoredPosition({-ScreenWidth(), rect->GetAnchoredPosition().y});
        }
        break;
    case AnimationType::SlideFromRight:
        if (engine::LayoutRect* rect = RectTransform()) {
            rect->SetAnchoredPosition({ScreenWidth(), rect->GetAnchoredPosition().y});
        }
        break;
    }
}

// Must run before the tween starts, because it samples the present pose. Fades and slides start
// from that pose, but a scale starts from a fixed value. For example, with SlideFromRight on a
// canvas 640 wide and a view dragged to x = 200, a hide runs from 200 to 640 and a show runs from
// 200 back to 0, both at the same y.
void SceneDefaultAnimation::SetValues(bool show)
{
    engine::LayoutRect* rect = RectTransform();
    const glm::vec2 pos = rect ? rect->GetAnchoredPosition() : glm::vec2(0.0f);
    switch (m_AnimationType) {
    case AnimationType::None:
        break;
    case AnimationType::Fade: {
        const engine::GroupAlpha* group = CanvasGroup();
        // The fallbacks for a missing group or rectangle only keep this method from dereferencing
        // null; Show and Hide end such a transition before the values are used.
        const float a = group ? group->GetAlpha() : 1.0f;
        m_Start = {a, a};
        m_End = show ? glm::vec2(1.0f) : glm::vec2(0.0f);
        break;
    }
    case AnimationType::Scale:
        m_Start = show ? glm::vec2(kEpsilon) : glm::vec2(1.0f);
        m_End = show ? glm::vec2(1.0f) : glm::vec2(0.0f);
        break;
    case AnimationType::SlideFromBottom:
        m_Start = pos;
        m_End = show ? glm::vec2(0.0f) : glm::vec2(0.0f, -ScreenHeight());
        break;
    case AnimationType::SlideFromTop:
        m_Start = pos;
        m_End = show ? glm::vec2(0.0f) : glm::vec2(0.0f, ScreenHeight());
        break;
    case AnimationType::SlideFromLeft:
        m_Start = pos;
        m_End = show ? glm::vec2(0.0f, pos.y) : glm::vec2(-ScreenWidth(), pos.y);
        break;
    case AnimationType::SlideFromRight:
        m_Start = pos;
        m_End = show ? glm::vec2(0.0f, pos.y) : glm::vec2(ScreenWidth(), pos.y);
        break;
    }
}

// None needs nothing and passes at once, Fade needs the group alpha, and the other types need the
// layout rectangle.
bool SceneDefaultAnimation::HasWhatItsTypeNeeds()
{
    const bool ok = m_AnimationType == AnimationType::None
        || (m_AnimationType == AnimationType::Fade ? CanvasGroup() != nullptr : RectTransform() != nullptr);
    if (!ok) {
        engine::Log::Format("SceneDefaultAnimation: '{0}' lacks the {1} its transition needs; the transition ends at once",
            GetSceneObject()->GetName(), m_AnimationType == AnimationType::Fade ? "group alpha" : "layout rectangle");
    }
    return ok;
}

void SceneDefaultAnimation::Show()
{
    SetValues(true);
    if (m_AnimationType == AnimationType::None || !HasWhatItsTypeNeeds()) {
        OnShown();
        return;
    }
    // The direction is set before Play because ApplyProgress chooses its curve by it and
    // OnEndAnimation its report.
    m_State = State::SHOW;
    Play();
}

void SceneDefaultAnimation::Hide()
{
    SetValues(false);
    if (m_AnimationType == AnimationType::None || !HasWhatItsTypeNeeds()) {
        OnHidden();
        return;
    }
    m_State = State::HIDE;
    Play();
}

void SceneDefaultAnimation::SetImmediate()
{
    // The type is overwritten, not suspended: from here on no pose is written, and Show and Hide
    // report at once, until SetAnimationType sets another type.
    m_AnimationType = AnimationType::None;
}

void SceneDefaultAnimation::ApplyProgress(float progress)
{
    const EasingFunction ease = m_State == State::SHOW ? m_ShowEase : m_HideEase;
    if (!ease) {
        return;
    }
    // The curve maps start, end and progress to a value. With a linear curve, a slide from 200 to
    // 640 stands at 420 when progress is 0.5. A fade uses only this x component.
    const float x = ease(m_Start.x, m_End.x, progress);
    switch (m_AnimationType) {
    case AnimationType::None:
        break;
    case AnimationType::Fade:
        if (engine::GroupAlpha* group = CanvasGroup()) {
            group->SetAlpha(x);
        }
        break;
    case AnimationType::Scale:
        if (engine::LayoutRect* rect = RectTransform()) {
            // Depth goes straight to 1, although HideBeforeShowing shrinks all three axes.
            rect->SetLocalScale(glm::vec3(x, ease(m_Start.y, m_End.y, progress), 1.0f));
        }
        break;
    case AnimationType::SlideFromBottom:
    case AnimationType::SlideFromTop:
    case AnimationType::SlideFromLeft:
    case AnimationType::SlideFromRight:
        if (engine::LayoutRect* rect = RectTransform()) {
            // In a horizontal slide, start and end share the same y, so easing both axes serves
            // all four directions.
            rect->SetAnchoredPosition({x, ease(m_Start.y, m_End.y, progress)});
        }
        break;
    }
}

void SceneDefaultAnimation::OnEndAnimation()
{
    // The state goes back to IDLE before the report, so a screen that starts a new transition from
    // inside the report keeps it.
    const State ended = m_State;
    m_State = State::IDLE;
    // If the tween ends while the state is IDLE, neither report is sent.
    if (ended == State::HIDE) {
        OnHidden();
    } else if (ended == State::SHOW) {
        OnShown();
    }
}

void SceneDefaultAnimation::RemapRefs(const engine::RefRemap& remap)
{
    // The base remaps its own refs first. A ref added to this class belongs in this list too.
    SceneAnimation::RemapRefs(remap);
    remap.Remap(m_RectTransform);
    remap.Remap(m_CanvasRectTransform);
    remap.Remap(m_CanvasGroup);
}

} // namespace Tesk::View
