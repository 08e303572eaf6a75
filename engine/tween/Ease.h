#pragma once

#include <cstdint>

namespace engine {

// Easing curves: each maps a tween's time fraction in [0, 1] to the fraction of the way it has
// come. Every curve gives exactly 0 at 0 and exactly 1 at 1; back and elastic curves leave [0, 1]
// in between.
enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// How far the back curves swing past their end (out-back peaks about 10 % beyond it).
inline constexpr float kBackOvershoot = 1.70158f;

// The curve's value at t; t outside [0, 1] is first clamped to it. overshoot only matters to the
// back curves.
float EvaluateEase(Ease ease, float t, float overshoot = kBackOvershoot);

// "OutQuad", "InOutBounce" ...: for log lines and test names.
const char* EaseName(Ease ease);

} // namespace engine
