#pragma once

#include "engine/core/Platform.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowSettings {
    int width = 540; // portrait, like the phone the game was made for
    int height = 960;
    std::string title = "Tesk";
    bool resizable = true;
    bool vsync = true;
    // Without vsync, Render holds the loop to the engine's target frame rate (60 when it is left
    // at the default). False runs frames as fast as they come: tests and benchmarks.
    bool paceFrames = true;
};

// The windowed platform: an SDL2 window with an OpenGL 3.3 core context, the real clock, the mouse,
// touch and keyboard. The left mouse button and the first finger are the primary pointer; Escape and
// the phone's back key are the back key; losing focus lets go of a held pointer. Screen metrics
// follow the window's drawable size.
class SdlPlatform : public Platform {
public:
    // Null and a message saying how to run without a display when no window can be made.
    static std::unique_ptr<SdlPlatform> Create(const WindowSettings& settings, std::string& error);
    ~SdlPlatform() override;

    double Now() override;
    void BeginFrame(InputState& input, ScreenState& screen) override;
    void Render() override;
    bool QuitRequested() const override { return m_Quit; }

    SDL_Window* Window() const { return m_Window; }
    bool HasVsync() const { return m_Vsync; }

private:
    SdlPlatform() = default;
    void UpdateMetrics(ScreenState& screen);
    glm::vec2 ToScreen(float windowX, float windowY) const;

    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    unsigned long long m_StartCounter = 0;
    double m_CounterFrequency = 1.0;
    bool m_Quit = false;
    bool m_Vsync = false;
    bool m_PaceFrames = true;
    double m_LastPresent = 0.0;
    int m_DrawableWidth = 0;
    int m_DrawableHeight = 0;
    float m_PixelsPerWindowUnit = 1.0f;
    long long m_Finger = -1; // the finger that is the primary pointer, -1 when none
};

} // namespace engine
