// Counts every heap allocation of the program, to show that the UI's per-frame work (the layout
// pass, the pointer input, a drag, a raycast) makes none once it is warmed up. The counting serves
// the whole program, so it runs apart from the other tests.

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Mask.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/ScrollView.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tesk::test::AllocationWindow;
using tesk::test::Centred;

// A camera-space canvas of 100 buttons in ten rows inside a masked vertical scroll view.
class UiAllocationTest : public tesk::test::EngineFixture {
protected:
    UiAllocationTest()
    {
        Platform().SetScreen(1000, 1000, 160.0f);
        Step();
        events = tesk::test::MakeEventSystem();
        events->GetSceneObject()->AddComponent<engine::PointerInput>();
        engine::SceneObject* eye = engine::SceneObject::Create("Camera");
        auto* camera = eye->AddComponent<engine::Camera>();
        camera->SetOrthographic(true);
        engine::Canvas* canvas = tesk::test::MakeCanvas("Canvas");
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
        canvas->SetCamera(camera);

        engine::Image* viewport = tesk::test::MakeImage(canvas->GetSceneObject(), "Viewport", Centred({800.0f, 800.0f}));
        viewport->GetSceneObject()->AddComponent<engine::Mask>();
        scroll = viewport->GetSceneObject()->AddComponent<engine::ScrollView>();
        scroll->SetHorizontal(false);
        engine::LayoutRect* content = tesk::test::MakeRect(viewport->GetSceneObject(), "Content",
            tesk::test::RectSpec{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {800.0f, 2000.0f}});
        scroll->SetContent(content);
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 10; ++column) {
                engine::Image* item = tesk::test::MakeImage(content->GetSceneObject(), "Item",
                    tesk::test::RectSpec{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f},
                        {column * 80.0f, row * 200.0f}, {70.0f, 190.0f}});
                item->GetSceneObject()->AddComponent<engine::Button>()->OnClick().Subscribe([this] { ++clicks; });
            }
        }
        Step(3);
    }

    engine::EventSystem* events = nullptr;
    engine::ScrollView* scroll = nullptr;
    int clicks = 0;
};

TEST_F(UiAllocationTest, SteadyFramesAllocateNothing)
{
    // Warm up every path once: idle frames, a press, a drag, a release, a tap.
    Step(2);
    Press(520.0f, 300.0f);
    MoveTo(520.0f, 250.0f);
    MoveTo(520.0f, 240.0f);
    Release();
    scroll->SetNormalizedPosition({0.0f, 0.0f});
    Press(530.0f, 310.0f);
    Release();
    ASSERT_EQ(clicks, 1);

    AllocationWindow idle;
    Step(10);
    EXPECT_EQ(idle.Count(), 0);

    Press(520.0f, 300.0f);
    MoveTo(520.0f, 280.0f); // the drag begins
    const float before = scroll->GetContent()->GetAnchoredPosition().y;
    AllocationWindow dragging;
    for (int i = 1; i <= 20; ++i) {
        MoveTo(520.0f, 280.0f - static_cast<float>(i) * 7.0f);
    }
    EXPECT_EQ(dragging.Count(), 0);
    EXPECT_TRUE(scroll->IsDragging());
    EXPECT_NEAR(scroll->GetContent()->GetAnchoredPosition().y, before - 140.0f, 1e-2f);
    Release();

    std::vector<engine::UiHit> hits;
    hits.reserve(16);
    engine::PointerEvent pointer;
    AllocationWindow raycasts;
    for (int i = 0; i < 50; ++i) {
        pointer.position = glm::vec2(100.0f + static_cast<float>(i) * 16.0f, 500.0f);
        events->RaycastAll(pointer, hits);
    }
    EXPECT_EQ(raycasts.Count(), 0);
    EXPECT_FALSE(hits.empty());
}

} // namespace
