// Counts every allocation of the program to show that the sample's frame, with two popups stacked,
// allocates nothing in steady state. The program counts through the shared counting allocator.

#include "tests/demo/SampleFixture.h"

#include "demo/DGameController.h"
#include "demo/DTouch.h"

#include "tests/support/CountingAllocator.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using tesk::test::AllocationWindow;

class SampleAllocationTest : public tesk::test::SampleFixture {};

TEST_F(SampleAllocationTest, TheCounterCounts)
{
    AllocationWindow window;
    auto probe = std::make_unique<int>(1);
    tesk::test::Escape(probe.get());
    EXPECT_EQ(window.Count(), 1);
}

TEST_F(SampleAllocationTest, TwoStackedPopupsAllocateNothingPerFrame)
{
    StartAtTop();
    Click(Find<DTopController>(), "PopupButton");
    Advance(0.6);
    ASSERT_EQ(Tesk::View::Manager::stackCount(), 3);
    Step(5);

    AllocationWindow idle;
    Step(120);
    EXPECT_EQ(idle.Count(), 0);
}

TEST_F(SampleAllocationTest, TurningTheCubeUnderTwoPopupsAllocatesNothingPerFrame)
{
    StartAtTop();
    Tesk::View::Manager::Load("DGame");
    ASSERT_TRUE(StepUntilLoaded<DGameController>());
    Advance(1.1);
    Click(Find<DGameController>(), "PopupButton");
    Advance(0.6);
    ASSERT_EQ(Tesk::View::Manager::stackCount(), 3);
    // One drag first, so every path of the pointer has run once.
    Press(300.0f, 900.0f);
    MoveTo(320.0f, 900.0f);
    Release();
    engine::Transform* cube = Find<DTouch>()->cube();
    ASSERT_TRUE(cube);
    const glm::quat before = cube->GetRotation();

    Press(300.0f, 900.0f);
    AllocationWindow dragging;
    for (int i = 1; i <= 60; ++i) {
        MoveTo(300.0f + 5.0f * static_cast<float>(i), 900.0f);
    }
    const long count = dragging.Count();
    Release();
    EXPECT_EQ(count, 0);
    EXPECT_GT(std::abs(glm::angle(cube->GetRotation() * glm::inverse(before))), 0.1f); // it did turn
}

} // namespace
