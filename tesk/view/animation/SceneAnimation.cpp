/*
 * Lets one transition run at a time: StartShow and StartHide take the lock and drop a request that
 * finds it taken, and OnShown or OnHidden gives it back. Show and Hide are the steps a subclass
 * replaces, and each must lead to OnShown or OnHidden, or the lock stays taken. The base versions
 * end at once, so a plain hide is over before StartHide returns.
 */
#include "tesk/view/animation/SceneAnimation.h"

#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"

#include "engine/core/Time.h"

namespace Tesk::View {

Controller* SceneAnimation::GetController() const
{
    return m_Controller.Get();
}

void SceneAnimation::SetController(Controller* controller)
{
    m_Controller = controller;
}

void SceneAnimation::StartShow(bool managerCallback)
{
    if (m_Lock) {
        return;
    }
    m_Lock = true;
    m_ManagerCallback = managerCallback;
    m_StartState = StartState::SHOW;
    m_FrameCounter = 0;
}

void SceneAnimation::StartHide(bool managerCallback)
{
    if (m_Lock) {
        return;
    }
    m_Lock = true;
    m_ManagerCallback = managerCallback;
    Hide();
}

void SceneAnimation::OnShown()
{
    // Unlocked before the report, so a callback that starts another transition on this screen is
    // not turned away.
    m_Lock = false;
    if (m_ManagerCallback) {
        Manager::OnShown(m_Controller.Get());
    }
}

void SceneAnimation::OnHidden()
{
    m_Lock = false;
    if (m_ManagerCallback) {
        Manager::OnHidden(m_Controller.Get());
    }
}

void SceneAnimation::HideBeforeShowing()
{
}

void SceneAnimation::Show()
{
    OnShown();
}

void SceneAnimation::Hide()
{
    OnHidden();
}

void SceneAnimation::SetImmediate()
{
}

void SceneAnimation::OnStart()
{
    // A destroyed controller reads as none on both sides, so with no main screen yet every
    // component that names a controller takes the hidden pose.
    if (engine::Application::IsPlaying() && m_Controller.Get() != Manager::MainController()) {
        HideBeforeShowing();
    }
}

void SceneAnimation::OnUpdate()
{
    Tweener::OnUpdate();
    UpdateFrameCounter();
}

void SceneAnimation::UpdateFrameCounter()
{
    if (m_StartState == StartState::IDLE) {
        return;
    }
    ++m_FrameCounter;
    if (m_FrameCounter == WAIT_ANIM_FRAME) {
        const StartState pending = m_StartState;
        // Back to IDLE first: an instant Show reports from inside this call, and a show requested
        // there must keep its own SHOW state.
        m_StartState = StartState::IDLE;
        if (pending == StartState::SHOW) {
            Show();
        } else {
            Hide();
        }
    }
}

void SceneAnimation::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_Controller);
}

} // namespace Tesk::View
