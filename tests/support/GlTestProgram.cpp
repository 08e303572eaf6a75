// Linked into the test programs that make an OpenGL context, and only into those.
//
// Mesa's software driver is unloaded at exit with blocks that the leak checker then reports
// against no module, so these programs run without leak detection; every other program keeps it.
// The offscreen video driver gives a real context without an X server.

#include <cstdlib>

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

const bool kOffscreen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return true;
}();

} // namespace
