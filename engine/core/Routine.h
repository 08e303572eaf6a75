#pragma once

#include <coroutine>
#include <cstdint>
#include <utility>

namespace engine {

// Waits of a frame routine. A routine is a coroutine that returns Routine and co_awaits these.
struct WaitFrames {
    int frames = 1; // resumes in the routine step of the frame this many frames later
};
struct WaitSeconds {
    float seconds = 0; // game time: resumes in the first routine step at or past the end
};

// A frame routine, started by a component (Component::StartRoutine) and resumed by the engine in
// the frame's routine step:
//   engine::Routine Blink() { co_await engine::WaitFrames{}; ... co_await engine::WaitSeconds{0.5f}; }
class Routine {
public:
    struct promise_type {
        bool waitsForTime = false;
        int64_t wakeFrame = 0;
        double wakeTime = 0;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // An exception ends the routine and is written to the log, never lost.
        void unhandled_exception();

        std::suspend_always await_transform(WaitFrames wait);
        std::suspend_always await_transform(WaitSeconds wait);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept
        : m_Handle(std::exchange(other.m_Handle, {}))
    {
    }
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_Handle = std::exchange(other.m_Handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Hands the coroutine over to the engine's routine list.
    Handle Release() { return std::exchange(m_Handle, {}); }

private:
    explicit Routine(Handle handle)
        : m_Handle(handle)
    {
    }
    void Reset()
    {
        if (m_Handle) {
            m_Handle.destroy();
            m_Handle = {};
        }
    }

    Handle m_Handle;
};

} // namespace engine
