// Counts every heap allocation of the program, to show that a steady frame of the screen framework
// (two stacked screens, the manager object's per-frame step, the transitions at rest) makes none.
// The counting serves the whole program, so it runs apart from the other tests.

#include "tests/support/CountingAllocator.h"
#include "tests/tesk/view/ScreenFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tesk::test::AllocationWindow;

class FrameworkAllocationTest : public tesk::test::ScreenFixture {
protected:
    void SetUp() override
    {
        RegisterScreen({"GamePlay"});
        RegisterScreen({"Popup", true}); // full screen, so the swipe-back grabs it
        StartWith("GamePlay");
        Advance(1.1);
        Tesk::View::Manager::Add("Popup");
        Advance(0.5);
        Step(10);
        ASSERT_EQ(Tesk::View::Manager::stackCount(), 2);
    }
};

TEST_F(FrameworkAllocationTest, TheCounterCountsAnAllocation)
{
    AllocationWindow window;
    auto* probe = new std::vector<int>(100);
    tesk::test::Escape(probe);
    const long count = window.Count();
    delete probe;
    EXPECT_GE(count, 2); // the vector and its buffer
}

TEST_F(FrameworkAllocationTest, ASteadyFrameWithTwoStackedScreensAllocatesNothing)
{
    AllocationWindow idle;
    Step(60);
    EXPECT_EQ(idle.Count(), 0);
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 2);
}

TEST_F(FrameworkAllocationTest, PointerFramesOverTheTopScreenAllocateNothing)
{
    // A drag of the swipe-back gesture and its slow release, which slides the screen back. Once
    // warmed up by a first one, the pointer step reuses its lists.
    auto drag = [this] {
        Press(100.0f, 960.0f);
        for (int i = 1; i <= 10; ++i) {
            MoveTo(100.0f + 30.0f * static_cast<float>(i), 960.0f);
        }
        Advance(0.3);
        Release();
        Advance(0.5);
    };
    drag();
    engine::LayoutRect* view = View("Popup");
    const float rest = view->GetPosition().x;
    AllocationWindow pointer;
    Press(100.0f, 960.0f);
    for (int i = 1; i <= 10; ++i) {
        MoveTo(100.0f + 30.0f * static_cast<float>(i), 960.0f);
    }
    const float dragged = view->GetPosition().x;
    Advance(0.3);
    Release();
    Advance(0.5);
    EXPECT_EQ(pointer.Count(), 0);
    EXPECT_GT(dragged, rest + 1.0f); // the screen was grabbed and moved
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 2);
}

} // namespace
