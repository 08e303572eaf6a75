/*
 * Shows an animator's clip in whole frames by freezing the animator and replaying the state at a
 * computed position. Play resets the run and calls Setup, which finds the clip's length and frame
 * count and sets the animator's speed. OnUpdate then turns elapsed time into a frame index and
 * hands it to PlayFrame. The loop flag is not reset by Play, so it carries over from run to run.
 */
#include "tesk/animations/FrameAnimation.h"

#include "engine/anim/StateAnimator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <cmath>
#include <limits>

namespace Tesk::Animations {

int32_t RoundFrame(float value)
{
    const double wide = static_cast<double>(value);
    if (std::isnan(wide)) {
        return 0;
    }
    // Must come before the range tests, which would turn positive infinity into INT32_MAX.
    if (std::isinf(wide)) {
        return std::numeric_limits<int32_t>::min();
    }
    // The default floating-point environment rounds to nearest, ties to even.
    const double rounded = std::nearbyint(wide);
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined behaviour.
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(rounded);
}

void FrameAnimation::Play(engine::StateAnimator* animator, std::string_view animationName)
{
    m_Animator = animator;
    m_AnimationName.assign(animationName);
    // Cleared before Setup runs: if Setup finds no clip or throws, a zero count keeps OnUpdate
    // idle even when m_IsPlaying is left over from an earlier run.
    m_AnimationMaxFrame = 0;
    m_AnimationMaxTime = 0.0f;
    m_CurrentFrame = 0;
    m_CurrentTime = 0.0f;

    Setup();

    if (m_AnimationMaxFrame >= 1) {
        // Nothing shows yet: the frozen animator keeps its pose until the next step.
        m_IsPlaying = true;
        return;
    }
    m_IsPlaying = false;
    engine::StateAnimator* target = m_Animator.Get();
    if (!target) {
        throw NullReferenceError("FrameAnimation.Play: no animator to play \"" + m_AnimationName + "\"");
    }
    target->Play(m_AnimationName);
}

void FrameAnimation::Setup()
{
    engine::StateAnimator* animator = m_Animator.Get();
    // Returning quietly leaves the frame count at 0, so Play goes on to its own null test and
    // throws there.
    if (!animator) {
        return;
    }
    if (!animator->GetController()) {
        throw NullReferenceError("FrameAnimation.Play: the animator on \"" + animator->GetSceneObject()->GetName() + "\" has no controller");
    }
    for (const auto& clip : animator->Clips()) {
        if (clip && clip->Name() == m_AnimationName) {
            m_AnimationMaxTime = clip->Length();
            // A clip of 0.5 seconds at 30 frames per second gives 15.
            m_AnimationMaxFrame = RoundFrame(clip->Length() * clip->FrameRate());
            break;
        }
    }
    // The 1 matters too: an earlier stepped run may have left this animator at speed 0.
    animator->SetSpeed(m_AnimationMaxFrame > 0 ? 0.0f : 1.0f);
}

void FrameAnimation::OnUpdate()
{
    // Resume can set the flag with no clip set up, so the count is tested as well; this also keeps
    // the division below away from a zero length.
    if (!m_IsPlaying || m_AnimationMaxFrame < 1) {
        return;
    }
    m_CurrentTime += engine::Time::DeltaTime();
    if (m_CurrentTime > m_AnimationMaxTime) {
        // The overshoot is dropped: the next pass starts on frame 0.
        m_CurrentTime = 0.0f;
        m_IsPlaying = m_Loop;
    }
    // With 15 frames over 0.5 seconds, a time of 0.25 gives 7.5, which rounds to the even 8;
    // PlayFrame then shows position 8/15.
    PlayFrame(RoundFrame(m_CurrentTime / m_AnimationMaxTime * static_cast<float>(m_AnimationMaxFrame)));
}

void FrameAnimation::PlayFrame(int32_t frame)
{
    m_CurrentFrame = frame;
    if (m_AnimationMaxFrame < 1) {
        return;
    }
    // An animator destroyed during the run leaves the stepper nothing to show.
    if (engine::StateAnimator* animator = m_Animator.Get()) {
        animator->Play(m_AnimationName, 0, static_cast<float>(frame) / static_cast<float>(m_AnimationMaxFrame));
    }
}

void FrameAnimation::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_Animator);
}

} // namespace Tesk::Animations
