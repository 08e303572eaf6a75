#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {
class StateAnimator;
}

namespace Tesk::Animations {

// Raised where an animator, or its controller, is needed and there is none: the caller's fault,
// reported before the stepper would touch a missing object.
class NullReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The frame count and frame indexes: a float widened to double, rounded to the nearest integer with
// halves to even, then made an int32: both infinities give INT32_MIN, NaN gives 0, finite values
// beyond the range give the nearest limit.
int32_t RoundFrame(float value);

// Plays one state of a state-machine animator in whole frames of its clip: the animator is frozen
// (speed 0) and every frame shows the clip frame nearest to the time elapsed. Put on the animator's
// object by the FrameAnimator operations; it stays there after its run.
class FrameAnimation : public engine::Cloneable<FrameAnimation> {
public:
    // Starts a stepped run of the state (its clip has the same name). A state whose clip has no
    // whole frame is handed to the animator's ordinary playback at speed 1 instead. Throws
    // NullReferenceError without an animator, or for an animator without a controller.
    void Play(engine::StateAnimator* animator, std::string_view animationName);
    void Pause() { m_IsPlaying = false; }
    void Resume() { m_IsPlaying = true; }

    bool loop() const { return m_Loop; }
    void set_loop(bool loop) { m_Loop = loop; }

    // The run as it stands, for tools and tests.
    bool IsPlaying() const { return m_IsPlaying; }
    int32_t AnimationMaxFrame() const { return m_AnimationMaxFrame; }
    float AnimationMaxTime() const { return m_AnimationMaxTime; }
    int32_t CurrentFrame() const { return m_CurrentFrame; }
    float CurrentTime() const { return m_CurrentTime; }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // Every frame while active: advances a stepped run by the frame's scaled duration and shows its
    // frame. Allocates nothing.
    void OnUpdate() override;

private:
    void Setup();
    void PlayFrame(int32_t frame);

    bool m_Loop = false;
    engine::Ref<engine::StateAnimator> m_Animator;
    std::string m_AnimationName;
    int32_t m_AnimationMaxFrame = 0;
    float m_AnimationMaxTime = 0.0f;
    int32_t m_CurrentFrame = 0;
    float m_CurrentTime = 0.0f;
    bool m_IsPlaying = false;
};

} // namespace Tesk::Animations
