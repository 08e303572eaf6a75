// The screen stack's per-frame cost: ten stacked screens, the top one in the middle of its show,
// against an empty frame.

#include "tesk/view/animation/SceneDefaultAnimation.h"
#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

#include <benchmark/benchmark.h>

namespace {

// The name returned is the one the scene is registered under and added by, so the strings should
// change together.
class BenchScreen : public engine::Cloneable<BenchScreen, Tesk::View::Controller> {
public:
    std::string SceneName() const override { return "Screen"; }
};

// Builds each screen of the stack: a root with the controller, a canvas below it, and a view below
// the canvas that carries the show animation.
void BuildScreen(engine::Scene)
{
    engine::SceneObject* root = engine::SceneObject::Create("Screen");
    auto* controller = root->AddComponent<BenchScreen>();
    engine::SceneObject* canvasObject = engine::SceneObject::Create("Canvas");
    canvasObject->GetTransform()->SetParent(root->GetTransform(), false);
    canvasObject->AddComponent<engine::Canvas>()->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    engine::SceneObject* view = engine::SceneObject::Create("View");
    auto* rect = view->AddComponent<engine::LayoutRect>();
    rect->SetParent(canvasObject->GetTransform(), false);
    // Anchors in opposite corners stretch the view over the whole canvas.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    view->AddComponent<engine::GroupAlpha>();
    view->AddComponent<engine::Image>();
    auto* animation = view->AddComponent<Tesk::View::SceneDefaultAnimation>();
    // The link goes both ways: the animation gets its controller here, the controller its
    // animation in the next line.
    animation->SetController(controller);
    controller->Animation = animation;
}

void Run(engine::Engine& engine, int frames)
{
    for (int i = 0; i < frames; ++i) {
        engine.Step();
    }
}

// The baseline: an engine with no scene registered or loaded.
void BM_EmptyFrame(benchmark::State& state)
{
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    Run(engine, 3);
    for (auto _ : state) {
        engine.Step();
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TenStackedScreensOneTransitioning(benchmark::State& state)
{
    engine::Log::SetEchoToStderr(false);
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    engine.RegisterScene("Screen", BuildScreen);
    engine.LoadScene("Screen", engine::LoadSceneMode::Single);
    Run(engine, 90);
    // The first screen, these eight and the one added below make the ten that the check before the
    // timing expects.
    for (int i = 0; i < 8; ++i) {
        Tesk::View::Manager::Add("Screen");
        Run(engine, 30);
    }
    // The last screen's show outlasts the benchmark.
    Tesk::View::Manager::SetSceneAnimationDuration(1.0e6f);
    Tesk::View::Manager::Add("Screen");
    // Enough frames to bring the last screen in, and far too few to finish a show of a million
    // seconds.
    Run(engine, 10);
    // Without this check a stack of another depth would still give a plausible figure under the
    // wrong name.
    if (Tesk::View::Manager::stackCount() != 10) {
        state.SkipWithError("the stack does not hold ten screens");
        return;
    }
    for (auto _ : state) {
        engine.Step();
    }
}
BENCHMARK(BM_TenStackedScreensOneTransitioning)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
