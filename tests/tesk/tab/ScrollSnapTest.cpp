#include "tests/support/EngineFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/ScrollSnap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four pages of 200 units in a viewport of 200.
class ScrollSnapTest : public tesk::test::EngineFixture {
protected:
    void SetUp() override
    {
        LoadScene("Snap", [](engine::Scene) {
            engine::SceneObject* canvasObject = engine::SceneObject::Create("Canvas");
            auto* canvasRect = canvasObject->AddComponent<engine::LayoutRect>();
            canvasRect->SetSizeDelta({200, 300});
            canvasObject->AddComponent<engine::Canvas>();
            engine::SceneObject* scroller = engine::SceneObject::Create("Scroller");
            auto* viewport = scroller->AddComponent<engine::LayoutRect>();
            viewport->SetParent(canvasRect, false);
            viewport->SetSizeDelta({200, 300});
            engine::SceneObject* content = engine::SceneObject::Create("Content");
            auto* contentRect = content->AddComponent<engine::LayoutRect>();
            contentRect->SetParent(viewport, false);
            contentRect->SetAnchorMin({0, 0.5f});
            contentRect->SetAnchorMax({0, 0.5f});
            contentRect->SetPivot({0, 0.5f});
            contentRect->SetSizeDelta({800, 300});
            contentRect->SetAnchoredPosition({0, 0});
            for (int i = 0; i < 4; ++i) {
                engine::SceneObject* page = engine::SceneObject::Create("Page");
                page->AddComponent<engine::LayoutRect>()->SetParent(contentRect, false);
            }
            auto* snap = scroller->AddComponent<engine::ScrollSnap>();
            snap->SetContent(contentRect);
        });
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
    const float midway = m_Content->GetAnchoredPosition().x;
    EXPECT_LT(midway, 0.0f);
    EXPECT_GT(midway, -400.0f);
    EXPECT_TRUE(m_Ends.empty());
    Advance(0.3);
    EXPECT_EQ(m_Ends, std::vector<int>{2});
    EXPECT_FLOAT_EQ(m_Content->GetAnchoredPosition().x, -400.0f);
    EXPECT_EQ(m_Snap->CurrentPage(), 2);
    Advance(0.5);
    EXPECT_EQ(m_Ends, std::vector<int>{2});
}

TEST_F(ScrollSnapTest, IndexesOutsideThePagesStopAtTheEndsAndOtherArgumentsAreNotTaken)
{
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
    Step(30);
    EXPECT_TRUE(m_Ends.empty());
}

} // namespace
