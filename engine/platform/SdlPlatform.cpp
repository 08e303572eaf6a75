#include "engine/platform/SdlPlatform.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

// The pace of a phone's display, for a target frame rate left at the default.
constexpr int kDefaultFrameRate = 60;

} // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const WindowSettings& settings, std::string& error)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("No display could be opened (") + SDL_GetError()
            + "). Run under a virtual display (xvfb-run -a ...) or headless with SDL_VIDEODRIVER=offscreen.";
        return nullptr;
    }
    // With no display SDL falls back on a driver that shows nothing; a window nobody can see is only
    // what the user wants when they asked for it by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(requested && *requested)) {
        SDL_Quit();
        error = "No display was found. Run under a virtual display (xvfb-run -a ...), headless with --headless, "
                "or draw offscreen with SDL_VIDEODRIVER=offscreen.";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws into targets of its own and only copies colour to the window, so the
    // window needs no depth or stencil buffer of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // Touch is read as touch; the mouse events SDL would make of it would count it twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        settings.width, settings.height, flags);
    if (!window) {
        error = std::string("The window could not be made (") + SDL_GetError()
            + "). Run under a virtual display (xvfb-run -a ...) or headless with SDL_VIDEODRIVER=offscreen.";
        SDL_Quit();
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("No OpenGL 3.3 context (") + SDL_GetError() + ").";
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
    platform->m_Window = window;
    platform->m_Context = context;
    // The offscreen driver takes a swap interval but has no display to wait for: the frame rate
    // is held there as without vsync, so that a number of frames lasts as long as on a screen.
    platform->m_Vsync = settings.vsync && driver != "offscreen" && SDL_GL_SetSwapInterval(1) == 0;
    if (!settings.vsync) {
        SDL_GL_SetSwapInterval(0);
    }
    platform->m_PaceFrames = settings.paceFrames;
    platform->m_CounterFrequency = static_cast<double>(SDL_GetPerformanceFrequency());
    platform->m_StartCounter = SDL_GetPerformanceCounter();
    return platform;
}

SdlPlatform::~SdlPlatform()
{
    // The context goes before the window it was made for, and SDL shuts down after both.
    if (m_Context) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    }
    if (m_Window) {
        SDL_DestroyWindow(m_Window);
    }
    SDL_Quit();
}

double SdlPlatform::Now()
{
    // The counters are subtracted as integers first; converting each large value to double
    // beforehand could lose the small difference. At a frequency of 1,000,000 a difference of
    // 500,000 gives 0.5 seconds.
    return static_cast<double>(SDL_GetPerformanceCounter() - m_StartCounter) / m_CounterFrequency;
}

glm::vec2 SdlPlatform::ToScreen(float windowX, float windowY) const
{
    // Window units may differ from pixels on high-density displays; the screen's origin is its
    // lower-left corner.
    const float x = windowX * m_PixelsPerWindowUnit;
    // SDL counts y downwards from the top, so it is flipped. With a drawable 1920 high and 2
    // pixels per unit, windowY 100 becomes 1920 - 200 = 1720.
    const float y = static_cast<float>(m_DrawableHeight) - windowY * m_PixelsPerWindowUnit;
    return {x, y};
}

void SdlPlatform::UpdateMetrics(ScreenState& screen)
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(m_Window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(m_Window, &m_DrawableWidth, &m_DrawableHeight);
    // A window 540 units wide with a 1080 pixel drawable gives 2. The ratio comes from the widths
    // and serves both axes; a width of zero falls back to 1 instead of dividing by it.
    m_PixelsPerWindowUnit = windowWidth > 0 ? static_cast<float>(m_DrawableWidth) / static_cast<float>(windowWidth) : 1.0f;
    screen.width = m_DrawableWidth;
    screen.height = m_DrawableHeight;
    float dpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(m_Window);
    // Written as !(dpi > 0) so that NaN also takes the fallback.
    if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0 || !(dpi > 0.0f)) {
        dpi = 96.0f; // what desktops assume when the display does not say
    }
    // Scaled so that the density refers to drawable pixels: 96 at 2 pixels per unit is reported as
    // 192.
    screen.dpi = dpi * m_PixelsPerWindowUnit;
    screen.safeArea = Rect{0, 0, static_cast<float>(m_DrawableWidth), static_cast<float>(m_DrawableHeight)};
}

void SdlPlatform::BeginFrame(InputState& input, ScreenState& screen)
{
    // Must come before the event loop, as ToScreen and the finger positions use the sizes it
    // stores.
    UpdateMetrics(screen);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            m_Quit = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL makes from touches carry this id; skipping them keeps one tap
            // from counting as two presses. A press and release in the same batch leave
            // pointerDown and pointerUp both set and pointerHeld false.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                input.pointerDown = true;
                input.pointerHeld = true;
                input.pointerPosition = ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only while the pointer is held, so one arriving after focus loss
            // has already let go does not raise pointerUp again.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID && input.pointerHeld) {
                input.pointerUp = true;
                input.pointerHeld = false;
                input.pointerPosition = ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // While a finger is the pointer, mouse movement must not pull the position away from
            // it.
            if (event.motion.which != SDL_TOUCH_MOUSEID && m_Finger < 0) {
                input.pointerPosition = ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            }
            break;
        case SDL_FINGERDOWN:
            // The first finger wins: further fingers, and a touch during a mouse press, are
            // ignored.
            if (m_Finger < 0 && !input.pointerHeld) {
                m_Finger = static_cast<long long>(event.tfinger.fingerId);
                input.pointerDown = true;
                input.pointerHeld = true;
                // SDL gives touch positions as fractions of the window from its top-left corner,
                // so they scale by the drawable size without the window ratio. A y of 0.25 on a
                // drawable 1920 high becomes 0.75 * 1920 = 1440.
                input.pointerPosition = glm::vec2(event.tfinger.x * static_cast<float>(m_DrawableWidth),
                    (1.0f - event.tfinger.y) * static_cast<float>(m_DrawableHeight));
            }
            break;
        case SDL_FINGERMOTION:
            if (static_cast<long long>(event.tfinger.fingerId) == m_Finger) {
                input.pointerPosition = glm::vec2(event.tfinger.x * static_cast<float>(m_DrawableWidth),
                    (1.0f - event.tfinger.y) * static_cast<float>(m_DrawableHeight));
            }
            break;
        case SDL_FINGERUP:
            if (static_cast<long long>(event.tfinger.fingerId) == m_Finger) {
                // Frees the pointer for the next finger; the position stays where the last event
                // put it.
                m_Finger = -1;
                input.pointerUp = true;
                input.pointerHeld = false;
            }
            break;
        case SDL_KEYDOWN:
            // Holding a key makes SDL send repeats; only the first press is passed on.
            if (event.key.repeat == 0) {
                switch (event.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    input.AddKeyDown(Key::Escape);
                    break;
                case SDLK_SPACE:
                    input.AddKeyDown(Key::Space);
                    break;
                case SDLK_RETURN:
                    input.AddKeyDown(Key::Return);
                    break;
                default:
                    break;
                }
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && input.pointerHeld) {
                // A press whose release went to another window must not stay held forever.
                input.pointerUp = true;
                input.pointerHeld = false;
                // Forgetting the finger makes its later motion and release events match nothing,
                // and lets a new touch become the pointer.
                m_Finger = -1;
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // Measured again at once, so that later events in this same batch are converted
                // with the new size.
                UpdateMetrics(screen);
            }
            break;
        default:
            break;
        }
    }
}

void SdlPlatform::Render()
{
    SDL_GL_SwapWindow(m_Window);
    if (m_Vsync || !m_PaceFrames) {
        return;
    }
    // Without vsync (a virtual display, a driver that refuses it) the loop would spin: wait out
    // the rest of the frame instead.
    const int rate = TargetFrameRate() > 0 ? TargetFrameRate() : kDefaultFrameRate;
    const double frame = 1.0 / static_cast<double>(rate);
    const double now = Now();
    const double wait = m_LastPresent + frame - now;
    if (wait > 0.0) {
        SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
    m_LastPresent = std::max(now, m_LastPresent + frame);
}

} // namespace engine
