// The sticker game: the engine with the game's scenes, "GamePlay" first.
//   sticker-game                       windowed (SDL2); without a display it says why and exits 1
//   sticker-game --headless --frames N runs N frames without a window and exits
//   --data-dir DIR                     keeps the store and the event log in DIR

#include "game/GameSetup.h"

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/device/Analytics.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/store/DataFolder.h"
#include "engine/store/Store.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr const char* kAppName = "tesk-sticker";

struct Options {
    bool headless = false;
    long long frames = -1; // -1: until the window closes
    std::string dataDir;
};

void PrintUsage()
{
    std::fprintf(stderr, "usage: sticker-game [--headless --frames N] [--data-dir DIR]\n");
}

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            long long frames = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
            if (error != std::errc() || end != value.data() + value.size() || frames < 0) {
                std::fprintf(stderr, "sticker-game: --frames: expected a whole number of frames, got \"%.*s\"\n",
                    static_cast<int>(value.size()), value.data());
                return false;
            }
            options.frames = frames;
        } else if (arg == "--data-dir" && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage();
            std::exit(0);
        } else {
            std::fprintf(stderr, "sticker-game: unknown argument \"%.*s\"\n", static_cast<int>(arg.size()), arg.data());
            PrintUsage();
            return false;
        }
    }
    if (options.headless && options.frames < 0) {
        std::fprintf(stderr, "sticker-game: --headless needs --frames N\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        return 2;
    }
    if (!options.dataDir.empty()) {
        engine::SetDataFolderOverride(options.dataDir);
    }

    std::unique_ptr<engine::Platform> platform;
    if (options.headless) {
        platform = std::make_unique<engine::HeadlessPlatform>();
    } else {
        engine::WindowSettings window;
        window.title = "Sticker Game";
        std::string error;
        auto sdl = engine::SdlPlatform::Create(window, error);
        if (!sdl) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        platform = std::move(sdl);
    }

    engine::Engine engine(std::move(platform));
    engine::Store::OpenForApp(kAppName);
    engine::Analytics::OpenLogForApp(kAppName);

    // ---- Renderer: attach the GL renderer to the windowed platform here (drawing is not part of
    // ---- the game library). Until then the window shows what the platform's Render() draws.

    RegisterGameScenes();
    engine::SceneManager::LoadScene("GamePlay");

    for (long long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        engine.Step();
        if (engine.GetPlatform().QuitRequested()) {
            break;
        }
    }
    engine::Log::Format("sticker-game: stopped after {0} frames", engine::Time::FrameCount());
    engine::Analytics::CloseLog();
    engine::Store::Close();
    return 0;
}
