#include "tests/support/CountingAllocator.h"
#include "tests/support/EngineFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/ScrollSnap.h"

#include <gtest/gtest.h>

namespace {

class ScrollSnapAllocationTest : public tesk::test::EngineFixture {};

TEST_F(ScrollSnapAllocationTest, AMoveBetweenPagesAllocatesNothingPerFrame)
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
        contentRect->SetPivot({0, 0.5f});
        contentRect->SetAnchorMin({0, 0.5f});
        contentRect->SetAnchorMax({0, 0.5f});
        contentRect->SetSizeDelta({600, 300});
        for (int i = 0; i < 3; ++i) {
            engine::SceneObject::Create("Page")->AddComponent<engine::LayoutRect>()->SetParent(contentRect, false);
        }
        auto* snap = scroller->AddComponent<engine::ScrollSnap>();
        snap->SetContent(contentRect);
        snap->moveDuration = 2.0f;
    });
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
