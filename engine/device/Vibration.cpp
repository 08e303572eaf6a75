/*
 * Plays a full-strength rumble for a pulse and keeps the times of the latest pulses in a ring.
 * Pulse records before it turns to the device, so the record is the same with or without one. Ring
 * and device live in the running engine's state, which closes the device when it goes.
 */
#include "engine/device/Vibration.h"

#include "engine/core/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace engine {

namespace {

struct VibrationState : EngineModule {
    // A ring of the latest pulses: next is where the coming one goes.
    std::array<float, Vibration::kRecordedPulses> recent{};
    size_t next = 0;
    size_t count = 0;
    bool opened = false;
    SDL_Haptic* haptic = nullptr;

    ~VibrationState() override
    {
        if (haptic) {
            SDL_HapticClose(haptic);
        }
        if (opened) {
            SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        }
    }
};

VibrationState* State()
{
    return Engine::CurrentModule<VibrationState>();
}

// Opens the first haptic device at the first pulse; a machine without one just records.
SDL_Haptic* Device(VibrationState& state)
{
    // A failed start of the subsystem is tried again at the next pulse; once it has started, the
    // search for a device is not repeated.
    if (!state.opened) {
        state.opened = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
        if (state.opened && SDL_NumHaptics() > 0) {
            state.haptic = SDL_HapticOpen(0);
            if (state.haptic && SDL_HapticRumbleInit(state.haptic) != 0) {
                SDL_HapticClose(state.haptic);
                state.haptic = nullptr;
            }
        }
    }
    return state.haptic;
}

} // namespace

void Vibration::Pulse()
{
    VibrationState* state = State();
    if (!state) {
        return;
    }
    state->recent[state->next] = static_cast<float>(Engine::Get().GetTime().unscaledTime);
    state->next = (state->next + 1) % kRecordedPulses;
    state->count = std::min(state->count + 1, kRecordedPulses);
    if (SDL_Haptic* haptic = Device(*state)) {
        SDL_HapticRumblePlay(haptic, 1.0f, kPulseMilliseconds);
    }
}

std::vector<float> Vibration::Recorded()
{
    std::vector<float> pulses;
    if (const VibrationState* state = State()) {
        // Counts back from next, adding the ring size so the unsigned value can't go below zero.
        // With next = 2 and count = 5, (2 + 64 - 5) % 64 = 61, so slots 61, 62, 63, 0 and 1 are
        // read.
        const size_t oldest = (state->next + kRecordedPulses - state->count) % kRecordedPulses;
        for (size_t i = 0; i < state->count; ++i) {
            pulses.push_back(state->recent[(oldest + i) % kRecordedPulses]);
        }
    }
    return pulses;
}

void Vibration::ClearRecorded()
{
    if (VibrationState* state = State()) {
        // next can stay where it is, since Recorded works out the oldest slot from next and count.
        state->count = 0;
    }
}

bool Vibration::HasDevice()
{
    const VibrationState* state = State();
    // False before the first pulse, because that is what opens the device.
    return state && state->haptic != nullptr;
}

} // namespace engine
