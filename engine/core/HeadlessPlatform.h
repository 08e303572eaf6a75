#pragma once

#include "engine/core/Platform.h"

#include <vector>

namespace engine {

// The platform of tests and tools: a virtual clock that moves by a fixed step each frame (the first
// frame is at 0), scripted pointer and keys, screen metrics set by hand, no window.
class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(double frameStep = 1.0 / 60.0)
        : m_FrameStep(frameStep)
    {
    }

    double Now() override { return m_Clock; }
    void BeginFrame(InputState& input, ScreenState& screen) override;

    double FrameStep() const { return m_FrameStep; }
    void SetFrameStep(double seconds) { m_FrameStep = seconds; }
    // Moves the clock without a frame: real time that passes while nothing runs.
    void AdvanceClock(double seconds) { m_Clock += seconds; }

    // Scripted input, seen by the next frame in the order given. Positions are pixels from the
    // lower-left corner.
    void Press(glm::vec2 position);
    void MoveTo(glm::vec2 position);
    void Release();
    void KeyDown(Key key);

    ScreenState& Screen() { return m_Screen; }
    // Sets the size and dpi; the safe area becomes the whole screen.
    void SetScreen(int width, int height, float dpi);

private:
    enum class EventType { Press, Move, Release, Key };
    struct Event {
        EventType type;
        glm::vec2 position{0.0f};
        engine::Key key = engine::Key::Unknown;
    };

    double m_FrameStep;
    double m_Clock = 0;
    bool m_Started = false;
    std::vector<Event> m_Events;
    ScreenState m_Screen;
};

} // namespace engine
