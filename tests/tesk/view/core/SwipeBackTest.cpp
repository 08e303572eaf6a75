// The swipe-back gesture of the manager object's pointer step, on the headless screen of 1080 × 1920
// pixels at 480 dpi: 20 normalised pixels are 48 screen pixels. The top UI camera is orthographic
// with size 5, so the view is 10 world units high and 10 × 1080 / 1920 = 5.625 wide, and a screen
// pixel is 10 / 1920 world units.

#include "tests/tesk/view/ScreenFixture.h"

#include "tesk/view/core/Markers.h"

#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

namespace {

using Tesk::View::Manager;
using tesk::test::ScreenSpec;
using tesk::test::Transition;
using Type = Tesk::View::SceneDefaultAnimation::AnimationType;
using Strings = std::vector<std::string>;

constexpr float kWorldPerPixel = 10.0f / 1920.0f;
constexpr float kHalfViewWidth = 5.0f * 1080.0f / 1920.0f;

class SwipeBackTest : public tesk::test::ScreenFixture {
protected:
    void SetUp() override
    {
        RegisterScreen({"GamePlay"});
        RegisterScreen({"Popup"});
        RegisterScreen({"Full", true});
        RegisterScreen({"FullFade", true, Transition::Default, Type::Fade});
        RegisterScreen({"FullBase", true, Transition::Base});
    }

    // The main screen, and a second one shown on top of it unless top is empty.
    void Open(const std::string& main, const std::string& top)
    {
        StartWith(main);
        Advance(1.1);
        if (!top.empty()) {
            Manager::Add(top);
            Advance(0.5);
        }
        TakeCalls();
        m_Top = top.empty() ? main : top;
    }

    float ViewX() { return View(m_Top)->GetPosition().x; }
    float CameraX() { return Object().UITopCamera()->GetTransform()->GetPosition().x; }

    // Presses at (x, y), moves right by step pixels in each of the frames.
    void Drag(float x, float y, float step, int frames)
    {
        Press(x, y);
        for (int i = 1; i <= frames; ++i) {
            MoveTo(x + step * static_cast<float>(i), y);
        }
    }

    // Holds the pointer still long enough that no swipe remains in the samples, then lets go.
    void HoldAndRelease()
    {
        Advance(0.3);
        Release();
    }

    // Whether a press at (x, y) grabs the top screen: a drag moves it. The screen is let go slowly,
    // so it slides back, and comes to rest.
    bool Grabs(float x, float y)
    {
        const float before = ViewX();
        Drag(x, y, 100.0f, 2);
        const bool moved = ViewX() > before + 0.5f;
        HoldAndRelease();
        Advance(0.5);
        return moved;
    }

    // A UI element of the top screen's view, placed in screen pixels (the canvas is the screen).
    engine::SceneObject* AddElement(engine::SceneObject* parent, const char* name, glm::vec2 position, glm::vec2 size)
    {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        auto* rect = object->AddComponent<engine::LayoutRect>();
        rect->SetParent(parent->GetTransform(), false);
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetPivot({0, 0});
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta(size);
        return object;
    }

    engine::SceneObject* AddFilling(engine::SceneObject* parent, const char* name)
    {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        auto* rect = object->AddComponent<engine::LayoutRect>();
        rect->SetParent(parent->GetTransform(), false);
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        rect->SetSizeDelta({0, 0});
        object->AddComponent<engine::Image>();
        return object;
    }

    std::string m_Top;
};

TEST_F(SwipeBackTest, ADragNearTheHorizontalMovesTheScreenSideways)
{
    Open("GamePlay", "Full");
    engine::LayoutRect* view = View("Full");
    view->SetAnchoredPosition({view->GetAnchoredPosition().x, 100.0f});
    ASSERT_GT(view->GetPosition().y, 0.1f);
    const float start = ViewX();

    Press(300, 960);
    MoveTo(330, 960); // 30 pixels: not yet a drag, and this movement is lost
    EXPECT_EQ(ViewX(), start);
    MoveTo(400, 970);
    EXPECT_NEAR(ViewX(), start + 70.0f * kWorldPerPixel, 2e-3f);
    EXPECT_EQ(view->GetPosition().y, 0.0f);

    const float moved = ViewX();
    MoveTo(400, 1200); // 67 degrees from the press point
    EXPECT_EQ(ViewX(), moved);
    MoveTo(100, 1000); // 169 degrees: it follows, but never left of the camera
    EXPECT_EQ(ViewX(), CameraX());

    Release();
    Advance(0.5);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Manager::stackCount(), 2);
}

TEST_F(SwipeBackTest, ReleasedPastHalfTheViewTheScreenCloses)
{
    Open("GamePlay", "Full");
    Drag(100, 960, 60.0f, 10);
    EXPECT_GT(ViewX(), CameraX() + kHalfViewWidth);
    HoldAndRelease();
    Advance(0.4);
    EXPECT_EQ(TakeCalls(), (Strings{"Full OnHidden", "GamePlay OnReFocus"}));
    EXPECT_EQ(Manager::stackCount(), 1);
}

TEST_F(SwipeBackTest, AQuickFlickToTheRightCloses)
{
    Open("GamePlay", "Full");
    Drag(100, 960, 60.0f, 3);
    EXPECT_LT(ViewX(), CameraX() + 1.0f);
    Release();
    Advance(0.4);
    EXPECT_EQ(TakeCalls(), (Strings{"Full OnHidden", "GamePlay OnReFocus"}));
    EXPECT_EQ(Manager::stackCount(), 1);
}

TEST_F(SwipeBackTest, ASlowShortDragSlidesBackWithoutASecondOnShown)
{
    Open("GamePlay", "Full");
    Drag(100, 960, 100.0f, 5);
    EXPECT_GT(ViewX(), CameraX() + 2.0f);
    EXPECT_LT(ViewX(), CameraX() + kHalfViewWidth);
    HoldAndRelease();
    Advance(0.5);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Manager::stackCount(), 2);
    EXPECT_NEAR(ViewX(), CameraX(), 0.01f);
    EXPECT_FALSE(Manager::TopController()->Animation->IsLocked());
}

// The back key during the slide back: the locked transition drops the close, and the shield must
// not stay up waiting for a hide that never comes.
TEST_F(SwipeBackTest, TheBackKeyDuringASlideBackLeavesNoShieldUp)
{
    Open("GamePlay", "Full");
    Drag(100, 960, 100.0f, 5);
    HoldAndRelease();
    Key(engine::Key::Escape);
    Advance(1.0);
    EXPECT_EQ(Object().GetState(), Tesk::View::ManagerObject::State::SHIELD_OFF);
    EXPECT_FALSE(Manager::IsActiveShield());
    EXPECT_EQ(Manager::stackCount(), 2);
    // The screen can still be closed afterwards.
    Key(engine::Key::Escape);
    Advance(0.5);
    EXPECT_EQ(Manager::stackCount(), 1);
}

struct NoGrabCase {
    const char* name;
    const char* main;
    const char* top;
};

class SwipeBackNoGrabTest : public SwipeBackTest, public ::testing::WithParamInterface<NoGrabCase> {
};

TEST_P(SwipeBackNoGrabTest, NeitherMovesNorCloses)
{
    Open(GetParam().main, GetParam().top);
    const int stacked = Manager::stackCount();
    const float start = ViewX();
    Drag(100, 960, 60.0f, 10);
    EXPECT_EQ(ViewX(), start);
    Release();
    Advance(0.5);
    EXPECT_EQ(ViewX(), start);
    EXPECT_EQ(Manager::stackCount(), stacked);
    EXPECT_TRUE(TakeCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(Tops, SwipeBackNoGrabTest,
    ::testing::Values(NoGrabCase{"OneScreen", "Full", ""}, NoGrabCase{"NotFullScreen", "GamePlay", "Popup"},
        NoGrabCase{"Fade", "GamePlay", "FullFade"}, NoGrabCase{"TransitionBase", "GamePlay", "FullBase"}),
    [](const ::testing::TestParamInfo<NoGrabCase>& info) { return std::string(info.param.name); });

TEST_F(SwipeBackTest, PreventDragCountsOnlyOnTheElementHit)
{
    Open("GamePlay", "Full");
    engine::SceneObject* view = View("Full")->GetSceneObject();
    engine::SceneObject* blocker = AddElement(view, "Blocker", {0, 0}, {500, 800});
    blocker->AddComponent<engine::Image>();
    blocker->AddComponent<Tesk::View::PreventDrag>();
    engine::SceneObject* group = AddElement(view, "Group", {0, 1000}, {500, 800});
    group->AddComponent<Tesk::View::PreventDrag>();
    AddFilling(group, "Inner");
    Step();

    EXPECT_FALSE(Grabs(250, 400));
    EXPECT_TRUE(Grabs(250, 1400));
    EXPECT_EQ(Manager::stackCount(), 2);
}

TEST_F(SwipeBackTest, ScrollViewsOfTheTopScreen)
{
    Open("GamePlay", "Full");
    engine::SceneObject* view = View("Full")->GetSceneObject();
    engine::SceneObject* strip = AddElement(view, "Strip", {600, 0}, {400, 800});
    strip->AddComponent<engine::Image>();
    auto* horizontal = strip->AddComponent<engine::ScrollView>();
    horizontal->SetVertical(false);
    AddFilling(strip, "Item");
    engine::SceneObject* list = AddElement(view, "List", {600, 1000}, {400, 800});
    list->AddComponent<engine::Image>();
    auto* vertical = list->AddComponent<engine::ScrollView>();
    vertical->SetHorizontal(false);
    AddFilling(list, "Row");
    Step();

    // Inside a horizontal scroller the drag belongs to the scroller.
    EXPECT_FALSE(Grabs(800, 400));

    // Inside a vertical one the screen is grabbed, and the list is off while the screen is moved.
    Press(800, 1400);
    MoveTo(840, 1600); // a drag, but 79 degrees from the press point: the screen stays
    EXPECT_TRUE(vertical->IsEnabled());
    MoveTo(1300, 1650); // 27 degrees
    EXPECT_GT(ViewX(), CameraX() + 1.0f);
    EXPECT_FALSE(vertical->IsEnabled());
    EXPECT_TRUE(horizontal->IsEnabled());
    HoldAndRelease();
    EXPECT_TRUE(vertical->IsEnabled());
    Advance(0.5);
    EXPECT_NEAR(ViewX(), CameraX(), 0.01f);
    EXPECT_TRUE(vertical->IsEnabled());
    EXPECT_EQ(Manager::stackCount(), 2);
}

} // namespace
