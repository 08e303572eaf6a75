#pragma once

#include <cstddef>
#include <vector>

namespace engine {

// The vibration service: one short pulse. It goes to the machine's haptic device where there is
// one (a phone's vibrator, a game controller's rumble) and is recorded, so tests and tools can see
// it without a device. Device and record belong to the running engine; with no engine running a
// pulse goes nowhere.
class Vibration {
public:
    static constexpr int kPulseMilliseconds = 35;
    // How many of the latest pulses the record keeps.
    static constexpr size_t kRecordedPulses = 64;

    static void Pulse();

    // The latest pulses (at most kRecordedPulses), oldest first, as the unscaled time (seconds) of
    // each.
    static std::vector<float> Recorded();
    static void ClearRecorded();
    // Whether a haptic device took the last pulse.
    static bool HasDevice();
};

} // namespace engine
