#pragma once

#include <string_view>

namespace engine {
class StateAnimator;
}

namespace Tesk::Animations {

class FrameAnimation;

// Frame-stepped playback as operations on an animator. Each one first gets the animator's stepper,
// adding one to its object when there is none, so the loop flag can be set before the first play.
// Given no animator, each throws NullReferenceError before anything changes.
class FrameAnimator {
public:
    static void PlayFrame(engine::StateAnimator* animator, std::string_view animationName);
    static void PauseFrame(engine::StateAnimator* animator);
    static void ResumeFrame(engine::StateAnimator* animator);
    static void SetLoopFrame(engine::StateAnimator* animator, bool loop);
    static void SwitchLoopFrame(engine::StateAnimator* animator);
    // The first stepper on the animator's object; animators on one object share it.
    static FrameAnimation* GetFrameAnimation(engine::StateAnimator* animator);
};

} // namespace Tesk::Animations
