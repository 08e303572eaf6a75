/*
 * Checks the arithmetic that turns anchors, pivot, anchored position and size delta into a
 * rectangle, and the way back from a moved transform to an anchored position. The tests place
 * children under one parent of known size and compare results with hand-worked numbers, mostly in
 * the parent's units. They read straight after each setter, with no frame run in between, so a
 * layout rectangle has to resolve itself on demand. Resizing the parent, adding the component
 * late, inverted anchors and copying are covered too.
 */
#include "engine/ui/LayoutRect.h"

#include "tests/engine/ui/UiScene.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using engine::LayoutRect;
using engine::SceneObject;
using tesk::test::RectSpec;

// Compares each axis on its own, so a failure shows which one is off, and the label tells which
// check or table row it came from.
void ExpectNear(const glm::vec2& actual, const glm::vec2& expected, const char* what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// A 400 x 200 parent with its pivot at its centre, at the world origin.
class LayoutRectTest : public tesk::test::EngineFixture {
protected:
    LayoutRectTest()
    {
        // Centred on the origin, the parent spans -200 to 200 across and -100 to 100 up, which are
        // the edges the expected numbers build on.
        parent = tesk::test::MakeRect(nullptr, "Parent", tesk::test::Centred({400.0f, 200.0f}));
    }

    LayoutRect* parent;
};

// Size is the parent's size times the anchor spread, plus the size delta. The pivot lands at the
// point that lies the pivot's fraction of the way between the anchors, plus the anchored position.
// In the last row the width is 400 x 0.5 = 200 and the left anchor is at -100, so the pivot's x is
// -100 + 0.2 x 200 = -60; likewise its y is -100 + 0.8 x 100 = -20.
TEST_F(LayoutRectTest, ResolvesSizeAndPlaceFromAnchorsPivotAndOffsets)
{
    struct Case {
        const char* name;
        RectSpec spec;
        glm::vec2 size;
        glm::vec2 localPosition;
        glm::vec2 lowerLeftWorld;
    };
    const Case cases[] = {
        {"point anchor at the centre", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10.0f, 20.0f}, {100.0f, 50.0f}},
            {100.0f, 50.0f}, {10.0f, 20.0f}, {-40.0f, -5.0f}},
        {"stretched with a margin", {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {-20.0f, -10.0f}},
            {380.0f, 190.0f}, {0.0f, 0.0f}, {-190.0f, -95.0f}},
        {"upper-right corner, pivot there too", {{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {-5.0f, -5.0f}, {50.0f, 50.0f}},
            {50.0f, 50.0f}, {195.0f, 95.0f}, {145.0f, 45.0f}},
        {"left edge, stretched up, pivot on its left", {{0.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.5f}, {10.0f, 0.0f}, {80.0f, 0.0f}},
            {80.0f, 200.0f}, {-190.0f, 0.0f}, {-190.0f, -100.0f}},
        {"anchors spread unevenly, pivot off-centre", {{0.25f, 0.0f}, {0.75f, 0.5f}, {0.2f, 0.8f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
            {200.0f, 100.0f}, {-60.0f, -20.0f}, {-100.0f, -100.0f}},
    };
    for (const Case& c : cases) {
        LayoutRect* rect = tesk::test::MakeRect(parent->GetSceneObject(), c.name, c.spec);
        ExpectNear(rect->GetSize(), c.size, c.name);
        ExpectNear(glm::vec2(rect->GetLocalPosition()), c.localPosition, c.name);
        ExpectNear(rect->GetAnchoredPosition(), c.spec.position, c.name);
        std::array<glm::vec3, 4> corners;
        rect->GetWorldCorners(corners);
        // The parent sits unscaled at the origin, so world and parent coordinates agree and the
        // corners can be compared directly.
        ExpectNear(glm::vec2(corners[0]), c.lowerLeftWorld, c.name);
        ExpectNear(glm::vec2(corners[2]), c.lowerLeftWorld + c.size, c.name);
    }
}

// An offset is the distance from an anchor to the matching corner of the rectangle. Setting one
// has to change size delta and anchored position together, or the opposite corner would move.
TEST_F(LayoutRectTest, OffsetsMoveOneCornerAndKeepTheOther)
{
    // The backdrop shield's layout: the whole parent and two units beyond each edge.
    LayoutRect* shield = tesk::test::MakeRect(parent->GetSceneObject(), "Shield", tesk::test::Full());
    // This first call leaves a size delta of 2 and a position of 1 on each axis; the second brings
    // them to 4 and back to 0.
    shield->SetOffsetMax({2.0f, 2.0f});
    shield->SetOffsetMin({-2.0f, -2.0f});
    ExpectNear(shield->GetSizeDelta(), {4.0f, 4.0f}, "size delta");
    ExpectNear(shield->GetAnchoredPosition(), {0.0f, 0.0f}, "anchored position");
    ExpectNear(shield->GetSize(), {404.0f, 204.0f}, "size");

    // With an off-centre pivot, each setter leaves the other corner where it was.
    LayoutRect* rect = tesk::test::MakeRect(parent->GetSceneObject(), "Rect",
        RectSpec{{0.0f, 0.0f}, {1.0f, 0.5f}, {0.2f, 0.7f}, {30.0f, -10.0f}, {-60.0f, 40.0f}});
    // The lower offset is position minus pivot times size delta: 30 - 0.2 x -60 = 42 and -10 - 0.7
    // x 40 = -38. The upper one adds the remaining fraction: 30 + 0.8 x -60 = -18 and -10 + 0.3 x
    // 40 = 2.
    ExpectNear(rect->GetOffsetMin(), {42.0f, -38.0f}, "offset min");
    ExpectNear(rect->GetOffsetMax(), {-18.0f, 2.0f}, "offset max");
    std::array<glm::vec3, 4> before;
    rect->GetWorldCorners(before);
    rect->SetOffsetMin({0.0f, 0.0f});
    std::array<glm::vec3, 4> after;
    rect->GetWorldCorners(after);
    ExpectNear(glm::vec2(after[2]), glm::vec2(before[2]), "upper-right kept");
    ExpectNear(glm::vec2(after[0]), {-200.0f, -100.0f}, "lower-left on its anchor");
    rect->SetOffsetMax({0.0f, 0.0f});
    rect->GetWorldCorners(after);
    ExpectNear(glm::vec2(after[0]), {-200.0f, -100.0f}, "lower-left kept");
    // The upper anchor is at the parent's full width but half its height, which is x 200 and y 0.
    ExpectNear(glm::vec2(after[2]), {200.0f, 0.0f}, "upper-right on its anchor");
}

TEST_F(LayoutRectTest, AnElementAnchoredToAnEdgeFollowsItsParentsResize)
{
    LayoutRect* badge = tesk::test::MakeRect(parent->GetSceneObject(), "Badge",
        RectSpec{{1.0f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.5f}, {-10.0f, 0.0f}, {40.0f, 40.0f}});
    // The parent grows about its centre pivot, so its right edge moves from 200 to 300. The badge
    // keeps its 10-unit gap and ends at 290.
    parent->SetSizeDelta({600.0f, 200.0f});
    ExpectNear(badge->GetAnchoredPosition(), {-10.0f, 0.0f}, "anchored position kept");
    std::array<glm::vec3, 4> corners;
    badge->GetWorldCorners(corners);
    EXPECT_NEAR(corners[2].x, 290.0f, 1e-3f);
}

// A layout rectangle is also a transform, so it can be moved by position as well as by layout. The
// two views must stay in step, and the latest write wins.
TEST_F(LayoutRectTest, MovesThroughTheTransformBecomeTheAnchoredPosition)
{
    LayoutRect* view = tesk::test::MakeRect(parent->GetSceneObject(), "View",
        RectSpec{{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}});
    // One unit of the parent is now two world units, so a mix-up between the two spaces shows up
    // as a factor of 2.
    parent->GetTransform()->SetLocalScale(glm::vec3(2.0f));

    // A drag sets the world position; the layout reads the move back in the parent's units.
    view->SetPosition({100.0f, 0.0f, 0.0f});
    ExpectNear(view->GetAnchoredPosition(), {50.0f, 0.0f}, "read back");
    // A layout change after such a move starts from where the element now stands.
    view->SetSizeDelta({10.0f, 10.0f});
    ExpectNear(view->GetAnchoredPosition(), {50.0f, 0.0f}, "kept through a layout change");
    EXPECT_NEAR(view->GetPosition().x, 100.0f, 1e-3f);
    view->SetLocalPosition({20.0f, 0.0f, 0.0f});
    view->SetPivot({0.0f, 0.5f}); // the reference point moves 200 to the left, and the element with it
    // The local x of 20 is 40 in the world. Moving the pivot to the left edge shifts the reference
    // by 200 parent units, which is 400 world units.
    EXPECT_NEAR(view->GetPosition().x, 40.0f - 400.0f, 1e-3f);

    // An anchored position written right after a move wins over the move.
    view->SetPosition({30.0f, 30.0f, 0.0f});
    view->SetAnchoredPosition({-25.0f, 5.0f});
    ExpectNear(view->GetAnchoredPosition(), {-25.0f, 5.0f}, "written");
    const glm::vec2 pivotPoint = glm::vec2(view->GetPosition()) / 2.0f; // in the parent's units
    // The pivot is still at the left edge, so the anchored x of -25 counts from -200.
    ExpectNear(pivotPoint, {-200.0f - 25.0f, 5.0f}, "moved there");
}

TEST_F(LayoutRectTest, ReplacingAPlainTransformKeepsTheElementInPlace)
{
    // Pivot at the parent's lower-left: a centred anchor is then 200, 100 from the parent's origin.
    parent->SetPivot({0.0f, 0.0f});
    SceneObject* object = SceneObject::Create("Late");
    object->GetTransform()->SetParent(parent->GetTransform(), false);
    object->GetTransform()->SetLocalPosition({10.0f, 20.0f, 3.0f});
    LayoutRect* rect = object->AddComponent<LayoutRect>();
    // The new component starts with centred anchors, and 10 - 200 = -190 and 20 - 100 = -80
    // describe the place the object already had.
    ExpectNear(rect->GetAnchoredPosition(), {-190.0f, -80.0f}, "anchored position");
    // Recomputes the position from the layout values, which would move the element if the anchored
    // position had been derived wrongly. The depth of 3 must survive as well.
    rect->ResolveLayout();
    EXPECT_EQ(rect->GetLocalPosition(), glm::vec3(10.0f, 20.0f, 3.0f));
}

// With the lower anchor above the upper one the spread is -1, so the size is -400 x -200. Such a
// rectangle contains nothing, not even its own centre, and its corners remain ordinary numbers.
TEST_F(LayoutRectTest, InvertedAnchorsGiveAnEmptyRectangleWithFiniteValues)
{
    LayoutRect* rect = tesk::test::MakeRect(parent->GetSceneObject(), "Inverted",
        RectSpec{{1.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}});
    const engine::Rect area = rect->GetRect();
    EXPECT_LT(area.width, 0.0f);
    EXPECT_LT(area.height, 0.0f);
    EXPECT_FALSE(area.Contains({0.0f, 0.0f}));
    std::array<glm::vec3, 4> corners;
    rect->GetWorldCorners(corners);
    for (const glm::vec3& corner : corners) {
        EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y) && std::isfinite(corner.z));
    }
}

TEST_F(LayoutRectTest, ACopyKeepsItsLayout)
{
    LayoutRect* rect = tesk::test::MakeRect(parent->GetSceneObject(), "Original",
        RectSpec{{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, -12.0f}, {-8.0f, 30.0f}});
    SceneObject* copy = SceneObject::Instantiate(rect->GetSceneObject(), parent);
    // The copy's transform must itself be a layout rectangle; a plain transform would make the
    // cast null, and the assertion stops the test before it is used.
    auto* copied = dynamic_cast<LayoutRect*>(copy->GetTransform());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetAnchorMin(), rect->GetAnchorMin());
    EXPECT_EQ(copied->GetAnchorMax(), rect->GetAnchorMax());
    EXPECT_EQ(copied->GetPivot(), rect->GetPivot());
    EXPECT_EQ(copied->GetSizeDelta(), rect->GetSizeDelta());
    ExpectNear(copied->GetAnchoredPosition(), {0.0f, -12.0f}, "anchored position");
}

} // namespace
