// Frame cost of the OpenGL renderer on the offscreen driver at 720 × 1280: a board of the largest
// level's kind (sticker pieces as extruded outlines, their flat silhouettes, two pieces bending
// every frame, a particle burst), the progress bar with its caption, and the screen framework's
// two UI cameras with a camera-space screen on top; with and without the blur volume. Each
// iteration is one whole frame (engine step, drawing, swap) waited out on the GPU; the median and
// 99th percentile are reported as counters, with the resident memory; and the time from start-up
// to the first frame.

#include "bench/ResidentMemory.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/BendDeformer.h"
#include "engine/render/BlurVolume.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/gl/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::SceneObject;

// Builds a synthetic game scene and times it in two ways: repeated frames of a scene already
// built, and the whole path from nothing to a frame. Both go through Game, whose Make must succeed
// before Frame may be called, because Frame uses the objects that Make leaves behind. The two
// frame benchmarks share one body and differ only in whether the blur object is switched on. Frame
// derives the animation from the frame number passed in, so the sequence of poses is the same in
// each run.
constexpr int kPieces = 24; // pairs of sticker and silhouette

// Ten points, 36 degrees apart, alternate between radius 0.5 (tips) and 0.22 (notches), giving a
// five-pointed star. Point 0 is (0.5, 0) and point 1 is about (0.18, 0.13). The first point is not
// repeated at the end.
std::vector<glm::vec2> StarOutline()
{
    std::vector<glm::vec2> points;
    for (int i = 0; i < 10; ++i) {
        const float angle = static_cast<float>(i) * 3.14159265f / 5.0f;
        const float radius = i % 2 == 0 ? 0.5f : 0.22f;
        points.emplace_back(std::cos(angle) * radius, std::sin(angle) * radius);
    }
    return points;
}

// Anchors are fractions of the parent's rectangle, and the zero offsets make the element fill
// exactly that part of it. For example, (0.1, 0.92) to (0.9, 0.95) is a strip 80% as wide and 3%
// as high as the parent.
engine::LayoutRect* Element(engine::Component& parent, const char* name, glm::vec2 anchorMin, glm::vec2 anchorMax)
{
    SceneObject* object = SceneObject::Create(name);
    object->GetTransform()->SetParent(parent.GetTransform(), false);
    engine::LayoutRect* rect = engine::LayoutRect::Ensure(*object);
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
    return rect;
}

// Holds the engine and raw pointers to the scene objects that change after set-up. The renderer is
// declared after the engine, so default destruction takes it down first, while the engine and
// window it was built on still exist.
struct Game {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::gl::Renderer> renderer;
    std::vector<engine::BendDeformer*> bending;
    engine::ParticleEffect* burst = nullptr;
    engine::Image* bar = nullptr;
    SceneObject* blur = nullptr;

    bool Make()
    {
        engine::WindowSettings settings;
        settings.width = 720;
        settings.height = 1280;
        settings.vsync = false;
        settings.paceFrames = false; // measure the frame, not the pacing
        std::string error;
        auto platform = engine::SdlPlatform::Create(settings, error);
        if (!platform) {
            return false;
        }
        // Taken before the move below, which empties the platform pointer but leaves the object in
        // place. The reference therefore stays good for the renderer while the engine owns the
        // window.
        engine::SdlPlatform& window = *platform;
        engine = std::make_unique<engine::Engine>(std::move(platform));
        renderer = std::make_unique<engine::gl::Renderer>(*engine, window);
        engine->Step();

        SceneObject* background = SceneObject::Create("BackgroundCamera");
        auto* bg = background->AddComponent<engine::Camera>();
        bg->SetDepth(-100.0f);
        bg->SetClearColor({0.12f, 0.12f, 0.14f, 1.0f});
        SceneObject* main = SceneObject::Create("Main Camera");
        main->GetTransform()->SetPosition({0, 0, -12});
        auto* mainCamera = main->AddComponent<engine::Camera>();
        // Leaves the background camera's colour in place; a full clear here would wipe it.
        mainCamera->SetClearMode(engine::ClearMode::DepthOnly);

        const auto outline = StarOutline();
        // One mesh of each kind is shared by all 24 pairs.
        auto sticker = std::make_shared<const engine::MeshData>(*engine::MakeExtrudedOutline(outline, 0.08f, 8));
        auto silhouette = std::make_shared<const engine::MeshData>(*engine::MakeExtrudedOutline(outline, 0.01f, 1));
        for (int i = 0; i < kPieces; ++i) {
            // Four columns by six rows, with i / 4 as integer division. Piece 0 sits at (-2.4,
            // -4.0) and piece 23 at (2.4, 4.0).
            const float x = static_cast<float>(i % 4) * 1.6f - 2.4f;
            const float y = static_cast<float>(i / 4) * 1.6f - 4.0f;
            SceneObject* shadow = SceneObject::Create("Silhouette");
            shadow->GetTransform()->SetPosition({x, y, 0.2f});
            shadow->AddComponent<engine::MeshRenderer>(silhouette, engine::Material{{0.15f, 0.15f, 0.2f, 1.0f}, {}});
            SceneObject* piece = SceneObject::Create("Sticker");
            // The sticker is mirrored in x, so it does not cover its own silhouette: pair 0 has
            // them at x 2.16 and -2.4. At z -0.3 against 0.2 it is also nearer the camera, which
            // stands at z -12.
            piece->GetTransform()->SetPosition({-x * 0.9f, y + 0.5f, -0.3f});
            // Green rises from 0.4 to 0.86 over the pieces, so no two stickers have the same
            // material.
            piece->AddComponent<engine::MeshRenderer>(sticker, engine::Material{{0.9f, 0.4f + 0.02f * i, 0.2f, 1.0f}, {}});
            if (i < 2) {
                bending.push_back(piece->AddComponent<engine::BendDeformer>());
            }
        }
        SceneObject* effect = SceneObject::Create("Burst");
        engine::ParticleSettings particles;
        particles.count = 60;
        // Far longer than the benchmark runs, so the particles do not die out and lighten the
        // later frames.
        particles.lifetime = 1000.0f;
        particles.speed = 0.2f;
        particles.size = 0.15f;
        burst = effect->AddComponent<engine::ParticleEffect>(particles);
        burst->Play();

        // The game's own overlay: progress bar and caption.
        SceneObject* hudObject = SceneObject::Create("Hud");
        auto* hud = hudObject->AddComponent<engine::Canvas>();
        hudObject->AddComponent<engine::CanvasScaler>()->SetReferenceResolution({1080, 1920});
        Element(*hud, "Track", {0.1f, 0.92f}, {0.9f, 0.95f})->GetSceneObject()->AddComponent<engine::Image>()->SetColor({0.2f, 0.2f, 0.2f, 1});
        bar = Element(*hud, "Fill", {0.1f, 0.92f}, {0.9f, 0.95f})->GetSceneObject()->AddComponent<engine::Image>();
        bar->SetType(engine::ImageType::Filled);
        auto* caption = Element(*hud, "Caption", {0.1f, 0.95f}, {0.9f, 0.99f})->GetSceneObject()->AddComponent<engine::TextLabel>();
        caption->SetText("Level 10");
        caption->SetFontSize(48);
        caption->SetAlignment(engine::TextAlignment::MiddleCenter);

        // The framework's UI cameras, a screen on the top one.
        for (int i = 0; i < 2; ++i) {
            SceneObject* object = SceneObject::Create(i == 0 ? "UICamera" : "UITopCamera");
            // The UI cameras stand 10000 units to either side of the board at the origin, which
            // keeps its pieces out of their views.
            object->GetTransform()->SetPosition({i == 0 ? -10000.0f : 10000.0f, 0, 0});
            auto* camera = object->AddComponent<engine::Camera>();
            camera->SetOrthographic(true);
            camera->SetDepth(i == 0 ? 10.0f : 20.0f);
            camera->SetClearMode(engine::ClearMode::DepthOnly);
            if (i == 1) {
                SceneObject* screenObject = SceneObject::Create("Result");
                auto* screen = screenObject->AddComponent<engine::Canvas>();
                screen->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
                screen->SetCamera(camera);
                Element(*screen, "Card", {0.15f, 0.3f}, {0.85f, 0.7f})->GetSceneObject()->AddComponent<engine::Image>()->SetColor({1, 1, 1, 0.95f});
                auto* title = Element(*screen, "Title", {0.15f, 0.6f}, {0.85f, 0.7f})->GetSceneObject()->AddComponent<engine::TextLabel>();
                title->SetText("Level 10");
                title->SetFontSize(40);
                title->SetColor({0.1f, 0.1f, 0.1f, 1});
                title->SetAlignment(engine::TextAlignment::MiddleCenter);
            }
        }
        // Created in both variants but left inactive, so the scenes match until RunFrames switches
        // it.
        blur = SceneObject::Create("BlurVolume");
        blur->AddComponent<engine::BlurVolume>();
        blur->SetActive(false);
        engine->Step();
        return true;
    }

    void Frame(int frame)
    {
        // A pair in flight: the bend follows its tween, the bar fills.
        for (engine::BendDeformer* deformer : bending) {
            // Swings between -60 and 60 over about 63 frames, so the bend differs from one frame
            // to the next. The setters run before Step so that this frame already shows their
            // values.
            deformer->SetAngle(std::sin(static_cast<float>(frame) * 0.1f) * 60.0f);
        }
        // Wraps every 100 frames: frame 99 gives 0.99 and frame 100 gives 0, so the bar never
        // reaches 1.
        bar->SetFillAmount(static_cast<float>(frame % 100) / 100.0f);
        engine->Step();
        // Without this wait the measured time could end while the GPU is still working on the
        // frame.
        renderer->WaitForGpu();
    }
};

void RunFrames(benchmark::State& state, bool blurred)
{
    Game game;
    if (!game.Make()) {
        state.SkipWithError("no GL context on the offscreen driver");
        return;
    }
    game.blur->SetActive(blurred);
    // Ten untimed frames absorb first-use costs, including those of the blur, which is why it is
    // switched before them. The timed loop carries on from frame 10.
    for (int i = 0; i < 10; ++i) {
        game.Frame(i);
    }
    std::vector<double> milliseconds;
    milliseconds.reserve(4096);
    int frame = 10;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        game.Frame(frame++);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    // Needs sorted samples and at least one of them. With 300 samples, 0.5 picks index 150 and
    // 0.99 picks index 297, the third slowest; the min keeps a share of 1.0 inside the vector.
    const auto at = [&](double share) {
        return milliseconds[std::min(milliseconds.size() - 1, static_cast<size_t>(share * static_cast<double>(milliseconds.size())))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    // The mesh and draw call counts describe the last frame alone, not a sum over the run.
    state.counters["meshes"] = game.renderer->LastFrame().meshes;
    // Read while the game is still alive, so the figure includes its engine and renderer.
    state.counters["resident_mb"] = ResidentMegabytes();
    state.counters["draw_calls"] = game.renderer->LastFrame().drawCalls;
}

void BM_Frame720x1280(benchmark::State& state) { RunFrames(state, false); }
void BM_Frame720x1280Blurred(benchmark::State& state) { RunFrames(state, true); }

// From nothing to the first frame of the board drawn: window, context, renderer, shaders, the
// default font, the scene built and one frame.
void BM_StartToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        Game game;
        if (!game.Make()) {
            state.SkipWithError("no GL context on the offscreen driver");
            return;
        }
        game.Frame(0);
        // Teardown is kept out of the start-up time. The explicit resets do it while the clock is
        // paused; left to the destructor, it would run after timing resumes. The renderer goes
        // first, as it was built on the engine.
        state.PauseTiming();
        game.renderer.reset();
        game.engine.reset();
        state.ResumeTiming();
    }
}

// Registered first, so it runs before the frame benchmarks have created a context in this process.
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Frame720x1280)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Frame720x1280Blurred)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
