#pragma once

#include "engine/core/Engine.h"
#include "engine/tasks/Task.h"

#include <vector>

namespace engine {

// The waiting tasks of one engine. Made at the first wait and destroyed with its engine; it
// resumes what is due in the frame's task step.
class TaskModule : public EngineModule {
public:
    TaskModule();
    ~TaskModule() override;

    static TaskModule* Get();
    static TaskModule* Find();

    // The frame's task step: resumes due waits, then the tasks whose awaited task has ended.
    void Step();

    int WaitingCount() const;

    void WaitFor(Task::Handle handle, double seconds);
    void WaitFor(Task::Handle handle, const Tween& tween);
    // Resumes handle in the task step (now, when the step is running). While the engine goes the
    // task is destroyed instead.
    void Continue(Task::Handle handle);
    bool IsClosing() const { return m_Closing; }

private:
    struct Wait {
        Task::Handle handle; // null once resumed or destroyed
        Ref<Object> owner;   // copied from the promise, so the step need not touch the frame
        bool forTween = false;
        int64_t wakeFrame = 0;
        double wakeTime = 0;
        Tween tween;
        int64_t tweenEndSeen = -1; // the frame whose task step first found the tween ended
    };

    bool IsDue(Wait& wait);
    // Resumes the task unless its owner is gone, in which case its frame is destroyed.
    static void ResumeOrDrop(Task::Handle handle, const Ref<Object>& owner);

    Engine* m_Engine = nullptr;
    int m_SystemId = 0;
    bool m_Closing = false;
    // Only the scheduler destroys a waiting frame, and it takes the frame's entry out first, so
    // no entry ever names a destroyed frame.
    std::vector<Wait> m_Waits;
    std::vector<Task::Handle> m_Ready;
};

} // namespace engine
