#pragma once

namespace Tesk::Utils {

// Screen measures of the 640 × 1136 reference layout, the Android API level and the window's
// display-cutout mode. Every call asks the screen and the Java bridge anew; nothing is cached.
// Bridge errors (engine::JavaError) reach the caller after every reference is released.
class Screen {
public:
    // The screen height in logic units: 1136 on a screen at least as wide as 9:16, else 640 ÷ ratio.
    static float GetLogicScreenHeight();
    // 1 (fit the height) on a screen at least as wide as 9:16, else 0 (fit the width).
    static float GetCanvasScalerMatch();
    // "android.os.Build$VERSION".SDK_INT.
    static int GetSdkInt();
    // On API level 28 or later, asks the Android UI thread to let the window use the display cutout
    // on the short edges, and returns without waiting. The step there logs the mode it found.
    static void SetFullScreen();

    // The engine's own Java class whose static "currentActivity" holds the activity.
    static constexpr const char* kPlayerClass = "com.tesk.engine.TeskPlayer";

private:
    // The width-to-height ratio of a 9:16 portrait screen (not that of the reference layout).
    static constexpr float STANDARD_SCREEN_RATIO = 0.5625f;

    friend class Banner;
};

} // namespace Tesk::Utils
