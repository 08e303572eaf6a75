// Its own program: it counts every heap allocation of the program.

#include "engine/tasks/Task.h"
#include "engine/tween/Tween.h"

#include "tests/engine/tween/TweenTestSupport.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Ease;
using engine::SceneObject;
using engine::Task;
using engine::Transform;
using engine::Tween;
using engine::Tweens;
using tesk::test::FadeAndFill;

class AllocationTest : public tesk::test::EngineFixture {
protected:
    // Runs one frame ahead of the test body, so the work of the first frame falls outside the
    // measured window.
    AllocationTest() { Step(); }
};

// The tween is copied into the coroutine's frame, but the counter is a reference and must outlive
// the task.
Task AwaitTween(Tween tween, int& resumed)
{
    co_await tween;
    ++resumed;
}

Task WaitLong(int& resumed)
{
    co_await engine::Delay(60000);
    ++resumed;
}

// Guards the next test: if the counter missed allocations made inside the library, a count of zero
// there would prove nothing.
TEST_F(AllocationTest, TheCounterSeesTheLibrarysAllocations)
{
    const tesk::test::AllocationWindow window;
    // A capture too big for the callable's inline buffer has to go to the heap.
    double a = 1, b = 2, c = 3, d = 4;
    Tweens::Value(0.0f, 1.0f, 1.0f, [a, b, c, d](float) { (void)(a + b + c + d); });
    EXPECT_GT(window.Count(), 0);
}

TEST_F(AllocationTest, RunningTweensAndTheirWaitingTasksAllocateNothingPerFrame)
{
    double sum = 0;
    int updates = 0;
    int resumed = 0;
    std::vector<Task> tasks;
    for (int i = 0; i < 1000; ++i) {
        Transform* object = SceneObject::Create("Object")->GetTransform();
        auto* ui = object->GetSceneObject()->AddComponent<FadeAndFill>();
        const float to = static_cast<float>(i);
        Tween tween;
        // The remainder spreads 1000 objects evenly, giving 125 tweens of each of the eight kinds.
        switch (i % 8) {
        case 0: tween = Tweens::Move(object, {to, 1.0f, 2.0f}, 100.0f); break;
        case 1: tween = Tweens::Rotate(object, engine::QuatFromEuler({0.0f, to, 0.0f}), 100.0f); break;
        case 2: tween = Tweens::RotateEuler(object, {to, 180.0f, 0.0f}, 100.0f); break;
        case 3: tween = Tweens::Scale(object, glm::vec3(2.0f), 100.0f).SetEase(Ease::OutBack); break;
        case 4: tween = Tweens::Fade(ui, 1.0f, 100.0f); break;
        case 5: tween = Tweens::Fill(ui, 1.0f, 100.0f).SetEase(Ease::InOutElastic); break;
        case 6: {
            double a = 1, b = 2, c = 3;
            tween = Tweens::Value(0.0f, to, 100.0f, [&sum, a, b, c](float v) { sum += v + a + b + c; });
            break;
        }
        case 7:
            tween = Tweens::MakeSequence()
                        .Append(Tweens::Value(0.0f, 1.0f, 50.0f, [&sum](float v) { sum += v; }))
                        .Append(Tweens::Move(object, {0.0f, to, 0.0f}, 50.0f))
                        .SetEase(Ease::OutBack)
                        .OnUpdate([&updates] { ++updates; });
            break;
        }
        // Picks 100 of the 1000 tweens and starts two tasks for each, hence the 200 waiting tasks
        // expected below.
        if (i % 10 == 0) {
            tasks.push_back(AwaitTween(tween, resumed));
            tasks.push_back(WaitLong(resumed));
        }
    }
    Step(3); // first steps take the start values

    // Opened after the objects, tweens, callbacks and coroutines exist, so creating them is not
    // counted.
    const tesk::test::AllocationWindow window;
    Step(120);
    EXPECT_EQ(window.Count(), 0);

    // Each of the 125 sequences adds its two inner tweens to the count: 1000 + 250 = 1250.
    EXPECT_EQ(Tweens::ActiveCount(), 1000 + 125 * 2);
    EXPECT_EQ(engine::Tasks::WaitingCount(), 200);
    // The 3 warm-up steps count as well as the 120 measured ones, so each sequence has updated 123
    // times, 15375 in total.
    EXPECT_EQ(updates, 125 * 123);
    // No wait has ended, so the tasks were still suspended throughout the measured frames.
    EXPECT_EQ(resumed, 0);
}

} // namespace
