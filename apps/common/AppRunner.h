#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace apps {

// The flags every program of the project takes.
struct AppOptions {
    bool headless = false;  // no window: the virtual clock and no drawing
    long long frames = -1;  // -1: until the window is closed
    std::string dataDir;    // where the store and the event log live
    std::string screenshot; // a PNG of the last frame drawn (windowed runs)
    int width = 540;        // the window, portrait like the phone the game was made for
    int height = 960;
    // A scripted drag for smoke runs (windowed): press at the first point three seconds in (when
    // the game takes input), move to the second over 30 frames, release; pixels from the window's
    // lower-left corner.
    bool drag = false;
    float dragFrom[2] = {0, 0};
    float dragTo[2] = {0, 0};
};

// Parses the flags; on a bad one writes one message naming the program and returns false.
bool ParseOptions(std::string_view program, int argc, char** argv, AppOptions& options);
void PrintUsage(std::string_view program);

// Whether the resources folder (TESK_RESOURCES, or the built-in one) holds requiredFile; when not,
// writes one message naming the folder, and the variable when it was set, and returns false.
bool CheckResources(std::string_view program, const std::filesystem::path& requiredFile);

// Opens the window (or the headless platform), makes the engine and, with a window, the renderer;
// calls start (register the scenes, open the stores, load the first scene), runs the frames, writes
// the screenshot, calls stop. Returns the exit code: 1 when no window could be opened, an error
// escaped the engine (one log line) or the screenshot could not be written. SIGXFSZ is ignored
// from the start, so that a write past a file-size limit fails as on a full disk instead of ending
// the program.
int Run(std::string_view program, const std::string& windowTitle, const AppOptions& options,
    const std::function<void()>& start, const std::function<void()>& stop = {});

} // namespace apps
