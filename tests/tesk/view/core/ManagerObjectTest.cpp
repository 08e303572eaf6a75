/*
 * Drives the manager object on a headless screen and checks what its shield and start-up routine
 * do. Each test first sets up the platform, canvases or registered screens, then creates the
 * object through Manager or the fixture, and lets frames pass with Step or Advance. Results are
 * read from the object's state, the shield image's alpha and activity, hit tests through the event
 * system, and the hook calls that TakeCalls hands over. Set-up has to come first, because the
 * start-up routine acts on what exists within its first three frames. The last test expects the
 * process itself to end.
 */
#include "tests/tesk/view/ScreenFixture.h"

#include "tesk/view/core/Markers.h"

#include "engine/core/Rect.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutRect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

using Tesk::View::Manager;
using Tesk::View::ManagerObject;
using State = ManagerObject::State;
using Strings = std::vector<std::string>;

class ManagerObjectTest : public tesk::test::ScreenFixture {
protected:
    // The full-view shield of the manager object's template.
    engine::Image* Shield()
    {
        // The lookup relies on the template's layout: the shield must be the first child of the
        // child named "Canvas". at(0) throws if that canvas has no children.
        for (engine::SceneObject* part : Object().GetSceneObject()->Children()) {
            if (part->GetName() == "Canvas") {
                return part->Children().at(0)->GetComponent<engine::Image>();
            }
        }
        return nullptr;
    }
};

// Start-up routine ---------------------------------------------------------------------------------------

struct DpiCase {
    float dpi;
    int threshold;
};

class DragThresholdTest : public ManagerObjectTest, public ::testing::WithParamInterface<DpiCase> {
};

TEST_P(DragThresholdTest, ScalesFromOneHundredSixtyDpiAndNeverDrops)
{
    // The dpi has to be in place before the object is created, since the start-up routine derives
    // the threshold from it.
    Platform().SetScreen(1080, 1920, GetParam().dpi);
    Manager::Object();
    Step(3);
    ASSERT_TRUE(engine::EventSystem::Current());
    EXPECT_EQ(engine::EventSystem::Current()->GetDragThreshold(), GetParam().threshold);
}

// With 10 pixels at 160 dpi, 480 dpi gives 10 × 480 / 160 = 30, and 200 dpi gives 12.5, cut to 12.
// 120 dpi would give 7.5 and an unknown dpi of 0 would give 0, so both stay at 10.
INSTANTIATE_TEST_SUITE_P(Dpi, DragThresholdTest,
    ::testing::Values(DpiCase{480.0f, 30}, DpiCase{120.0f, 10}, DpiCase{0.0f, 10}, DpiCase{200.0f, 12}));

TEST_F(ManagerObjectTest, StartUpPutsTheCanvasesOfTheMomentOnTheTopCamera)
{
    auto makeCanvas = [](const char* name, engine::RenderMode mode) {
        auto* canvas = engine::SceneObject::Create(name)->AddComponent<engine::Canvas>();
        canvas->SetRenderMode(mode);
        return canvas;
    };
    // Three of the four canvases each have one reason to be passed over: world space, the marker
    // component, or an inactive object. Only the plain one may change, so a failure points at the
    // rule that broke.
    auto* eye = engine::SceneObject::Create("Eye")->AddComponent<engine::Camera>();
    engine::Canvas* world = makeCanvas("World", engine::RenderMode::WorldSpace);
    world->SetCamera(eye);
    engine::Canvas* marked = makeCanvas("Marked", engine::RenderMode::ScreenSpaceOverlay);
    marked->GetSceneObject()->AddComponent<DontChangeCanvasCamera>();
    engine::Canvas* inactive = makeCanvas("Inactive", engine::RenderMode::ScreenSpaceOverlay);
    inactive->GetSceneObject()->SetActive(false);
    engine::Canvas* plain = makeCanvas("Plain", engine::RenderMode::ScreenSpaceOverlay);
    // Created after the canvases, so that the start-up pass finds them.
    Manager::Object();
    Step(3);

    EXPECT_EQ(world->GetRenderMode(), engine::RenderMode::WorldSpace);
    EXPECT_EQ(world->GetCamera(), eye);
    EXPECT_EQ(marked->GetRenderMode(), engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(marked->GetCamera(), nullptr);
    EXPECT_EQ(inactive->GetRenderMode(), engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(inactive->GetCamera(), nullptr);
    EXPECT_EQ(plain->GetRenderMode(), engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(plain->GetCamera(), Object().UITopCamera());
    // The manager's own canvas is marked: it stays the overlay that holds the shield above every screen.
    EXPECT_EQ(Shield()->GetSceneObject()->GetParent()->GetComponent<engine::Canvas>()->GetRenderMode(),
        engine::RenderMode::ScreenSpaceOverlay);

    // A canvas made later is left to the screen stack.
    engine::Canvas* late = makeCanvas("Late", engine::RenderMode::ScreenSpaceOverlay);
    Step(3);
    EXPECT_EQ(late->GetRenderMode(), engine::RenderMode::ScreenSpaceOverlay);
}

TEST_F(ManagerObjectTest, APlainShieldOfTheFirstFramesIsLoweredInTheThird)
{
    Object().ShieldOn();
    // Two frames leave the shield up, and the third, in which start-up ends, takes it down.
    Step(2);
    EXPECT_EQ(Object().GetState(), State::SHIELD_ON);
    EXPECT_TRUE(Shield()->GetSceneObject()->IsActiveSelf());
    Step();
    EXPECT_EQ(Object().GetState(), State::SHIELD_OFF);
    EXPECT_FALSE(Object().Active());
    EXPECT_FALSE(Shield()->GetSceneObject()->IsActiveSelf());
}

// The shield is raised for the first time long after the template is built: it covers the whole
// view then, and catches a press anywhere on it, corners included.
TEST_F(ManagerObjectTest, TheRaisedShieldCoversTheWholeView)
{
    Platform().SetScreen(540, 960, 160.0f);
    Object().ShieldOn();
    Step();
    // Only a LayoutRect can report its rectangle in screen pixels, hence the cast from the plain
    // transform.
    auto* rect = dynamic_cast<engine::LayoutRect*>(Shield()->GetTransform());
    ASSERT_TRUE(rect);
    engine::Rect screen;
    ASSERT_TRUE(rect->GetScreenRect(screen));
    EXPECT_NEAR(screen.x, 0.0f, 0.5f);
    EXPECT_NEAR(screen.y, 0.0f, 0.5f);
    EXPECT_NEAR(screen.width, 540.0f, 0.5f);
    EXPECT_NEAR(screen.height, 960.0f, 0.5f);
    std::vector<engine::UiHit> hits;
    // Two points three pixels inside opposite corners of the 540 × 960 screen, and its centre.
    for (const glm::vec2 at : {glm::vec2(3, 3), glm::vec2(537, 957), glm::vec2(270, 480)}) {
        engine::PointerEvent press;
        press.position = at;
        engine::EventSystem::Current()->RaycastAll(press, hits);
        // Must stop the test here, as front() on an empty vector is undefined.
        ASSERT_FALSE(hits.empty()) << at.x << ", " << at.y;
        EXPECT_EQ(hits.front().graphic.Get(), Shield()) << at.x << ", " << at.y;
    }
}

// A screen loaded after start-up keeps its scene's canvas mode; the shield is hit before it in both.
class ShieldOverScreensTest : public ManagerObjectTest, public ::testing::WithParamInterface<engine::RenderMode> {
protected:
    // An image over the whole of a screen's view that catches the pointer.
    engine::Image* MakeHittable(const std::string& screen)
    {
        engine::LayoutRect* view = View(screen);
        if (!view) {
            return nullptr;
        }
        auto* image = view->GetSceneObject()->AddComponent<engine::Image>();
        // Without this the popup could not compete for the press, and the shield being hit first
        // would prove nothing.
        image->SetRaycastTarget(true);
        return image;
    }

    // The front graphic under the middle of the view.
    engine::Graphic* FirstHit()
    {
        engine::PointerEvent press;
        press.position = {270, 480};
        std::vector<engine::UiHit> hits;
        engine::EventSystem::Current()->RaycastAll(press, hits);
        // Null when nothing is hit, so a comparison with an expected image fails instead of
        // reading an empty vector.
        return hits.empty() ? nullptr : hits.front().graphic.Get();
    }
};

TEST_P(ShieldOverScreensTest, TheShieldIsHitFirstWhileItIsUpAndDuringAFadeOut)
{
    Platform().SetScreen(540, 960, 160.0f);
    RegisterScreen({"GamePlay"});
    RegisterScreen({.name = "Popup", .canvasMode = GetParam()});
    StartWith("GamePlay");
    // Long enough for the first screen's fade-in to finish, so the shield state seen next comes
    // from the popup.
    Advance(1.1);
    Manager::Add("Popup");
    Step(2);
    ASSERT_TRUE(Screen("Popup"));
    EXPECT_EQ(Screen("Popup")->GetSceneObject()->GetComponentInChildren<engine::Canvas>()->GetRenderMode(), GetParam());
    engine::Image* popup = MakeHittable("Popup");
    ASSERT_TRUE(popup);
    ASSERT_EQ(Object().GetState(), State::SHIELD_ON);
    EXPECT_EQ(FirstHit(), Shield()) << "while the popup opens";

    // Runs past the popup's show, after which the shield goes down and the same press must reach
    // the popup.
    Advance(0.5);
    ASSERT_EQ(Object().GetState(), State::SHIELD_OFF);
    EXPECT_EQ(FirstHit(), popup) << "the shield down, the popup is in front";

    Manager::Load("GamePlay");
    Step(2);
    ASSERT_EQ(Object().GetState(), State::SHIELD_FADE_OUT);
    EXPECT_EQ(FirstHit(), Shield()) << "during the fade-out";
}

INSTANTIATE_TEST_SUITE_P(CanvasModes, ShieldOverScreensTest,
    ::testing::Values(engine::RenderMode::ScreenSpaceOverlay, engine::RenderMode::ScreenSpaceCamera),
    [](const auto& info) { return info.param == engine::RenderMode::ScreenSpaceOverlay ? "Overlay" : "CameraSpace"; });

// Fades ----------------------------------------------------------------------------------------------

TEST_F(ManagerObjectTest, AFadeOutDuringTheFadeInStartsFromClearAndEndsJustShortOfOpaque)
{
    RegisterScreen({"GamePlay"});
    RegisterScreen({"Result"});
    StartWith("GamePlay");
    // Stops midway through the fade-in, with the shield still partly opaque.
    Advance(0.5);
    ASSERT_EQ(Object().GetState(), State::SHIELD_FADE_IN);
    EXPECT_GT(Shield()->GetColor().a, 0.3f);
    TakeCalls();

    Manager::Load("Result");
    EXPECT_EQ(Object().GetState(), State::SHIELD_FADE_OUT);
    Step();
    // One frame into the fade-out alpha is near 0 although it was above 0.3 before: the fade
    // restarts from clear and does not continue from the current value.
    EXPECT_LT(Shield()->GetColor().a, 0.01f);
    int steps = 0;
    // The limit of 60 frames keeps a fade that never ends from hanging the run; the state check
    // after the loop then fails.
    while (Object().GetState() == State::SHIELD_FADE_OUT && steps < 60) {
        Step();
        ++steps;
    }
    ASSERT_EQ(Object().GetState(), State::SCENE_LOADING);
    // 2047 / 2048 is about 0.9995, so a comparison with 1 would not hold at the end of the fade.
    EXPECT_FLOAT_EQ(Shield()->GetColor().a, 2047.0f / 2048.0f);
    EXPECT_TRUE(Object().Active());
    EXPECT_EQ(TakeCalls(), Strings{"GamePlay OnHidden"}); // the interrupted fade-in never reported
    Advance(1.2);
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(TakeCalls(), (Strings{"Result OnActive", "Result OnShown"}));
}

TEST_F(ManagerObjectTest, ThePlainShieldNeverInterruptsAFade)
{
    RegisterScreen({"GamePlay"});
    RegisterScreen({"Popup"});
    StartWith("GamePlay");
    Advance(1.1);
    Manager::Add("Popup");
    Advance(0.2); // its show runs until about 0.35 s
    TakeCalls();

    Manager::Load("GamePlay");
    Step(3);
    const float alpha = Shield()->GetColor().a;
    Object().ShieldOn();
    EXPECT_EQ(Object().GetState(), State::SHIELD_FADE_OUT);
    // Exact equality is fine, as no frame passes between the two readings.
    EXPECT_EQ(Shield()->GetColor().a, alpha);
    // With the 0.2 s before the load and the three frames after it, this passes 0.4 s, so the
    // popup's show ends while the fade is running.
    Advance(0.2);
    // The end of the popup's show came during the fade and left the shield alone.
    EXPECT_EQ(TakeCalls(), Strings{"Popup OnShown"});
    EXPECT_EQ(Object().GetState(), State::SHIELD_FADE_OUT);
    EXPECT_TRUE(Object().Active());
    EXPECT_GT(Shield()->GetColor().a, alpha);
}

// The decided exit ----------------------------------------------------------------------------------

using ManagerObjectDeathTest = ManagerObjectTest;

// The screen stack cannot run without its object: the first screen's creation, which starts the
// stack, ends the run with a failure code, and no hook's error handling keeps it going.
TEST_F(ManagerObjectDeathTest, AMissingTemplateEndsTheRunWithAFailureCode)
{
    // The statement runs in a child process, so the broken template and the exit do not touch the
    // other tests. The message is matched against the child's stderr, which is why the log is
    // echoed there.
    EXPECT_EXIT(
        {
            engine::Log::SetEchoToStderr(true);
            engine::Resources::RegisterTemplate("ManagerObject", [](engine::SceneObject&) {
                // Stands for a template that cannot be built; the exception must end in the exit
                // and not be swallowed on the way.
                throw std::runtime_error("the template's data is gone");
            });
            RegisterScreen({"Main", false, tesk::test::Transition::Base});
            StartWith("Main");
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "ManagerObject: the template is missing; the screen stack cannot start");
}

} // namespace
