#pragma once

#include "tesk/touch/TouchInfo.h"
#include "tesk/view/core/Tweener.h"

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/EventSystem.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {
class Camera;
class Canvas;
class Image;
class ScrollView;
class SceneObject;
class Transform;
} // namespace engine

namespace Tesk::View {

// The framework's one persistent object, made from the template "ManagerObject": it holds the UI
// cameras, the background camera, the blur volume and the full-view shield, and runs the shield's
// fades, the back key and the swipe-back gesture every frame.
class ManagerObject : public engine::Cloneable<ManagerObject, Tweener> {
public:
    enum class State : int32_t {
        SHIELD_OFF,
        SHIELD_ON,
        SHIELD_FADE_IN,
        SHIELD_FADE_OUT,
        SCENE_LOADING,
    };

    // Shield and fades ------------------------------------------------------------------------------
    // The transparent input shield, only from SHIELD_OFF.
    void ShieldOn();
    void ShieldOnColor();
    // Down again, only from SHIELD_ON.
    void ShieldOff();
    // The view fades out to the opaque shield; at the end Manager::OnFadedOut.
    void FadeOutScene();
    // The view fades in from the opaque shield; at the end Manager::OnFadedIn.
    void FadeInScene();
    void OnFadedOut();
    void OnFadedIn();

    // Cameras ---------------------------------------------------------------------------------------
    void ActivateBackgroundCamera(bool active);
    void ActivateUICameraPostProcessing(bool active);
    engine::Camera* UICamera() const;
    engine::Camera* UITopCamera() const;
    engine::SceneObject* BlurVolume() const;

    // Whether the shield is up.
    bool Active() const { return m_Active; }
    State GetState() const { return m_State; }

    // What the template supplies ------------------------------------------------------------------
    struct Parts {
        engine::Canvas* canvas = nullptr;
        engine::Camera* bgCamera = nullptr;
        engine::Camera* uiCamera = nullptr;
        engine::Camera* uiTopCamera = nullptr;
        engine::SceneObject* blurVolume = nullptr;
        engine::Image* shield = nullptr;
    };
    void SetParts(const Parts& parts);
    void SetFadeEaseTypes(EaseType fadeIn, EaseType fadeOut);
    void SetShieldColor(const glm::vec4& color) { m_ShieldColor = color; }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // At creation: survive scene changes, make sure of an event system, resolve the fade curves.
    void OnCreate() override;
    // When the object goes (at the end of the run): the fades stop answering.
    void OnDestroy() override;
    // Once, before the first frame: the start-up routine.
    void OnStart() override;
    // Every frame: the fade, the back key, the swipe-back gesture.
    void OnUpdate() override;
    void ApplyProgress(float progress) override;
    void OnEndAnimation() override;

private:
    engine::Routine StartUp();
    void SetActive(bool active);
    void SetShieldImageColor(const glm::vec4& color);
    void UpdateKeyInput();

    // The swipe-back gesture.
    void UpdateMouseInput();
    bool IsViewDragPrevent();
    bool IsObjectOfTopScene(engine::SceneObject* obj) const;
    static bool FirstParentScrollIsHorizontal(engine::SceneObject* obj);
    void UpdateVerticalScrolls();
    void EnableVerticalScrolls(bool isEnable);

    engine::Ref<engine::Canvas> m_Canvas;
    engine::Ref<engine::Camera> m_BgCamera;
    engine::Ref<engine::Camera> m_UiCamera;
    engine::Ref<engine::Camera> m_UiTopCamera;
    engine::Ref<engine::SceneObject> m_BlurVolume;
    engine::Ref<engine::Image> m_Shield;
    EaseType m_FadeInEaseType = EaseType::easeInOutExpo;
    EaseType m_FadeOutEaseType = EaseType::easeInOutExpo;
    glm::vec4 m_ShieldColor{0.0f, 0.0f, 0.0f, 1.0f};

    bool m_Active = false;
    bool m_Destroyed = false;
    State m_State = State::SHIELD_OFF;
    EasingFunction m_FadeInEase = nullptr;
    EasingFunction m_FadeOutEase = nullptr;
    float m_StartAlpha = 0.0f;
    float m_EndAlpha = 0.0f;

    glm::vec3 m_TouchPosition{0.0f};
    glm::vec3 m_PrevMousePosition{0.0f};
    engine::Ref<engine::Transform> m_TopAnimation;
    std::vector<engine::Ref<engine::ScrollView>> m_VerticalScrolls;
    std::vector<engine::ScrollView*> m_ScrollScratch; // the search's own list, empty between presses
    std::vector<engine::UiHit> m_UIRaycastResult;
    engine::PointerEvent m_Pointer;
    std::vector<Touch::TouchInfo> m_TouchList;
    bool m_Dragging = false;
};

} // namespace Tesk::View
