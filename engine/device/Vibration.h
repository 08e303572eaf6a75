#pragma once

#include <vector>

namespace engine {

// The vibration service: one short pulse. It goes to the machine's haptic device where there is
// one (a phone's vibrator, a game controller's rumble) and is always recorded, so tests and tools
// can see it without a device.
class Vibration {
public:
    static constexpr int kPulseMilliseconds = 35;

    static void Pulse();

    // Pulses so far, as the unscaled time (seconds) of each, when an engine runs; 0 otherwise.
    static const std::vector<float>& Recorded();
    static void ClearRecorded();
    // Whether a haptic device took the last pulse.
    static bool HasDevice();
};

} // namespace engine
