// Figures of the gameplay: a frame of the gameplay scene while a piece is dragged over the largest
// level, the frames of a level at the sticker limit from its start, the build of a 200-piece level
// with its templates already loaded, up to its first frame, and a steady frame of 200 pieces with
// what it allocates.

#include "game/BehaviourController.h"
#include "game/GamePlayController.h"
#include "game/GameSetup.h"
#include "game/ProgressControl.h"
#include "game/data/LevelData.h"
#include "game/pieces/ObjBase.h"
#include "game/pieces/Sticker.h"

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/physics/ConvexHullCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/TextLabel.h"

#include "bench/LevelFolder.h"

#include "tests/support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <typeinfo>
#include <vector>

namespace {

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: {1, 2, 3, 4} gives 3.
double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One frame, timed for the benchmark: its time is also kept in frames while they have room, and
// what it allocates is added to allocations.
void TimedFrame(benchmark::State& state, engine::Engine& engine, std::vector<double>& frames, long long& allocations)
{
    const tesk::test::AllocationWindow window;
    const auto start = std::chrono::steady_clock::now();
    engine.Step();
    const auto end = std::chrono::steady_clock::now();
    allocations += window.Count();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    if (frames.size() < frames.capacity()) {
        frames.push_back(seconds);
    }
}

void GameplayFrameWhileDragging(benchmark::State& state)
{
    engine::Log::SetEchoToStderr(false);
    auto owned = std::make_unique<engine::HeadlessPlatform>();
    engine::HeadlessPlatform* platform = owned.get();
    platform->SetScreen(540, 960, 160.0f);
    engine::Engine engine(std::move(owned));
    engine::Random::InitState(7);
    engine::Store::SetInt("Level", 9); // the largest level
    RegisterGameScenes();
    engine.LoadScene("GamePlay", engine::LoadSceneMode::Single);
    for (int i = 0; i < 180; ++i) {
        engine.Step();
    }
    GamePlayController* game = GamePlayController::instance();
    if (!game || game->countSticker < 14) {
        state.SkipWithError("the largest level did not start");
        return;
    }
    ObjBase* held = nullptr;
    for (const auto& ref : game->listObjectController) {
        if (ObjBase* piece = ref.Get(); piece && typeid(*piece) == typeid(Sticker)) {
            held = piece;
            break;
        }
    }
    engine::Camera* camera = engine::Camera::Main();
    const glm::vec3 at = camera->WorldToScreenPoint(held->GetTransform()->GetPosition());
    platform->Press({at.x, at.y});
    engine.Step();
    auto* input = game->GetComponent<BehaviourController>();
    if (input->ObjectCurrent() == nullptr) {
        state.SkipWithError("the press picked nothing");
        return;
    }
    // The pointer may have met a piece lying on the chosen one: that one is held.
    held = input->ObjectCurrent();
    // Warm-up: the drag's buffers reach their size.
    const glm::vec2 a = {at.x, at.y};
    const glm::vec2 b = {at.x + 120.0f, at.y + 200.0f};
    for (int i = 0; i < 120; ++i) {
        platform->MoveTo(i % 2 ? a : b);
        engine.Step();
    }

    const glm::vec3 before = held->GetTransform()->GetPosition();
    std::vector<double> frames;
    frames.reserve(1 << 16);
    long long allocations = 0;
    long long frameCount = 0;
    bool moved = false;
    int i = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(i++ % 120) / 120.0f;
        platform->MoveTo(a + (b - a) * (t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t));
        TimedFrame(state, engine, frames, allocations);
        ++frameCount;
        moved = moved || held->GetTransform()->GetPosition() != before;
    }
    if (input->ObjectCurrent() != held || (frameCount > 1 && !moved)) {
        state.SkipWithError("the piece was not dragged");
    }
    state.counters["median_ms"] = Median(frames) * 1000.0;
    state.counters["allocs_per_frame"] = frameCount ? static_cast<double>(allocations) / static_cast<double>(frameCount) : 0.0;
    state.counters["pieces"] = static_cast<double>(game->listObjectController.size());
    engine::Log::SetEchoToStderr(true);
}
BENCHMARK(GameplayFrameWhileDragging)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Every frame of the first 10 s of a level, headless: the pieces fall onto the board together, pile
// up and settle, the bar fades in. Argument: the level's stickers (14, the largest shipped level;
// Level::kMaxStickers, the limit).
void GameplayFramesFromTheStart(benchmark::State& state)
{
    engine::Log::SetEchoToStderr(false);
    auto owned = std::make_unique<engine::HeadlessPlatform>();
    owned->SetScreen(540, 960, 160.0f);
    engine::Engine engine(std::move(owned));
    const LevelFolder folder(static_cast<int>(state.range(0)));
    engine::Store::Close();
    engine::Random::InitState(7);
    RegisterGameScenes();
    engine.LoadScene("GamePlay", engine::LoadSceneMode::Single);
    engine.Step();
    GamePlayController* game = GamePlayController::instance();
    if (!folder.Made() || !game || game->countSticker != state.range(0)) {
        state.SkipWithError("the level did not start");
        return;
    }
    std::vector<double> frames;
    frames.reserve(600);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine.Step();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = Median(frames) * 1000.0;
    state.counters["p99_ms"] = frames[frames.size() * 99 / 100] * 1000.0;
    state.counters["max_ms"] = frames.back() * 1000.0;
    state.counters["pieces"] = static_cast<double>(game->listObjectController.size());
    engine::Log::SetEchoToStderr(true);
}
BENCHMARK(GameplayFramesFromTheStart)
    ->Arg(14)
    ->Arg(Level::kMaxStickers)
    ->Iterations(600)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A headless engine with the game's types and an empty scene loaded, for building a level by hand.
std::unique_ptr<engine::Engine> BuildEngine()
{
    auto engine = std::make_unique<engine::Engine>(std::make_unique<engine::HeadlessPlatform>());
    RegisterGameTypes();
    engine->RegisterScene("Build", [](engine::Scene) {});
    engine->LoadScene("Build", engine::LoadSceneMode::Single);
    engine->Step();
    return engine;
}

// 100 copies over five stickers and their silhouettes: 200 pieces, every template loaded here.
std::shared_ptr<Level> LevelOf200Pieces()
{
    auto level = std::make_shared<Level>();
    level->name = "Bench";
    for (const char* path : {"Sticker/Star", "Sticker/Heart", "Sticker/Circle", "Sticker/Moon", "Sticker/Cross"}) {
        ObjectInGame entry;
        entry.stickerPath = path;
        entry.stickerObjectData = engine::Resources::Load<StickerObjectData>(path);
        entry.countObject = 20;
        level->datas.push_back(entry);
    }
    return level;
}

// What a level's build needs of its scene: spawn points and a progress bar.
struct BuildSite {
    std::vector<engine::Transform*> points;
    ProgressControl* progress = nullptr;

    BuildSite()
    {
        for (int i = 0; i < 12; ++i) {
            engine::SceneObject* point = engine::SceneObject::Create("Spawn");
            point->GetTransform()->SetPosition({static_cast<float>(i % 3) * 1.8f - 1.8f, 1.0f, static_cast<float>(i / 3) * 2.0f - 3.0f});
            points.push_back(point->GetTransform());
        }
        engine::SceneObject* bar = engine::SceneObject::Create("Bar");
        bar->AddComponent<engine::GroupAlpha>();
        progress = bar->AddComponent<ProgressControl>();
        progress->m_Text = bar->AddComponent<engine::TextLabel>();
    }

    GamePlayController* Controller() const
    {
        engine::SceneObject* root = engine::SceneObject::Create("GamePlay");
        auto* controller = root->AddComponent<GamePlayController>();
        for (engine::Transform* point : points) {
            controller->listTransformInstantiate.push_back(point);
        }
        controller->m_Content = engine::SceneObject::Create("Content")->GetTransform();
        controller->progressControl = progress;
        return controller;
    }
};

// The build of a 200-piece level and its first frame, which takes the pieces into the physics
// world and builds their shapes: everything the build causes before the level can be drawn. The
// shipped designs, or (distinct) every piece's outline made a little different before that frame,
// so that no two pieces share a hull.
void BuildLevelOf200Pieces(benchmark::State& state)
{
    const bool distinct = state.range(0) != 0;
    engine::Log::SetEchoToStderr(false);
    const std::unique_ptr<engine::Engine> owned = BuildEngine();
    engine::Engine& engine = *owned;

    const std::shared_ptr<Level> level = LevelOf200Pieces();
    const BuildSite site;

    std::vector<double> builds;
    size_t hulls = 0;
    for (auto _ : state) {
        GamePlayController* controller = site.Controller();

        const auto start = std::chrono::steady_clock::now();
        controller->Setup(level);
        if (distinct) {
            float stretch = 1.0f;
            for (const auto& piece : controller->listObjectController) {
                auto* hull = piece.Get()->GetComponent<engine::ConvexHullCollider>();
                std::vector<glm::vec3> outline = hull->GetPoints();
                stretch += 0.001f;
                for (glm::vec3& p : outline) {
                    p.x *= stretch;
                }
                hull->SetPoints(std::move(outline));
            }
        }
        engine.Step();
        // The shapes are built at the first fixed step or cast, which a frame may not hold.
        engine::PhysicsWorld::Get().SyncTransforms();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        builds.push_back(seconds);

        if (controller->listObjectController.size() != 200) {
            state.SkipWithError("the build did not make 200 pieces");
        }
        hulls = engine::PhysicsWorld::Get().HullShapeCount();
        engine::SceneObject::Destroy(controller->GetSceneObject());
        engine::SceneObject::Destroy(controller->m_Content->GetSceneObject());
        engine.Step();
    }
    state.counters["median_ms"] = Median(builds) * 1000.0;
    state.counters["hull_shapes"] = static_cast<double>(hulls);
    engine::Log::SetEchoToStderr(true);
}
BENCHMARK(BuildLevelOf200Pieces)->Arg(0)->Arg(1)->ArgName("distinct")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A frame of a board of 200 pieces once they have come to rest, and the allocations it makes; with
// the argument 1, one piece is held and moved over the board as a drag does it (every piece then
// stops its physics, and the held one follows the pointer).
void FrameOf200Pieces(benchmark::State& state)
{
    const bool dragging = state.range(0) == 1;
    engine::Log::SetEchoToStderr(false);
    const std::unique_ptr<engine::Engine> owned = BuildEngine();
    engine::Engine& engine = *owned;
    const BuildSite site;
    GamePlayController* controller = site.Controller();
    controller->Setup(LevelOf200Pieces());
    for (int i = 0; i < 600; ++i) {
        engine.Step();
    }
    ObjBase* held = controller->listObjectController.front().Get();
    engine::Transform* path = held->GetTransform();
    const glm::vec3 from = path->GetPosition();
    // Across the board and back every four seconds.
    const auto moveHeld = [&](long long frame) {
        const float t = static_cast<float>(frame % 240) / 240.0f;
        const float x = -2.5f + 5.0f * (t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t);
        path->SetPosition({x, from.y + 0.5f, from.z});
    };
    if (dragging) {
        controller->PlayPhysicsAllObject(false);
        held->OnSelected();
        // Warm-up: the pieces change over to held physics, and one pass reaches every buffer's size.
        for (int i = 0; i < 240; ++i) {
            moveHeld(i);
            engine.Step();
        }
    }
    std::vector<double> frames;
    frames.reserve(1 << 16);
    long long allocations = 0;
    long long frameCount = 0;
    for (auto _ : state) {
        if (dragging) {
            moveHeld(frameCount);
        }
        TimedFrame(state, engine, frames, allocations);
        ++frameCount;
    }
    if (controller->listObjectController.size() != 200) {
        state.SkipWithError("the build did not make 200 pieces");
    }
    state.counters["median_ms"] = Median(frames) * 1000.0;
    state.counters["allocs_per_frame"] = frameCount ? static_cast<double>(allocations) / static_cast<double>(frameCount) : 0.0;
    engine::Log::SetEchoToStderr(true);
}
BENCHMARK(FrameOf200Pieces)->Arg(0)->Arg(1)->ArgName("dragging")->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
