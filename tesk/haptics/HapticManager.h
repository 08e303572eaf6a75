#pragma once

// The gated way to vibrate: one short pulse unless the stored setting "VIBRATION" turns haptics
// off. Only the value 1 means on; an absent key counts as 1. The setting is read at every call.
class HapticManager {
public:
    static constexpr const char* kVibrationKey = "VIBRATION";

    static void Vibrate();
};
