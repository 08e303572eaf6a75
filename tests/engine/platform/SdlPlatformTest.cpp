/*
 * Runs an engine on the SDL platform and checks that SDL events pushed into the queue come out as
 * the engine's input state, and that Render holds the frame rate. Each test gets a fresh platform
 * and engine from SetUp, which also runs one step. A pushed event is looked for in the input state
 * only after a further Step, while the pacing tests time Render directly against the platform's
 * own clock.
 */
#include "engine/platform/SdlPlatform.h"

#include "engine/core/Engine.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <string_view>


namespace {

class SdlPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        auto platform = engine::SdlPlatform::Create(engine::WindowSettings{}, error);
        ASSERT_TRUE(platform) << error;
        // Taken before the move below empties the unique_ptr. The engine gets the ownership, so
        // this pointer must not be used after m_Engine is gone.
        m_Platform = platform.get();
        m_Engine = std::make_unique<engine::Engine>(std::move(platform));
        m_Engine->Step();
    }

    // Only queues the event. x and y are SDL window coordinates, with y counted down from the top
    // edge.
    void PushMouse(Uint32 type, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        // Any value but SDL_TOUCH_MOUSEID, which marks mouse events that SDL makes from touches.
        event.button.which = 0;
        event.button.x = x;
        event.button.y = y;
        event.button.windowID = SDL_GetWindowID(m_Platform->Window());
        SDL_PushEvent(&event);
    }

    engine::SdlPlatform* m_Platform = nullptr;
    std::unique_ptr<engine::Engine> m_Engine;
};

TEST_F(SdlPlatformTest, ScreenMetricsFollowThePortraitWindow)
{
    const engine::ScreenState& screen = m_Engine->GetScreen();
    EXPECT_EQ(screen.width, 540);
    EXPECT_EQ(screen.height, 960);
    EXPECT_GT(screen.dpi, 0.0f);
    EXPECT_EQ(screen.safeArea, (engine::Rect{0, 0, 540, 960}));
}

TEST_F(SdlPlatformTest, TheLeftButtonIsThePrimaryPointerFromTheLowerLeftCorner)
{
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    m_Engine->Step();
    const engine::InputState& input = m_Engine->GetInput();
    EXPECT_TRUE(input.pointerDown);
    EXPECT_TRUE(input.pointerHeld);
    // y is flipped against the window height: 960 - 200 = 760.
    EXPECT_EQ(input.pointerPosition, glm::vec2(100.0f, 760.0f));

    // No new event: the press lasts one step, the hold goes on. input is a reference, so it shows
    // the new state.
    m_Engine->Step();
    EXPECT_FALSE(input.pointerDown);
    EXPECT_TRUE(input.pointerHeld);

    PushMouse(SDL_MOUSEBUTTONUP, 120, 200);
    m_Engine->Step();
    EXPECT_TRUE(input.pointerUp);
    EXPECT_FALSE(input.pointerHeld);
}

TEST_F(SdlPlatformTest, LosingFocusLetsGoOfAHeldPointer)
{
    PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    m_Engine->Step();
    // No button-up is pushed, so the release can come only from the lost focus.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = SDL_GetWindowID(m_Platform->Window());
    SDL_PushEvent(&focus);
    m_Engine->Step();
    EXPECT_TRUE(m_Engine->GetInput().pointerUp);
    EXPECT_FALSE(m_Engine->GetInput().pointerHeld);
}

TEST_F(SdlPlatformTest, EscapeAndThePhonesBackKeyAreTheBackKeyAndQuitEndsTheRun)
{
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
        m_Engine->Step();
        // No key-up comes between the passes, so a count of 1 in the second also shows that the
        // first press was dropped.
        EXPECT_EQ(m_Engine->GetInput().keyCount, 1) << key;
        EXPECT_EQ(m_Engine->GetInput().keysDown[0], engine::Key::Escape) << key;
    }
    EXPECT_FALSE(m_Platform->QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    m_Engine->Step();
    EXPECT_TRUE(m_Platform->QuitRequested());
}

// The offscreen driver accepts vsync but never waits for a display: the frame rate is held at 60
// there, so a number of frames lasts as long as on a screen (only a lower bound is checked).
TEST_F(SdlPlatformTest, FramesOnTheOffscreenDriverAreHeldToSixtyASecond)
{
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen") {
        GTEST_SKIP() << "runs on the offscreen driver only";
    }
    EXPECT_FALSE(m_Platform->HasVsync());
    m_Platform->Render();
    const double start = m_Platform->Now();
    for (int i = 0; i < 6; ++i) {
        m_Platform->Render();
    }
    // A late first frame lets the next one catch up: five frames' worth at least.
    EXPECT_GE(m_Platform->Now() - start, 5.0 / 60.0);
}

// The pace is the engine's target frame rate, as the application sets it.
TEST_F(SdlPlatformTest, FramesAreHeldToTheTargetFrameRateOfTheApplication)
{
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen") {
        GTEST_SKIP() << "runs on the offscreen driver only";
    }
    engine::Application::SetTargetFrameRate(20);
    // Left out of the timing, so that the measured frames follow one already paced at the new
    // rate.
    m_Platform->Render();
    const double start = m_Platform->Now();
    for (int i = 0; i < 5; ++i) {
        m_Platform->Render();
    }
    // At 60 a second these would take a third of the time.
    EXPECT_GE(m_Platform->Now() - start, 4.0 / 20.0);
}

TEST_F(SdlPlatformTest, TheRealClockMovesOn)
{
    const double before = m_Platform->Now();
    // Two readings in a row could be equal on a coarse clock.
    SDL_Delay(5);
    EXPECT_GT(m_Platform->Now(), before);
}

} // namespace
