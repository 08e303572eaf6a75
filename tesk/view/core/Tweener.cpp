/*
 * Turns elapsed real time into a progress from 0 to 1 and supplies the 32 curves that can shape
 * it. Play stamps the start time; after that OnUpdate leads to UpdateProgress, which hands the
 * progress to ApplyProgress and, once the duration has passed, calls Stop, which reports through
 * OnEndAnimation. The progress handed out is linear: a subclass that wants easing fetches a curve
 * with GetEasingFunction and applies it itself. The curves keep no state, and apart from Linear
 * and Spring they do not clamp, so t must stay within 0 to 1.
 */
#include "tesk/view/core/Tweener.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace Tesk::View {

namespace {

// Single precision throughout, as the curves are defined; comparisons are strict as written.
constexpr float kPi = 3.14159265358979f;
// Makes the Back curves swing about a tenth of the change past an end: EaseInBack is lowest near t
// = 0.42, at -0.1 of the change.
constexpr float kBack = 1.70158f;
// The in-out curve halves each side's swing; the larger factor, about 2.595, brings it back to a
// tenth.
constexpr float kBackInOut = kBack * 1.525f;

// For t in 0 to 1 the Expo and Elastic curves pass exponents from -10 to 0, so the factor runs
// from 1/1024 to 1.
float Pow2(float x)
{
    return std::pow(2.0f, x);
}

// Takes the change c without the start, so callers add s. The four parabolas share the steepness
// 7.5625, which is 2.75 squared, and reach c where they meet: at t = 1/2.75 the first gives 1 and
// the second 0.25 + 0.75 = 1.
float BounceOut(float c, float t)
{
    if (t < 1.0f / 2.75f) {
        return c * (7.5625f * t * t);
    }
    if (t < 2.0f / 2.75f) {
        const float w = t - 1.5f / 2.75f;
        return c * (7.5625f * w * w + 0.75f);
    }
    // The third threshold is the one compared in double precision.
    if (static_cast<double>(t) < 2.5 / 2.75) {
        const float w = t - 2.25f / 2.75f;
        return c * (7.5625f * w * w + 0.9375f);
    }
    const float w = t - 2.625f / 2.75f;
    return c * (7.5625f * w * w + 0.984375f);
}

float EaseInQuad(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t + s;
}

float EaseOutQuad(float s, float e, float t)
{
    const float c = e - s;
    return -c * t * (t - 2.0f) + s;
}

float EaseInOutQuad(float s, float e, float t)
{
    const float c = e - s;
    // Doubling t gives each half its own run: t = 0.25 yields 0.125 of the change, t = 0.75 yields
    // 0.875, and the branches meet at one half.
    const float u = 2.0f * t;
    if (u < 1.0f) {
        return c / 2.0f * u * u + s;
    }
    const float w = u - 1.0f;
    return -c / 2.0f * (w * (w - 2.0f) - 1.0f) + s;
}

float EaseInCubic(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t * t + s;
}

float EaseOutCubic(float s, float e, float t)
{
    const float c = e - s;
    // w runs from -1 to 0, so its cube plus 1 climbs from 0 to 1; t = 0.5 gives 0.875.
    const float w = t - 1.0f;
    return c * (w * w * w + 1.0f) + s;
}

float EaseInOutCubic(float s, float e, float t)
{
    const float c = e - s;
    const float u = 2.0f * t;
    if (u < 1.0f) {
        return c / 2.0f * u * u * u + s;
    }
    const float w = u - 2.0f;
    return c / 2.0f * (w * w * w + 2.0f) + s;
}

float EaseInQuart(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t * t * t + s;
}

float EaseOutQuart(float s, float e, float t)
{
    const float c = e - s;
    const float w = t - 1.0f;
    // An even power loses the sign of w, so the term is negated, unlike in the cubic and quintic
    // forms; t = 0.5 gives 1 - 0.0625 = 0.9375.
    return -c * (w * w * w * w - 1.0f) + s;
}

float EaseInOutQuart(float s, float e, float t)
{
    const float c = e - s;
    const float u = 2.0f * t;
    if (u < 1.0f) {
        return c / 2.0f * u * u * u * u + s;
    }
    const float w = u - 2.0f;
    return -c / 2.0f * (w * w * w * w - 2.0f) + s;
}

float EaseInQuint(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t * t * t * t + s;
}

float EaseOutQuint(float s, float e, float t)
{
    const float c = e - s;
    const float w = t - 1.0f;
    return c * (w * w * w * w * w + 1.0f) + s;
}

float EaseInOutQuint(float s, float e, float t)
{
    const float c = e - s;
    const float u = 2.0f * t;
    if (u < 1.0f) {
        return c / 2.0f * u * u * u * u * u + s;
    }
    const float w = u - 2.0f;
    return c / 2.0f * (w * w * w * w * w + 2.0f) + s;
}

float EaseInSine(float s, float e, float t)
{
    const float c = e - s;
    return -c * std::cos(t * (kPi / 2.0f)) + c + s;
}

float EaseOutSine(float s, float e, float t)
{
    const float c = e - s;
    return c * std::sin(t * (kPi / 2.0f)) + s;
}

float EaseInOutSine(float s, float e, float t)
{
    const float c = e - s;
    return -c / 2.0f * (std::cos(kPi * t) - 1.0f) + s;
}

// The Expo curves have no exact-end tests: in-out stops 1/2048 of the change short at both ends.
float EaseInExpo(float s, float e, float t)
{
    const float c = e - s;
    // At t = 0 this is still c / 1024 away from s; the end is met at t = 1.
    return c * Pow2(10.0f * (t - 1.0f)) + s;
}

float EaseOutExpo(float s, float e, float t)
{
    const float c = e - s;
    // Starts at s but stops c / 1024 short of e at t = 1, so a caller that needs the exact end
    // must set it.
    return c * (1.0f - Pow2(-10.0f * t)) + s;
}

float EaseInOutExpo(float s, float e, float t)
{
    const float c = e - s;
    const float u = 2.0f * t;
    if (u < 1.0f) {
        return c / 2.0f * Pow2(10.0f * (u - 1.0f)) + s;
    }
    return c / 2.0f * (2.0f - Pow2(-10.0f * (u - 1.0f))) + s;
}

float EaseInCirc(float s, float e, float t)
{
    const float c = e - s;
    // A t above 1 would make the root's argument negative and the result NaN.
    return -c * (std::sqrt(1.0f - t * t) - 1.0f) + s;
}

float EaseOutCirc(float s, float e, float t)
{
    const float c = e - s;
    const float w = t - 1.0f;
    return c * std::sqrt(1.0f - w * w) + s;
}

float EaseInOutCirc(float s, float e, float t)
{
    const float c = e - s;
    const float u = 2.0f * t;
    if (u < 1.0f) {
        return -c / 2.0f * (std::sqrt(1.0f - u * u) - 1.0f) + s;
    }
    const float w = u - 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - w * w) + 1.0f) + s;
}

float Linear(float s, float e, float t)
{
    return s + (e - s) * std::clamp(t, 0.0f, 1.0f);
}

float Spring(float s, float e, float t)
{
    const float c = e - s;
    // Besides holding the ends, the clamp keeps the base of the 2.2 power from going negative,
    // which would give NaN.
    const float v = std::clamp(t, 0.0f, 1.0f);
    // The sine swing fades out as v nears 1, where the factor is exactly the end; at v = 0.5 it is
    // already about 1.05, past the end.
    const float shaped = (std::sin(v * kPi * (0.2f + 2.5f * v * v * v)) * std::pow(1.0f - v, 2.2f) + v) * (1.0f + 1.2f * (1.0f - v));
    return s + c * shaped;
}

float EaseInBounce(float s, float e, float t)
{
    const float c = e - s;
    // EaseOutBounce run backwards and upside down: at t = 0 it is c - c, which leaves s.
    return c - BounceOut(c, 1.0f - t) + s;
}

float EaseOutBounce(float s, float e, float t)
{
    return BounceOut(e - s, t) + s;
}

float EaseInOutBounce(float s, float e, float t)
{
    const float c = e - s;
    if (t < 0.5f) {
        return (c - BounceOut(c, 1.0f - 2.0f * t)) * 0.5f + s;
    }
    return BounceOut(c, 2.0f * t - 1.0f) * 0.5f + c * 0.5f + s;
}

float EaseInBack(float s, float e, float t)
{
    const float c = e - s;
    return c * t * t * ((kBack + 1.0f) * t - kBack) + s;
}

float EaseOutBack(float s, float e, float t)
{
    const float c = e - s;
    const float w = t - 1.0f;
    return c * (w * w * ((kBack + 1.0f) * w + kBack) + 1.0f) + s;
}

float EaseInOutBack(float s, float e, float t)
{
    const float c = e - s;
    const float u = 2.0f * t;
    if (u < 1.0f) {
        return c / 2.0f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut)) + s;
    }
    const float w = u - 2.0f;
    return c / 2.0f * (w * w * ((kBackInOut + 1.0f) * w + kBackInOut) + 2.0f) + s;
}

// Elastic: period 0.3, phase a quarter of it, amplitude the change, for all three.
constexpr float kPeriod = 0.3f;
// A quarter period puts the sine at -1 where its time term is 0, so EaseOutElastic begins at s and
// the two in-out halves meet midway.
constexpr float kPhase = kPeriod / 4.0f;

float EaseInElastic(float s, float e, float t)
{
    const float c = e - s;
    // The formula alone would start c / 2048 off s.
    if (t == 0.0f) {
        return s;
    }
    if (t == 1.0f) {
        return s + c;
    }
    const float w = t - 1.0f;
    return s - c * Pow2(10.0f * w) * std::sin((w - kPhase) * (2.0f * kPi) / kPeriod);
}

float EaseOutElastic(float s, float e, float t)
{
    const float c = e - s;
    if (t == 0.0f) {
        return s;
    }
    // Without this test the curve would end c / 2048 past e.
    if (t == 1.0f) {
        return s + c;
    }
    return s + c + c * Pow2(-10.0f * t) * std::sin((t - kPhase) * (2.0f * kPi) / kPeriod);
}

float EaseInOutElastic(float s, float e, float t)
{
    const float c = e - s;
    if (t == 0.0f) {
        return s;
    }
    const float u = 2.0f * t;
    if (u == 2.0f) {
        return s + c;
    }
    const float v = u - 1.0f;
    if (u < 1.0f) {
        return s - 0.5f * c * Pow2(10.0f * v) * std::sin((v - kPhase) * (2.0f * kPi) / kPeriod);
    }
    return s + c + 0.5f * c * Pow2(-10.0f * v) * std::sin((v - kPhase) * (2.0f * kPi) / kPeriod);
}

// Indexed by the EaseType value, so the order must repeat the enum's: linear is 21, spring 22,
// easeInBounce 23.
constexpr Tweener::EasingFunction kCurves[] = {
    EaseInQuad, EaseOutQuad, EaseInOutQuad,
    EaseInCubic, EaseOutCubic, EaseInOutCubic,
    EaseInQuart, EaseOutQuart, EaseInOutQuart,
    EaseInQuint, EaseOutQuint, EaseInOutQuint,
    EaseInSine, EaseOutSine, EaseInOutSine,
    EaseInExpo, EaseOutExpo, EaseInOutExpo,
    EaseInCirc, EaseOutCirc, EaseInOutCirc,
    Linear, Spring,
    EaseInBounce, EaseOutBounce, EaseInOutBounce,
    EaseInBack, EaseOutBack, EaseInOutBack,
    EaseInElastic, EaseOutElastic, EaseInOutElastic,
};
// Catches a missing or extra curve, but not two that are swapped.
static_assert(std::size(kCurves) == 32, "one curve per ease type");

} // namespace

// The result is never null, so a caller may use it without a check.
Tweener::EasingFunction Tweener::GetEasingFunction(EaseType easeType)
{
    const auto index = static_cast<int32_t>(easeType);
    if (index < 0 || index >= static_cast<int32_t>(std::size(kCurves))) {
        return Linear;
    }
    return kCurves[index];
}

// m_AnimationDuration must be set by the first step; left at 0, the tween ends on that step.
void Tweener::Play()
{
    m_IsPlaying = true;
    m_StartTime = engine::Time::RealtimeSinceStartup();
}

void Tweener::ApplyProgress(float /*progress*/)
{
}

void Tweener::OnEndAnimation()
{
}

// The flag is cleared before the hook runs, so OnEndAnimation may call Play and the new run
// survives.
void Tweener::Stop(bool callback)
{
    m_IsPlaying = false;
    if (callback) {
        OnEndAnimation();
    }
}

void Tweener::OnUpdate()
{
    // Steps skipped here do not shift m_StartTime, so progress later jumps to wherever real time
    // has got to.
    if (engine::Application::IsPlaying()) {
        UpdateProgress();
    }
}

void Tweener::UpdateProgress()
{
    if (!m_IsPlaying) {
        return;
    }
    const float elapsed = engine::Time::RealtimeSinceStartup() - m_StartTime;
    // Capping at the duration makes the last progress exactly 1: with a duration of 0.5, an
    // elapsed 0.2 gives 0.4 and 0.53 gives 1.
    const float t = elapsed >= m_AnimationDuration ? m_AnimationDuration : elapsed;
    // A zero duration would hand 0/0 to the subclass: its single step is the end, progress 1.
    ApplyProgress(m_AnimationDuration > 0.0f ? t / m_AnimationDuration : 1.0f);
    // This stop would also end a run begun by Play inside the last ApplyProgress; restart from
    // OnEndAnimation instead.
    if (t >= m_AnimationDuration) {
        Stop(true);
    }
}

} // namespace Tesk::View
