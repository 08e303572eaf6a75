#include "apps/common/AppRunner.h"

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/gl/Renderer.h"
#include "engine/store/DataFolder.h"

#include <charconv>
#include <cstdio>
#include <memory>

namespace apps {

namespace {

// Without a window a run still ends: ten seconds of the virtual clock.
constexpr long long kDefaultHeadlessFrames = 600;

void Complain(std::string_view program, const std::string& message)
{
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), message.c_str());
}

} // namespace

void PrintUsage(std::string_view program)
{
    std::fprintf(stderr, "usage: %.*s [--headless] [--frames N] [--data-dir DIR] [--screenshot FILE.png]\n",
        static_cast<int>(program.size()), program.data());
}

bool ParseOptions(std::string_view program, int argc, char** argv, AppOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" && hasValue) {
            const std::string_view value = argv[++i];
            long long frames = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
            if (error != std::errc() || end != value.data() + value.size() || frames < 0) {
                Complain(program, "--frames: expected a whole number of frames, got \"" + std::string(value) + "\"");
                return false;
            }
            options.frames = frames;
        } else if (arg == "--data-dir" && hasValue) {
            options.dataDir = argv[++i];
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else {
            Complain(program, "unknown argument \"" + std::string(arg) + "\"");
            return false;
        }
    }
    if (options.headless && options.frames < 0) {
        options.frames = kDefaultHeadlessFrames;
    }
    if (options.headless && !options.screenshot.empty()) {
        Complain(program, "--screenshot needs a window (SDL_VIDEODRIVER=offscreen draws one without a display)");
        return false;
    }
    return true;
}

int Run(std::string_view program, const std::string& windowTitle, const AppOptions& options,
    const std::function<void()>& start, const std::function<void()>& stop)
{
    if (!options.dataDir.empty()) {
        engine::SetDataFolderOverride(options.dataDir);
    }
    std::unique_ptr<engine::Platform> platform;
    engine::SdlPlatform* window = nullptr;
    if (options.headless) {
        platform = std::make_unique<engine::HeadlessPlatform>();
    } else {
        engine::WindowSettings settings;
        settings.title = windowTitle;
        std::string error;
        std::unique_ptr<engine::SdlPlatform> created = engine::SdlPlatform::Create(settings, error);
        if (!created) {
            Complain(program, error);
            return 1;
        }
        window = created.get();
        platform = std::move(created);
    }

    engine::Engine engine(std::move(platform));
    // Made after the engine, so it goes first: it draws every frame the engine runs.
    std::unique_ptr<engine::gl::Renderer> renderer;
    if (window) {
        renderer = std::make_unique<engine::gl::Renderer>(engine, *window);
    }
    start();
    for (long long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        engine.Step();
        if (engine.GetPlatform().QuitRequested()) {
            break;
        }
    }
    int code = 0;
    if (renderer && !options.screenshot.empty() && !renderer->SavePng(options.screenshot)) {
        Complain(program, "the screenshot could not be written to " + options.screenshot);
        code = 1;
    }
    if (stop) {
        stop();
    }
    return code;
}

} // namespace apps
