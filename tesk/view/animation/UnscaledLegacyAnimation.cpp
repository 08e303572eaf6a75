/*
 * Advances a clip by setting its normalized time from real-time deltas. Play resets the clock and
 * takes the clip's state; while the application plays, OnUpdate runs AnimationUpdate, which adds
 * time, clamps it at the clip's length and then sets m_IsEndAnim. The following update disables
 * the state and calls back, so the last pose is written one step before the callback. SetDuration
 * and PauseAtBeginning need no earlier call to Play.
 */
#include "tesk/view/animation/UnscaledLegacyAnimation.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace Tesk::View {

engine::ClipPlayer* UnscaledLegacyAnimation::Animation()
{
    if (!m_Animation.Get()) {
        m_Animation = GetComponent<engine::ClipPlayer>();
    }
    return m_Animation.Get();
}

engine::ClipState* UnscaledLegacyAnimation::CurrentState()
{
    return m_CurrState.Get();
}

void UnscaledLegacyAnimation::Play(const std::string& clip, OnAnimationEndDelegate onAnimationEnd)
{
    m_AccumTime = 0.0f;
    m_CurrClipName = clip;
    // The new clip wins outright: a state left enabled from an unfinished clip would blend with it.
    if (engine::ClipState* previous = CurrentState()) {
        previous->SetEnabled(false);
    }
    engine::ClipPlayer* player = Animation();
    m_CurrState = player ? player->StateRef(clip) : engine::ClipStateRef{};
    if (engine::ClipState* state = CurrentState()) {
        state->SetWeight(1.0f);
        state->SetBlendMode(engine::BlendMode::Blend);
        state->SetWrapMode(engine::WrapMode::Once);
        state->SetNormalizedTime(0.0f);
        state->SetEnabled(true);
    } else {
        // Without the clip the object keeps its pose, but the end still comes, so no transition
        // waits for it forever.
        engine::Log::Format("UnscaledLegacyAnimation: '{0}' has no clip named \"{1}\"", GetSceneObject()->GetName(), clip);
    }
    m_OnAnimationEnd = std::move(onAnimationEnd);
    m_IsPlayingLegacyAnim = true;
    m_IsEndAnim = false;
    // The first step counts from this moment, not from the last update.
    m_TimeAtLastFrame = engine::Time::RealtimeSinceStartup();
}

void UnscaledLegacyAnimation::SetDuration(const std::string& animationName, float duration)
{
    if (duration <= 0.0f) {
        return;
    }
    engine::ClipPlayer* player = Animation();
    engine::ClipState* state = player ? player->GetState(animationName) : nullptr;
    if (!state) {
        return;
    }
    // A clip 1 second long with a duration of 0.25 gets speed 4, so AnimationUpdate covers its
    // length in 0.25 seconds of real time.
    state->SetSpeed(state->Length() / duration);
}

void UnscaledLegacyAnimation::PauseAtBeginning(const std::string& animationName)
{
    engine::ClipPlayer* player = Animation();
    if (!player || !player->Play(animationName)) {
        return;
    }
    if (engine::ClipState* state = player->GetState(animationName)) {
        state->SetTime(0.0f);
    }
    // Sampled while the clip is still playing at time 0; Stop afterwards keeps it from moving on
    // from that pose.
    player->Sample();
    player->Stop();
}

void UnscaledLegacyAnimation::OnUpdate()
{
    if (engine::Application::IsPlaying()) {
        AnimationUpdate();
    }
}

void UnscaledLegacyAnimation::AnimationUpdate()
{
    const float now = engine::Time::RealtimeSinceStartup();
    const float delta = now - m_TimeAtLastFrame;
    m_TimeAtLastFrame = now;
    if (!m_IsPlayingLegacyAnim) {
        return;
    }
    engine::ClipState* state = CurrentState();
    if (m_IsEndAnim) {
        if (state) {
            state->SetEnabled(false);
        }
        m_IsPlayingLegacyAnim = false;
        if (m_OnAnimationEnd) {
            // Copied and called last: the callback may call Play, which replaces m_OnAnimationEnd
            // and sets m_IsPlayingLegacyAnim again.
            const OnAnimationEndDelegate callback = m_OnAnimationEnd;
            callback(m_CurrClipName);
        }
        return;
    }
    // Without a state the length is 0, so this update already reaches the end and the next one
    // calls back.
    const float length = state ? state->Length() : 0.0f;
    const float speed = state ? state->Speed() : 1.0f;
    m_AccumTime += delta * speed;
    if (m_AccumTime >= length) {
        m_AccumTime = length;
        m_IsEndAnim = true;
    }
    if (state) {
        state->SetNormalizedTime(length > 0.0f ? m_AccumTime / length : 1.0f);
    }
}

void UnscaledLegacyAnimation::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_Animation);
}

} // namespace Tesk::View
