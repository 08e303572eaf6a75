// tesk-sample: the screen framework's sample application. Opens a window and runs the sample from
// its start scene; with --headless it runs without a window for a fixed number of frames.
//
//   tesk-sample                       a window, until it is closed
//   tesk-sample --frames 600          a window, for 600 frames
//   tesk-sample --headless --frames 600

#include "demo/SampleScenes.h"

#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/platform/SdlPlatform.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct Options {
    bool headless = false;
    long frames = -1; // until the window is closed
};

constexpr long kDefaultHeadlessFrames = 600;

void PrintUsage()
{
    std::fprintf(stderr, "usage: tesk-sample [--headless] [--frames N]\n");
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            long frames = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
            if (error != std::errc() || end != value.data() + value.size() || frames < 0) {
                std::fprintf(stderr, "tesk-sample: --frames: expected a whole number of frames, got \"%.*s\"\n",
                    static_cast<int>(value.size()), value.data());
                return false;
            }
            options.frames = frames;
        } else {
            std::fprintf(stderr, "tesk-sample: unknown argument \"%.*s\"\n", static_cast<int>(arg.size()), arg.data());
            return false;
        }
    }
    if (options.headless && options.frames < 0) {
        options.frames = kDefaultHeadlessFrames;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return 2;
    }

    std::unique_ptr<engine::Platform> platform;
    if (options.headless) {
        platform = std::make_unique<engine::HeadlessPlatform>();
    } else {
        engine::WindowSettings settings;
        settings.title = "Tesk sample";
        std::string error;
        std::unique_ptr<engine::SdlPlatform> window = engine::SdlPlatform::Create(settings, error);
        if (!window) {
            std::fprintf(stderr, "tesk-sample: %s\n", error.c_str());
            return 1;
        }
        // ---- Renderer ------------------------------------------------------------------------
        // The GL renderer attaches to the window here, before the first frame; until it does, the
        // window shows nothing while the sample runs and logs its screens.
        // ----------------------------------------------------------------------------------------
        platform = std::move(window);
    }

    engine::Engine engine(std::move(platform));
    demo::RegisterSampleScenes();
    engine::SceneManager::LoadScene(demo::kStartSceneName);

    long frame = 0;
    while ((options.frames < 0 || frame < options.frames) && !engine.GetPlatform().QuitRequested()) {
        engine.Step();
        ++frame;
    }

    const Tesk::View::Controller* top = Tesk::View::Manager::TopController();
    engine::Log::Format("tesk-sample: {0} frames, {1} screens stacked, top screen \"{2}\"", frame,
        Tesk::View::Manager::stackCount(), top ? top->SceneName() : std::string());
    return 0;
}
