// The sample's road through the screen stack, as its log shows it.

#include "tests/demo/SampleFixture.h"

#include "demo/DGameController.h"
#include "demo/DLegacyController.h"
#include "demo/DLoadingController.h"
#include "demo/DMain.h"
#include "demo/DPopupController.h"
#include "demo/DSelectController.h"
#include "demo/DTopController.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

namespace {

using Tesk::View::Manager;
using Tesk::View::ManagerObject;
using Strings = std::vector<std::string>;

class SampleTest : public tesk::test::SampleFixture {
protected:
    // Every popup on the stack, bottom first.
    std::vector<DPopupController*> Popups()
    {
        std::vector<DPopupController*> popups;
        for (int i = 0; i < Manager::stackCount(); ++i) {
            // The cast drops the other kinds of screen, such as the top screen at the bottom of
            // the stack, so positions in the result are not stack indices.
            if (auto* popup = dynamic_cast<DPopupController*>(Manager::StackedController(i))) {
                popups.push_back(popup);
            }
        }
        return popups;
    }
};

TEST_F(SampleTest, StartUpFillsTheBarThenFadesIntoTheTopScreen)
{
    StartSample();
    engine::Slider* slider = Find<DMain>()->GetSceneObject()->GetComponentInChildren<engine::Slider>();
    ASSERT_TRUE(slider);
    Step(2);
    // The framework came up with the start scene, so its start-up pass took the scene's canvas.
    EXPECT_EQ(slider->GetSceneObject()->GetComponentInParent<engine::Canvas>()->GetCamera(), Object().UITopCamera());
    AdvanceTo(0.5);
    // The bar fills evenly over one second, so its value equals the time; the tolerance is one
    // frame at 60 frames per second.
    EXPECT_NEAR(slider->GetNormalizedValue(), 0.5f, 1.0f / 60.0f);

    // Just short of the full second nothing may have started: no scene is loading and the shield
    // is still off. Together with the checks at 1 s this pins the moment of the change.
    AdvanceTo(0.98);
    EXPECT_FALSE(Manager::LoadingSceneName().has_value());
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
    AdvanceTo(1.0);
    // At 1 s: the loading scene is on its way and the view fades out.
    EXPECT_EQ(Manager::LoadingSceneName(), std::optional<std::string>("DLoading"));
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_FADE_OUT);
    Mark("fade-out");
    ASSERT_TRUE(StepUntilLoaded<DTopController>());
    Mark("top loaded");
    // The two advances bracket the end of the fade-in between 0.95 s and 1.05 s after loading:
    // OnShown has to fall after the mark, so a fade that is too short or too long changes the
    // list.
    Advance(0.95);
    Mark("fade-in nearly over");
    Advance(0.1);
    EXPECT_EQ(TakeRoad(), (Strings{"| fade-out", "DTop OnActive", "| top loaded", "| fade-in nearly over", "DTop OnShown"}));

    EXPECT_EQ(Find<DMain>(), nullptr); // the start scene was replaced
    EXPECT_EQ(Manager::MainController(), Find<DTopController>());
    // The loading screen is already loaded but inactive, waiting to be shown. Find still returns
    // it because it does not look at the active flag.
    auto* loading = Find<DLoadingController>();
    ASSERT_TRUE(loading);
    EXPECT_EQ(Manager::loadingController(), loading);
    EXPECT_FALSE(loading->GetSceneObject()->IsActiveSelf());
    EXPECT_EQ(loading->Canvas()->GetSortingOrder(), 98);
    // The streamed part runs only when the check fails, so front() is called only when there is a
    // line to show.
    EXPECT_TRUE(OtherLogLines().empty()) << OtherLogLines().front();
}

TEST_F(SampleTest, ThePopupButtonOpensTwoPopupsAndTheUpperClosesBoth)
{
    StartAtTop();
    // A real tap on the top screen's button, through the UI's pointer input.
    const glm::vec2 button = CentreOf(Find<DTopController>(), "PopupButton");
    // CentreOf gives (-1, -1) for an element that cannot be seen; without this check the tap would
    // land off the screen and the failure would show up much later.
    ASSERT_GE(button.x, 0.0f);
    Press(button.x, button.y);
    Release();
    Mark("tapped");
    Advance(0.5);
    Mark("shown");
    std::vector<DPopupController*> popups = Popups();
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0]->text()->GetText(), "Popup1");
    EXPECT_EQ(popups[1]->text()->GetText(), "Popup2");

    ASSERT_TRUE(Click(popups[1], "CloseButton"));
    Advance(0.5);
    // The tap itself logs nothing, as the popups become active in later frames. On closing, only
    // the upper popup logs OnHidden: the lower one goes without OnHidden or OnReFocus, and the
    // focus passes straight to the top screen.
    EXPECT_EQ(TakeRoad(), (Strings{"| tapped", "Popup1 OnActive", "Popup2 OnActive", "Popup1 OnShown", "Popup2 OnShown",
                              "| shown", "Popup2 OnHidden", "DTop OnReFocus"}));
    EXPECT_EQ(Manager::stackCount(), 1);
    // The stack is already down to one screen, but the scenes of the closed popups get one more
    // frame to go away.
    Step();
    EXPECT_EQ(Find<DPopupController>(), nullptr); // both scenes unloaded
}

TEST_F(SampleTest, APopupAloneAboveTheTopClosesAlone)
{
    StartAtTop();
    Manager::Add("DPopup", std::string("Solo"));
    Advance(0.5);
    // With only two screens stacked the close button takes away just its own popup, unlike the
    // case of two popups above the top screen.
    ASSERT_TRUE(Click(Manager::TopController(), "CloseButton"));
    Advance(0.5);
    EXPECT_EQ(TakeRoad(), (Strings{"Solo OnActive", "Solo OnShown", "Solo OnHidden", "DTop OnReFocus"}));
    EXPECT_EQ(Manager::stackCount(), 1);
}

TEST_F(SampleTest, APopupWithoutDataLogsALeadingBlank)
{
    StartAtTop();
    Manager::Add("DPopup");
    Advance(0.5);
    auto* popup = dynamic_cast<DPopupController*>(Manager::TopController());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->data(), "");
    // A screen above it closes, so it is focused again; then the back key closes it.
    Click(Find<DTopController>(), "LegacyButton");
    Advance(0.5);
    // The first press closes the clip screen and gives the popup its focus back; the second closes
    // the popup. The wait between them lets the first close finish.
    Key(engine::Key::Escape);
    Advance(0.5);
    Key(engine::Key::Escape);
    Advance(0.5);
    // The road picks out callback lines by their ending, so lines without a name in front are
    // still collected.
    EXPECT_EQ(TakeRoad(), (Strings{" OnActive", " OnShown", "DLegacy OnActive", "DLegacy OnShown", "DLegacy OnHidden",
                              " OnReFocus", " OnHidden", "DTop OnReFocus"}));
}

TEST_F(SampleTest, APopupShowsTheTextOfDataOfTheUsualTypes)
{
    StartAtTop();
    struct Case {
        std::any data;
        std::string text;
    };
    // std::any gives a value back only as the exact type stored, so a std::string, a const char*
    // and an int are three separate cases for the popup.
    const Case cases[] = {
        {std::string("Text"), "Text"},
        {static_cast<const char*>("Literal"), "Literal"},
        {7, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Manager::Add("DPopup", c.data);
        Advance(0.5);
        auto* popup = dynamic_cast<DPopupController*>(Manager::TopController());
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->text()->GetText(), c.text);
        // Closing the popup and taking the road returns to the top screen with an empty list, so
        // the next case starts like the first.
        Key(engine::Key::Escape);
        Advance(0.5);
        EXPECT_EQ(TakeRoad(), (Strings{c.text + " OnActive", c.text + " OnShown", c.text + " OnHidden", "DTop OnReFocus"}));
    }
}

TEST_F(SampleTest, AStartSceneWithoutItsBarSaysSoOnceAndStartsAllTheSame)
{
    Engine().RegisterScene("NoBar", [](engine::Scene) { engine::SceneObject::Create("DMain")->AddComponent<DMain>(); });
    Engine().LoadScene("NoBar", engine::LoadSceneMode::Single);
    Advance(1.0);
    ASSERT_TRUE(StepUntilLoaded<DTopController>());
    // The whole list is compared after a full second of frames, so a message repeated per frame
    // would fail here.
    EXPECT_EQ(OtherLogLines(), (Strings{"NoBar: DMain.m_LoadingSlider: no slider set, the start-up bar stays empty"}));
    // No time is run after the top screen has loaded, so its fade-in is not over and OnShown is
    // still to come.
    EXPECT_EQ(TakeRoad(), Strings{"DTop OnActive"});
}

TEST_F(SampleTest, TheGameButtonReplacesEveryScreenByTheGame)
{
    StartAtTop();
    ASSERT_TRUE(Click(Find<DTopController>(), "SelectButton"));
    Advance(0.5);
    Mark("select shown");
    ASSERT_TRUE(Click(Find<DSelectController>(), "GameButton"));
    ASSERT_TRUE(StepUntilLoaded<DGameController>());
    Mark("game loaded");
    Advance(1.1);
    // Both old screens are gone afterwards, yet only the top screen logs OnHidden; the select
    // screen is removed without one.
    EXPECT_EQ(TakeRoad(), (Strings{"DSelect OnActive", "DSelect OnShown", "| select shown", "DTop OnHidden",
                              "DGame OnActive", "| game loaded", "DGame OnShown"}));
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Find<DSelectController>(), nullptr);
    EXPECT_EQ(Find<DTopController>(), nullptr);
}

TEST_F(SampleTest, TheLoadingButtonShowsTheLoadingScreenForASecondAndIgnoresTheBackKey)
{
    StartAtTop();
    Manager::Load("DGame");
    ASSERT_TRUE(StepUntilLoaded<DGameController>());
    Advance(1.1);
    ASSERT_TRUE(Click(Find<DGameController>(), "PopupButton"));
    Advance(0.5);
    // Drops the lines of the way here, so that the final comparison starts at the loading button.
    TakeRoad();

    auto* loading = Find<DLoadingController>();
    ASSERT_TRUE(loading);
    ASSERT_TRUE(Click(Find<DGameController>(), "LoadingButton"));
    EXPECT_TRUE(loading->GetSceneObject()->IsActiveSelf());
    EXPECT_TRUE(Manager::IsActiveShield());
    Key(engine::Key::Escape); // would close the upper popup without the loading screen
    Advance(0.9);
    Mark("0.9 s");
    // The top screen's place is held by the game with two popups above it; a count of three shows
    // that the back key closed nothing.
    EXPECT_EQ(Manager::stackCount(), 3);
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);
    // This passes 1.05 s since the click. The loading screen was still up at 0.9 s with no fade
    // begun, and now it is hidden and the fade-out runs, so the change falls around one second.
    Advance(0.15);
    EXPECT_FALSE(loading->GetSceneObject()->IsActiveSelf());
    EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_FADE_OUT);
    ASSERT_TRUE(StepUntilLoaded<DTopController>());
    Advance(1.1);
    // The two popups were still stacked when the game was replaced, but the road holds no OnHidden
    // of theirs, only that of the game.
    EXPECT_EQ(TakeRoad(), (Strings{"| 0.9 s", "DGame OnHidden", "DTop OnActive", "DTop OnShown"}));
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Find<DLoadingController>(), loading); // kept across the scene change
}

TEST_F(SampleTest, TheClipScreenShowsByItsClipsAndLogsItsFixedTexts)
{
    StartAtTop();
    ASSERT_TRUE(Click(Find<DTopController>(), "LegacyButton"));
    Step();
    auto* legacy = Find<DLegacyController>();
    ASSERT_TRUE(legacy);
    engine::SceneObject* view = Below(legacy, "View");
    auto* rect = dynamic_cast<engine::LayoutRect*>(view->GetTransform());
    auto* group = view->GetComponent<engine::GroupAlpha>();
    // A second frame after the click, still well before the show clip can have finished, so the
    // starting pose can be read.
    Step();
    // The hidden pose is the show clip's first frame.
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().y, -400.0f);
    Advance(0.5);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().y, 0.0f);

    // The back key, not the popup's button: with three screens stacked that would close the clip
    // screen as well.
    Manager::Add("DPopup", std::string("Over"));
    Advance(0.5);
    Key(engine::Key::Escape);
    Advance(0.5);
    Key(engine::Key::Escape);
    Advance(0.5);
    // The popup's closing gives the focus to the clip screen, not to the top screen; that one gets
    // it only when the clip screen closes too.
    EXPECT_EQ(TakeRoad(), (Strings{"DLegacy OnActive", "DLegacy OnShown", "Over OnActive", "Over OnShown", "Over OnHidden",
                              "DLegacy OnReFocus", "DLegacy OnHidden", "DTop OnReFocus"}));
}

TEST_F(SampleTest, TheWholeRoadLogsOnlyItsCallbacks)
{
    // Every sample screen once, with every button: a broken scene (a missing layout rectangle, clip
    // or canvas) would say so in the log.
    StartAtTop();
    Click(Find<DTopController>(), "PopupButton");
    Advance(0.5);
    Click(Manager::TopController(), "CloseButton");
    Advance(0.5);
    Click(Find<DTopController>(), "TemplateButton");
    Advance(0.5);
    Key(engine::Key::Escape);
    Advance(0.5);
    Click(Find<DTopController>(), "LegacyButton");
    Advance(0.5);
    Key(engine::Key::Escape);
    Advance(0.5);
    Click(Find<DTopController>(), "SelectButton");
    Advance(0.5);
    Click(Find<DSelectController>(), "PopupButton");
    Advance(0.5);
    Click(Manager::TopController(), "CloseButton");
    Advance(0.5);
    Click(Find<DSelectController>(), "GameButton");
    StepUntilLoaded<DGameController>();
    Advance(1.1);
    Click(Find<DGameController>(), "LoadingButton");
    Advance(1.1);
    // The game replaced the earlier top screen, so finding one here means that the loading button
    // brought up a new one.
    ASSERT_TRUE(StepUntilLoaded<DTopController>());
    Advance(1.1);
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Manager::TopController(), Find<DTopController>());
    // Comparing with an empty list, instead of asking for emptiness, prints the unexpected lines
    // when it fails.
    EXPECT_EQ(OtherLogLines(), Strings{});
}

} // namespace
