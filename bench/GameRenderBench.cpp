// Frame time of the game itself, drawn: the largest shipped level in a 720 × 1280 window on SDL's
// offscreen driver (software OpenGL), played through the pointer. Sticker after sticker is pressed,
// dragged onto a silhouette it fits and released, as mouse events in the window; while the pair then
// sticks and flies to the progress bar, each whole frame (engine step, drawing, swap) is timed,
// waited out on the GPU. The start, the drags and the settling between pairs are drawn but not
// timed. Flights go on until 300 frames are gathered or the level runs out of stickers.
//
// Runs twice, drawing with 1 and with 4 samples a pixel (the renderer's default). Counters:
// median_ms and p99_ms of the flight frames, flight_frames, flights (pairs flown), samples (in
// use) and resident_mb at the end; the multisampled run adds vs_1_sample, its median over the
// one-sample run's in the same process. The reported time is the mean flight frame. The store and
// the event log live in a temporary folder, removed afterwards.
//
// GameFramesFromTheStart times every drawn frame of a level's first 10 s instead, for the largest
// shipped level beside one at the sticker limit.

#include "bench/LevelFolder.h"
#include "bench/ResidentMemory.h"

#include "game/BehaviourController.h"
#include "game/GamePlayController.h"
#include "game/GameSetup.h"
#include "game/data/LevelData.h"
#include "game/pieces/ObjBase.h"
#include "game/pieces/Silhouette.h"
#include "game/pieces/Sticker.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/Analytics.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/gl/Renderer.h"
#include "engine/store/DataFolder.h"
#include "engine/store/Store.h"

#include <SDL.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

namespace {

constexpr const char* kAppName = "tesk-sticker";
constexpr int kLargestLevel = 9; // stored index of Level10
constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr size_t kWantedFrames = 300;
constexpr int kDragSteps = 6;      // moves between press and release, one frame each
constexpr double kFlightLimit = 20.0; // game seconds; the whole sticking sequence lasts about 3
constexpr int kMissLimit = 40;        // tries without a flight before the board counts as stuck

// The store and the event log of the run, in a folder of its own that goes with it.
class TemporaryDataFolder {
public:
    TemporaryDataFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesk-game-render-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            m_Folder = pattern;
            engine::SetDataFolderOverride(m_Folder);
            engine::Store::OpenForApp(kAppName);
            engine::Analytics::OpenLogForApp(kAppName);
        }
    }
    ~TemporaryDataFolder()
    {
        engine::Analytics::CloseLog();
        engine::Store::Close();
        engine::SetDataFolderOverride({});
        if (!m_Folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
        }
    }
    bool Made() const { return !m_Folder.empty(); }

private:
    std::filesystem::path m_Folder;
};

// The game as sticker-game runs it in a window, with a hand on the mouse.
class Session {
public:
    bool Open(int samples, std::string& error)
    {
        engine::WindowSettings settings;
        settings.title = "Sticker Game";
        settings.width = kWidth;
        settings.height = kHeight;
        settings.vsync = false;
        settings.paceFrames = false; // measure the frame, not the pacing
        auto platform = engine::SdlPlatform::Create(settings, error);
        if (!platform) {
            return false;
        }
        m_Window = platform.get();
        m_Engine = std::make_unique<engine::Engine>(std::move(platform));
        m_Renderer = std::make_unique<engine::gl::Renderer>(*m_Engine, *m_Window, engine::gl::RendererSettings{.samples = samples});
        if (!m_Renderer->IsReady()) {
            error = "the renderer's shaders did not compile";
            return false;
        }
        return true;
    }

    // The driver and the GL renderer, as SDL and the context name them.
    std::string Describe() const
    {
        using GetString = const unsigned char* (*)(unsigned int);
        constexpr unsigned int kGlRenderer = 0x1F01;
        const char* driver = SDL_GetCurrentVideoDriver();
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* renderer = getString ? getString(kGlRenderer) : nullptr;
        return std::string(driver ? driver : "?") + ", " + (renderer ? reinterpret_cast<const char*>(renderer) : "?");
    }

    void Frame()
    {
        m_Engine->Step();
        m_Renderer->WaitForGpu();
    }

    // Frames until `seconds` of game time have passed.
    void Run(double seconds)
    {
        const double end = m_Engine->GetTime().gameTime + seconds;
        while (m_Engine->GetTime().gameTime < end) {
            Frame();
        }
    }

    double GameTime() { return m_Engine->GetTime().gameTime; }

    // Mouse events as SDL delivers them, at a screen point (pixels from the lower-left corner).
    void Mouse(Uint32 type, glm::vec2 screen)
    {
        int windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
        SDL_GetWindowSize(m_Window->Window(), &windowWidth, &windowHeight);
        SDL_GL_GetDrawableSize(m_Window->Window(), &pixelWidth, &pixelHeight);
        const float scale = pixelWidth > 0 ? static_cast<float>(windowWidth) / static_cast<float>(pixelWidth) : 1.0f;
        const int x = static_cast<int>(std::lround(screen.x * scale));
        const int y = static_cast<int>(std::lround((static_cast<float>(pixelHeight) - screen.y) * scale));
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }

    // Press on the piece, move to the target in steps, release: a frame each.
    void DragOnto(ObjBase* piece, ObjBase* target)
    {
        const glm::vec2 from = ScreenPoint(piece->GetTransform()->GetPosition());
        const glm::vec2 to = ScreenPoint(target->GetTransform()->GetPosition());
        Mouse(SDL_MOUSEBUTTONDOWN, from);
        Frame();
        for (int i = 1; i <= kDragSteps; ++i) {
            Mouse(SDL_MOUSEMOTION, from + (to - from) * (static_cast<float>(i) / static_cast<float>(kDragSteps)));
            Frame();
        }
        Mouse(SDL_MOUSEBUTTONUP, to);
        Frame();
    }

    static glm::vec2 ScreenPoint(const glm::vec3& world)
    {
        const engine::Camera* camera = engine::Camera::Main();
        const glm::vec3 screen = camera ? camera->WorldToScreenPoint(world) : glm::vec3(0.0f);
        return {screen.x, screen.y};
    }

    const engine::gl::Renderer& Renderer() const { return *m_Renderer; }

private:
    engine::SdlPlatform* m_Window = nullptr;
    std::unique_ptr<engine::Engine> m_Engine;
    // After the engine, so it goes first.
    std::unique_ptr<engine::gl::Renderer> m_Renderer;
};

bool InputOn()
{
    GamePlayController* game = GamePlayController::instance();
    const BehaviourController* input = game ? game->GetComponent<BehaviourController>() : nullptr;
    return input && input->StartControl;
}

// A sticker not yet matched and a free silhouette it fits, neither covered by other pieces, as a
// player would pick them; false when there is none right now.
bool PickPair(Sticker*& sticker, Silhouette*& shadow)
{
    GamePlayController* game = GamePlayController::instance();
    if (!game) {
        return false;
    }
    std::vector<Sticker*> stickers;
    std::vector<Silhouette*> shadows;
    for (const auto& ref : game->listObjectController) {
        ObjBase* piece = ref.Get();
        if (!piece || !piece->GetSceneObject()->IsActiveInHierarchy() || piece->IsOnMatchEffect()) {
            continue;
        }
        if (typeid(*piece) == typeid(Sticker)) {
            stickers.push_back(static_cast<Sticker*>(piece));
        } else if (typeid(*piece) == typeid(Silhouette)) {
            shadows.push_back(static_cast<Silhouette*>(piece));
        }
    }
    for (Sticker* candidate : stickers) {
        const auto ids = candidate->GetShadowInstanceIds();
        for (Silhouette* partner : shadows) {
            const bool fits = std::find(ids.begin(), ids.end(), partner->InstanceId()) != ids.end();
            const float difference = std::abs(candidate->GetTransform()->GetLocalScale().x - partner->GetTransform()->GetLocalScale().x);
            if (fits && difference <= Sticker::kMatchScaleTolerance && !partner->IsHidden(candidate) && !candidate->IsHidden(partner)) {
                sticker = candidate;
                shadow = partner;
                return true;
            }
        }
    }
    return false;
}

int StickersLeft()
{
    int left = 0;
    if (GamePlayController* game = GamePlayController::instance()) {
        for (const auto& ref : game->listObjectController) {
            ObjBase* piece = ref.Get();
            if (piece && typeid(*piece) == typeid(Sticker) && !piece->IsOnMatchEffect()) {
                ++left;
            }
        }
    }
    return left;
}

// From the drop until the sticker goes at the end of its flight to the bar.
bool Flying(const Sticker* sticker)
{
    return sticker && sticker->IsOnMatchEffect() && sticker->GetSceneObject()->IsActiveSelf();
}

bool Flying(const engine::Ref<Sticker>& ref)
{
    return Flying(ref.Get());
}

// A pair that a missed drag matched by chance flies too.
bool AnyFlying()
{
    if (GamePlayController* game = GamePlayController::instance()) {
        for (const auto& ref : game->listObjectController) {
            const ObjBase* piece = ref.Get();
            if (piece && typeid(*piece) == typeid(Sticker) && Flying(static_cast<const Sticker*>(piece))) {
                return true;
            }
        }
    }
    return false;
}

void GameFrameWhilePairsFly(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    // The figure is the one of the offscreen driver, whatever the shell asks for.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetEchoToStderr(false);
    struct EchoBack {
        ~EchoBack() { engine::Log::SetEchoToStderr(true); }
    } echoBack;

    Session session;
    std::string error;
    if (!session.Open(samples, error)) {
        state.SkipWithError(("no GL context on the offscreen driver: " + error).c_str());
        return;
    }
    state.SetLabel(session.Describe());
    // Opened in the running engine, which the store and the event log belong to.
    TemporaryDataFolder data;
    if (!data.Made()) {
        state.SkipWithError("no temporary data folder");
        return;
    }

    // The same board every run: the spawn draws and the shuffles of the build.
    engine::Random::InitState(7);
    engine::Prng::SetTestSeed(99);
    engine::Store::SetInt(GamePlayController::LEVEL, kLargestLevel);
    RegisterGameScenes();
    engine::SceneManager::LoadScene(GamePlayController::GAMEPLAY_SCENE_NAME);
    const double startLimit = session.GameTime() + 10.0;
    while (!InputOn() && session.GameTime() < startLimit) {
        session.Frame();
    }
    GamePlayController* game = GamePlayController::instance();
    if (!InputOn() || !game || game->levelCurrent != kLargestLevel || game->countSticker < 1) {
        state.SkipWithError("the largest level did not start");
        return;
    }
    session.Run(1.5); // the pieces settle

    std::vector<double> milliseconds;
    milliseconds.reserve(4096);
    int flights = 0;
    int misses = 0;
    for (auto _ : state) {
        while (milliseconds.size() < kWantedFrames && StickersLeft() > 0) {
            // Only one pair flies at a time, so that every timed frame is one of a single flight.
            const double settled = session.GameTime() + kFlightLimit;
            while (AnyFlying() && session.GameTime() < settled) {
                session.Frame();
            }
            Sticker* sticker = nullptr;
            Silhouette* shadow = nullptr;
            if (!PickPair(sticker, shadow)) {
                if (++misses > kMissLimit) {
                    break;
                }
                session.Run(0.5);
                continue;
            }
            const engine::Ref<Sticker> flying = sticker;
            session.DragOnto(sticker, shadow);
            if (!Flying(flying)) {
                // The press met a piece lying over the chosen one, or the drop missed.
                if (++misses > kMissLimit) {
                    break;
                }
                session.Run(0.2);
                continue;
            }
            ++flights;
            const double flightEnd = session.GameTime() + kFlightLimit;
            while (Flying(flying) && session.GameTime() < flightEnd) {
                const auto start = std::chrono::steady_clock::now();
                session.Frame();
                milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            if (Flying(flying)) {
                state.SkipWithError("a pair was still flying after 20 s of game time");
                return;
            }
            session.Run(0.2);
        }
        double total = 0.0;
        for (const double frame : milliseconds) {
            total += frame;
        }
        state.SetIterationTime(milliseconds.empty() ? 0.0 : total / 1000.0 / static_cast<double>(milliseconds.size()));
    }
    if (flights == 0 || milliseconds.empty()) {
        state.SkipWithError("no pair flew");
        return;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double share) {
        return milliseconds[std::min(milliseconds.size() - 1, static_cast<size_t>(share * static_cast<double>(milliseconds.size())))];
    };
    // The one-sample run comes first; the multisampled one is measured against it.
    static double oneSampleMedian = 0.0;
    if (samples == 1) {
        oneSampleMedian = at(0.5);
    } else if (oneSampleMedian > 0.0) {
        state.counters["vs_1_sample"] = at(0.5) / oneSampleMedian;
    }
    state.counters["samples"] = session.Renderer().SampleCount();
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["flight_frames"] = static_cast<double>(milliseconds.size());
    state.counters["flights"] = flights;
    state.counters["resident_mb"] = ResidentMegabytes();
}

BENCHMARK(GameFrameWhilePairsFly)->ArgName("samples")->Arg(1)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every whole frame of the first 10 s of a level, drawn: the pieces fall together, pile up and
// settle, the bar fades in. Argument: the level's stickers (14, the largest shipped level;
// Level::kMaxStickers, the limit), drawn as the game draws them. Counters: median_ms, p99_ms and
// max_ms of the 600 frames.
void GameFramesFromTheStart(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetEchoToStderr(false);
    struct EchoBack {
        ~EchoBack() { engine::Log::SetEchoToStderr(true); }
    } echoBack;

    TemporaryDataFolder data;
    Session session;
    std::string error;
    if (!data.Made() || !session.Open(engine::gl::RendererSettings{}.samples, error)) {
        state.SkipWithError(("no data folder or GL context: " + error).c_str());
        return;
    }
    const LevelFolder level(static_cast<int>(state.range(0)));
    state.SetLabel(session.Describe());
    engine::Random::InitState(7);
    RegisterGameScenes();
    engine::SceneManager::LoadScene(GamePlayController::GAMEPLAY_SCENE_NAME);
    session.Frame();
    GamePlayController* game = GamePlayController::instance();
    if (!level.Made() || !game || game->countSticker != state.range(0)) {
        state.SkipWithError("the level did not start");
        return;
    }
    std::vector<double> milliseconds;
    milliseconds.reserve(600);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        session.Frame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        milliseconds.push_back(seconds * 1000.0);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p99_ms"] = milliseconds[milliseconds.size() * 99 / 100];
    state.counters["max_ms"] = milliseconds.back();
}
BENCHMARK(GameFramesFromTheStart)
    ->Arg(14)
    ->Arg(Level::kMaxStickers)
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
