/*
 * Forwards playback calls on an animator to a FrameAnimation component kept on the same object.
 * Every operation goes through GetFrameAnimation, which returns the component already there or
 * adds one. Nothing is stored here: the run and the loop flag live in that component.
 */
#include "tesk/animations/FrameAnimator.h"

#include "tesk/animations/FrameAnimation.h"

#include "engine/anim/StateAnimator.h"
#include "engine/core/SceneObject.h"

namespace Tesk::Animations {

FrameAnimation* FrameAnimator::GetFrameAnimation(engine::StateAnimator* animator)
{
    if (!animator || !animator->GetSceneObject()) {
        throw NullReferenceError("FrameAnimator: no animator");
    }
    engine::SceneObject* object = animator->GetSceneObject();
    // Reusing the component preserves its loop flag and current run; a second one would step the
    // same animator independently.
    if (FrameAnimation* existing = object->GetComponent<FrameAnimation>()) {
        return existing;
    }
    return object->AddComponent<FrameAnimation>();
}

void FrameAnimator::PlayFrame(engine::StateAnimator* animator, std::string_view animationName)
{
    GetFrameAnimation(animator)->Play(animator, animationName);
}

void FrameAnimator::PauseFrame(engine::StateAnimator* animator)
{
    GetFrameAnimation(animator)->Pause();
}

void FrameAnimator::ResumeFrame(engine::StateAnimator* animator)
{
    GetFrameAnimation(animator)->Resume();
}

void FrameAnimator::SetLoopFrame(engine::StateAnimator* animator, bool loop)
{
    GetFrameAnimation(animator)->set_loop(loop);
}

void FrameAnimator::SwitchLoopFrame(engine::StateAnimator* animator)
{
    FrameAnimation* stepper = GetFrameAnimation(animator);
    stepper->set_loop(!stepper->loop());
}

} // namespace Tesk::Animations
