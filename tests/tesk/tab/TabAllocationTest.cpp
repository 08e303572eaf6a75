/*
 * Checks that a scroller on its way between pages allocates nothing per frame.
 */
#include "tests/support/CountingAllocator.h"
#include "tests/support/EngineFixture.h"
#include "tests/tesk/tab/SnapScene.h"

#include <gtest/gtest.h>

namespace {

class ScrollSnapAllocationTest : public tesk::test::EngineFixture {};

TEST_F(ScrollSnapAllocationTest, AMoveBetweenPagesAllocatesNothingPerFrame)
{
    // The long move keeps the scroller travelling through the whole window, which the last check
    // confirms; a scroller at rest would prove nothing.
    LoadScene("Snap", [](engine::Scene) { tesk::test::BuildSnapScroller(3)->moveDuration = 2.0f; });
    Step(3);
    auto* snap = Engine().FindObject("Scroller")->GetComponent<engine::ScrollSnap>();
    snap->GoToScreen(2);
    Step(2);

    const tesk::test::AllocationWindow window;
    Step(30);
    EXPECT_EQ(window.Count(), 0);
    EXPECT_TRUE(snap->IsMoving());
}

} // namespace
