#pragma once

#include "tesk/view/animation/SceneAnimation.h"

#include "engine/core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {
class GroupAlpha;
class LayoutRect;
} // namespace engine

namespace Tesk::View {

// The built-in screen transition: a fade, a scale from almost nothing or a slide from one of the
// four edges, on real time over the screen stack's transition duration. Shows and hides start from
// the view's current alpha or position, so a half-dragged screen slides back, or on out, from where
// the finger left it.
class SceneDefaultAnimation : public engine::Cloneable<SceneDefaultAnimation, SceneAnimation> {
public:
    enum class AnimationType : int32_t {
        None,
        Fade,
        Scale,
        SlideFromBottom,
        SlideFromTop,
        SlideFromLeft,
        SlideFromRight,
    };

    enum class State : int32_t {
        IDLE,
        SHOW,
        HIDE,
    };

    AnimationType animationType() const { return m_AnimationType; }
    // What a scene sets up: the type and the two curves.
    void SetAnimationType(AnimationType type) { m_AnimationType = type; }
    void SetEaseTypes(EaseType show, EaseType hide)
    {
        m_ShowEaseType = show;
        m_HideEaseType = hide;
    }

    void HideBeforeShowing() override;
    void Show() override;
    void Hide() override;
    void SetImmediate() override;

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // At creation: the duration (read once) and the two curves.
    void OnCreate() override;
    void ApplyProgress(float progress) override;
    void OnEndAnimation() override;

    glm::vec2 m_Start{0.0f};
    glm::vec2 m_End{0.0f};
    engine::Ref<engine::LayoutRect> m_RectTransform;
    engine::Ref<engine::LayoutRect> m_CanvasRectTransform;
    engine::Ref<engine::GroupAlpha> m_CanvasGroup;
    State m_State = State::IDLE;
    EasingFunction m_ShowEase = nullptr;
    EasingFunction m_HideEase = nullptr;

private:
    engine::LayoutRect* RectTransform();
    engine::GroupAlpha* CanvasGroup();
    engine::LayoutRect* CanvasRectTransform();
    float ScreenWidth();
    float ScreenHeight();
    // Whether the view carries the layout rectangle or group alpha the type moves; one log line
    // naming the object when not.
    bool HasWhatItsTypeNeeds();
    // Start and end for a show (true) or a hide.
    void SetValues(bool show);

    AnimationType m_AnimationType = AnimationType::SlideFromRight;
    EaseType m_ShowEaseType = EaseType::easeInOutExpo;
    EaseType m_HideEaseType = EaseType::easeInOutExpo;
};

} // namespace Tesk::View
