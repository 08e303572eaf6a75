/*
 * Tests the snapping scroller on four pages of 200 units. Moves are asked for by message or direct
 * call, frames are run, and the content's position is compared with minus the page index times
 * 200. The end events are collected in m_Ends.
 */
#include "tests/support/EngineFixture.h"
#include "tests/tesk/tab/SnapScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four pages of 200 units in a viewport of 200.
class ScrollSnapTest : public tesk::test::EngineFixture {
protected:
    void SetUp() override
    {
        LoadScene("Snap", [](engine::Scene) { tesk::test::BuildSnapScroller(4); });
        Step();
        m_Snap = Engine().FindObject("Scroller")->GetComponent<engine::ScrollSnap>();
        m_Content = m_Snap->GetContent();
        m_Snap->OnSelectionChangeEnd().Subscribe([this](int index) { m_Ends.push_back(index); });
    }

    engine::ScrollSnap* m_Snap = nullptr;
    engine::LayoutRect* m_Content = nullptr;
    std::vector<int> m_Ends;
};

TEST_F(ScrollSnapTest, TheMessageMovesToThePageOverTimeAndEndsWithOneEvent)
{
    ASSERT_EQ(m_Snap->PageCount(), 4);
    EXPECT_TRUE(Engine().FindObject("Scroller")->SendMessage("GoToScreen", 2));
    EXPECT_TRUE(m_Snap->IsMoving());
    Step(3);
    // Page 2 lies at -400, so a value strictly between 0 and -400 shows a gradual move and not a
    // jump.
    const float midway = m_Content->GetAnchoredPosition().x;
    EXPECT_LT(midway, 0.0f);
    EXPECT_GT(midway, -400.0f);
    EXPECT_TRUE(m_Ends.empty());
    Advance(0.3);
    EXPECT_EQ(m_Ends, std::vector<int>{2});
    EXPECT_FLOAT_EQ(m_Content->GetAnchoredPosition().x, -400.0f);
    EXPECT_EQ(m_Snap->CurrentPage(), 2);
    // More time at rest shows that the end event is not sent again.
    Advance(0.5);
    EXPECT_EQ(m_Ends, std::vector<int>{2});
}

TEST_F(ScrollSnapTest, IndexesOutsideThePagesStopAtTheEndsAndOtherArgumentsAreNotTaken)
{
    // Index 7 stops at the last page, 3, which lies at -600; -2 stops at page 0.
    const struct {
        int index;
        int page;
        float x;
    } cases[] = {{7, 3, -600.0f}, {-2, 0, 0.0f}, {1, 1, -200.0f}};
    for (const auto& c : cases) {
        m_Snap->GoToScreen(c.index);
        Advance(0.3);
        EXPECT_EQ(m_Snap->CurrentPage(), c.page) << c.index;
        EXPECT_FLOAT_EQ(m_Content->GetAnchoredPosition().x, c.x) << c.index;
    }
    EXPECT_EQ(m_Ends, (std::vector<int>{3, 0, 1}));

    engine::SceneObject* scroller = Engine().FindObject("Scroller");
    ClearLog();
    // The float is not converted to an int: the message counts as having no receiver, just like an
    // unknown name.
    EXPECT_FALSE(scroller->SendMessage("GoToScreen", 2.0f));
    EXPECT_FALSE(scroller->SendMessage("GoToPage", 2));
    EXPECT_EQ(LogLinesWith("has no receiver").size(), 2u);
    EXPECT_FALSE(m_Snap->IsMoving());
}

TEST_F(ScrollSnapTest, SetPagePlacesTheContentAtOnceWithoutTheEvent)
{
    m_Snap->SetPage(3);
    EXPECT_FLOAT_EQ(m_Content->GetAnchoredPosition().x, -600.0f);
    EXPECT_EQ(m_Snap->CurrentPage(), 3);
    // These frames would let a late event show itself.
    Step(30);
    EXPECT_TRUE(m_Ends.empty());
}

} // namespace
