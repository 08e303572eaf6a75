#pragma once

#include <cstdint>

namespace engine {

// Clocks of the current frame, set in the frame's first step.
struct TimeState {
    double realtime = 0;      // real time since start-up at the frame's start
    double unscaledTime = 0;  // same clock, as the frame sees it
    double unscaledDelta = 0;
    double gameTime = 0;      // scaled by timeScale
    double gameDelta = 0;
    float timeScale = 1.0f;
    int64_t frameCount = 0;
    double fixedDelta = 0.02; // physics step
    double fixedTime = 0;     // game time simulated by physics so far
};

class Time {
public:
    // Live: read now from the platform's clock, not at the frame's start.
    static float RealtimeSinceStartup();
    static float UnscaledTime();
    static float UnscaledDeltaTime();
    static float GameTime();
    static float DeltaTime();
    static float TimeScale();
    // 0 freezes game time (and so physics, tweens and delays); real time goes on.
    static void SetTimeScale(float scale);
    static int64_t FrameCount();
    static float FixedDeltaTime();
};

class Application {
public:
    // True while an engine runs; components act on it like a running game does.
    static bool IsPlaying();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
};

} // namespace engine
