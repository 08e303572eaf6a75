// The UI raycast on a canvas of 500 elements, and the frame cost of keeping such a canvas laid out.

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::LayoutRect;
using engine::SceneObject;

// Shared by the whole scene: makes an object under parent and places it. The size is set against
// the anchors, so with stretched anchors it is a difference from the parent's span: {-40, -200} on
// the viewport means 40 narrower and 200 shorter than the canvas.
LayoutRect* Element(SceneObject* parent, const char* name, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 position,
    glm::vec2 size)
{
    SceneObject* object = SceneObject::Create(name);
    auto* rect = object->AddComponent<LayoutRect>();
    rect->SetParent(parent->GetTransform(), false);
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

// A screen of the game's kind: a masked list of 50 rows, each a panel with a picture, two captions
// and six buttons; 502 elements in all, every one a graphic. camera: a camera-space canvas behind an
// orthographic camera, else an overlay.
struct UiScene {
    std::unique_ptr<engine::Engine> engine;
    // Both plain pointers refer to components made during construction; UiScene does not free
    // them, so they must not be used once engine is gone.
    engine::EventSystem* events = nullptr;
    LayoutRect* target = nullptr; // a button of the fourth row

    // The engine is made first, since SceneObject::Create is given no engine and relies on one
    // being there. The element count follows from the loops: each row adds a panel, a picture, two
    // captions and six buttons, so 50 rows of 10 plus the viewport and the content make 502.
    explicit UiScene(bool camera)
        : engine(std::make_unique<engine::Engine>(std::make_unique<engine::HeadlessPlatform>()))
    {
        auto& platform = static_cast<engine::HeadlessPlatform&>(engine->GetPlatform());
        platform.SetScreen(1080, 1920, 480.0f);
        engine->Step();
        events = SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        SceneObject* root = SceneObject::Create("Canvas");
        auto* canvas = root->AddComponent<engine::Canvas>();
        auto* scaler = root->AddComponent<engine::CanvasScaler>();
        // 1080/640 and 1920/1136 are both about 1.69, so the scale hardly depends on which side is
        // matched, and the canvas is about 1136 units high.
        scaler->SetReferenceResolution({640.0f, 1136.0f});
        scaler->SetMatchWidthOrHeight(1.0f);
        if (camera) {
            SceneObject* eye = SceneObject::Create("UiCamera");
            auto* uiCamera = eye->AddComponent<engine::Camera>();
            uiCamera->SetOrthographic(true);
            canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
            canvas->SetCamera(uiCamera);
        }

        LayoutRect* viewport = Element(root, "Viewport", {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-40.0f, -200.0f});
        viewport->GetSceneObject()->AddComponent<engine::Image>();
        viewport->GetSceneObject()->AddComponent<engine::Mask>();
        // As tall as its rows: 50 of 120 units, 6000 in all. Anchors and pivot on the top edge put
        // that edge at the viewport's top, and the rows count downwards from it.
        LayoutRect* content = Element(viewport->GetSceneObject(), "Content", {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f},
            {0.0f, 50.0f * 120.0f});
        content->SetPivot({0.5f, 1.0f});
        auto* scroll = viewport->GetSceneObject()->AddComponent<engine::ScrollView>();
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        // Row centres lie 120 apart and rows are 110 high, which leaves gaps of 10. Row 3 is
        // centred at -420, well inside a viewport of roughly 936 units, so the target is not
        // masked away.
        for (int row = 0; row < 50; ++row) {
            LayoutRect* panel = Element(content->GetSceneObject(), "Row", {0.0f, 1.0f}, {1.0f, 1.0f},
                {0.0f, -60.0f - 120.0f * static_cast<float>(row)}, {-20.0f, 110.0f});
            SceneObject* panelObject = panel->GetSceneObject();
            panelObject->AddComponent<engine::Image>();
            Element(panelObject, "Picture", {0.0f, 0.5f}, {0.0f, 0.5f}, {60.0f, 0.0f}, {100.0f, 100.0f})
                ->GetSceneObject()
                ->AddComponent<engine::Image>();
            // The captions reach across the buttons, but only at heights 5 to 45 and -45 to -5
            // from the row's middle.
            for (int caption = 0; caption < 2; ++caption) {
                Element(panelObject, "Caption", {0.0f, 0.5f}, {1.0f, 0.5f}, {60.0f, 25.0f - 50.0f * static_cast<float>(caption)},
                    {-140.0f, 40.0f})
                    ->GetSceneObject()
                    ->AddComponent<engine::TextLabel>()
                    ->SetText("Level 12");
            }
            for (int button = 0; button < 6; ++button) {
                LayoutRect* made = Element(panelObject, "Button", {1.0f, 0.5f}, {1.0f, 0.5f},
                    {-40.0f - 70.0f * static_cast<float>(button), 0.0f}, {60.0f, 60.0f});
                made->GetSceneObject()->AddComponent<engine::Image>();
                // This button's centre is at height 0 of its row, in the gap between the two
                // captions, so neither of them adds a hit there. Moving the captions or the
                // buttons can change the count that the raycast benchmark checks.
                if (row == 3 && button == 2) {
                    target = made;
                }
            }
        }
        // The raycast benchmark reads the target's screen rectangle right after construction, so
        // layout has to have run by then.
        for (int i = 0; i < 3; ++i) {
            engine->Step();
        }
    }
};

// Argument 0 measures the overlay canvas, 1 the camera-space one. Building the scene and the trial
// raycast stay outside the timed loop.
void BM_RaycastAll500Elements(benchmark::State& state)
{
    UiScene scene(state.range(0) != 0);
    std::vector<engine::UiHit> hits;
    // Room for more than the three expected hits, so growing the list is not part of the measured
    // time.
    hits.reserve(16);
    engine::PointerEvent pointer;
    // On a button of the fourth row, over its row and the viewport.
    engine::Rect onScreen;
    scene.target->GetScreenRect(onScreen);
    pointer.position = onScreen.Center();
    scene.events->RaycastAll(pointer, hits);
    // The three are the button, its row's panel and the viewport; the content between them has no
    // graphic. Any other count means the layout has changed, and the time would belong to a
    // different case.
    if (hits.size() != 3) {
        state.SkipWithError("the point hits nothing: the scene is not what the benchmark means to measure");
        return;
    }
    for (auto _ : state) {
        scene.events->RaycastAll(pointer, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_RaycastAll500Elements)
    ->ArgName("camera")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// A whole frame with the canvas above and nothing else running: mostly the layout pass.
void BM_FrameWith500Elements(benchmark::State& state)
{
    // Construction has already stepped the engine several times, so the loop times frames of a
    // scene that is set up, not its first layout.
    UiScene scene(true);
    for (auto _ : state) {
        scene.engine->Step();
    }
}
BENCHMARK(BM_FrameWith500Elements)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
