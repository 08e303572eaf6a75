#pragma once

#include "engine/core/Rect.h"

namespace engine {

struct ScreenState {
    int width = 1080;
    int height = 1920;
    float dpi = 480.0f;
    Rect safeArea{0, 0, 1080, 1920};
};

// The screen in pixels. The window follows its size; a headless engine sets it by hand.
class ScreenMetrics {
public:
    static int Width();
    static int Height();
    static float Dpi();
    static Rect SafeArea();
};

} // namespace engine
