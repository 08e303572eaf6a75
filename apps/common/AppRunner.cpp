/*
 * Takes a program from its command line to its exit code. ParseOptions fills an AppOptions and
 * cross-checks the flags once all are read, and Run relies on that: a headless run, for example,
 * arrives with a frame count. Run hands its platform over to the engine but keeps a plain pointer
 * to the window, which supplies the clock, the height for the drag and the renderer's target. A
 * scripted drag is fed through SDL's event queue, one event per frame, ahead of the engine's step.
 */
#include "apps/common/AppRunner.h"

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Resources.h"
#include "engine/core/Log.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/gl/Renderer.h"
#include "engine/store/DataFolder.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace apps {

namespace {

// Three seconds in: the game's board takes input only after its fade-in and start sequence.
constexpr double kDragStartSeconds = 3.0;
// Counts the moves only: step 0 presses, steps 1 to 30 move and step 31 releases, so a drag takes
// 32 frames.
constexpr long long kDragFrames = 30;

// Feeds the window the mouse events of a drag, as a hand on the mouse would make them; step counts
// the frames since the drag began.
void PushDragEvent(const AppOptions& options, long long step, int windowHeight)
{
    // Run passes -1 until the drag begins and goes on calling after the release, so both ends must
    // push nothing.
    if (step < 0 || step > kDragFrames + 1) {
        return;
    }
    // The clamp keeps the release (step 31) at t = 1, the point of the last move. Halfway, step 15
    // gives t = 0.5, so a drag from x 100 to x 200 is at 150.
    const float t = static_cast<float>(std::min(step, kDragFrames)) / static_cast<float>(kDragFrames);
    const float x = options.dragFrom[0] + (options.dragTo[0] - options.dragFrom[0]) * t;
    const float y = options.dragFrom[1] + (options.dragTo[1] - options.dragFrom[1]) * t;
    SDL_Event event{};
    if (step == 0 || step == kDragFrames + 1) {
        event.type = step == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = static_cast<int>(x);
        // SDL counts y down from the top while the options count up from the bottom: y 200 in a
        // window 960 high becomes 760.
        event.button.y = windowHeight - static_cast<int>(y);
    } else {
        event.type = SDL_MOUSEMOTION;
        event.motion.x = static_cast<int>(x);
        event.motion.y = windowHeight - static_cast<int>(y);
    }
    SDL_PushEvent(&event);
}

// Without a window a run still ends: ten seconds of the virtual clock.
constexpr long long kDefaultHeadlessFrames = 600;

void Complain(std::string_view program, const std::string& message)
{
    // A string_view need not end in a null, so the precision bounds what is read.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), message.c_str());
}

} // namespace

void PrintUsage(std::string_view program)
{
    std::fprintf(stderr,
        "usage: %.*s [--headless] [--frames N] [--size WxH] [--data-dir DIR] [--screenshot FILE.png] [--drag X0 Y0 X1 Y1]\n",
        static_cast<int>(program.size()), program.data());
}

// Options are written as the flags are read: a repeated flag overwrites the earlier one, and after
// false the struct may be partly filled.
bool ParseOptions(std::string_view program, int argc, char** argv, AppOptions& options)
{
    // The value after the flag at i: a missing or empty one, or one that is the next flag, is a
    // mistake on the command line rather than a name to use.
    auto takeValue = [&](int& i, std::string_view flag, std::string_view& value) {
        if (i + 1 >= argc) {
            Complain(program, std::string(flag) + ": expected a value, got nothing");
            return false;
        }
        value = argv[i + 1];
        // A single dash passes, so "-5" reaches the number checks and is refused there with a
        // message that fits the flag.
        if (value.empty() || value.starts_with("--")) {
            Complain(program, std::string(flag) + ": expected a value, got \"" + std::string(value) + "\"");
            return false;
        }
        // i is the caller's loop index; moving it here makes the loop go on after the value
        // instead of reading it as a flag.
        ++i;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view value;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames") {
            if (!takeValue(i, arg, value)) {
                return false;
            }
            long long frames = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
            // from_chars stops quietly at the first character it can't use: "60x" yields 60 with
            // end at the x, which the second test refuses. Zero is accepted and runs no frames.
            if (error != std::errc() || end != value.data() + value.size() || frames < 0) {
                Complain(program, "--frames: expected a whole number of frames, got \"" + std::string(value) + "\"");
                return false;
            }
            options.frames = frames;
        } else if (arg == "--data-dir") {
            if (!takeValue(i, arg, value)) {
                return false;
            }
            options.dataDir = value;
        } else if (arg == "--size") {
            if (!takeValue(i, arg, value)) {
                return false;
            }
            const size_t x = value.find('x');
            int width = 0;
            int height = 0;
            // For "540x960" the width must stop exactly at the x and the height at the end. Error
            // codes aren't needed: a missing or overflowing number leaves its 0 in place, so
            // "x960" parses here and fails the minimum of 64 below.
            const bool parsed = x != std::string_view::npos
                && std::from_chars(value.data(), value.data() + x, width).ptr == value.data() + x
                && std::from_chars(value.data() + x + 1, value.data() + value.size(), height).ptr == value.data() + value.size();
            if (!parsed || width < 64 || height < 64 || width > 8192 || height > 8192) {
                Complain(program, "--size: expected WIDTHxHEIGHT between 64 and 8192, got \"" + std::string(value) + "\"");
                return false;
            }
            options.width = width;
            options.height = height;
        } else if (arg == "--screenshot") {
            if (!takeValue(i, arg, value)) {
                return false;
            }
            // The picture is PNG data whatever the name says.
            if (!value.ends_with(".png")) {
                Complain(program, "--screenshot: the file name must end in .png, got \"" + std::string(value) + "\"");
                return false;
            }
            options.screenshot = value;
        } else if (arg == "--drag") {
            float values[4];
            for (float& number : values) {
                if (!takeValue(i, arg, value)) {
                    return false;
                }
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
                // from_chars also reads "inf" and "nan". A NaN would slip through the window check
                // at the end, where comparisons with it are false.
                if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number)) {
                    Complain(program, "--drag: expected four finite numbers, got \"" + std::string(value) + "\"");
                    return false;
                }
            }
            options.drag = true;
            options.dragFrom[0] = values[0];
            options.dragFrom[1] = values[1];
            options.dragTo[0] = values[2];
            options.dragTo[1] = values[3];
        } else {
            Complain(program, "unknown argument \"" + std::string(arg) + "\"");
            return false;
        }
    }
    // Still negative means --frames was not given; an explicit 0 stays 0.
    if (options.headless && options.frames < 0) {
        options.frames = kDefaultHeadlessFrames;
    }
    if (options.headless && (options.drag || !options.screenshot.empty())) {
        Complain(program, "--screenshot and --drag need a window (SDL_VIDEODRIVER=offscreen draws one without a display)");
        return false;
    }
    // Checked once the window's size is known, whichever flag came first.
    for (const float* point : {options.dragFrom, options.dragTo}) {
        if (options.drag && (point[0] < 0 || point[0] > static_cast<float>(options.width) || point[1] < 0
                                || point[1] > static_cast<float>(options.height))) {
            Complain(program, "--drag: the points must lie in the " + std::to_string(options.width) + "x"
                    + std::to_string(options.height) + " window");
            return false;
        }
    }
    return true;
}

bool CheckResources(std::string_view program, const std::filesystem::path& requiredFile)
{
    const std::filesystem::path root = engine::Resources::Root();
    const char* variable = std::getenv("TESK_RESOURCES");
    // The variable only shapes the message; the folder tested is the one Root() returned. Set but
    // empty counts as unset.
    const std::string where = (variable && *variable ? "TESK_RESOURCES=" : "the resources folder ") + root.string();
    std::error_code error;
    // With an error_code a missing folder comes back as a status instead of an exception.
    const std::filesystem::file_status status = std::filesystem::status(root, error);
    std::string problem;
    if (!std::filesystem::exists(status)) {
        problem = "no such folder";
    } else if (!std::filesystem::is_directory(status)) {
        problem = "not a folder";
    } else if (!std::filesystem::is_regular_file(root / requiredFile, error)) {
        problem = "no " + requiredFile.string() + " in it, so it is not the game's data";
    }
    if (problem.empty()) {
        return true;
    }
    Complain(program, where + ": " + problem);
    return false;
}

int Run(std::string_view program, const std::string& windowTitle, const AppOptions& options,
    const std::function<void()>& start, const std::function<void()>& stop)
{
    // Past a file-size limit a write then fails as on a full disk, which the store and the event
    // log report in one line each, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!options.dataDir.empty()) {
        engine::SetDataFolderOverride(options.dataDir);
    }
    std::unique_ptr<engine::Platform> platform;
    // Stays null in a headless run, and the windowed steps below depend on it.
    engine::SdlPlatform* window = nullptr;
    if (options.headless) {
        platform = std::make_unique<engine::HeadlessPlatform>();
    } else {
        engine::WindowSettings settings;
        settings.title = windowTitle;
        settings.width = options.width;
        settings.height = options.height;
        std::string error;
        std::unique_ptr<engine::SdlPlatform> created = engine::SdlPlatform::Create(settings, error);
        if (!created) {
            Complain(program, error);
            // Neither start nor stop has been called on this path.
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
    int code = 0;
    // The engine keeps what a game's code throws inside the frame; what still reaches here came
    // from the engine or the platform themselves, so the run ends, the store closed as usual.
    try {
        start();
        // Read after start, so the time start takes does not count towards the drag's delay.
        const double started = window ? window->Now() : 0.0;
        long long dragBegan = -1;
        for (long long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
            if (window && options.drag) {
                if (dragBegan < 0 && window->Now() - started >= kDragStartSeconds) {
                    dragBegan = frame;
                }
                int width = 0;
                int height = 0;
                SDL_GetWindowSize(window->Window(), &width, &height);
                // If the drag begins at frame 180, that frame gives step 0, the press, and frame
                // 211 gives step 31, the release.
                PushDragEvent(options, dragBegan < 0 ? -1 : frame - dragBegan, height);
            }
            engine.Step();
            // Asked after the step, so the frame that sees the quit request is still completed.
            if (engine.GetPlatform().QuitRequested()) {
                break;
            }
        }
    } catch (...) {
        engine::Log::WriteCaught(std::string(program) + ": stopped by an error");
        // No return here: the screenshot is still tried and stop still runs.
        code = 1;
    }
    if (renderer && !options.screenshot.empty() && !renderer->SavePng(options.screenshot)) {
        Complain(program, "the screenshot could not be written to " + options.screenshot);
        code = 1;
    }
    // stop defaults to an empty function, and calling one would throw. It runs while the engine
    // still exists, so it can read the frame count and close the store.
    if (stop) {
        stop();
    }
    return code;
}

} // namespace apps
