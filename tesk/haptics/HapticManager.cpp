#include "tesk/haptics/HapticManager.h"

#include "engine/device/Vibration.h"
#include "engine/store/Store.h"

void HapticManager::Vibrate()
{
    // Equality with 1, not "anything but 0": a stray 2 or -1 leaves haptics off.
    if (engine::Store::GetInt(kVibrationKey, 1) == 1) {
        engine::Vibration::Pulse();
    }
}
