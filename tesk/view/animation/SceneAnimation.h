#pragma once

#include "tesk/view/core/Tweener.h"

#include "engine/core/Ref.h"

#include <cstdint>

namespace Tesk::View {

class Controller;

// A screen's show and hide transition. It turns a request into a locked transition: a show starts
// in the fourth per-frame step after its request, a hide at once, and the end goes to the screen
// stack when the request asked for that. Used as it is, its transitions are instant; subclasses
// decide what a show and a hide look like.
class SceneAnimation : public engine::Cloneable<SceneAnimation, Tweener> {
public:
    enum class StartState : int32_t {
        IDLE,
        SHOW,
        HIDE,
    };

    SceneAnimation() = default;

    void StartShow(bool managerCallback);
    void StartHide(bool managerCallback);
    // A subclass calls these when its show or hide has ended.
    void OnShown();
    void OnHidden();

    // The hidden pose, put on at start by every screen but the main one.
    virtual void HideBeforeShowing();
    virtual void Show();
    virtual void Hide();
    // Makes later transitions instant (the base's already are).
    virtual void SetImmediate();

    Controller* GetController() const;
    // The scene names the screen's controller; code never changes it afterwards.
    void SetController(Controller* controller);
    bool IsLocked() const { return m_Lock; }
    // Whether the running (or pending) transition will report its end to the screen stack.
    bool ReportsToManager() const { return m_ManagerCallback; }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // Once, before the first per-frame step: the hidden pose unless this is the main screen.
    void OnStart() override;
    // The tween's step, then the count towards a pending show.
    void OnUpdate() override;

    bool m_Lock = false;
    bool m_ManagerCallback = true;

private:
    static constexpr int32_t WAIT_ANIM_FRAME = 4;

    void UpdateFrameCounter();

    engine::Ref<Controller> m_Controller;
    StartState m_StartState = StartState::IDLE;
    int32_t m_FrameCounter = 0;
};

} // namespace Tesk::View
