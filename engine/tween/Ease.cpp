/*
 * Turns linear progress t into eased progress, and gives an ease its printable name. EvaluateEase
 * settles both ends first and then picks one formula by enumerator, so the formulas run only with
 * t strictly between 0 and 1. The power and bounce families share small helpers, in which the out
 * and in-out forms are mirrored or half-scaled copies of one base curve. Nothing is stored between
 * calls.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas of equal steepness, each shifted to its own low point. Since n is d squared,
// neighbouring arcs meet at 1: at t = 1/d the first gives 1, and the second gives n * (0.5/d)^2 +
// 0.75 = 0.25 + 0.75 = 1.
float OutBounce(float t)
{
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) {
        return n * t * t;
    }
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Expects n of at least 1; a smaller n still returns t itself.
float Power(float t, int n)
{
    float r = t;
    for (int i = 1; i < n; ++i) {
        r *= t;
    }
    return r;
}

// In, out and in-out forms of t^n.
float InPower(float t, int n) { return Power(t, n); }
float OutPower(float t, int n) { return 1.0f - Power(1.0f - t, n); }
// The factor 2^(n-1) makes the halves meet at 0.5: for n = 2 and t = 0.5 the left form gives 2 *
// 0.25 and the right one 1 - 1/2.
float InOutPower(float t, int n)
{
    return t < 0.5f ? Power(2.0f, n - 1) * Power(t, n) : 1.0f - Power(-2.0f * t + 2.0f, n) / 2.0f;
}

} // namespace

// Results may leave 0..1 for the back and elastic curves. Only the back curves read overshoot.
float EvaluateEase(Ease ease, float t, float overshoot)
{
    // The ends are exact for every curve, so a finished tween sits exactly on its end value.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    const float s = overshoot;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
        return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
        return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InQuad:
        return InPower(t, 2);
    case Ease::OutQuad:
        return OutPower(t, 2);
    case Ease::InOutQuad:
        return InOutPower(t, 2);
    case Ease::InCubic:
        return InPower(t, 3);
    case Ease::OutCubic:
        return OutPower(t, 3);
    case Ease::InOutCubic:
        return InOutPower(t, 3);
    case Ease::InQuart:
        return InPower(t, 4);
    case Ease::OutQuart:
        return OutPower(t, 4);
    case Ease::InOutQuart:
        return InOutPower(t, 4);
    case Ease::InQuint:
        return InPower(t, 5);
    case Ease::OutQuint:
        return OutPower(t, 5);
    case Ease::InOutQuint:
        return InOutPower(t, 5);
    case Ease::InExpo:
        return std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo:
        return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
    // With t inside 0..1 the square roots never get a negative argument.
    case Ease::InCirc:
        return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                        : (std::sqrt(1.0f - (-2.0f * t + 2.0f) * (-2.0f * t + 2.0f)) + 1.0f) / 2.0f;
    case Ease::InElastic: {
        constexpr float c = 2.0f * kPi / 3.0f;
        return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * c);
    }
    case Ease::OutElastic: {
        constexpr float c = 2.0f * kPi / 3.0f;
        return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * c) + 1.0f;
    }
    // At t = 0.5 the sine's angle is -1.125 * c, a quarter turn back, so wave is -1 and both
    // halves give 0.5.
    case Ease::InOutElastic: {
        constexpr float c = 2.0f * kPi / 4.5f;
        const float wave = std::sin((20.0f * t - 11.125f) * c);
        return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * wave) / 2.0f
                        : std::pow(2.0f, -20.0f * t + 10.0f) * wave / 2.0f + 1.0f;
    }
    // With a positive s the curve first dips below 0, until t passes s / (s + 1): s = 1 and t =
    // 0.25 give -0.03125.
    case Ease::InBack:
        return (s + 1.0f) * t * t * t - s * t * t;
    case Ease::OutBack: {
        const float u = t - 1.0f;
        return 1.0f + (s + 1.0f) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
        // The usual widening of the swing for the two-sided form.
        const float c = s * 1.525f;
        if (t < 0.5f) {
            const float u = 2.0f * t;
            return u * u * ((c + 1.0f) * u - c) / 2.0f;
        }
        const float u = 2.0f * t - 2.0f;
        return (u * u * ((c + 1.0f) * u + c) + 2.0f) / 2.0f;
    }
    case Ease::InBounce:
        return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached only by a value that matches no case; it is then treated as linear.
    return t;
}

const char* EaseName(Ease ease)
{
    // Indexed by the enumerator's numeric value, so the order here has to follow the enum's.
    static constexpr const char* kNames[kEaseCount] = {
        "Linear",
        "InSine", "OutSine", "InOutSine",
        "InQuad", "OutQuad", "InOutQuad",
        "InCubic", "OutCubic", "InOutCubic",
        "InQuart", "OutQuart", "InOutQuart",
        "InQuint", "OutQuint", "InOutQuint",
        "InExpo", "OutExpo", "InOutExpo",
        "InCirc", "OutCirc", "InOutCirc",
        "InElastic", "OutElastic", "InOutElastic",
        "InBack", "OutBack", "InOutBack",
        "InBounce", "OutBounce", "InOutBounce",
    };
    const int index = static_cast<int>(ease);
    return index >= 0 && index < kEaseCount ? kNames[index] : "Unknown";
}

} // namespace engine
