// The static facades over the current engine: time, application, input, screen metrics.

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/ScreenMetrics.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {

// Reads the platform clock at the moment of the call, while the other times here come from the
// engine's TimeState. Narrowing to float costs precision as the value grows: past 262144 seconds
// neighbouring floats lie 1/32 s apart.
float Time::RealtimeSinceStartup()
{
    return static_cast<float>(Engine::Get().GetPlatform().Now());
}

float Time::UnscaledTime()
{
    return static_cast<float>(Engine::Get().GetTime().unscaledTime);
}

float Time::UnscaledDeltaTime()
{
    return static_cast<float>(Engine::Get().GetTime().unscaledDelta);
}

float Time::GameTime()
{
    return static_cast<float>(Engine::Get().GetTime().gameTime);
}

float Time::DeltaTime()
{
    return static_cast<float>(Engine::Get().GetTime().gameDelta);
}

float Time::TimeScale()
{
    return Engine::Get().GetTime().timeScale;
}

void Time::SetTimeScale(float scale)
{
    // A negative scale is stored as 0, so -1 stops game time instead of reversing it. There is no
    // upper limit.
    Engine::Get().GetTime().timeScale = std::max(0.0f, scale);
}

int64_t Time::FrameCount()
{
    return Engine::Get().GetTime().frameCount;
}

float Time::FixedDeltaTime()
{
    return static_cast<float>(Engine::Get().GetTime().fixedDelta);
}

bool Application::IsPlaying()
{
    // Asks Current() and not Get(), because having no engine is a valid answer here: null gives
    // false.
    return Engine::Current() != nullptr;
}

int Application::TargetFrameRate()
{
    return Engine::Get().TargetFrameRate();
}

void Application::SetTargetFrameRate(int framesPerSecond)
{
    Engine::Get().SetTargetFrameRate(framesPerSecond);
}

bool Input::GetPointerDown(int button)
{
    // The button test comes first, so for any other button the engine is not consulted at all.
    return button == 0 && Engine::Get().GetInput().pointerDown;
}

bool Input::GetPointer(int button)
{
    return button == 0 && Engine::Get().GetInput().pointerHeld;
}

bool Input::GetPointerUp(int button)
{
    return button == 0 && Engine::Get().GetInput().pointerUp;
}

glm::vec2 Input::PointerPosition()
{
    return Engine::Get().GetInput().pointerPosition;
}

bool Input::GetKeyDown(Key key)
{
    const InputState& input = Engine::Get().GetInput();
    // Only the first keyCount entries belong to this frame. InputState::BeginFrame resets the
    // count but leaves old keys in the array, so scanning all of it would report stale presses.
    for (int i = 0; i < input.keyCount; ++i) {
        if (input.keysDown[static_cast<size_t>(i)] == key) {
            return true;
        }
    }
    return false;
}

int ScreenMetrics::Width()
{
    return Engine::Get().GetScreen().width;
}

int ScreenMetrics::Height()
{
    return Engine::Get().GetScreen().height;
}

float ScreenMetrics::Dpi()
{
    return Engine::Get().GetScreen().dpi;
}

Rect ScreenMetrics::SafeArea()
{
    return Engine::Get().GetScreen().safeArea;
}

} // namespace engine
