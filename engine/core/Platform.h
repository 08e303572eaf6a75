#pragma once

#include "engine/core/Input.h"
#include "engine/core/ScreenMetrics.h"

namespace engine {

// What the engine needs of the machine it runs on: a clock, input and a place to draw.
// The headless platform (tests) and the windowed one (SDL2) implement it; game code cannot tell
// them apart.
class Platform {
public:
    virtual ~Platform() = default;

    // Seconds since start-up, read now.
    virtual double Now() = 0;
    // At the start of a frame: move the clock on (a virtual clock) and fill in this frame's input
    // and screen metrics.
    virtual void BeginFrame(InputState& input, ScreenState& screen) = 0;
    // At the end of a frame, after everything has moved.
    virtual void Render() {}
    virtual bool QuitRequested() const { return false; }

    // The engine's target frame rate (Application::SetTargetFrameRate), kept here because the
    // platform is what paces the frames: -1, the default, and 0 leave the pace to the platform.
    int TargetFrameRate() const { return m_TargetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond) { m_TargetFrameRate = framesPerSecond; }

private:
    int m_TargetFrameRate = -1;
};

} // namespace engine
