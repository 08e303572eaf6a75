/*
 * Plays scripted input into the engine's frame state without a window. The script calls queue
 * events, and BeginFrame moves the virtual clock, applies the queue in order, empties it and
 * copies out the screen metrics.
 */
#include "engine/core/HeadlessPlatform.h"

namespace engine {

void HeadlessPlatform::BeginFrame(InputState& input, ScreenState& screen)
{
    // The first frame keeps the clock where it is; with a step of 0.02 the first three frames read
    // 0, 0.02 and 0.04.
    if (m_Started) {
        m_Clock += m_FrameStep;
    }
    m_Started = true;
    for (const Event& event : m_Events) {
        switch (event.type) {
        case EventType::Press:
            input.pointerDown = true;
            input.pointerHeld = true;
            input.pointerPosition = event.position;
            break;
        case EventType::Move:
            input.pointerPosition = event.position;
            break;
        case EventType::Release:
            // A release without a held pointer raises no pointerUp. Press and Release queued for
            // one frame leave down and up both true and held false.
            if (input.pointerHeld) {
                input.pointerUp = true;
            }
            input.pointerHeld = false;
            break;
        case EventType::Key:
            input.AddKeyDown(event.key);
            break;
        }
    }
    m_Events.clear();
    screen = m_Screen;
}

void HeadlessPlatform::Press(glm::vec2 position)
{
    m_Events.push_back({EventType::Press, position, Key::Unknown});
}

void HeadlessPlatform::MoveTo(glm::vec2 position)
{
    m_Events.push_back({EventType::Move, position, Key::Unknown});
}

void HeadlessPlatform::Release()
{
    m_Events.push_back({EventType::Release, {}, Key::Unknown});
}

void HeadlessPlatform::KeyDown(Key key)
{
    m_Events.push_back({EventType::Key, {}, key});
}

void HeadlessPlatform::SetScreen(int width, int height, float dpi)
{
    m_Screen.width = width;
    m_Screen.height = height;
    m_Screen.dpi = dpi;
    m_Screen.safeArea = Rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
}

} // namespace engine
