#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <source_location>
#include <type_traits>

namespace engine {

// A wait of a task on game time (the time scale applies), counted in whole milliseconds:
//   co_await Delay(200);
// It resumes in the task step of the first frame at or past its end, and always in a later frame
// than the one it began in, so Delay(0) waits for the next frame.
struct Delay {
    explicit Delay(int ms)
        : milliseconds(ms)
    {
    }
    int milliseconds;
};

enum class TaskStatus : uint8_t {
    Running,   // has not reached its end
    Succeeded, // ran to its end
    Failed,    // an exception left it; awaiting it throws that exception
    Cancelled, // ended without running to its end (see Task); awaiting it throws TaskCancelled
};

// Thrown by co_await of a cancelled task. A task that ends by it is cancelled too, quietly: it is
// never written to the log.
class TaskCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the awaited task was cancelled"; }
};

namespace detail {
struct TaskState;
}

// An asynchronous method: a coroutine that returns Task. It runs at once, when called, up to its
// first wait, and then on in the frame's task step. It may co_await:
//   Delay(ms)   game time, always into a later frame;
//   a Tween     resumes in the frame after the tween has ended (completed, killed or target gone);
//   a Task      at once if it has ended, else in the task step once it ends; its exception, if it
//               failed, is thrown here.
//
// Nobody has to keep or await the Task: dropped, the method runs to its end by itself
// (fire-and-forget). An exception that leaves a task and is never awaited goes to the engine's log,
// with the place the task was started from, once the last Task handle to it is gone.
//
// Owner rule: a task made by a member function of a component (or by any function whose first
// parameter is a reference to a component) belongs to that component. Once the component has been
// destroyed (its weak reference reads null: at the end of the frame of the Destroy call, or at once
// when its scene goes) the task is never resumed again: its frame is destroyed where it waits (at
// the next task step; when it awaits another task, once that one ends), its status becomes
// Cancelled and tasks awaiting it get TaskCancelled.
// An inactive owner does not stop a task. When the engine goes, every unfinished task is destroyed
// where it waits, without resuming anything.
class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // No task: reads as succeeded, so awaiting it goes on at once.
    Task() = default;
    Task(const Task& other);
    Task(Task&& other) noexcept;
    Task& operator=(Task other) noexcept;
    ~Task();

    TaskStatus Status() const;
    bool IsCompleted() const { return Status() != TaskStatus::Running; }

private:
    friend struct promise_type;
    explicit Task(detail::TaskState* state);

    detail::TaskState* m_State = nullptr;
};

struct Task::promise_type {
    promise_type();
    // The owner rule: a member function's promise sees *this first. g++ 12 gives that argument a
    // type that the type traits do not see through, so the test goes by its address instead.
    template <class First, class... Rest>
    promise_type(First&& first, Rest&&...)
        : promise_type()
    {
        if constexpr (std::is_convertible_v<decltype(std::addressof(first)), const volatile Component*>) {
            owner = const_cast<Component*>(static_cast<const volatile Component*>(std::addressof(first)));
        }
    }
    ~promise_type();
    promise_type(const promise_type&) = delete;
    promise_type& operator=(const promise_type&) = delete;

    // Takes note of where the task was started, for the log line of an unobserved failure.
    static void* operator new(std::size_t size, std::source_location where = std::source_location::current());
    static void operator delete(void* frame, std::size_t size);

    Task get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void();
    void unhandled_exception();

    struct DelayAwaiter {
        double seconds;
        bool await_ready() const noexcept { return false; }
        // False (go on at once, with a log line) when no engine runs to resume it.
        bool await_suspend(Handle handle);
        void await_resume() const noexcept {}
    };
    struct TweenAwaiter {
        Tween tween;
        bool await_ready() const noexcept { return false; }
        // False (go on at once, with a log line) when no engine runs to resume it.
        bool await_suspend(Handle handle);
        void await_resume() const noexcept {}
    };
    struct TaskAwaiter {
        Task task;
        bool await_ready() const noexcept;
        void await_suspend(Handle handle);
        void await_resume() const;
    };
    DelayAwaiter await_transform(Delay delay);
    TweenAwaiter await_transform(const Tween& tween) { return {tween}; }
    TaskAwaiter await_transform(Task task) { return {std::move(task)}; }

    detail::TaskState* state = nullptr;
    Ref<Object> owner;
};

// The task scheduler of the current engine, for tests and tools.
class Tasks {
public:
    // Tasks waiting on a delay or a tween.
    static int WaitingCount();
};

} // namespace engine
