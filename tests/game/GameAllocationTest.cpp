// Counts every heap allocation of the program, Bullet's included, to show that the gameplay's steady
// frames (a settled board, and a piece dragged over the largest level) make none. The counting
// serves the whole program, so it runs apart from the other tests.

#include "tests/game/GameFixture.h"
#include "tests/support/CountingAllocator.h"

#include "game/BehaviourController.h"

#include "engine/store/Store.h"

#include <gtest/gtest.h>

namespace {

using tesk::test::AllocationWindow;

class GameAllocationTest : public game::test::GameFixture {
protected:
    void SetUp() override
    {
        engine::Store::SetInt("Level", 9); // the largest level
        StartGame();
        ASSERT_TRUE(WaitForInput());
        Advance(2.0);
        ASSERT_EQ(Game()->countSticker, 14);
    }
};

TEST_F(GameAllocationTest, TheCounterCountsAnAllocation)
{
    AllocationWindow window;
    auto* probe = new std::vector<int>(100);
    tesk::test::Escape(probe);
    const long count = window.Count();
    delete probe;
    EXPECT_GE(count, 2);
}

TEST_F(GameAllocationTest, ASettledBoardAllocatesNothing)
{
    AllocationWindow idle;
    Step(60);
    EXPECT_EQ(idle.Count(), 0);
}

TEST_F(GameAllocationTest, DraggingAPieceAllocatesNothing)
{
    ObjBase* sticker = Stickers().front();
    const glm::vec2 from = ScreenPoint(sticker->GetTransform()->GetPosition());
    Press(from.x, from.y);
    auto* input = Game()->GetComponent<BehaviourController>();
    ASSERT_TRUE(input->ObjectCurrent());
    const glm::vec2 to = from + glm::vec2(100.0f, 180.0f);
    for (int i = 0; i < 30; ++i) {
        MoveTo(i % 2 ? from.x : to.x, i % 2 ? from.y : to.y);
    }
    AllocationWindow dragging;
    for (int i = 0; i < 120; ++i) {
        const float t = static_cast<float>(i) / 120.0f;
        MoveTo(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    EXPECT_EQ(dragging.Count(), 0);
    EXPECT_TRUE(input->ObjectCurrent());
    Release();
}

} // namespace
