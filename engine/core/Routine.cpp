/*
 * Turns each co_await of a wait into wake conditions on the promise, measured from the engine's
 * current frame and game time, then suspends the coroutine.
 */
#include "engine/core/Routine.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

void Routine::promise_type::unhandled_exception()
{
    Log::WriteCaught("A frame routine ended with an error");
}

std::suspend_always Routine::promise_type::await_transform(WaitFrames wait)
{
    const TimeState& time = Engine::Get().GetTime();
    waitsForTime = false;
    // Counts below 1 become 1: at frame 10, a wait of 0 wakes at 11 and a wait of 3 at 13.
    wakeFrame = time.frameCount + (wait.frames < 1 ? 1 : wait.frames);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds wait)
{
    const TimeState& time = Engine::Get().GetTime();
    waitsForTime = true;
    wakeTime = time.gameTime + static_cast<double>(wait.seconds);
    // A wait always lasts into a later frame, even a zero one.
    wakeFrame = time.frameCount + 1;
    return {};
}

} // namespace engine
