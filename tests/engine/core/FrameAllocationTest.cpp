// Counts every heap allocation of the program, to show that a steady frame makes none. The
// counting serves the whole program, so it runs apart from the other tests.

#include "tests/support/CountingAllocator.h"
#include "tests/support/EngineFixture.h"

#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// A typical per-frame component whose step has nothing to do this frame.
class Idle : public Cloneable<Idle> {
public:
    void OnUpdate() override { ++updates; }
    static inline long updates = 0;
};

Routine WaitsLong()
{
    co_await WaitSeconds{1000.0f};
}

Routine WaitsEveryFrame(long* resumes)
{
    for (;;) {
        co_await WaitFrames{};
        ++*resumes;
    }
}

class Waiter : public Cloneable<Waiter> {
public:
    void OnStart() override
    {
        StartRoutine(WaitsLong());
        StartRoutine(WaitsEveryFrame(&resumes));
    }
    long resumes = 0;
};

using FrameAllocationTest = tesk::test::EngineFixture;
using tesk::test::AllocationWindow;
using tesk::test::Escape;

TEST_F(FrameAllocationTest, CounterSeesAllocationsInItsWindow)
{
    AllocationWindow window;
    std::vector<int>* values = new std::vector<int>(100);
    Escape(values);
    delete values;
    EXPECT_GE(window.Count(), 2) << "the counting allocator is not the one in use";
}

TEST_F(FrameAllocationTest, SteadyFramesMakeNoHeapAllocations)
{
    Waiter* waiter = nullptr;
    LoadScene("Crowd", [&](Scene) {
        for (int i = 0; i < 300; ++i) {
            SceneObject* object = SceneObject::Create("Piece");
            object->AddComponent<Idle>();
            if (i % 10 == 0) {
                object->AddComponent<Idle>();
            }
            if (i % 50 == 0) {
                SceneObject::Create("Child")->GetTransform()->SetParent(object->GetTransform());
            }
        }
        waiter = SceneObject::Create("Waiter")->AddComponent<Waiter>();
    });
    Step(10); // warm-up: the load, the starts, the first routine waits

    const long updatesBefore = Idle::updates;
    const long resumesBefore = waiter->resumes;
    constexpr int kFrames = 120;
    AllocationWindow window;
    for (int i = 0; i < kFrames; ++i) {
        Engine().Step();
    }
    const long allocations = window.Count();
    EXPECT_EQ(allocations, 0);
    // The frames did their work: every component stepped and the routine resumed each frame.
    EXPECT_EQ(Idle::updates - updatesBefore, 330L * kFrames);
    EXPECT_EQ(waiter->resumes - resumesBefore, kFrames);
}

} // namespace
} // namespace engine
