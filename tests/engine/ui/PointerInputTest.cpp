/*
 * Drives presses, moves and releases through the platform and checks which button is clicked and
 * how scroll views move. The fixture builds one screen, event system, canvas and button, and every
 * button it makes adds its name to a shared list when clicked, so a test compares that list with
 * the clicks it expects. The pointer finds the frontmost image, and a click or drag then goes to a
 * handler on that object or above it. Moving past the drag threshold turns a would-be click into a
 * scroll.
 */
#include "engine/ui/PointerInput.h"

#include "engine/ui/Button.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollView.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Button;
using engine::Canvas;
using engine::EventSystem;
using engine::GroupAlpha;
using engine::Image;
using engine::LayoutRect;
using engine::PointerInput;
using engine::SceneObject;
using engine::ScrollView;
using tesk::test::Centred;
using tesk::test::Full;

// A 1000 x 1000 screen, an event system with its pointer input, and a 200 x 200 button in the
// middle of an overlay canvas (one canvas unit a pixel).
class PointerInputTest : public tesk::test::EngineFixture {
protected:
    // The screen size is applied by a frame before the canvas exists. The event system is made
    // first, which makes it the current one in tests that add another.
    PointerInputTest()
    {
        Platform().SetScreen(1000, 1000, 160.0f);
        Step();
        events = MakeInput("EventSystem");
        canvas = tesk::test::MakeCanvas("Canvas");
        button = MakeButton(canvas->GetSceneObject(), "Button", Centred({200.0f, 200.0f}));
        Step();
    }

    EventSystem* MakeInput(const std::string& name)
    {
        EventSystem* system = tesk::test::MakeEventSystem(name);
        system->GetSceneObject()->AddComponent<PointerInput>();
        return system;
    }

    // The image gives the pointer something to hit, and the button sits on the same object. The
    // handler copies the name, since the parameter may refer to a temporary that is gone by the
    // time of the click.
    Button* MakeButton(SceneObject* parent, const std::string& name, const tesk::test::RectSpec& spec)
    {
        Image* image = tesk::test::MakeImage(parent, name, spec);
        auto* made = image->GetSceneObject()->AddComponent<Button>();
        made->OnClick().Subscribe([this, name] { clicks.push_back(name); });
        return made;
    }

    void Tap(glm::vec2 at)
    {
        Press(at.x, at.y);
        Release();
    }

    // Presses at from, moves to each point in its own frame, releases.
    void Drag(glm::vec2 from, std::initializer_list<glm::vec2> path)
    {
        // The release happens at the last point of the path, because Release takes no position of
        // its own.
        Press(from.x, from.y);
        for (const glm::vec2& point : path) {
            MoveTo(point.x, point.y);
        }
        Release();
    }

    // A 400 x 400 masked viewport in the middle, its content under it, a button on the content.
    ScrollView* MakeScrollView(glm::vec2 contentSize, bool horizontal, bool vertical)
    {
        // At one unit a pixel the viewport covers 300 to 700 on both axes, so a press at 500, 500
        // lands inside it.
        LayoutRect* viewport = tesk::test::MakeImage(canvas->GetSceneObject(), "Viewport", Centred({400.0f, 400.0f}))
                                   ->GetLayoutRect();
        viewport->GetSceneObject()->AddComponent<engine::Mask>();
        auto* scroll = viewport->GetSceneObject()->AddComponent<ScrollView>();
        // Content anchored at the viewport's lower-left corner, by its own lower-left.
        LayoutRect* content = tesk::test::MakeRect(viewport->GetSceneObject(), "Content",
            tesk::test::RectSpec{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, contentSize});
        // The item covers the whole content, so a press anywhere on it can become either a click
        // on the item or a drag of the view.
        MakeButton(content->GetSceneObject(), "Item", Full());
        scroll->SetContent(content);
        scroll->SetHorizontal(horizontal);
        scroll->SetVertical(vertical);
        return scroll;
    }

    EventSystem* events = nullptr;
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    // Names of the clicked buttons in the order of their clicks, which tests compare whole, so an
    // extra click fails as well as a missing one.
    std::vector<std::string> clicks;
};

using Clicks = std::vector<std::string>;

void ExpectAt(const LayoutRect* rect, glm::vec2 anchoredPosition)
{
    const glm::vec2 actual = rect->GetAnchoredPosition();
    EXPECT_NEAR(actual.x, anchoredPosition.x, 1e-3f) << rect->GetSceneObject()->GetName();
    EXPECT_NEAR(actual.y, anchoredPosition.y, 1e-3f) << rect->GetSceneObject()->GetName();
}

TEST_F(PointerInputTest, PressAndReleaseOnTheSameButtonClicksIt)
{
    Tap({500.0f, 500.0f});
    EXPECT_EQ(clicks, Clicks{"Button"});

    // Press and release in one frame.
    Platform().Press({510.0f, 490.0f});
    Platform().Release();
    Step();
    EXPECT_EQ(clicks, (Clicks{"Button", "Button"}));

    clicks.clear();
    // The button covers 400 to 600, so 900, 900 is outside it. A click needs both the press and
    // the release on the button.
    Drag({500.0f, 500.0f}, {{900.0f, 900.0f}}); // released off it
    Drag({900.0f, 900.0f}, {{500.0f, 500.0f}}); // pressed off it
    EXPECT_EQ(clicks, Clicks{});
}

TEST_F(PointerInputTest, TheNearestButtonAboveTheGraphicTakesTheClick)
{
    tesk::test::MakeImage(button->GetSceneObject(), "Icon", Centred({50.0f, 50.0f}));
    // The offset of 70 puts this button at 570, 570 on screen, still inside the outer one, which
    // must not be clicked as well.
    MakeButton(button->GetSceneObject(), "Close", Centred({50.0f, 50.0f}, {70.0f, 70.0f}));
    Tap({500.0f, 500.0f}); // on the icon, which has no button of its own
    Tap({570.0f, 570.0f}); // on the inner button
    EXPECT_EQ(clicks, (Clicks{"Button", "Close"}));
}

// A button that cannot be used still takes the click it is found for, so nothing above it reacts.
// A group with interaction off does the same for the buttons at and below it.
TEST_F(PointerInputTest, ANonInteractableButtonSwallowsItsClicks)
{
    Button* inner = MakeButton(button->GetSceneObject(), "Inner", Centred({50.0f, 50.0f}));
    inner->SetInteractable(false);
    Tap({500.0f, 500.0f});
    EXPECT_EQ(clicks, Clicks{}); // the outer button does not get it either

    inner->SetInteractable(true);
    auto* group = button->GetSceneObject()->AddComponent<GroupAlpha>();
    group->SetInteractable(false);
    Tap({500.0f, 500.0f});
    // Outside the inner button, which covers 475 to 525, but inside the outer one, so this tap
    // tests the group's effect on its own object.
    Tap({420.0f, 420.0f});
    EXPECT_EQ(clicks, Clicks{});
    group->SetInteractable(true);
    Tap({420.0f, 420.0f});
    EXPECT_EQ(clicks, Clicks{"Button"});
}

TEST_F(PointerInputTest, AFullViewImageInFrontBlocksClicksBehindIt)
{
    // The order of 100 puts this canvas in front of the fixture's, so its image is found first.
    Canvas* top = tesk::test::MakeCanvas("Top", 100);
    Image* shield = tesk::test::MakeImage(top->GetSceneObject(), "Shield", Full());
    shield->SetColor({0.0f, 0.0f, 0.0f, 0.0f}); // transparent, and still catching the pointer
    Tap({500.0f, 500.0f});
    EXPECT_EQ(clicks, Clicks{});

    shield->GetSceneObject()->SetActive(false);
    Tap({500.0f, 500.0f});
    shield->GetSceneObject()->SetActive(true);
    shield->SetRaycastTarget(false);
    Tap({500.0f, 500.0f});
    // One click came through while the shield was inactive and one while it was not a raycast
    // target.
    EXPECT_EQ(clicks, (Clicks{"Button", "Button"}));

    // A shield raised between press and release still takes the release.
    shield->SetRaycastTarget(true);
    shield->GetSceneObject()->SetActive(false);
    Press(500.0f, 500.0f);
    shield->GetSceneObject()->SetActive(true);
    // The press went to the button but the release finds the shield, so the two do not match and
    // no click is added.
    Release();
    EXPECT_EQ(clicks, (Clicks{"Button", "Button"}));
}

// A drag starts when the distance from the press is greater than the threshold, not equal to it.
// The default lets 6 and 8 pass as a click, a distance of exactly 10, while 6 and 8.1 give about
// 10.08 and scroll. Likewise 18 and 24 give exactly 30, and 18 and 24.5 about 30.4.
TEST_F(PointerInputTest, DragThresholdSeparatesClicksFromScrolls)
{
    struct Case {
        int threshold; // -1: the event system's own default
        glm::vec2 move; // to the left and down, so that the distance and not one axis decides
        bool scrolls;
    };
    const Case cases[] = {
        {-1, {6.0f, 8.0f}, false},
        {-1, {6.0f, 8.1f}, true},
        {30, {18.0f, 24.0f}, false},
        {30, {18.0f, 24.5f}, true},
        {0, {1.0f, 0.0f}, true},
    };
    button->GetSceneObject()->SetActive(false);
    ScrollView* scroll = MakeScrollView({1200.0f, 400.0f}, true, false);
    LayoutRect* content = scroll->GetContent();
    for (const Case& c : cases) {
        // Nothing puts the default back once a threshold is set, so the rows that rely on it have
        // to come first.
        if (c.threshold >= 0) {
            events->SetDragThreshold(c.threshold);
        }
        // Starts away from both ends of the 0 to -800 range, so the edges cannot hide or shorten a
        // scroll.
        content->SetAnchoredPosition({-200.0f, 0.0f});
        clicks.clear();
        Drag({500.0f, 500.0f}, {glm::vec2(500.0f, 500.0f) - c.move});
        EXPECT_EQ(clicks, c.scrolls ? Clicks{} : Clicks{"Item"}) << c.threshold << " / " << c.move.y;
        // A scroll covers the full distance from the press; the part spent reaching the threshold
        // is not taken off.
        ExpectAt(content, {c.scrolls ? -200.0f - c.move.x : -200.0f, 0.0f});
    }
}

// The content is 1200 wide in a 400 viewport, so its position runs from 0 to -800, and the
// normalised value from 0 to 1 along it. The steps are made one by one, not through Drag, so the
// state can be checked while the pointer is down.
TEST_F(PointerInputTest, DraggingScrollsTheContentOnItsAxesWithinItsEdges)
{
    button->GetSceneObject()->SetActive(false);
    ScrollView* scroll = MakeScrollView({1200.0f, 400.0f}, true, false);
    LayoutRect* content = scroll->GetContent();
    std::vector<glm::vec2> positions;
    scroll->OnValueChanged().Subscribe([&](glm::vec2 p) { positions.push_back(p); });

    Press(500.0f, 500.0f);
    MoveTo(480.0f, 530.0f);
    EXPECT_TRUE(scroll->IsDragging());
    // The content follows the finger from the press point; the vertical movement is ignored.
    ExpectAt(content, {-20.0f, 0.0f});
    MoveTo(350.0f, 400.0f);
    ExpectAt(content, {-150.0f, 0.0f});
    MoveTo(-600.0f, 500.0f); // far past the end: the right edge stops at the viewport's
    ExpectAt(content, {-800.0f, 0.0f});
    EXPECT_FLOAT_EQ(scroll->GetNormalizedPosition().x, 1.0f);
    MoveTo(1500.0f, 500.0f); // and back past the start
    ExpectAt(content, {0.0f, 0.0f});
    Release();
    EXPECT_FALSE(scroll->IsDragging());
    EXPECT_EQ(clicks, Clicks{});
    // One notification for each move that changed the position; the release adds none.
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_FLOAT_EQ(positions[1].x, 150.0f / 800.0f);

    scroll->SetNormalizedPosition({0.5f, 0.5f});
    // Half of the 800 range. The content is exactly as high as the viewport, so there is nowhere
    // to go vertically.
    ExpectAt(content, {-400.0f, 0.0f});
}

TEST_F(PointerInputTest, ScrollingMovesCanvasUnitsNotPixels)
{
    // 500 units over 1000 pixels: two pixels a unit.
    canvas->GetSceneObject()->AddComponent<engine::CanvasScaler>()->SetReferenceResolution({500.0f, 500.0f});
    button->GetSceneObject()->SetActive(false);
    ScrollView* scroll = MakeScrollView({400.0f, 900.0f}, false, true);
    // The net move is 100 pixels down, or 50 units. The first point would raise the content by 30
    // units and is stopped at the edge. The position is counted from the press, so that overshoot
    // is not carried on: counting from the edge would give -80.
    Drag({500.0f, 500.0f}, {{500.0f, 560.0f}, {500.0f, 400.0f}});
    ExpectAt(scroll->GetContent(), {0.0f, -50.0f});
}

// The inner view sits on the outer view's content, so a drag begun on the item meets the inner one
// first. Enabled, it keeps the whole drag, even the vertical part it cannot use; disabled, it lets
// the outer view have it.
TEST_F(PointerInputTest, ADisabledScrollViewLeavesTheDragToTheOneAboveIt)
{
    button->GetSceneObject()->SetActive(false);
    ScrollView* outer = MakeScrollView({400.0f, 1000.0f}, false, true);
    auto* inner = outer->GetContent()->GetSceneObject()->AddComponent<ScrollView>();
    LayoutRect* row = tesk::test::MakeRect(outer->GetContent()->GetSceneObject(), "Row",
        tesk::test::RectSpec{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {2000.0f, 400.0f}});
    inner->SetContent(row);
    inner->SetVertical(false);
    // The outer range is 0 to -600, so this leaves room to move both ways.
    outer->GetContent()->SetAnchoredPosition({0.0f, -300.0f});

    inner->SetEnabled(false);
    Drag({500.0f, 500.0f}, {{400.0f, 600.0f}});
    // The pointer rose by 100, taking the outer content from -300 to -200, while the row stayed
    // put.
    ExpectAt(outer->GetContent(), {0.0f, -200.0f});
    ExpectAt(row, {0.0f, 0.0f});

    inner->SetEnabled(true);
    Drag({500.0f, 500.0f}, {{400.0f, 600.0f}});
    ExpectAt(outer->GetContent(), {0.0f, -200.0f});
    ExpectAt(row, {-100.0f, 0.0f});

    // Switched off in the middle of its drag, it stops following the pointer.
    Press(500.0f, 500.0f);
    MoveTo(450.0f, 500.0f);
    inner->SetEnabled(false);
    // Had the drag continued, the row would have gone on to -300. It stays at -150, where the
    // first move of 50 left it.
    MoveTo(300.0f, 500.0f);
    Release();
    ExpectAt(row, {-150.0f, 0.0f});
}

// Both event systems have a pointer input, yet one tap must give one click. When the current
// system is destroyed, the other takes over.
TEST_F(PointerInputTest, OnlyTheCurrentEventSystemHandlesThePointer)
{
    EventSystem* second = MakeInput("Second");
    EXPECT_EQ(EventSystem::Current(), events);
    Tap({500.0f, 500.0f});
    EXPECT_EQ(clicks, Clicks{"Button"});

    SceneObject::Destroy(events->GetSceneObject());
    // The handover is checked after a frame. The events pointer must not be used from here on.
    Step();
    EXPECT_EQ(EventSystem::Current(), second);
    Tap({500.0f, 500.0f});
    EXPECT_EQ(clicks, (Clicks{"Button", "Button"}));
}

TEST_F(PointerInputTest, AHandlerMayDestroyItsButton)
{
    // Destroys the button from inside its own click, while the pointer code is still handling that
    // event. The handler added by MakeButton records the click.
    button->OnClick().Subscribe([this] { SceneObject::Destroy(button->GetSceneObject()); });
    // The button pointer is no longer usable after the first tap, so its fate is read through a
    // reference that tests false once the object is gone.
    const engine::Ref<Button> ref(button);
    Tap({500.0f, 500.0f});
    // The second tap lands where the button used to be and must add no click.
    Tap({500.0f, 500.0f});
    EXPECT_FALSE(ref);
    EXPECT_EQ(clicks, Clicks{"Button"});
}

} // namespace
