/*
 * Runs the per-frame side of the screen stack: a full-view shield that fades around scene loads,
 * the canvases' cameras, the back key and the swipe that closes a screen. One state value decides
 * what may touch the shield: a plain shield goes on only from SHIELD_OFF and comes off only from
 * SHIELD_ON, so neither disturbs a fade or a load. Fades end in Manager, which is told after the
 * state has changed. The gesture is split over frames: the press picks the screen to grab, held
 * frames move it, and the release closes it or shows it again.
 */
#include "tesk/view/core/ManagerObject.h"

#include "tesk/touch/TouchUtils.h"
#include "tesk/view/animation/SceneDefaultAnimation.h"
#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"
#include "tesk/view/core/Markers.h"

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/ScreenMetrics.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/ScrollView.h"

#include <cmath>

namespace Tesk::View {

namespace {

// About a dozen samples at 60 frames a second span the 0.2 s the gesture looks back over.
constexpr size_t kTouchCapacity = 64;
// Starting capacities rather than limits: the buffers are cleared and refilled, so reserving once
// spares repeated allocation.
constexpr size_t kRaycastCapacity = 64;
constexpr size_t kScrollCapacity = 16;

} // namespace

// The getters can return null, so callers check the result.
engine::Camera* ManagerObject::UICamera() const
{
    return m_UiCamera.Get();
}

engine::Camera* ManagerObject::UITopCamera() const
{
    return m_UiTopCamera.Get();
}

engine::SceneObject* ManagerObject::BlurVolume() const
{
    return m_BlurVolume.Get();
}

void ManagerObject::SetParts(const Parts& parts)
{
    m_Canvas = parts.canvas;
    m_BgCamera = parts.bgCamera;
    m_UiCamera = parts.uiCamera;
    m_UiTopCamera = parts.uiTopCamera;
    m_BlurVolume = parts.blurVolume;
    m_Shield = parts.shield;
}

// Has to run before OnCreate, which turns these types into functions once; a later call leaves the
// running eases as they were.
void ManagerObject::SetFadeEaseTypes(EaseType fadeIn, EaseType fadeOut)
{
    m_FadeInEaseType = fadeIn;
    m_FadeOutEaseType = fadeOut;
}

// Covers the same six references that SetParts stores. A part added there needs a line here too,
// or it is left out of the remap.
void ManagerObject::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_Canvas);
    remap.Remap(m_BgCamera);
    remap.Remap(m_UiCamera);
    remap.Remap(m_UiTopCamera);
    remap.Remap(m_BlurVolume);
    remap.Remap(m_Shield);
}

// Creation and start-up -------------------------------------------------------------------------------

void ManagerObject::OnCreate()
{
    engine::SceneObject::KeepAcrossScenes(GetSceneObject());
    // An event system already present is reused, and one is created with its pointer input only
    // when there is none. Either way it is kept across scenes, since IsViewDragPrevent and StartUp
    // rely on a current one.
    engine::EventSystem* eventSystem = engine::EventSystem::Current();
    if (!eventSystem) {
        engine::SceneObject* object = engine::SceneObject::Create("EventSystem");
        eventSystem = object->AddComponent<engine::EventSystem>();
        object->AddComponent<engine::PointerInput>();
    }
    engine::SceneObject::KeepAcrossScenes(eventSystem->GetSceneObject());
    m_Pointer = engine::PointerEvent{};
    m_TouchList.reserve(kTouchCapacity);
    m_UIRaycastResult.reserve(kRaycastCapacity);
    m_VerticalScrolls.reserve(kScrollCapacity);
    m_ScrollScratch.reserve(kScrollCapacity);
    m_FadeInEase = GetEasingFunction(m_FadeInEaseType);
    m_FadeOutEase = GetEasingFunction(m_FadeOutEaseType);
}

// The flag makes later fade requests, and the end of a fade-in, return before they touch the
// shield or Manager.
void ManagerObject::OnDestroy()
{
    m_Destroyed = true;
}

void ManagerObject::OnStart()
{
    StartRoutine(StartUp());
}

engine::Routine ManagerObject::StartUp()
{
    co_await engine::WaitFrames{1};

    if (engine::EventSystem* eventSystem = engine::EventSystem::Current()) {
        const int threshold = eventSystem->GetDragThreshold();
        // Scales the drag threshold to the screen's density, with 160 dpi as the base, and never
        // lowers it. With a threshold of 10, 320 dpi gives 20, while 96 dpi gives 6 and the 10
        // stays. The finite check comes first because converting an infinite or NaN float to int
        // is undefined.
        const float scaled = engine::ScreenMetrics::Dpi() * static_cast<float>(threshold) / 160.0f;
        if (std::isfinite(scaled)) {
            const int truncated = static_cast<int>(std::trunc(scaled));
            eventSystem->SetDragThreshold(std::max(threshold, truncated));
        }
    }
    if (engine::Canvas* own = m_Canvas.Get()) {
        own->SetCamera(m_UiCamera.Get());
    }
    std::vector<engine::Canvas*> canvases;
    engine::Engine::Get().FindComponents(canvases);
    // World-space canvases and those carrying DontChangeCanvasCamera keep their mode and camera;
    // the rest are drawn through the top UI camera. This runs once, so canvases created later are
    // not covered.
    for (engine::Canvas* canvas : canvases) {
        if (canvas->GetRenderMode() == engine::RenderMode::WorldSpace
            || canvas->GetSceneObject()->GetComponent<DontChangeCanvasCamera>()) {
            continue;
        }
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
        canvas->SetCamera(m_UiTopCamera.Get());
    }

    co_await engine::WaitFrames{1};

    // Drops the start-up shield only if it is still a plain one. If a fade has begun during the
    // two waits, the state differs and the shield is left to that fade.
    if (m_State == State::SHIELD_ON) {
        m_State = State::SHIELD_OFF;
        SetActive(false);
    }
}

// Shield and fades --------------------------------------------------------------------------------

void ManagerObject::SetActive(bool active)
{
    m_Active = active;
    if (engine::Image* shield = m_Shield.Get()) {
        shield->GetSceneObject()->SetActive(active);
    }
}

void ManagerObject::SetShieldImageColor(const glm::vec4& color)
{
    if (engine::Image* shield = m_Shield.Get()) {
        shield->SetColor(color);
    }
}

// Shows a fully transparent shield. Calls do not nest: a second one finds SHIELD_ON and returns,
// so a single ShieldOff undoes any number of them.
void ManagerObject::ShieldOn()
{
    if (m_State != State::SHIELD_OFF) {
        return;
    }
    m_State = State::SHIELD_ON;
    SetActive(true);
    SetShieldImageColor(glm::vec4(0.0f));
}

// Same rules as ShieldOn, but visible, using the alpha of m_ShieldColor as well.
void ManagerObject::ShieldOnColor()
{
    if (m_State != State::SHIELD_OFF) {
        return;
    }
    m_State = State::SHIELD_ON;
    SetActive(true);
    SetShieldImageColor(m_ShieldColor);
}

void ManagerObject::ShieldOff()
{
    if (m_State == State::SHIELD_ON) {
        m_State = State::SHIELD_OFF;
        SetActive(false);
    }
}

void ManagerObject::FadeOutScene()
{
    if (m_Destroyed) {
        return;
    }
    // With no duration there is nothing to animate, so Manager is told within this call, before
    // FadeOutScene returns.
    if (Manager::SceneFadeOutDuration() == 0.0f) {
        OnFadedOut();
        return;
    }
    SetActive(true);
    m_StartAlpha = 0.0f;
    m_EndAlpha = 1.0f;
    m_AnimationDuration = Manager::SceneFadeOutDuration();
    Play();
    m_State = State::SHIELD_FADE_OUT;
}

void ManagerObject::FadeInScene()
{
    if (m_Destroyed) {
        return;
    }
    if (Manager::SceneFadeInDuration() == 0.0f) {
        // No fade: it ends at once in every state, the scene load's included, so the main screen
        // is told it is shown and the view never stays behind an opaque shield.
        OnFadedIn();
        return;
    }
    SetActive(true);
    m_StartAlpha = 1.0f;
    m_EndAlpha = 0.0f;
    m_AnimationDuration = Manager::SceneFadeInDuration();
    Play();
    m_State = State::SHIELD_FADE_IN;
}

// Only red, green and blue come from m_ShieldColor; the alpha is eased between the start and end
// values. A linear fade-out at progress 0.25 therefore gives alpha 0.25, whatever alpha the shield
// colour has.
void ManagerObject::ApplyProgress(float progress)
{
    const EasingFunction ease = m_State == State::SHIELD_FADE_IN ? m_FadeInEase : m_FadeOutEase;
    SetShieldImageColor(glm::vec4(glm::vec3(m_ShieldColor), ease(m_StartAlpha, m_EndAlpha, progress)));
}

void ManagerObject::OnEndAnimation()
{
    if (m_State == State::SHIELD_FADE_OUT) {
        OnFadedOut();
    } else if (m_State == State::SHIELD_FADE_IN) {
        OnFadedIn();
    }
}

void ManagerObject::OnFadedOut()
{
    // Set before Manager is called, so anything it triggers already sees the load state, in which
    // ShieldOn and ShieldOff do nothing.
    m_State = State::SCENE_LOADING;
    Manager::OnFadedOut();
}

void ManagerObject::OnFadedIn()
{
    if (m_Destroyed) {
        return;
    }
    // The shield is released before Manager hears of it; a ShieldOn made during that call is then
    // accepted and not undone afterwards.
    m_State = State::SHIELD_OFF;
    SetActive(false);
    Manager::OnFadedIn();
}

// Cameras -----------------------------------------------------------------------------------------

void ManagerObject::ActivateBackgroundCamera(bool active)
{
    if (engine::Camera* camera = m_BgCamera.Get()) {
        camera->GetSceneObject()->SetActive(active);
    }
}

void ManagerObject::ActivateUICameraPostProcessing(bool /*active*/)
{
}

// Per-frame step -----------------------------------------------------------------------------------

void ManagerObject::OnUpdate()
{
    Tweener::OnUpdate();
    UpdateKeyInput();
    UpdateMouseInput();
}

void ManagerObject::UpdateKeyInput()
{
    // While Manager reports an active shield the key press is dropped, not kept for later.
    if (!engine::Input::GetKeyDown(engine::Key::Escape) || Manager::IsActiveShield()) {
        return;
    }
    if (Controller* top = Manager::TopController()) {
        top->OnKeyBack();
    }
}

// The swipe-back gesture ------------------------------------------------------------------------------

void ManagerObject::UpdateMouseInput()
{
    const glm::vec2 pointer = engine::Input::PointerPosition();
    const glm::vec3 position(pointer, 0.0f);

    if (engine::Input::GetPointerDown(0)) {
        m_PrevMousePosition = position;
        m_TouchPosition = position;
        // Forgets the previous grab first, so a press that fails the tests below leaves nothing
        // for the held and release branches to move.
        m_TopAnimation.Reset();
        m_Dragging = false;
        Controller* top = Manager::TopController();
        // Two stacked screens are needed because Manager::Close does nothing with fewer.
        // IsViewDragPrevent comes last: it raycasts, and it reads the m_TouchPosition set just
        // above.
        if (Manager::stackCount() >= 2 && top && top->FullScreen && !IsViewDragPrevent()) {
            auto* slide = dynamic_cast<SceneDefaultAnimation*>(top->Animation.Get());
            if (slide && slide->animationType() == SceneDefaultAnimation::AnimationType::SlideFromRight) {
                m_TopAnimation = slide->GetTransform();
                m_TouchList.clear();
            }
        }
        UpdateVerticalScrolls();
        return;
    }

    if (engine::Input::GetPointer(0)) {
        if (engine::Transform* grabbed = m_TopAnimation.Get()) {
            if (Touch::TouchUtils::IsDragging(glm::vec2(m_TouchPosition), pointer)) {
                m_Dragging = true;
            }
            engine::Camera* camera = m_UiTopCamera.Get();
            if (m_Dragging && camera) {
                const float angle = Touch::TouchUtils::AngleFromRight(pointer - glm::vec2(m_TouchPosition));
                // The direction is measured from the press point, not from the last frame. A drag
                // of 100 across and 20 up is about 11 degrees and moves the screen; 100 by 100 is
                // 45 degrees and does not.
                if (angle < 30.0f || angle > 150.0f) {
                    const float depth = camera->GetNearClipPlane();
                    const glm::vec3 from = camera->ScreenToWorldPoint(glm::vec3(m_PrevMousePosition.x, m_PrevMousePosition.y, depth));
                    const glm::vec3 to = camera->ScreenToWorldPoint(glm::vec3(pointer.x, pointer.y, depth));
                    const float cameraX = camera->GetTransform()->GetPosition().x;
                    // Adds this frame's pointer step, converted to world units, to the current
                    // position. The clamp stops the screen at the camera's centre: from x 0 with
                    // the camera at 0, a step of -0.3 stays at 0.
                    float x = to.x - from.x + grabbed->GetPosition().x;
                    if (x < cameraX) {
                        x = cameraX;
                    }
                    grabbed->SetPosition(glm::vec3(x, 0.0f, grabbed->GetPosition().z));
                    // Once the screen has visibly left its place, its vertical scroll views are
                    // switched off so the content does not scroll during the swipe.
                    if (grabbed->GetPosition().x > cameraX + 0.001f) {
                        EnableVerticalScrolls(false);
                    }
                }
            }
            Touch::TouchUtils::AddCurrentTouchToList(m_TouchList);
        }
        // Updated even when the screen did not move, so a drag that turns horizontal later
        // continues from there instead of jumping by the whole distance.
        m_PrevMousePosition = position;
        return;
    }

    if (engine::Input::GetPointerUp(0)) {
        engine::Transform* grabbed = m_TopAnimation.Get();
        engine::Camera* camera = m_UiTopCamera.Get();
        if (!grabbed || !m_Dragging || !camera) {
            return;
        }
        m_Dragging = false;
        const float height = static_cast<float>(engine::ScreenMetrics::Height());
        // Half the view's width in world units: orthographic size 5 on a 1080 by 1920 screen gives
        // 5 * 1080 / 1920 = 2.8125. Dragging the screen at least that far closes it, and so does a
        // quick swipe to the right over a shorter distance.
        const float half = height > 0.0f
            ? camera->GetOrthographicSize() * static_cast<float>(engine::ScreenMetrics::Width()) / height
            : 0.0f;
        const float cameraX = camera->GetTransform()->GetPosition().x;
        if (grabbed->GetPosition().x >= cameraX + half || Touch::TouchUtils::IsSwipeRight(m_TouchList)) {
            Manager::Close(false);
            return;
        }
        // The drag fell short, so the top screen's show animation is started again and the scroll
        // views disabled during the drag are re-enabled.
        if (Controller* top = Manager::TopController()) {
            if (SceneAnimation* animation = top->Animation.Get()) {
                animation->StartShow(false);
            }
        }
        EnableVerticalScrolls(true);
    }
}

// A hit blocks the swipe in two ways: it lies in the top screen inside a horizontal scroll view,
// which needs the same movement, or it carries PreventDrag itself. The marker counts in any
// screen, but is not looked for on parents.
bool ManagerObject::IsViewDragPrevent()
{
    m_UIRaycastResult.clear();
    m_Pointer.position = glm::vec2(m_TouchPosition);
    bool prevent = false;
    if (engine::EventSystem* eventSystem = engine::EventSystem::Current()) {
        eventSystem->RaycastAll(m_Pointer, m_UIRaycastResult);
        for (const engine::UiHit& hit : m_UIRaycastResult) {
            engine::SceneObject* object = hit.object.Get();
            if (!object) {
                continue;
            }
            if ((IsObjectOfTopScene(object) && FirstParentScrollIsHorizontal(object)) || object->GetComponent<PreventDrag>()) {
                prevent = true;
                break;
            }
        }
    }
    m_UIRaycastResult.clear();
    return prevent;
}

// Climbs the parents of obj, which must not be null, until it meets the top screen's transform;
// that transform itself counts as inside.
bool ManagerObject::IsObjectOfTopScene(engine::SceneObject* obj) const
{
    const Controller* top = Manager::TopController();
    if (!top) {
        return false;
    }
    const engine::Transform* topTransform = top->GetTransform();
    for (const engine::Transform* t = obj->GetTransform(); t; t = t->GetParent()) {
        if (t == topTransform) {
            return true;
        }
    }
    return false;
}

// Starts at obj itself and goes up to the root. A vertical-only scroll view on the way does not
// end the search, so a horizontal one further out still counts.
bool ManagerObject::FirstParentScrollIsHorizontal(engine::SceneObject* obj)
{
    for (engine::SceneObject* o = obj; o; o = o->GetParent()) {
        const auto* scroll = o->GetComponent<engine::ScrollView>();
        if (scroll && scroll->IsHorizontal()) {
            return true;
        }
    }
    return false;
}

// Without a grabbed screen the old list stays, which does no harm because the list is used only
// during a grab.
void ManagerObject::UpdateVerticalScrolls()
{
    engine::Transform* grabbed = m_TopAnimation.Get();
    if (!grabbed) {
        return;
    }
    m_VerticalScrolls.clear();
    m_ScrollScratch.clear();
    grabbed->GetSceneObject()->GetComponentsInChildren(m_ScrollScratch, true);
    for (engine::ScrollView* scroll : m_ScrollScratch) {
        if (scroll->IsVertical()) {
            m_VerticalScrolls.emplace_back(scroll);
        }
    }
    // The scratch list holds raw pointers, so it is emptied before returning; the lasting list
    // holds references that are checked for null at each use.
    m_ScrollScratch.clear();
}

void ManagerObject::EnableVerticalScrolls(bool isEnable)
{
    for (const engine::Ref<engine::ScrollView>& scroll : m_VerticalScrolls) {
        if (engine::ScrollView* view = scroll.Get()) {
            view->SetEnabled(isEnable);
        }
    }
}

} // namespace Tesk::View
