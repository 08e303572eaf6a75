/*
 * Runs coroutine tasks on an engine that the tests step by hand, and checks in which frame a task
 * starts, waits, goes on, fails, is cancelled or is freed. The small coroutines write to a Journal
 * they hold by reference, and the tests compare its lines and frame numbers with what the steps
 * should have produced. A Journal must therefore outlive any task that can still write to it.
 */
#include "engine/tasks/Task.h"

#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "tests/support/EngineFixture.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Delay;
using engine::SceneObject;
using engine::Task;
using engine::TaskStatus;
using engine::Tween;
using engine::Tweens;

class TaskTest : public tesk::test::EngineFixture {
protected:
    // One frame passes before each test body, so the tests begin between two frames.
    TaskTest() { Step(); }

    int64_t Frame() { return Engine().GetTime().frameCount; }
};

// Records what a task did, with the frame it did it in.
struct Journal {
    std::vector<std::string> lines;
    // Parallel to lines: frames[i] is the frame in which lines[i] was added.
    std::vector<int64_t> frames;
    void Add(std::string line)
    {
        lines.push_back(std::move(line));
        frames.push_back(engine::Time::FrameCount());
    }
};

Task WaitThenWrite(Journal& journal, int ms)
{
    journal.Add("before");
    co_await Delay(ms);
    journal.Add("after");
}

// Takes the tween by value, so the coroutine keeps its own handle while it waits.
Task AwaitTween(Journal& journal, Tween tween)
{
    co_await tween;
    journal.Add("tween ended");
}

Task Throw(const char* message)
{
    throw std::runtime_error(message);
    // Never reached, but it makes the function a coroutine. Without it the exception would leave
    // the call itself instead of being kept in the returned task.
    co_return;
}

Task ThrowAfter(int ms, const char* message)
{
    // The wait puts the failure after the call has returned, unlike Throw, which has failed by the
    // time the caller gets its task.
    co_await Delay(ms);
    throw std::runtime_error(message);
}

Task Nothing()
{
    co_return;
}

// Waits ----------------------------------------------------------------------------------------------

TEST_F(TaskTest, RunsAtOnceUpToItsFirstWaitAndThenInTheTaskStep)
{
    Journal journal;
    Task task = WaitThenWrite(journal, 100);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"before"}));
    EXPECT_EQ(task.Status(), TaskStatus::Running);
    Advance(0.1);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(task.Status(), TaskStatus::Succeeded);
}

TEST_F(TaskTest, DelaysCountGameTimeAndAlwaysEndInALaterFrame)
{
    struct Case {
        int ms;
        float timeScale;
        int64_t frames; // after the frame of the call
    };
    // The expected count is ms / 1000 * 60 / timeScale, rounded up and at least 1. For 1000 ms at
    // scale 2 that is 30, and 10 ms is 0.6 of a frame, so 1.
    const Case cases[] = {
        {200, 1.0f, 12},  // 0.2 s at 60 frames a second
        {200, 0.5f, 24},  // game time runs at half speed
        {1000, 2.0f, 30},
        {0, 1.0f, 1},     // no wait still waits for the next frame
        {-50, 1.0f, 1},
        {10, 1.0f, 1},    // shorter than a frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ms << " ms at scale " << c.timeScale);
        engine::Time::SetTimeScale(c.timeScale);
        Journal journal;
        const int64_t start = Frame();
        WaitThenWrite(journal, c.ms);
        // Five spare frames let a late task still write its line, so the failure shows the wrong
        // frame number and not just a missing line.
        Step(static_cast<int>(c.frames) + 5);
        ASSERT_EQ(journal.lines.size(), 2u);
        EXPECT_EQ(journal.frames[1] - start, c.frames);
    }
}

// Begins its wait in a per-frame step, before that frame's task step.
class StartsAWait : public engine::Cloneable<StartsAWait> {
public:
    Journal* journal = nullptr;
    bool started = false;
    void OnUpdate() override
    {
        // OnUpdate runs every frame, but only the first one may start a task, or the journal would
        // hold more than two lines.
        if (!started) {
            started = true;
            WaitThenWrite(*journal, 0);
        }
    }
};

TEST_F(TaskTest, AWaitBegunDuringAFrameDoesNotEndInThatFrame)
{
    Journal journal;
    // The pointer is set before the first step, as OnUpdate uses it unchecked.
    SceneObject::Create("Starter")->AddComponent<StartsAWait>()->journal = &journal;
    Step(3);
    ASSERT_EQ(journal.lines.size(), 2u);
    EXPECT_EQ(journal.frames[1], journal.frames[0] + 1);
}

TEST_F(TaskTest, AFrozenClockHoldsADelay)
{
    Journal journal;
    engine::Time::SetTimeScale(0.0f);
    WaitThenWrite(journal, 10);
    // Thirty frames would be half a second at normal speed, far more than the 10 ms asked for, yet
    // no game time passes.
    Step(30);
    EXPECT_EQ(journal.lines.size(), 1u);
    engine::Time::SetTimeScale(1.0f);
    // One frame at normal speed is about 16.7 ms, enough to end the 10 ms wait.
    Step();
    EXPECT_EQ(journal.lines.size(), 2u);
}

TEST_F(TaskTest, AnAwaitedTweenResumesTheTaskInTheFrameAfterItEnds)
{
    // However the tween ends, the task goes on one frame later: nothing waits forever.
    Journal journal;
    // Stays -1 until the tween's callback runs, so the comparison below cannot pass by chance if
    // it never does.
    int64_t completedIn = -1;
    Tween completes = Tweens::Value(0.0f, 1.0f, 0.1f, [](float) {}).OnComplete([&] { completedIn = Frame(); });
    AwaitTween(journal, completes);
    Advance(0.1);
    // The tween ends within the Advance, and the task needs one frame more.
    Step();
    ASSERT_EQ(journal.lines.size(), 1u);
    EXPECT_EQ(journal.frames[0], completedIn + 1);

    // Ended from outside any frame, right after the await began: the first task step that can see
    // the end is the next frame's, and the task goes on in the frame after that one.
    struct Case {
        const char* name;
        std::function<Tween()> make;     // the tween to await
        std::function<void(Tween&)> end; // ends it, right after the await began
        int64_t framesAfterAwait;
    };
    // Shared by two lambdas of one case: make stores the object here and end destroys it.
    SceneObject* doomed = nullptr;
    const Case cases[] = {
        {"killed", [] { return Tweens::Value(0.0f, 1.0f, 5.0f, [](float) {}); }, [](Tween& t) { t.Kill(); }, 2},
        // The object goes at the end of the next frame; the tween sees it gone in the one after.
        {"target destroyed",
            [&] {
                doomed = SceneObject::Create("Doomed");
                return Tweens::Move(doomed->GetTransform(), {1.0f, 0.0f, 0.0f}, 5.0f);
            },
            [&](Tween&) { SceneObject::Destroy(doomed); }, 3},
        {"ended before the await",
            [] {
                Tween t = Tweens::Value(0.0f, 1.0f, 5.0f, [](float) {});
                t.Kill();
                return t;
            },
            [](Tween&) {}, 1},
        {"never made", [] { return Tween(); }, [](Tween&) {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal caseJournal;
        // The tween is made a frame before it is awaited, so the await meets one that has already
        // been through a step.
        Tween tween = c.make();
        Step();
        AwaitTween(caseJournal, tween);
        const int64_t awaitedIn = Frame();
        c.end(tween);
        // More than the longest expected wait of 3 frames.
        Step(5);
        ASSERT_EQ(caseJournal.lines.size(), 1u);
        EXPECT_EQ(caseJournal.frames[0] - awaitedIn, c.framesAfterAwait);
    }
    // Each case has to leave the list of waiting tasks empty, whichever way its tween ended.
    EXPECT_EQ(engine::Tasks::WaitingCount(), 0);
}

// Awaiting tasks ---------------------------------------------------------------------------------------

Task AwaitTwice(Journal& journal, Task inner)
{
    co_await inner;
    journal.Add("first");
    // By now the inner task has finished, so this second await must go straight on without
    // suspending.
    co_await inner;
    journal.Add("second");
}

TEST_F(TaskTest, AFinishedTaskIsAwaitedAtOnceAndAgain)
{
    Journal journal;
    Task finished = Nothing();
    EXPECT_EQ(finished.Status(), TaskStatus::Succeeded);
    Task outer = AwaitTwice(journal, finished);
    // No frame passed: both awaits went straight on.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(outer.Status(), TaskStatus::Succeeded);
    // A default-made task stands for no work and is awaited like a finished one, adding two more
    // lines to the first two.
    AwaitTwice(journal, Task());
    EXPECT_EQ(journal.lines.size(), 4u);
}

TEST_F(TaskTest, TasksAwaitingARunningTaskGoOnInTheStepItEndsIn)
{
    Journal inner;
    Journal first;
    Journal second;
    Task running = WaitThenWrite(inner, 50);
    // Two tasks wait on the same one, and both must be woken, in the same frame as the inner
    // task's "after" line.
    AwaitTwice(first, running);
    AwaitTwice(second, running);
    Advance(0.05);
    ASSERT_EQ(inner.lines.size(), 2u);
    EXPECT_EQ(first.lines, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(second.lines, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first.frames[0], inner.frames[1]);
    EXPECT_EQ(second.frames[0], inner.frames[1]);
}

// Failures ------------------------------------------------------------------------------------------

Task Catch(Journal& journal, Task inner)
{
    // The second round awaits a task that has already failed, to show that the error is kept and
    // thrown again.
    for (int i = 0; i < 2; ++i) {
        try {
            co_await inner;
            journal.Add("no error");
        } catch (const std::runtime_error& error) {
            journal.Add(std::string("caught ") + error.what());
        }
    }
}

TEST_F(TaskTest, AnAwaitedFailureIsThrownIntoTheAwaiterEachTimeAndNotLogged)
{
    Journal journal;
    Catch(journal, Throw("at once"));
    Catch(journal, ThrowAfter(20, "later"));
    // Only the first Catch has written so far: its task had failed before the await, while the
    // other still waits out its 20 ms.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"caught at once", "caught at once"}));
    Advance(0.1);
    EXPECT_EQ(journal.lines,
        (std::vector<std::string>{"caught at once", "caught at once", "caught later", "caught later"}));
    EXPECT_TRUE(LogLinesWith("A task ended with an error").empty());
}

TEST_F(TaskTest, AFailureNothingAwaitsIsLoggedWithWhereTheTaskWasStarted)
{
    // The returned handle is dropped at the end of the statement, so nothing can await the error
    // any more and it is logged at once.
    Throw("thrown at once");
    // Here the handle goes while the task is still running, so the line comes when the task fails.
    ThrowAfter(20, "thrown later");
    EXPECT_EQ(LogLinesWith("thrown at once").size(), 1u);
    Advance(0.1);
    const std::vector<std::string> later = LogLinesWith("thrown later");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].find("ThrowAfter"), std::string::npos) << later[0];
    EXPECT_NE(later[0].find("TaskTest.cpp:"), std::string::npos) << later[0];
    EXPECT_EQ(later[0].find('/'), std::string::npos) << "only the file's name: " << later[0];

    // A handle kept means it may still be awaited: the line waits for the last handle to go.
    ClearLog();
    Task kept = ThrowAfter(20, "kept");
    Advance(0.1);
    EXPECT_EQ(kept.Status(), TaskStatus::Failed);
    EXPECT_TRUE(LogLinesWith("kept").empty());
    // Copies share one task. Clearing the first handle must log nothing while this one is left,
    // and clearing this one brings the line.
    Task copy = kept;
    kept = Task();
    EXPECT_TRUE(LogLinesWith("kept").empty());
    copy = Task();
    EXPECT_EQ(LogLinesWith("kept").size(), 1u);
}

TEST_F(TaskTest, ADroppedTaskRunsToItsEnd)
{
    Journal journal;
    WaitThenWrite(journal, 300);
    Advance(0.3);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(engine::Tasks::WaitingCount(), 0);
}

// The owner rule ------------------------------------------------------------------------------------------

class Waiter : public engine::Cloneable<Waiter> {
public:
    Journal* journal = nullptr;

    // A member coroutine of a component, so its task belongs to that component. The free functions
    // above have no such owner.
    Task WaitAndWrite(int ms)
    {
        co_await Delay(ms);
        journal->Add("owner went on");
    }
    Task WaitForTween(Tween tween)
    {
        co_await tween;
        journal->Add("owner went on after the tween");
    }
};

Task AwaitCancelled(Journal& journal, Task inner)
{
    try {
        co_await inner;
        journal.Add("went on");
    } catch (const engine::TaskCancelled&) {
        journal.Add("cancelled");
    }
}

Task AwaitAndLetCancellationPass(Journal& journal, Task inner)
{
    // The cancellation leaves the coroutine uncaught, which must end it as Cancelled and not as
    // Failed.
    co_await inner;
    journal.Add("went on");
}

TEST_F(TaskTest, AComponentsTaskIsNeverResumedOnceTheComponentIsDestroyed)
{
    Journal journal;
    SceneObject* object = SceneObject::Create("Owner");
    Waiter* waiter = object->AddComponent<Waiter>();
    waiter->journal = &journal;
    // Ten seconds are 600 frames, more than the test ever steps, so only the destroyed owner can
    // end this task.
    Task byDelay = waiter->WaitAndWrite(10000);
    // The tween has no target, so it outlives the object and ends while the owner is already gone.
    Task byTween = waiter->WaitForTween(Tweens::Value(0.0f, 1.0f, 0.05f, [](float) {}));
    Journal awaiting;
    Task catches = AwaitCancelled(awaiting, byDelay);
    Task passes = AwaitAndLetCancellationPass(awaiting, byTween);

    SceneObject::Destroy(object);
    // The object goes at the end of this frame; the next task step drops both, long before the
    // delay would end.
    Step(2);
    EXPECT_EQ(byDelay.Status(), TaskStatus::Cancelled);
    Advance(0.5);
    // Neither wait may resume code that would use the destroyed component.
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(byDelay.Status(), TaskStatus::Cancelled);
    EXPECT_EQ(byTween.Status(), TaskStatus::Cancelled);
    EXPECT_EQ(awaiting.lines, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(catches.Status(), TaskStatus::Succeeded);
    EXPECT_EQ(passes.Status(), TaskStatus::Cancelled);
    EXPECT_TRUE(LogLinesWith("task").empty()) << "cancellation is quiet";
    EXPECT_EQ(engine::Tasks::WaitingCount(), 0);
}

TEST_F(TaskTest, AnInactiveOwnerDoesNotStopItsTask)
{
    Journal journal;
    SceneObject* object = SceneObject::Create("Owner");
    Waiter* waiter = object->AddComponent<Waiter>();
    waiter->journal = &journal;
    // 50 ms are three frames, and the owner is inactive for all of them.
    waiter->WaitAndWrite(50);
    object->SetActive(false);
    Advance(0.05);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"owner went on"}));
}

// The engine's end ----------------------------------------------------------------------------------------

struct Guard {
    std::vector<std::string>* log;
    const char* name;
    // Runs when the coroutine's frame is destroyed, so the log shows when and in what order the
    // frames go. The log must outlive those frames.
    ~Guard() { log->push_back(std::string(name) + " freed"); }
};

Task Inner(std::vector<std::string>& log)
{
    Guard guard{&log, "inner"};
    co_await Delay(10000);
    log.push_back("inner resumed");
}

Task Outer(std::vector<std::string>& log)
{
    Guard guard{&log, "outer"};
    // Catches everything, so a cancellation thrown into the task at the engine's end would leave a
    // line in the log.
    try {
        co_await Inner(log);
    } catch (...) {
        log.push_back("outer resumed");
    }
    log.push_back("outer went on");
}

TEST(TaskEngineEndTest, UnfinishedTasksAreDestroyedWhereTheyWaitWithoutResuming)
{
    // Declared before the task and the engine, so it is still there when their guards write to it.
    std::vector<std::string> log;
    // Lives outside the engine's scope, so that its status can be read after the engine has gone.
    Task outer;
    {
        // This test makes its own engine instead of using the fixture, because the engine has to
        // end inside the test body.
        engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
        engine.Step();
        outer = Outer(log);
        engine.Step();
    }
    // No "resumed" or "went on" line: both frames were destroyed where they waited, the awaited
    // one first, and no handler ran.
    EXPECT_EQ(log, (std::vector<std::string>{"inner freed", "outer freed"}));
    EXPECT_EQ(outer.Status(), TaskStatus::Cancelled);
}

} // namespace
