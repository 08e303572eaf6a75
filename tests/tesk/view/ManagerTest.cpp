/*
 * Drives the screen stack through its static calls and checks what the screens hear, in which
 * order and after how much time. The fixture's screens write their callbacks into one shared list;
 * a test acts, lets frames run with Step or Advance, then empties the list with TakeCalls and
 * compares it whole, so a surplus call fails as surely as a lacking one. Alongside the list, the
 * tests read the manager object's state, the stack count, sorting orders, cameras and the blur.
 * Some effects are due within the call and others only after a step, so where a Step stands
 * between two checks is part of what is tested.
 */
#include "tests/tesk/view/ScreenFixture.h"

#include "tesk/view/core/Markers.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace {

using Tesk::View::Manager;
using Tesk::View::ManagerObject;
using tesk::test::ScreenSpec;
using tesk::test::Transition;
using Strings = std::vector<std::string>;

// Applications bind their banner calls to these, so their shapes are part of the interface.
static_assert(std::is_same_v<Manager::ShowBannerDelegate, std::function<void(float)>>);
static_assert(std::is_same_v<Manager::HideBannerDelegate, std::function<void()>>);

// Registering a scene only stores its builder; nothing loads until a test asks for it. The four
// screens use the built-in transition, and Full alone is a full-screen one.
class ManagerTest : public tesk::test::ScreenFixture {
protected:
    void SetUp() override
    {
        RegisterScreen({"GamePlay"});
        RegisterScreen({"Result"});
        RegisterScreen({"Popup"});
        RegisterScreen({"Full", true});
    }

    // A part of the manager object's template, by name.
    engine::SceneObject* ManagerPart(const std::string& name)
    {
        // Looks at direct children only. A null result therefore says that no part of that name
        // hangs right below the manager object, which the template test relies on.
        for (engine::SceneObject* child : Object().GetSceneObject()->Children()) {
            if (child->GetName() == name) {
                return child;
            }
        }
        return nullptr;
    }

    // Brings the first screen to rest: 1.1 s outlasts the fade-in, and TakeCalls drops its
    // OnActive and OnShown so that a test's own list starts empty.
    void StartAndSettle(const std::string& name)
    {
        StartWith(name);
        Advance(1.1);
        TakeCalls();
    }
};

TEST_F(ManagerTest, TheFirstScreenIsTheMainScreenAndFadesIn)
{
    StartWith("GamePlay");
    // StartWith already runs one step, which is enough for the scene to load and its screen to
    // register.
    EXPECT_EQ(TakeCalls(), Strings{"GamePlay OnActive"});
    auto* screen = Screen("GamePlay");
    ASSERT_TRUE(screen);
    EXPECT_EQ(Manager::MainController(), screen);
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(screen->Canvas()->GetSortingOrder(), 0);
    // The bottom screen has nothing beneath it to cover, so it gets neither a backdrop nor the
    // blur.
    EXPECT_EQ(screen->shield(), nullptr);
    EXPECT_FALSE(Object().BlurVolume()->IsActiveSelf());
    EXPECT_EQ(screen->Data()->sceneName, "GamePlay");
    EXPECT_FALSE(screen->Data()->data.has_value());
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_FADE_IN);
    EXPECT_TRUE(Manager::IsActiveShield());

    // The two advances bracket the end of the fade-in: not finished at 0.95 s, finished by 1.05 s.
    Advance(0.95);
    EXPECT_TRUE(TakeCalls().empty());
    Advance(0.1);
    EXPECT_EQ(TakeCalls(), Strings{"GamePlay OnShown"});
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
    EXPECT_FALSE(Manager::IsActiveShield());
}

TEST_F(ManagerTest, AddOpensAScreenOnTopWithItsDataAndABackdrop)
{
    StartWith("GamePlay");
    Advance(1.1);
    TakeCalls();
    auto* gameplay = Screen("GamePlay");

    Manager::Add("Result", 3);
    // Focus is lost and the shield goes up within Add itself, before the new scene exists;
    // OnActive follows a step later, when the screen registers.
    EXPECT_EQ(TakeCalls(), Strings{"GamePlay OnLostFocus"});
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_ON);
    Step();
    EXPECT_EQ(TakeCalls(), Strings{"Result OnActive 3"});
    auto* result = Screen("Result");
    ASSERT_TRUE(result);
    EXPECT_EQ(Manager::stackCount(), 2);
    // Orders follow 2n - 2 for the nth screen: 2 × 2 - 2 = 2 here, and 0 for the main screen.
    EXPECT_EQ(result->Canvas()->GetSortingOrder(), 2);
    // The top camera moves to the new top, and the screen below falls back to the ordinary UI
    // camera.
    EXPECT_EQ(result->Canvas()->GetCamera(), Object().UITopCamera());
    EXPECT_EQ(gameplay->Canvas()->GetCamera(), Object().UICamera());
    ASSERT_TRUE(result->shield());
    EXPECT_TRUE(Object().BlurVolume()->IsActiveSelf());

    // The show starts in the fourth step of the transition and lasts 0.283 s.
    Advance(0.3);
    EXPECT_TRUE(TakeCalls().empty());
    Advance(0.1);
    EXPECT_EQ(TakeCalls(), Strings{"Result OnShown"});
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
}

TEST_F(ManagerTest, LoadFadesOutReplacesEveryScreenAndFadesIn)
{
    StartWith("GamePlay");
    Advance(1.1);
    Manager::Add("Result", 1);
    Advance(0.5);
    TakeCalls();

    Manager::Load("GamePlay");
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_FADE_OUT);
    // The fade-out is still running after 0.25 s and is over two steps later, so OnHidden must not
    // come early.
    Advance(0.25);
    EXPECT_TRUE(TakeCalls().empty());
    Step(2);
    // The main screen hears of it, the result screen above it does not; the opaque shield stays
    // up while the scene loads.
    EXPECT_EQ(TakeCalls(), Strings{"GamePlay OnHidden"});
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SCENE_LOADING);
    Step();
    EXPECT_EQ(TakeCalls(), Strings{"GamePlay OnActive"});
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_FADE_IN);
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Screen("Result"), nullptr);
    Advance(1.05);
    EXPECT_EQ(TakeCalls(), Strings{"GamePlay OnShown"});
}

TEST_F(ManagerTest, TwoAddsInOneFrameStackInCallOrder)
{
    StartWith("GamePlay");
    Advance(1.1);
    TakeCalls();
    Manager::Add("Popup", std::string("Popup1"));
    Manager::Add("Popup", std::string("Popup2"));
    Step();
    // Loads finish only in the step, so GamePlay is still the top at the second Add and hears
    // OnLostFocus twice. Popup1 is covered in the same step without being told.
    EXPECT_EQ(TakeCalls(), (Strings{"GamePlay OnLostFocus", "GamePlay OnLostFocus", "Popup OnActive Popup1", "Popup OnActive Popup2"}));
    EXPECT_EQ(Manager::stackCount(), 3);
    EXPECT_EQ(Manager::TopController()->Canvas()->GetSortingOrder(), 4);
    Advance(0.4);
    EXPECT_EQ(TakeCalls(), (Strings{"Popup OnShown", "Popup OnShown"}));
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
}

TEST_F(ManagerTest, NamesOutsideTheBuildDoNothing)
{
    StartWith("GamePlay");
    Advance(1.1);
    TakeCalls();
    Manager::Add("Nowhere");
    Manager::Load("Nowhere");
    // Thirty steps leave time for a late effect, such as a shield that goes up and stays, to show
    // itself.
    Step(30);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
    EXPECT_EQ(Manager::stackCount(), 1);
}

TEST_F(ManagerTest, CloseHidesTheTopAndRefocusesTheScreenBelow)
{
    StartWith("GamePlay");
    Advance(1.1);
    bool hidden = false;
    // The fourth argument is run when the popup has been hidden; the empty braces pass no data.
    Manager::Add("Popup", {}, nullptr, [&hidden] { hidden = true; });
    Advance(0.5);
    TakeCalls();

    Manager::Close();
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_ON);
    Advance(0.35);
    EXPECT_EQ(TakeCalls(), (Strings{"Popup OnHidden", "GamePlay OnReFocus"}));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(Manager::stackCount(), 1);
    // Closing hands the top camera back to the screen that is now on top; without this GamePlay
    // would stay on the lower camera.
    EXPECT_EQ(Screen("GamePlay")->Canvas()->GetCamera(), Object().UITopCamera());
    EXPECT_FALSE(Object().BlurVolume()->IsActiveSelf());
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
    // The stack forgets the popup before its scene is gone, so one more step is needed before the
    // lookup finds nothing.
    Step();
    EXPECT_EQ(Screen("Popup"), nullptr); // its scene was unloaded
}

TEST_F(ManagerTest, CloseTwiceDropsTheMiddleScreenWithoutAWord)
{
    StartWith("GamePlay");
    Advance(1.1);
    Manager::Add("Popup", std::string("B"));
    Advance(0.5);
    Manager::Add("Result", std::string("C"));
    Advance(0.5);
    TakeCalls();
    // The stack is GamePlay, B, C. Only C is hidden with a transition; B leaves without OnHidden
    // or OnReFocus, and the focus goes straight to GamePlay.
    Manager::CloseTwice();
    Advance(0.4);
    EXPECT_EQ(TakeCalls(), (Strings{"Result OnHidden", "GamePlay OnReFocus"}));
    EXPECT_EQ(Manager::stackCount(), 1);
}

TEST_F(ManagerTest, TheBackKeyClosesTheTopUnlessAShieldIsUp)
{
    StartWith("GamePlay");
    Key(engine::Key::Escape); // during the fade-in: ignored
    Advance(1.1);
    Key(engine::Key::Escape); // one screen: nothing to close
    Manager::Add("Popup");
    Key(engine::Key::Escape); // the plain shield is up
    Advance(0.5);
    // The earlier presses are judged by the last one: had one of them closed the popup, nothing
    // would be left to close here and the final list would be empty.
    TakeCalls();
    Key(engine::Key::Escape);
    Advance(0.4);
    EXPECT_EQ(TakeCalls(), (Strings{"Popup OnHidden", "GamePlay OnReFocus"}));
}

TEST_F(ManagerTest, AFullScreenTopKeepsTheBlurOff)
{
    StartWith("GamePlay");
    Advance(1.1);
    Manager::Add("Popup");
    Advance(0.5);
    EXPECT_TRUE(Object().BlurVolume()->IsActiveSelf());
    Manager::Add("Full");
    Step();
    EXPECT_FALSE(Object().BlurVolume()->IsActiveSelf());
    // All four components are zero, alpha included, so the backdrop of a full-screen top is there
    // but invisible.
    EXPECT_EQ(Screen("Full")->shield()->GetComponent<engine::Image>()->GetColor(), glm::vec4(0.0f));
    Advance(0.5);
    Manager::Close();
    Advance(0.4);
    // The blur is decided anew for the screen that becomes the top, and Popup is not a full-screen
    // one.
    EXPECT_TRUE(Object().BlurVolume()->IsActiveSelf());
}

TEST_F(ManagerTest, TheStackRunsOnRealTimeWhateverTheTimeScale)
{
    StartWith("GamePlay");
    // With the scale at zero, a fade that ran on scaled time would never end and OnShown would be
    // lacking.
    engine::Time::SetTimeScale(0.0f);
    Advance(1.1);
    EXPECT_EQ(TakeCalls(), (Strings{"GamePlay OnActive", "GamePlay OnShown"}));
}

TEST_F(ManagerTest, TheLoadingScreenLivesOffTheStackAndHoldsTheBackKey)
{
    RegisterScreen({"DLoading"});
    StartAndSettle("GamePlay");
    Manager::Add("Popup");
    Advance(0.5);
    TakeCalls();

    Manager::SetLoadingSceneName("DLoading");
    Step();
    auto* loading = Screen("DLoading");
    ASSERT_TRUE(loading);
    EXPECT_EQ(Manager::loadingController(), loading);
    // Stacked screens take 2n - 2, so 98 lies above a stack of up to 49 screens, whose top has 2 ×
    // 49 - 2 = 96.
    EXPECT_EQ(loading->Canvas()->GetSortingOrder(), 98);
    EXPECT_FALSE(loading->GetSceneObject()->IsActiveSelf());
    EXPECT_EQ(Manager::stackCount(), 2);
    EXPECT_EQ(Manager::TopController(), Screen("Popup"));
    EXPECT_EQ(loading->shield(), nullptr);
    EXPECT_TRUE(TakeCalls().empty()); // no OnActive when it registers

    Manager::LoadingAnimation(true, std::string("d"));
    // OnActive comes within the call, with the data given to it, and not at registration as for
    // stacked screens.
    EXPECT_EQ(TakeCalls(), Strings{"DLoading OnActive d"});
    EXPECT_TRUE(loading->GetSceneObject()->IsActiveSelf());
    EXPECT_TRUE(Manager::IsActiveShield());
    Key(engine::Key::Escape);
    // A close would be over in 0.4 s, so the empty list shows that the key was ignored and not
    // merely delayed.
    Advance(0.4);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Manager::stackCount(), 2);

    Manager::LoadingAnimation(false);
    EXPECT_FALSE(loading->GetSceneObject()->IsActiveSelf());
    EXPECT_FALSE(Manager::IsActiveShield());

    Manager::Load("GamePlay");
    // Long enough for the fade-out, the load and the fade-in of about one second together.
    Advance(1.5);
    EXPECT_EQ(TakeCalls(), (Strings{"GamePlay OnHidden", "GamePlay OnActive", "GamePlay OnShown"}));
    EXPECT_EQ(Manager::loadingController(), loading);
    // The load replaces every stacked screen, yet the loading screen must outlive it, since the
    // manager goes on handing out the same controller.
    EXPECT_FALSE(loading->GetSceneObject()->IsDestroyRequested());
    EXPECT_EQ(Manager::stackCount(), 1);
}

TEST_F(ManagerTest, AMainScreenWithItsOwnCameraTurnsTheBackgroundCameraOffUntilThatCameraGoes)
{
    RegisterScreen({"Stage", false, Transition::Default, Tesk::View::SceneDefaultAnimation::AnimationType::SlideFromRight, true});
    StartWith("Stage");
    engine::SceneObject* background = ManagerPart("BackgroundCamera");
    ASSERT_TRUE(background);
    EXPECT_FALSE(background->IsActiveSelf());
    engine::Camera* own = Screen("Stage")->Camera();
    ASSERT_TRUE(own);
    // The fixture adds nothing but the camera to this object, so the marker was attached by the
    // framework.
    EXPECT_TRUE(own->GetSceneObject()->GetComponent<Tesk::View::CameraDestroyer>());
    Advance(1.1);
    EXPECT_FALSE(background->IsActiveSelf());

    Manager::Load("GamePlay");
    // Half a second covers the fade-out and the load but not the fade-in: the background camera
    // must be back while the new screen is still fading in.
    Advance(0.5);
    EXPECT_EQ(Screen("Stage"), nullptr);
    EXPECT_TRUE(background->IsActiveSelf());
}

TEST_F(ManagerTest, AZeroFadeOutHidesTheMainScreenAndRequestsTheLoadWithinLoad)
{
    StartAndSettle("GamePlay");
    Manager::SetSceneFadeOutDuration(0.0f);
    Manager::Load("Result", std::string("next"));
    EXPECT_EQ(TakeCalls(), Strings{"GamePlay OnHidden"});
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SCENE_LOADING);
    EXPECT_FALSE(Object().Active()); // no fade ran: the shield stays as it was
    Step();
    EXPECT_EQ(TakeCalls(), Strings{"Result OnActive next"});
    EXPECT_EQ(Manager::MainController(), Screen("Result"));
    EXPECT_EQ(Screen("GamePlay"), nullptr);
}

TEST_F(ManagerTest, TwoLoadsDuringTheFadeOutLoadOnlyTheSecondScene)
{
    StartAndSettle("GamePlay");
    Manager::Load("Result", std::string("first"));
    // Falls inside the fade-out, so the second Load arrives before the first scene has been
    // requested.
    Advance(0.1);
    Manager::Load("Popup", std::string("second"));
    Advance(1.5);
    // GamePlay is hidden once for both calls, and the data of the first request reaches nobody.
    EXPECT_EQ(TakeCalls(), (Strings{"GamePlay OnHidden", "Popup OnActive second", "Popup OnShown"}));
    EXPECT_EQ(Screen("Result"), nullptr);
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Manager::MainController(), Screen("Popup"));

    // The first request went with that registration: a later screen takes its own.
    Manager::Add("Result", 7);
    Step();
    // Were the first request still waiting, Result would be given "first" here and not 7.
    EXPECT_EQ(TakeCalls(), (Strings{"Popup OnLostFocus", "Result OnActive 7"}));
}

TEST_F(ManagerTest, CloseDuringTheTopsShowIsIgnored)
{
    StartAndSettle("GamePlay");
    Manager::Add("Popup");
    Step(3); // registered; its show is pending
    TakeCalls();
    Manager::Close();
    // This shield is the one Add raised, so the state alone cannot tell whether Close was ignored;
    // the calls checked below do.
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_ON);
    Advance(0.2);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_ON);
    Advance(0.2);
    EXPECT_EQ(TakeCalls(), Strings{"Popup OnShown"});
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
    EXPECT_EQ(Manager::stackCount(), 2);
    // Time enough for a close that had been put off until the show ended; the still empty list
    // proves that none was.
    Advance(0.5);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ManagerTest, ASingleLoadOfASceneWithoutAScreenIsIgnored)
{
    Engine().RegisterScene("Bare", [](engine::Scene) { engine::SceneObject::Create("Prop"); });
    StartAndSettle("GamePlay");
    Manager::Add("Popup");
    Advance(0.5);
    TakeCalls();

    // Goes to the engine directly, past the manager, so there is no fade and no OnHidden.
    Engine().LoadScene("Bare", engine::LoadSceneMode::Single);
    Step();
    ASSERT_TRUE(Engine().FindObject("Prop"));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Manager::stackCount(), 2); // not cleared, though its screens are gone
    // The entry remains, but looking it up gives null once its screen is destroyed. Callers must
    // expect null even with a count above zero.
    EXPECT_EQ(Manager::TopController(), nullptr);
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
}

TEST_F(ManagerTest, AScreenWithAnEmptySceneNameIsStackedWhileNoLoadingNameIsSet)
{
    // The sixth field replaces the scene's own name in what SceneName() reports, so the screen is
    // added under one name and answers with another.
    RegisterScreen({"Tabs", false, Transition::Default, Tesk::View::SceneDefaultAnimation::AnimationType::SlideFromRight, false, ""});
    StartAndSettle("GamePlay");
    Manager::Add("Tabs", std::string("page"));
    Advance(0.5);
    EXPECT_EQ(TakeCalls(), (Strings{"GamePlay OnLostFocus", "Tabs OnActive page", "Tabs OnShown"}));
    EXPECT_EQ(Manager::stackCount(), 2);
    EXPECT_EQ(Manager::TopController(), Screen("Tabs"));
    EXPECT_EQ(Screen("Tabs")->Canvas()->GetSortingOrder(), 2);
    EXPECT_EQ(Manager::loadingController(), nullptr);
}

// A single-mode load of a scene without a screen leaves the stack naming screens that are gone; a
// Close then has nothing to hide and must not raise a shield that nothing lowers.
TEST_F(ManagerTest, CloseWithAGoneTopRaisesNoShield)
{
    Engine().RegisterScene("Empty", [](engine::Scene) { engine::SceneObject::Create("Nothing"); });
    StartWith("GamePlay");
    Advance(1.1);
    Manager::Add("Popup");
    Advance(0.5);
    Engine().LoadScene("Empty", engine::LoadSceneMode::Single);
    Step(2);
    ASSERT_EQ(Manager::stackCount(), 2);
    EXPECT_EQ(Manager::TopController(), nullptr);
    Manager::Close();
    Manager::CloseTwice();
    // Checked without a step in between, because Close raises its shield within the call.
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
}

// What an application registers at start-up, before its first screen loads: a manager object whose
// canvas and shield are named its own way, and a shield that carries a mark of its own.
void RegisterApplicationTemplates()
{
    engine::Resources::RegisterTemplate("ManagerObject", [](engine::SceneObject& root) {
        auto* manager = root.AddComponent<ManagerObject>();
        engine::SceneObject* canvasObject = engine::SceneObject::CreateTemplate("AppCanvas");
        canvasObject->GetTransform()->SetParent(root.GetTransform(), false);
        auto* canvas = canvasObject->AddComponent<engine::Canvas>();
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
        canvas->SetSortingOrder(100);
        engine::SceneObject* shieldObject = engine::SceneObject::CreateTemplate("AppShield");
        shieldObject->GetTransform()->SetParent(canvasObject->GetTransform(), false);
        auto* shield = shieldObject->AddComponent<engine::Image>();
        shieldObject->SetActive(false);
        // Canvas and shield are the only parts given; the other four are null, so the run also
        // shows that the manager works without them.
        manager->SetParts({canvas, nullptr, nullptr, nullptr, nullptr, shield});
    });
    engine::Resources::RegisterTemplate("Shield", [](engine::SceneObject& root) {
        root.AddComponent<engine::LayoutRect>();
        root.AddComponent<engine::Image>()->SetRaycastTarget(true);
        engine::SceneObject::CreateTemplate("AppMark")->GetTransform()->SetParent(root.GetTransform(), false);
    });
}

TEST_F(ManagerTest, AnApplicationsOwnTemplatesServeItsRunAndNoOther)
{
    RegisterApplicationTemplates();
    StartAndSettle("GamePlay");
    Manager::Add("Popup");
    // Three steps are enough for the popup to register and get its backdrop; its show need not
    // have finished.
    Step(3);
    EXPECT_TRUE(ManagerPart("AppCanvas"));
    EXPECT_FALSE(ManagerPart("Canvas"));
    engine::SceneObject* shield = Screen("Popup")->shield();
    ASSERT_TRUE(shield);
    ASSERT_EQ(shield->Children().size(), 1u);
    EXPECT_EQ(shield->Children()[0]->GetName(), "AppMark");

    // The next run registers nothing: the framework's own templates are back.
    Restart();
    // The scenes have to be registered again for the new run, and pointers from the old one, such
    // as shield, have to be fetched anew.
    RegisterScreen({"GamePlay"});
    RegisterScreen({"Popup"});
    StartAndSettle("GamePlay");
    Manager::Add("Popup");
    Step(3);
    EXPECT_TRUE(ManagerPart("Canvas"));
    EXPECT_FALSE(ManagerPart("AppCanvas"));
    shield = Screen("Popup")->shield();
    ASSERT_TRUE(shield);
    EXPECT_TRUE(shield->Children().empty());
    // The application's shield has no clip player and does have a child, so these two checks tell
    // the built-in template from it.
    EXPECT_TRUE(shield->GetComponent<engine::ClipPlayer>());
}

} // namespace
