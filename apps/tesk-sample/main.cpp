// tesk-sample: the screen framework's sample application. Opens a window and runs the sample from
// its start scene; with --headless it runs without a window for a fixed number of frames.
//
//   tesk-sample                       a window, until it is closed
//   tesk-sample --frames 600          a window, for 600 frames
//   tesk-sample --headless --frames 600
//   tesk-sample --frames 200 --screenshot top.png   (with SDL_VIDEODRIVER=offscreen: no display needed)

#include "demo/SampleScenes.h"

#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/gl/Renderer.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct Options {
    bool headless = false;
    long frames = -1; // until the window is closed
    std::string screenshot; // a PNG of the last frame, windowed runs only
};

constexpr long kDefaultHeadlessFrames = 600;

void PrintUsage()
{
    std::fprintf(stderr, "usage: tesk-sample [--headless] [--frames N] [--screenshot FILE.png]\n");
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
        } else if (arg == "--screenshot" && i + 1 < argc) {
            options.screenshot = argv[++i];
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
    engine::SdlPlatform* window = nullptr;
    if (options.headless) {
        platform = std::make_unique<engine::HeadlessPlatform>();
    } else {
        engine::WindowSettings settings;
        settings.title = "Tesk sample";
        std::string error;
        std::unique_ptr<engine::SdlPlatform> created = engine::SdlPlatform::Create(settings, error);
        if (!created) {
            std::fprintf(stderr, "tesk-sample: %s\n", error.c_str());
            return 1;
        }
        window = created.get();
        platform = std::move(created);
    }

    engine::Engine engine(std::move(platform));
    // Declared after the engine, so it goes first: it draws every frame the engine runs.
    std::unique_ptr<engine::gl::Renderer> renderer;
    if (window) {
        renderer = std::make_unique<engine::gl::Renderer>(engine, *window);
    }
    demo::RegisterSampleScenes();
    engine::SceneManager::LoadScene(demo::kStartSceneName);

    long frame = 0;
    while ((options.frames < 0 || frame < options.frames) && !engine.GetPlatform().QuitRequested()) {
        engine.Step();
        ++frame;
    }

    if (renderer && !options.screenshot.empty() && !renderer->SavePng(options.screenshot)) {
        std::fprintf(stderr, "tesk-sample: the screenshot could not be written to %s\n", options.screenshot.c_str());
        return 1;
    }

    const Tesk::View::Controller* top = Tesk::View::Manager::TopController();
    engine::Log::Format("tesk-sample: {0} frames, {1} screens stacked, top screen \"{2}\"", frame,
        Tesk::View::Manager::stackCount(), top ? top->SceneName() : std::string());
    return 0;
}
