/*
 * Exercises a tab screen whose controller, scroller and tab bar have to stay in step. GoToScreen
 * marks the tab and sets the scroller moving; when the scroller arrives, its event calls
 * OnSelectionChangeEndEvent, and there the controller changes its current page and the bar.
 * Recording pages write their hook calls to a list shared with the fixture, and the tests take
 * that list between steps to check which hooks ran and in what order. Further fixtures cover pages
 * loaded from templates into a running tab screen and pages that stand alone.
 */
#include "tesk/view/tab/TabBar.h"
#include "tesk/view/tab/TabButton.h"
#include "tesk/view/tab/TabController.h"
#include "tesk/view/tab/TabSubController.h"

#include "tests/tesk/view/ScreenFixture.h"

#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollSnap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Tesk::View::Manager;
using Tesk::View::TabBar;
using Tesk::View::TabButton;
using Tesk::View::TabController;
using Tesk::View::TabSubController;
using Strings = std::vector<std::string>;

// A page that writes every hook call into a shared list: "P1 OnActive 7".
class RecordingPage : public engine::Cloneable<RecordingPage, TabSubController> {
public:
    std::string name;
    // Shared ownership lets scene builders and templates hold the list by themselves, without a
    // pointer to the fixture.
    std::shared_ptr<Strings> calls;

    void OnActive(const std::any& data) override
    {
        // The pointer form of any_cast yields null for empty data or another type instead of
        // throwing. A payload of int 7 is recorded as "OnActive 7", anything that is not an int as
        // plain "OnActive".
        const int* value = std::any_cast<int>(&data);
        Record(value ? "OnActive " + std::to_string(*value) : "OnActive");
    }
    void OnShown() override { Record("OnShown"); }
    void OnHidden() override { Record("OnHidden"); }
    void OnKeyBack() override { Record("OnKeyBack"); }
    float Alpha() const { return m_CanvasGroup->GetAlpha(); }

private:
    void Record(const std::string& what)
    {
        // The list is assigned after AddComponent has returned, so a hook that ran during the add
        // would find null here and leave no record.
        if (calls) {
            calls->push_back(name + " " + what);
        }
    }
};

// A tab that remembers which look it was last given.
class RecordingTab : public engine::Cloneable<RecordingTab, TabButton> {
public:
    std::string look;
    // The base look is not called, so a tab under test changes nothing but this string.
    void SetNormal() override { look = "normal"; }
    void SetActive() override { look = "active"; }
};

// Objects built through here have a LayoutRect as their transform, and the static_casts from
// GetTransform() further down rely on that.
engine::LayoutRect* AddRect(engine::SceneObject* object, engine::Transform* parent)
{
    auto* rect = object->AddComponent<engine::LayoutRect>();
    rect->SetParent(parent, false);
    return rect;
}

// With the anchors in the parent's corners and no extra size, the rect fills its parent and
// follows it when the parent is resized.
engine::LayoutRect* Stretch(engine::LayoutRect* rect)
{
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    return rect;
}

struct TabSceneSpec {
    // Differs from page 0, where the scroller starts, so a test can tell the controller's index
    // from the scroller's.
    int startingScreen = 1;
    // Page names in the order they are made; they are then arranged as P0, P1, P2 in sibling order.
    Strings creationOrder = {"P2", "P0", "P1"};
    // When false, the "Scroller" object is still made and handed to the controller, but without a
    // ScrollSnap that could answer it.
    bool scrollerReceives = true;
};

// A tab screen of three pages: a scroll snap over a content row three viewports wide, a tab bar of
// three tabs in 600 units, the snap's end-of-change event bound to the tab screen.
class TabControllerTest : public tesk::test::ScreenFixture {
protected:
    void RegisterTabScene(const TabSceneSpec& spec = {})
    {
        // The builder runs later, when the scene loads, so it takes the list and the spec by
        // value.
        auto calls = m_Calls;
        Engine().RegisterScene("Tabs", [spec, calls](engine::Scene) {
            engine::SceneObject* root = engine::SceneObject::Create("Tabs");
            auto* tab = root->AddComponent<TabController>();
            tab->SetStartingScreen(spec.startingScreen);

            engine::SceneObject* canvasObject = engine::SceneObject::Create("Canvas");
            Stretch(AddRect(canvasObject, root->GetTransform()));
            canvasObject->AddComponent<engine::Canvas>()->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);

            // An instant transition, so the tab screen can also be stacked on another.
            auto* transition = canvasObject->AddComponent<Tesk::View::SceneAnimation>();
            transition->SetController(tab);
            tab->Animation = transition;

            engine::SceneObject* scroller = engine::SceneObject::Create("Scroller");
            auto* viewport = Stretch(AddRect(scroller, canvasObject->GetTransform()));
            scroller->AddComponent<engine::Image>();
            engine::SceneObject* content = engine::SceneObject::Create("Content");
            auto* contentRect = AddRect(content, viewport);
            contentRect->SetAnchorMin({0, 0});
            // The anchors make the content three viewports wide. With the pivot and position at
            // the left edge, page 0 is the one in view at first.
            contentRect->SetAnchorMax({3, 1});
            contentRect->SetPivot({0, 0.5f});
            contentRect->SetSizeDelta({0, 0});
            contentRect->SetAnchoredPosition({0, 0});
            if (spec.scrollerReceives) {
                auto* snap = scroller->AddComponent<engine::ScrollSnap>();
                snap->SetContent(contentRect);
                snap->SetViewport(viewport);
                // The event holds a Ref and not a raw pointer: once the controller is destroyed,
                // Get() gives null and a late event does nothing.
                snap->OnSelectionChangeEnd().Subscribe([owner = engine::Ref<TabController>(tab)](int index) {
                    if (TabController* target = owner.Get()) {
                        target->OnSelectionChangeEndEvent(index);
                    }
                });
            }
            tab->SetHorizontalScrollSnap(scroller);

            for (const std::string& name : spec.creationOrder) {
                engine::SceneObject* pageObject = engine::SceneObject::Create(name);
                AddRect(pageObject, contentRect);
                auto* page = pageObject->AddComponent<RecordingPage>();
                page->name = name;
                page->calls = calls;
            }
            for (engine::SceneObject* child : content->Children()) {
                // The index is the digit after the first letter, "P2" giving 2, so names in
                // creationOrder must follow that pattern. Page 1 then spans 1/3 to 2/3 of the
                // content, which is one viewport.
                const int index = child->GetName()[1] - '0';
                auto* rect = static_cast<engine::LayoutRect*>(child->GetTransform());
                rect->SetAnchorMin({index / 3.0f, 0});
                rect->SetAnchorMax({(index + 1) / 3.0f, 1});
                rect->SetSizeDelta({0, 0});
            }
            // Placing in ascending order leaves the lower places settled. From P2, P0, P1, index 0
            // gives P0, P2, P1 and index 1 gives P0, P1, P2.
            for (int index = 0; index < 3; ++index) {
                const char name[] = {'P', static_cast<char>('0' + index), '\0'};
                for (engine::SceneObject* child : content->Children()) {
                    if (child->GetName() == name) {
                        child->GetTransform()->SetSiblingIndex(index);
                    }
                }
            }

            engine::SceneObject* barObject = engine::SceneObject::Create("TabBar");
            auto* barRect = AddRect(barObject, canvasObject->GetTransform());
            barRect->SetSizeDelta({600, 100});
            for (int index = 0; index < 3; ++index) {
                engine::SceneObject* tabObject = engine::SceneObject::Create("Tab" + std::to_string(index));
                // The width of 10 is there to be overwritten by the bar's layout, while the height
                // of 80 must survive it.
                AddRect(tabObject, barRect)->SetSizeDelta({10, 80});
                tabObject->AddComponent<RecordingTab>();
            }
            tab->SetTabBar(barObject->AddComponent<TabBar>());
        });
    }

    void StartTabs(const TabSceneSpec& spec = {})
    {
        RegisterTabScene(spec);
        StartWith("Tabs");
    }

    TabController* Tab() { return FindIn<TabController>("Tabs"); }
    engine::ScrollSnap* Snap() { return FindIn<engine::ScrollSnap>("Scroller"); }
    TabBar* Bar() { return FindIn<TabBar>("TabBar"); }
    // Gives null when the page is gone or is of another type. The index is not checked, so it must
    // lie within SubControllers().
    RecordingPage* Page(int index)
    {
        return dynamic_cast<RecordingPage*>(Tab()->SubControllers()[static_cast<size_t>(index)].Get());
    }
    std::vector<std::string> PageNames()
    {
        Strings names;
        for (const auto& page : Tab()->SubControllers()) {
            // A page that is gone keeps its place in the list, so the names after it do not move
            // up.
            names.push_back(page.Get() ? page->GetSceneObject()->GetName() : "(none)");
        }
        return names;
    }
    template <class T>
    T* FindIn(const std::string& objectName)
    {
        engine::SceneObject* object = Engine().FindObject(objectName);
        // A missing object and a missing component both give null, which the tests can assert on
        // before they use the result.
        return object ? object->GetComponent<T>() : nullptr;
    }
};

TEST_F(TabControllerTest, PagesAreGatheredInSiblingOrderAndActivatedBeforeTheFirstFrame)
{
    RegisterTabScene();
    // Loads by hand and runs a single frame, so the calls are read before the screen's fade has
    // ended and no OnShown is among them.
    Engine().LoadScene("Tabs", engine::LoadSceneMode::Single);
    Step();
    ASSERT_TRUE(Tab());
    EXPECT_EQ(PageNames(), (Strings{"P0", "P1", "P2"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Page(i)->tab(), Tab()) << i;
    }
    const Strings calls = TakeCalls();
    // All three pages are activated, without data, although only page 1 is current.
    EXPECT_EQ(calls, (Strings{"P0 OnActive", "P1 OnActive", "P2 OnActive"}));
    EXPECT_EQ(Tab()->CurrentTabIndex(), 1);
    EXPECT_EQ(Bar()->CurrentTabIndex(), 1);
    EXPECT_EQ(Tab()->SceneName(), "");
    EXPECT_EQ(Manager::MainController(), Tab());
}

TEST_F(TabControllerTest, PagesOfAnotherLoadedSceneAreTakenInAndActivatedAgain)
{
    RegisterScreen({"Main", false, tesk::test::Transition::Base});
    StartWith("Main");
    Advance(1.1);
    // A first screen with the instant transition base is a screen like any other.
    EXPECT_EQ(TakeCalls(), (Strings{"Main OnActive", "Main OnShown"}));
    auto calls = m_Calls;
    LoadScene("Stray", [calls](engine::Scene) {
        engine::SceneObject* object = engine::SceneObject::Create("Stray");
        object->AddComponent<engine::LayoutRect>();
        auto* page = object->AddComponent<RecordingPage>();
        page->name = "Stray";
        page->calls = calls;
    }, engine::LoadSceneMode::Additive);
    Step();
    // With no tab screen loaded the page activates itself. Taking the calls here means that a
    // second "Stray OnActive" further down can only come from the tab screen.
    EXPECT_EQ(TakeCalls(), Strings{"Stray OnActive"});
    auto* stray = Engine().FindObject("Stray")->GetComponent<RecordingPage>();
    EXPECT_EQ(stray->tab(), nullptr);

    RegisterTabScene();
    Manager::Add("Tabs");
    Step(2);
    ASSERT_TRUE(Tab());
    // Three pages of its own and the stray one make 4.
    EXPECT_EQ(Tab()->SubControllers().size(), 4u);
    EXPECT_EQ(stray->tab(), Tab());
    const Strings calls2 = TakeCalls();
    EXPECT_EQ(std::count(calls2.begin(), calls2.end(), "Stray OnActive"), 1) << ::testing::PrintToString(calls2);
}

TEST_F(TabControllerTest, TheScreensShownCallbackAndTheBackKeyGoToTheCurrentPageOnly)
{
    StartTabs();
    // Drops the activation calls, so that what follows contains only the effect of the fade's end.
    TakeCalls();
    Advance(1.1); // the first screen's fade-in
    EXPECT_EQ(TakeCalls(), Strings{"P1 OnShown"});

    Key(engine::Key::Escape);
    EXPECT_EQ(TakeCalls(), Strings{"P1 OnKeyBack"});
    // The key went to the page and did not close the screen, which is still the only one on the
    // stack.
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Manager::TopController(), Tab());

    // A current page that is gone: the back key does nothing, and the screen stays.
    engine::SceneObject::Destroy(Page(1)->GetSceneObject());
    Step();
    EXPECT_EQ(Tab()->Current(), nullptr);
    Key(engine::Key::Escape);
    // Called directly, since the fade is long over: the shown callback must also cope with a
    // current page that no longer exists.
    Tab()->OnShown();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Manager::TopController(), Tab());
}

TEST_F(TabControllerTest, APageChangeShowsTheNewPageBeforeHidingTheOldAndThenMovesTheBar)
{
    StartTabs();
    Advance(1.1);
    TakeCalls();
    auto* tabs = Bar();

    // Page 1 is already current, so an event for it must not run any hook again.
    Tab()->OnSelectionChangeEndEvent(1);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Tab()->CurrentTabIndex(), 1);

    // Marks a tab so that a layout that should not happen shows itself.
    tabs->SetCurrentTab(0);
    Tab()->OnSelectionChangeEndEvent(1);
    EXPECT_EQ(tabs->CurrentTabIndex(), 0);

    // These are the nearest indices on either side of the valid range 0 to 2. Each must log one
    // line and leave the page, the hooks and the bar alone.
    for (const int outside : {3, -1}) {
        ClearLog();
        Tab()->OnSelectionChangeEndEvent(outside);
        EXPECT_EQ(LogLinesWith("no page at index").size(), 1u) << outside;
        EXPECT_TRUE(TakeCalls().empty()) << outside;
        EXPECT_EQ(Tab()->CurrentTabIndex(), 1);
        EXPECT_EQ(tabs->CurrentTabIndex(), 0);
    }

    Tab()->OnSelectionChangeEndEvent(2);
    EXPECT_EQ(TakeCalls(), (Strings{"P2 OnShown", "P1 OnHidden"}));
    EXPECT_EQ(Tab()->CurrentTabIndex(), 2);
    EXPECT_EQ(Tab()->Current(), Page(2));
    EXPECT_EQ(tabs->CurrentTabIndex(), 2);
}

TEST_F(TabControllerTest, GoToScreenMarksTheTabAtOnceAndChangesPagesWhenTheScrollerArrives)
{
    StartTabs();
    Advance(1.1);
    TakeCalls();
    ASSERT_EQ(Snap()->CurrentPage(), 0); // the scroller starts where the scene put it

    // The bar moves within the call, but the controller's index and the page hooks wait for the
    // scroller's event.
    Tab()->GoToScreen(2);
    EXPECT_EQ(Bar()->CurrentTabIndex(), 2);
    EXPECT_EQ(Tab()->CurrentTabIndex(), 1);
    EXPECT_TRUE(TakeCalls().empty());

    // Half a second is enough for the scroller to arrive and send its event.
    Advance(0.5);
    EXPECT_EQ(TakeCalls(), (Strings{"P2 OnShown", "P1 OnHidden"}));
    EXPECT_EQ(Tab()->CurrentTabIndex(), 2);
    EXPECT_EQ(Snap()->CurrentPage(), 2);
    // With three pages the position runs from 0 to 1 over two page steps, so page 2 lies at 2 / 2
    // = 1.
    EXPECT_NEAR(Snap()->GetNormalizedPosition().x, 1.0f, 1e-4f);
    EXPECT_TRUE(LogLinesWith("GoToScreen").empty());
}

TEST_F(TabControllerTest, ASwipeTurnsThePageAndTheTabScreenFollows)
{
    StartTabs();
    Advance(1.1);
    // Brings the scroller from page 0 to the controller's page 1 first; a swipe started from page
    // 0 would end on page 1 and change nothing.
    Tab()->GoToScreen(1);
    Advance(0.5);
    TakeCalls(); // the scroller reports page 1, which was current already
    ASSERT_EQ(Snap()->CurrentPage(), 1);

    // A short drag to the left turns to the next page; a shorter one snaps back.
    const float w = static_cast<float>(engine::ScreenMetrics::Width());
    Press(w * 0.5f, 900);
    MoveTo(w * 0.5f - 40, 900);
    // On a width of 1000 this drag ends 300 pixels to the left of its start and turns the page;
    // the second one ends 100 pixels to the right and falls back.
    MoveTo(w * 0.5f - 0.3f * w, 900);
    Release();
    Advance(0.5);
    EXPECT_EQ(TakeCalls(), (Strings{"P2 OnShown", "P1 OnHidden"}));
    EXPECT_EQ(Snap()->CurrentPage(), 2);

    Press(w * 0.5f, 900);
    MoveTo(w * 0.5f + 40, 900);
    MoveTo(w * 0.5f + 0.1f * w, 900);
    Release();
    Advance(0.5);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Snap()->CurrentPage(), 2);
    EXPECT_NEAR(Snap()->GetNormalizedPosition().x, 1.0f, 1e-4f);
}

TEST_F(TabControllerTest, AScrollerWithoutAReceiverIsReportedAndTheBarMovesAllTheSame)
{
    TabSceneSpec spec;
    spec.scrollerReceives = false;
    StartTabs(spec);
    Advance(1.1);
    ClearLog();
    Tab()->GoToScreen(2);
    // The call leaves a log line because nothing on the scroller object takes it.
    EXPECT_EQ(LogLinesWith("GoToScreen").size(), 1u);
    EXPECT_EQ(Bar()->CurrentTabIndex(), 2);
    // No scroller means no end-of-change event, so the page stays at 1 while the bar already marks
    // 2.
    EXPECT_EQ(Tab()->CurrentTabIndex(), 1);
}

// Layout of three tabs in 600 units: widths and centres from the bar's centre, and the looks.
struct BarCase {
    int index;
    std::array<float, 3> widths;
    std::array<float, 3> centres;
    std::array<const char*, 3> looks;
};

TEST_F(TabControllerTest, TheCurrentTabIsTwiceAsWideAndAnIndexOutOfRangeLeavesOneUnitEmpty)
{
    StartTabs();
    Step();
    // The bar is shared out in four units of 600 / 4 = 150, two of them for the current tab. For
    // index 1, tab 0 runs from -300 to -150 with its centre at -225, and tab 1 from -150 to 150
    // with its centre at 0. For -1 or 3 no tab is doubled, so the tabs fill 450 units from the
    // left and the last 150 stay empty.
    const BarCase cases[] = {
        {0, {300, 150, 150}, {-150, 75, 225}, {"active", "normal", "normal"}},
        {1, {150, 300, 150}, {-225, 0, 225}, {"normal", "active", "normal"}},
        {2, {150, 150, 300}, {-225, -75, 150}, {"normal", "normal", "active"}},
        {-1, {150, 150, 150}, {-225, -75, 75}, {"normal", "normal", "normal"}},
        {3, {150, 150, 150}, {-225, -75, 75}, {"normal", "normal", "normal"}},
    };
    engine::SceneObject* bar = Engine().FindObject("TabBar");
    for (const BarCase& c : cases) {
        Bar()->SetCurrentTab(c.index);
        EXPECT_EQ(Bar()->CurrentTabIndex(), c.index);
        for (size_t k = 0; k < 3; ++k) {
            auto* rect = static_cast<engine::LayoutRect*>(bar->Children()[k]->GetTransform());
            EXPECT_FLOAT_EQ(rect->GetSizeDelta().x, c.widths[k]) << "index " << c.index << " tab " << k;
            // The layout sets widths only; the height is still the 80 given by the scene.
            EXPECT_FLOAT_EQ(rect->GetSizeDelta().y, 80.0f);
            EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().x, c.centres[k]) << "index " << c.index << " tab " << k;
            EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().y, 0.0f);
            EXPECT_EQ(bar->Children()[k]->GetComponent<RecordingTab>()->look, c.looks[k]) << "index " << c.index << " tab " << k;
        }
    }
}

TEST_F(TabControllerTest, ABarWithoutTabsStoresTheIndexAndLaysNothingOut)
{
    LoadScene("Empty", [](engine::Scene) {
        engine::SceneObject* barObject = engine::SceneObject::Create("TabBar");
        barObject->AddComponent<engine::LayoutRect>()->SetSizeDelta({600, 100});
        barObject->AddComponent<TabBar>();
    });
    Step();
    // The index is stored as given, without clamping, even though there is no tab it could mark.
    Bar()->SetCurrentTab(4);
    EXPECT_EQ(Bar()->CurrentTabIndex(), 4);
    EXPECT_EQ(Bar()->TabCount(), 0);
}

class TabLoadTest : public TabControllerTest {
protected:
    void SetUp() override
    {
        auto calls = m_Calls;
        engine::Resources::RegisterTemplate("TabPages/Fresh", [calls](engine::SceneObject& root) {
            root.AddComponent<engine::LayoutRect>();
            auto* page = root.AddComponent<RecordingPage>();
            page->name = "Fresh";
            page->calls = calls;
        });
        // This template exists and can be built, but holds no page component, so it takes another
        // way to fail than a name that is not registered.
        engine::Resources::RegisterTemplate("TabPages/NotAPage", [](engine::SceneObject& root) {
            root.AddComponent<engine::LayoutRect>();
        });
        StartTabs();
        Advance(1.1);
        TakeCalls();
    }
};

TEST_F(TabLoadTest, LoadPutsAFreshPageInTheCurrentPlaceAndFadesItInOnRealTime)
{
    RecordingPage* old = Page(1);
    // The Ref turns null once the object is destroyed, which makes the removal testable; the raw
    // pointers to the old page are not used after that.
    engine::Ref<engine::SceneObject> oldObject = old->GetSceneObject();
    auto* oldRect = static_cast<engine::LayoutRect*>(old->GetTransform());
    // Unusual values in each field, so that a property not carried over to the new page shows up
    // as a difference.
    oldRect->SetPivot({0.25f, 0.75f});
    oldRect->SetAnchoredPosition({12, -7});
    oldRect->SetSizeDelta({-20, 30});
    const glm::vec2 anchorMin = oldRect->GetAnchorMin();
    const glm::vec2 anchorMax = oldRect->GetAnchorMax();

    // The game's clock is stopped: the fade runs on real time all the same.
    engine::Time::SetTimeScale(0.0f);
    Tab()->Load("Fresh", 7, "TabPages");
    // Loading hides the old page before the new one is activated, whereas a page change shows the
    // new page first. The 7 arrives as the int in the data.
    EXPECT_EQ(TakeCalls(), (Strings{"P1 OnHidden", "Fresh OnActive 7"}));
    auto* fresh = dynamic_cast<RecordingPage*>(Tab()->Current());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->tab(), Tab());
    EXPECT_EQ(Tab()->CurrentTabIndex(), 1);
    EXPECT_EQ(PageNames()[0], "P0");
    EXPECT_EQ(PageNames()[2], "P2");
    EXPECT_EQ(fresh->GetSceneObject()->GetSiblingIndex(), 1);
    EXPECT_EQ(fresh->GetSceneObject()->GetParent(), Page(0)->GetSceneObject()->GetParent());
    auto* rect = static_cast<engine::LayoutRect*>(fresh->GetTransform());
    EXPECT_EQ(rect->GetAnchorMin(), anchorMin);
    EXPECT_EQ(rect->GetAnchorMax(), anchorMax);
    EXPECT_EQ(rect->GetPivot(), glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(rect->GetAnchoredPosition(), glm::vec2(12, -7));
    EXPECT_EQ(rect->GetSizeDelta(), glm::vec2(-20, 30));
    // The page is in its place from the start but invisible, and OnShown waits until the fade is
    // complete.
    EXPECT_FLOAT_EQ(fresh->Alpha(), 0.0f);
    EXPECT_TRUE(fresh->GetSceneObject()->GetComponent<engine::Mask>());

    // Half-way through the fade in the next frame, at the end of which the old page is gone.
    Platform().SetFrameStep(0.283 / 2.0);
    Step();
    EXPECT_FALSE(oldObject.Get());
    // At half the time a linear fade would stand at 0.5; the expected 0.25 is 0.5 squared, so the
    // fade starts slowly.
    EXPECT_NEAR(fresh->Alpha(), 0.25f, 1e-3f);
    EXPECT_TRUE(TakeCalls().empty());
    Step();
    EXPECT_FLOAT_EQ(fresh->Alpha(), 1.0f);
    EXPECT_EQ(TakeCalls(), Strings{"Fresh OnShown"});
    EXPECT_EQ(Bar()->CurrentTabIndex(), 1);
    // The scale is set through a static function and not on this fixture's engine, so it is put
    // back for whatever runs next.
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(TabLoadTest, ATemplateThatIsMissingOrNoPageChangesNothingAndSaysSoOnce)
{
    RecordingPage* current = Page(1);
    const engine::SceneObject* container = current->GetSceneObject()->GetParent();
    // Counted before the attempts, to show that no half-made page stays behind in the container.
    const size_t pages = container->Children().size();
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Missing", "TabPages/Missing"},
        {"NotAPage", "TabPages/NotAPage"},
    };
    for (const auto& c : cases) {
        ClearLog();
        Tab()->Load(c.name, {}, "TabPages");
        ASSERT_EQ(LogLines().size(), 1u) << c.name;
        EXPECT_NE(LogLines()[0].find(c.expected), std::string::npos) << LogLines()[0];
        EXPECT_EQ(Tab()->Current(), current);
        EXPECT_TRUE(TakeCalls().empty());
        // An object that was built and then rejected may need the end of a frame to disappear, so
        // the children are counted after this one.
        Step();
        EXPECT_EQ(container->Children().size(), pages) << c.name;
        EXPECT_EQ(Tab()->Current(), current);
    }
}

// Pages outside a container.
class StandalonePageTest : public tesk::test::ScreenFixture {
protected:
    RecordingPage* MakePageScene(bool withOwnMask)
    {
        auto calls = m_Calls;
        // The default mode replaces the scene loaded before, so the lookup by name finds the new
        // "Alone" when a test calls this twice.
        LoadScene("Page", [calls, withOwnMask](engine::Scene) {
            engine::SceneObject* object = engine::SceneObject::Create("Alone");
            object->AddComponent<engine::LayoutRect>();
            // The page's own image and mask are added before the page component, so they are
            // already there when it looks for them.
            if (withOwnMask) {
                object->AddComponent<engine::Image>()->SetSpritePath("Sprites/Own");
                object->AddComponent<engine::Mask>();
            }
            auto* page = object->AddComponent<RecordingPage>();
            page->name = "Alone";
            page->calls = calls;
        });
        Step();
        return Engine().FindObject("Alone")->GetComponent<RecordingPage>();
    }
};

TEST_F(StandalonePageTest, APageOnItsOwnActivatesItselfAndIsShownAfterTheTransitionTimeOfGameTime)
{
    RecordingPage* page = MakePageScene(false);
    EXPECT_EQ(TakeCalls(), Strings{"Alone OnActive"});
    EXPECT_EQ(page->tab(), nullptr);
    // The two advances stop on either side of the 0.283 seconds that the fade of a loaded page
    // takes: 0.25 is too early and 0.30 is past it.
    Advance(0.25);
    EXPECT_TRUE(TakeCalls().empty());
    Advance(0.05);
    EXPECT_EQ(TakeCalls(), Strings{"Alone OnShown"});
}

TEST_F(StandalonePageTest, WithTheGameClockStoppedTheShownReportWaits)
{
    engine::Time::SetTimeScale(0.0f);
    MakePageScene(false);
    TakeCalls();
    // Advance follows the platform's clock, which runs on while game time stands still, so two
    // seconds pass without the report coming due.
    Advance(2.0);
    EXPECT_TRUE(TakeCalls().empty());
    engine::Time::SetTimeScale(1.0f);
    Advance(0.3);
    EXPECT_EQ(TakeCalls(), Strings{"Alone OnShown"});
}

TEST_F(StandalonePageTest, APageGetsAnImageAndAMaskOnlyWhenItHasNone)
{
    const struct {
        bool own;
        const char* sprite;
    } cases[] = {{false, ""}, {true, "Sprites/Own"}};
    for (const auto& c : cases) {
        RecordingPage* page = MakePageScene(c.own);
        engine::SceneObject* object = page->GetSceneObject();
        // The components are collected into lists because a single lookup would hide a second
        // image or mask added beside the page's own.
        std::vector<engine::Image*> images;
        std::vector<engine::Mask*> masks;
        object->GetComponents(images);
        object->GetComponents(masks);
        // Has to stop the test on failure, since the first element is read below.
        ASSERT_EQ(images.size(), 1u) << c.own;
        EXPECT_EQ(masks.size(), 1u) << c.own;
        EXPECT_EQ(images[0]->GetSpritePath(), c.sprite);
        EXPECT_TRUE(object->GetComponent<engine::GroupAlpha>());
    }
}

} // namespace
