#pragma once

#include "engine/core/Component.h"

#include <cstdint>

namespace Tesk::View {

// Base of the framework's components that animate a progress from 0 to 1 over a duration of real
// time (screen transitions, the manager object's fades, tab pages). Real time, so the game's time
// scale never slows or stops them.
class Tweener : public engine::Cloneable<Tweener> {
public:
    enum class EaseType : int32_t {
        easeInQuad,
        easeOutQuad,
        easeInOutQuad,
        easeInCubic,
        easeOutCubic,
        easeInOutCubic,
        easeInQuart,
        easeOutQuart,
        easeInOutQuart,
        easeInQuint,
        easeOutQuint,
        easeInOutQuint,
        easeInSine,
        easeOutSine,
        easeInOutSine,
        easeInExpo,
        easeOutExpo,
        easeInOutExpo,
        easeInCirc,
        easeOutCirc,
        easeInOutCirc,
        linear,
        spring,
        easeInBounce,
        easeOutBounce,
        easeInOutBounce,
        easeInBack,
        easeOutBack,
        easeInOutBack,
        easeInElastic,
        easeOutElastic,
        easeInOutElastic,
    };

    // The curve's value at value, from start (value 0) to end (value 1). Curves are pure functions,
    // so a plain function pointer holds one.
    using EasingFunction = float (*)(float start, float end, float value);

    // Starts, or restarts, the tween from the current real time; the first progress comes with the
    // next per-frame step. A restarted run gets no end report.
    virtual void Play();

    bool IsPlaying() const { return m_IsPlaying; }

    // The curve of that ease type; any value outside 0 to 31 gives linear.
    static EasingFunction GetEasingFunction(EaseType easeType);

protected:
    // Receives the progress, 0 to 1, once per frame while the tween runs; the last step passes 1.
    virtual void ApplyProgress(float progress);
    // Runs once when a tween reaches its end.
    virtual void OnEndAnimation();
    virtual void Stop(bool callback);
    // Per-frame step: advances a running tween.
    void OnUpdate() override;
    virtual void UpdateProgress();

    bool m_IsPlaying = false;
    float m_AnimationDuration = 0.0f; // seconds
    float m_StartTime = 0.0f;         // real time since start-up at the latest Play
};

} // namespace Tesk::View
