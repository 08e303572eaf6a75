#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationModule.h"
#include "engine/anim/PoseBinder.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ClipPlayer;

// How a state's pose combines with the other enabled states of its player.
enum class BlendMode {
    Blend,    // weighted average with the other blending states
    Additive, // its change from the clip's first frame, times its weight, added on top
};

// The playback state of one clip of a ClipPlayer, looked up by the clip's name there.
//
// An enabled state gives the object its pose, at the state's time, whenever the player is sampled
// and at every animation step. A state started with ClipPlayer::Play also advances by itself: by
// the frame's game time × speed, from the step after the one in which it was started. A state
// enabled by hand does not advance: its owner sets the time (the framework does, on real time).
class ClipState {
public:
    const std::string& Name() const { return m_Name; }
    const AnimationClip& Clip() const { return *m_Clip; }
    // The clip's length in seconds.
    float Length() const { return m_Clip->Length(); }

    // Clip seconds per second of game time while the state advances by itself; may be negative.
    float Speed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }

    // Seconds from the clip's start; runs past the length under Loop and ClampForever.
    float Time() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    // Time / length; 0 for a clip of length 0.
    float NormalizedTime() const;
    void SetNormalizedTime(float normalizedTime);

    // Share of the pose among the blending states; 0 contributes nothing.
    float Weight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }

    bool Enabled() const { return m_Enabled; }
    // Disabling also ends its advancing by itself.
    void SetEnabled(bool enabled);
    // Whether the state moves with game time (it was started by ClipPlayer::Play and has not
    // stopped).
    bool AdvancesItself() const { return m_Playing; }

    WrapMode GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(WrapMode mode) { m_WrapMode = mode; }
    BlendMode GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(BlendMode mode) { m_BlendMode = mode; }

private:
    friend class ClipPlayer;

    // The time the pose is read at: wrapped under Loop, else held within the clip.
    float SampleTime() const;
    void Rewind();

    std::string m_Name;
    std::shared_ptr<const AnimationClip> m_Clip;
    int m_Id = 0;
    float m_Speed = 1.0f;
    float m_Time = 0.0f;
    float m_Weight = 1.0f;
    bool m_Enabled = false;
    bool m_Playing = false;
    bool m_StartedThisFrame = false;
    bool m_ReachedEnd = false;
    WrapMode m_WrapMode = WrapMode::Once;
    BlendMode m_BlendMode = BlendMode::Blend;
    std::vector<PoseBinder::CurveTarget> m_Targets;
};

// A weak reference to a clip state: null once the player is gone or the clip was removed or
// replaced. What a component keeps across frames instead of a ClipState pointer.
class ClipStateRef {
public:
    ClipStateRef() = default;
    ClipState* Get() const;
    ClipState* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    friend class ClipPlayer;
    ClipStateRef(ClipPlayer* player, int id);

    Ref<ClipPlayer> m_Player;
    int m_Id = 0;
};

// Plays named clips on its object and the object's children: one ClipState per clip.
//
// Bad input: playing a name that the player does not hold does nothing and writes one log line;
// a curve whose path or component is missing is left alone, with one log line for the player.
class ClipPlayer : public Cloneable<ClipPlayer, AnimatedComponent> {
public:
    // Clips -------------------------------------------------------------------------------------

    // Adds a clip under name (the clip's own name when empty), with a fresh state that starts
    // with the clip's wrap mode. A clip already held under that name is replaced, and references
    // to its state read null. A null clip is refused with a log line. The pointer is valid until
    // clips are next added or removed; keep a ClipStateRef instead.
    ClipState* AddClip(std::shared_ptr<const AnimationClip> clip, std::string name = {});
    bool RemoveClip(std::string_view name);
    size_t ClipCount() const { return m_States.size(); }

    // The state of a clip by name, or null. Same validity as AddClip's result.
    ClipState* GetState(std::string_view name);
    const ClipState* GetState(std::string_view name) const;
    ClipState* StateAt(size_t index) { return &m_States[index]; }
    ClipStateRef StateRef(std::string_view name);

    // Playback ------------------------------------------------------------------------------------

    // Starts the named clip advancing by itself and stops every other state of the player. A state
    // that is already advancing keeps its time; any other goes on from its current time (0 unless
    // set). The first pose shows in this frame's animation step. False, with one log line, when the
    // player holds no clip of that name.
    bool Play(std::string_view name);
    // Disables every state (or the named one) and rewinds it to 0. The object keeps its pose.
    void Stop();
    void Stop(std::string_view name);
    // Whether the named state (or any) is enabled, so gives the object its pose.
    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const;
    // Writes the pose of the enabled states at their current times now, without advancing them;
    // also on an inactive object.
    void Sample();

    // Advances the states that advance by themselves, writes the pose, then ends the Once states
    // that reached their end. Allocates nothing.
    void StepAnimation(float deltaTime) override;

private:
    friend class ClipStateRef;

    ClipState* FindById(int id);
    void WritePose();

    std::vector<ClipState> m_States;
    PoseBinder m_Binder;
    int m_NextId = 1;
};

} // namespace engine
