/*
 * Records the time of each pulse and plays it on the first haptic device if one opens. Everything
 * sits in one static state, created at first use and closed at program exit.
 */
#include "engine/device/Vibration.h"

#include "engine/core/Engine.h"

#include <SDL.h>

namespace engine {

namespace {

struct VibrationState {
    std::vector<float> pulses;
    bool opened = false;
    SDL_Haptic* haptic = nullptr;

    // The device must be closed before the subsystem it came from is shut down.
    ~VibrationState()
    {
        if (haptic) {
            SDL_HapticClose(haptic);
        }
        if (opened) {
            SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        }
    }
};

VibrationState& State()
{
    static VibrationState state;
    return state;
}

// Opens the first haptic device at the first pulse; a machine without one just records.
SDL_Haptic* Device()
{
    VibrationState& state = State();
    if (!state.opened) {
        // SDL returns 0 on success. After a failure opened stays false, so the next pulse tries
        // again; after a success the device search is not repeated.
        state.opened = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
        if (state.opened && SDL_NumHaptics() > 0) {
            state.haptic = SDL_HapticOpen(0);
            // A device that cannot rumble is closed and treated as absent.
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
    VibrationState& state = State();
    Engine* engine = Engine::Current();
    state.pulses.push_back(engine ? static_cast<float>(engine->GetTime().unscaledTime) : 0.0f);
    if (SDL_Haptic* haptic = Device()) {
        SDL_HapticRumblePlay(haptic, 1.0f, kPulseMilliseconds);
    }
}

const std::vector<float>& Vibration::Recorded()
{
    return State().pulses;
}

void Vibration::ClearRecorded()
{
    State().pulses.clear();
}

bool Vibration::HasDevice()
{
    return State().haptic != nullptr;
}

} // namespace engine
