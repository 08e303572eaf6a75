/*
 * Plays clips by keeping one state per clip and turning the enabled states into a single pose.
 * Each animation step moves the times of playing states, has WritePose evaluate their curves into
 * the binder, and only then rewinds finished ones. Sample runs the WritePose part alone. Enabled
 * decides whether a state shapes the pose, playing whether its time moves by itself; disabling
 * clears both, and Rewind also resets the time.
 */
#include "engine/anim/ClipPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::string_view OwnerName(const Component& component)
{
    const SceneObject* object = component.GetSceneObject();
    return object ? std::string_view(object->GetName()) : std::string_view("(no object)");
}

} // namespace

// ClipState ---------------------------------------------------------------------------------------

float ClipState::NormalizedTime() const
{
    const float length = Length();
    return length > 0.0f ? m_Time / length : 0.0f;
}

void ClipState::SetNormalizedTime(float normalizedTime)
{
    m_Time = normalizedTime * Length();
}

void ClipState::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    if (!enabled) {
        m_Playing = false;
        m_StartedThisFrame = false;
        m_ReachedEnd = false;
    }
}

float ClipState::SampleTime() const
{
    const float length = Length();
    // A zero length would make std::fmod below return NaN.
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    if (m_WrapMode == WrapMode::Loop) {
        // std::fmod keeps the sign of the time, so negative times need a shift: with length 2, a
        // time of -0.5 gives -0.5 and then 1.5, while 5 gives 1. An infinite time gives NaN and
        // reads as 0.
        float wrapped = std::fmod(m_Time, length);
        if (wrapped < 0.0f) {
            wrapped += length;
        }
        return std::isfinite(wrapped) ? wrapped : 0.0f;
    }
    // std::clamp would pass a NaN time through.
    return m_Time > 0.0f ? std::min(m_Time, length) : 0.0f;
}

void ClipState::Rewind()
{
    SetEnabled(false);
    m_Time = 0.0f;
}

// ClipStateRef ------------------------------------------------------------------------------------

ClipStateRef::ClipStateRef(ClipPlayer* player, int id)
    : m_Player(player)
    , m_Id(id)
{
}

ClipState* ClipStateRef::Get() const
{
    ClipPlayer* player = m_Player.Get();
    return player ? player->FindById(m_Id) : nullptr;
}

// ClipPlayer: clips ---------------------------------------------------------------------------------

ClipState* ClipPlayer::AddClip(std::shared_ptr<const AnimationClip> clip, std::string name)
{
    if (!clip) {
        Log::Format("ClipPlayer on \"{0}\": AddClip was given no clip", OwnerName(*this));
        return nullptr;
    }
    if (name.empty()) {
        name = clip->Name();
    }
    ClipState state;
    state.m_Name = std::move(name);
    // Ids only count up, so a replacement gets a new one and a ClipStateRef to the old state no
    // longer finds a match.
    state.m_Id = m_NextId++;
    state.m_WrapMode = clip->GetWrapMode();
    // Must come before clip is moved away below. Target i belongs to curve i of the clip, which
    // WritePose relies on.
    m_Binder.Bind(*clip, state.m_Targets);
    state.m_Clip = std::move(clip);
    if (ClipState* existing = GetState(state.m_Name)) {
        *existing = std::move(state);
        return existing;
    }
    m_States.push_back(std::move(state));
    return &m_States.back();
}

bool ClipPlayer::RemoveClip(std::string_view name)
{
    const auto removed = std::erase_if(m_States, [name](const ClipState& state) { return state.m_Name == name; });
    return removed > 0;
}

ClipState* ClipPlayer::GetState(std::string_view name)
{
    for (ClipState& state : m_States) {
        if (state.m_Name == name) {
            return &state;
        }
    }
    return nullptr;
}

const ClipState* ClipPlayer::GetState(std::string_view name) const
{
    // The lookup changes nothing in the player, so casting const away here only avoids a second
    // copy of the loop.
    return const_cast<ClipPlayer*>(this)->GetState(name);
}

ClipStateRef ClipPlayer::StateRef(std::string_view name)
{
    ClipState* state = GetState(name);
    return state ? ClipStateRef(this, state->m_Id) : ClipStateRef();
}

ClipState* ClipPlayer::FindById(int id)
{
    for (ClipState& state : m_States) {
        if (state.m_Id == id) {
            return &state;
        }
    }
    return nullptr;
}

// ClipPlayer: playback ------------------------------------------------------------------------------

bool ClipPlayer::Play(std::string_view name)
{
    ClipState* target = GetState(name);
    if (!target) {
        Log::Format("ClipPlayer on \"{0}\": no clip named \"{1}\" to play", OwnerName(*this), name);
        return false;
    }
    // The target is left out so that it keeps its time, whether it is already advancing or was set
    // by hand.
    for (ClipState& state : m_States) {
        if (&state != target) {
            state.Rewind();
        }
    }
    // Only a state that was not advancing skips a step; otherwise calling Play every frame would
    // hold the clip still.
    if (!target->m_Playing) {
        target->m_StartedThisFrame = true;
    }
    target->m_Enabled = true;
    target->m_Playing = true;
    target->m_ReachedEnd = false;
    return true;
}

void ClipPlayer::Stop()
{
    for (ClipState& state : m_States) {
        state.Rewind();
    }
}

void ClipPlayer::Stop(std::string_view name)
{
    if (ClipState* state = GetState(name)) {
        state->Rewind();
    }
}

bool ClipPlayer::IsPlaying(std::string_view name) const
{
    const ClipState* state = GetState(name);
    return state && state->m_Enabled;
}

bool ClipPlayer::IsPlaying() const
{
    return std::any_of(m_States.begin(), m_States.end(), [](const ClipState& state) { return state.m_Enabled; });
}

void ClipPlayer::Sample()
{
    WritePose();
}

void ClipPlayer::WritePose()
{
    SceneObject* root = GetSceneObject();
    if (!root) {
        return;
    }
    // Counted also when nothing plays, so that a property left alone for a pose gets a fresh rest
    // value when it is driven again.
    m_Binder.BeginPose();
    bool any = false;
    for (const ClipState& state : m_States) {
        // Written as a negated comparison so that a NaN weight is skipped too.
        if (!state.m_Enabled || !(state.m_Weight > 0.0f)) {
            continue;
        }
        any = true;
        const float time = state.SampleTime();
        const auto curves = state.m_Clip->Curves();
        for (size_t i = 0; i < curves.size(); ++i) {
            const AnimationCurve& curve = curves[i].curve;
            const float value = curve.Evaluate(time);
            if (state.m_BlendMode == BlendMode::Blend) {
                m_Binder.AddBlend(state.m_Targets[i], value, state.m_Weight);
            } else {
                // Only the change since time 0 is added: a curve that starts at 5 and now reads 7
                // adds 1 at weight 0.5.
                m_Binder.AddAdditive(state.m_Targets[i], value - curve.Evaluate(0.0f), state.m_Weight);
            }
        }
    }
    // With no contributing state nothing is written, so the object keeps its last pose.
    if (any) {
        m_Binder.Apply(*root, 1.0f, "ClipPlayer");
    }
}

void ClipPlayer::StepAnimation(float deltaTime)
{
    for (ClipState& state : m_States) {
        if (!state.m_Enabled || !state.m_Playing) {
            continue;
        }
        // The step in which a state starts shows its starting time; the delta is first applied in
        // the next step.
        if (state.m_StartedThisFrame) {
            state.m_StartedThisFrame = false;
            continue;
        }
        state.m_Time += deltaTime * state.m_Speed;
        if (state.m_WrapMode == WrapMode::Once) {
            const float length = state.Length();
            // The end depends on direction. At length 1, a time of 0.95 plus 0.1 is held at 1 and
            // marked as ended. Played backwards from time 0, a Once clip ends on its first
            // advance, so set the time to the length first.
            if (state.m_Speed >= 0.0f && state.m_Time >= length) {
                state.m_Time = length;
                state.m_ReachedEnd = true;
            } else if (state.m_Speed < 0.0f && state.m_Time <= 0.0f) {
                state.m_Time = 0.0f;
                state.m_ReachedEnd = true;
            }
        }
    }
    WritePose();
    // Rewinding waits until the pose is written, because a rewound state is disabled and its final
    // pose would never show.
    for (ClipState& state : m_States) {
        if (state.m_ReachedEnd) {
            state.Rewind();
        }
    }
}

} // namespace engine
