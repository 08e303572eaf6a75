#include "engine/tasks/Task.h"

#include "engine/core/Log.h"
#include "engine/tasks/TaskModule.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

namespace detail {

// Shared by a task's coroutine and its handles; outlives the coroutine frame so that a finished
// task can still be asked for its status and awaited.
struct TaskState {
    int refs = 1; // the coroutine's own, until its frame goes
    TaskStatus status = TaskStatus::Running;
    bool observed = false;
    std::exception_ptr error;
    std::source_location origin;
    std::vector<Task::Handle> continuations; // tasks awaiting this one
};

} // namespace detail

namespace {

// Same slack as the core's waits: sixty steps of 1/60 s add up to a hair under one second.
constexpr double kTimeSlack = 1e-6;

// Handed from the frame's allocation to the promise made in it, which the language gives no
// other way to learn where its coroutine was called.
thread_local std::source_location t_NextOrigin;

std::string_view BaseName(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void LogUnobserved(const detail::TaskState& state)
{
    std::string what = "an unknown error";
    try {
        std::rethrow_exception(state.error);
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    Log::Format("A task ended with an error that nothing awaited: {0} (task started in {1}, {2}:{3})", what,
        state.origin.function_name(), BaseName(state.origin.file_name()), state.origin.line());
}

void Release(detail::TaskState* state)
{
    if (--state->refs > 0) {
        return;
    }
    if (state->status == TaskStatus::Failed && !state->observed) {
        LogUnobserved(*state);
    }
    delete state;
}

} // namespace

// Handles ---------------------------------------------------------------------------------------------

Task::Task(detail::TaskState* state)
    : m_State(state)
{
    ++m_State->refs;
}

Task::Task(const Task& other)
    : m_State(other.m_State)
{
    if (m_State) {
        ++m_State->refs;
    }
}

Task::Task(Task&& other) noexcept
    : m_State(std::exchange(other.m_State, nullptr))
{
}

Task& Task::operator=(Task other) noexcept
{
    std::swap(m_State, other.m_State);
    return *this;
}

Task::~Task()
{
    if (m_State) {
        Release(m_State);
    }
}

TaskStatus Task::Status() const
{
    return m_State ? m_State->status : TaskStatus::Succeeded;
}

// The coroutine -----------------------------------------------------------------------------------------

void* Task::promise_type::operator new(std::size_t size, std::source_location where)
{
    t_NextOrigin = where;
    return ::operator new(size);
}

void Task::promise_type::operator delete(void* frame, std::size_t size)
{
    ::operator delete(frame, size);
}

Task::promise_type::promise_type()
    : state(new detail::TaskState)
{
    state->origin = t_NextOrigin;
}

Task::promise_type::~promise_type()
{
    // The frame goes: at the task's end, or where it waits when it is cancelled.
    if (state->status == TaskStatus::Running) {
        state->status = TaskStatus::Cancelled;
    }
    std::vector<Handle> waiting = std::move(state->continuations);
    TaskModule* module = TaskModule::Find();
    for (Handle handle : waiting) {
        if (module && !module->IsClosing()) {
            module->Continue(handle);
        } else {
            handle.destroy();
        }
    }
    Release(state);
}

Task Task::promise_type::get_return_object()
{
    return Task(state);
}

void Task::promise_type::return_void()
{
    state->status = TaskStatus::Succeeded;
}

void Task::promise_type::unhandled_exception()
{
    try {
        throw;
    } catch (const TaskCancelled&) {
        state->status = TaskStatus::Cancelled;
    } catch (...) {
        state->status = TaskStatus::Failed;
        state->error = std::current_exception();
    }
}

Task::promise_type::DelayAwaiter Task::promise_type::await_transform(Delay delay)
{
    return {static_cast<double>(std::max(delay.milliseconds, 0)) / 1000.0};
}

bool Task::promise_type::DelayAwaiter::await_suspend(Handle handle)
{
    TaskModule* module = TaskModule::Get();
    if (!module) {
        Log::Write("A task waited while no engine runs: it goes on at once");
        return false;
    }
    module->WaitFor(handle, seconds);
    return true;
}

bool Task::promise_type::TweenAwaiter::await_suspend(Handle handle)
{
    TaskModule* module = TaskModule::Get();
    if (!module) {
        Log::Write("A task waited while no engine runs: it goes on at once");
        return false;
    }
    module->WaitFor(handle, tween);
    return true;
}

bool Task::promise_type::TaskAwaiter::await_ready() const noexcept
{
    return task.IsCompleted();
}

void Task::promise_type::TaskAwaiter::await_suspend(Handle handle)
{
    task.m_State->continuations.push_back(handle);
}

void Task::promise_type::TaskAwaiter::await_resume() const
{
    detail::TaskState* state = task.m_State;
    if (!state) {
        return;
    }
    if (state->status == TaskStatus::Failed) {
        state->observed = true;
        std::rethrow_exception(state->error);
    }
    if (state->status == TaskStatus::Cancelled) {
        throw TaskCancelled();
    }
}

// The scheduler --------------------------------------------------------------------------------------------

TaskModule::TaskModule()
    : m_Engine(&Engine::Get())
{
    m_SystemId = m_Engine->AddSystem(Phase::Tasks, [this] { Step(); }, "tasks");
}

TaskModule::~TaskModule()
{
    m_Closing = true;
    m_Engine->RemoveSystem(m_SystemId);
    // Destroying a frame may end tasks that others await; those are destroyed in turn, by the
    // promise, never resumed.
    for (size_t i = 0; i < m_Waits.size(); ++i) {
        if (Task::Handle handle = std::exchange(m_Waits[i].handle, {})) {
            handle.destroy();
        }
    }
    for (size_t i = 0; i < m_Ready.size(); ++i) {
        m_Ready[i].destroy();
    }
}

TaskModule* TaskModule::Get()
{
    Engine* engine = Engine::Current();
    return engine ? &engine->GetModule<TaskModule>() : nullptr;
}

TaskModule* TaskModule::Find()
{
    Engine* engine = Engine::Current();
    return engine ? engine->FindModule<TaskModule>() : nullptr;
}

void TaskModule::WaitFor(Task::Handle handle, double seconds)
{
    const TimeState& time = m_Engine->GetTime();
    Wait wait;
    wait.handle = handle;
    wait.owner = handle.promise().owner;
    wait.wakeFrame = time.frameCount + 1;
    wait.wakeTime = time.gameTime + seconds;
    m_Waits.push_back(wait);
}

void TaskModule::WaitFor(Task::Handle handle, const Tween& tween)
{
    const TimeState& time = m_Engine->GetTime();
    Wait wait;
    wait.handle = handle;
    wait.owner = handle.promise().owner;
    wait.forTween = true;
    wait.tween = tween;
    // An ended tween counts as ended in this frame, so the task goes on in the next one.
    if (!tween.IsActive()) {
        wait.tweenEndSeen = time.frameCount;
    }
    m_Waits.push_back(wait);
}

void TaskModule::Continue(Task::Handle handle)
{
    m_Ready.push_back(handle);
}

int TaskModule::WaitingCount() const
{
    return static_cast<int>(std::count_if(m_Waits.begin(), m_Waits.end(), [](const Wait& w) { return static_cast<bool>(w.handle); }));
}

bool TaskModule::IsDue(Wait& wait)
{
    const TimeState& time = m_Engine->GetTime();
    if (!wait.forTween) {
        return time.frameCount >= wait.wakeFrame && time.gameTime + kTimeSlack >= wait.wakeTime;
    }
    if (wait.tween.IsActive()) {
        return false;
    }
    if (wait.tweenEndSeen < 0) {
        wait.tweenEndSeen = time.frameCount;
    }
    return time.frameCount > wait.tweenEndSeen;
}

void TaskModule::ResumeOrDrop(Task::Handle handle, const Ref<Object>& owner)
{
    if (owner.IsSet() && !owner.Get()) {
        handle.destroy();
    } else {
        handle.resume();
    }
}

void TaskModule::Step()
{
    // By index over the waits that existed at the start: tasks resumed here add waits, which are
    // for later frames anyway. Index again after every resume, as the list may have grown.
    const size_t count = m_Waits.size();
    for (size_t i = 0; i < count; ++i) {
        if (!m_Waits[i].handle) {
            continue;
        }
        const bool ownerGone = m_Waits[i].owner.IsSet() && !m_Waits[i].owner.Get();
        if (!ownerGone && !IsDue(m_Waits[i])) {
            continue;
        }
        const Task::Handle handle = std::exchange(m_Waits[i].handle, {});
        const Ref<Object> owner = m_Waits[i].owner;
        ResumeOrDrop(handle, owner);
    }
    // Tasks whose awaited task ended, here or since the last step; ending ones add more.
    for (size_t i = 0; i < m_Ready.size(); ++i) {
        const Task::Handle handle = m_Ready[i];
        ResumeOrDrop(handle, handle.promise().owner);
    }
    m_Ready.clear();
    std::erase_if(m_Waits, [](const Wait& wait) { return !wait.handle; });
}

int Tasks::WaitingCount()
{
    const TaskModule* module = TaskModule::Find();
    return module ? module->WaitingCount() : 0;
}

} // namespace engine
