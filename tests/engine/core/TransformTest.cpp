/*
 * Checks transforms in isolation and in hierarchies: Euler angle conversion, world and local
 * poses, reparenting, sibling order, rotation about a point and looking at a target. Angles are in
 * degrees, with x as pitch, y as yaw and z as roll; forward is +z, right is +x and up is +y. The
 * helpers compare positions, rotations and angles with tolerances and print both values on
 * failure. The parented tests share one parent and child, whose offset, quarter turn and doubled
 * scale make each part of the composition show in the result.
 */
#include "tests/support/EngineFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtx/string_cast.hpp>

#include <cmath>
#include <string>

namespace engine {
namespace {

// An absolute distance, not a relative one, so it suits the small coordinates used here.
constexpr float kTolerance = 1e-4f;

::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = kTolerance)
{
    // A NaN component makes this comparison false, so it ends in the failure below.
    if (glm::length(actual - expected) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << glm::to_string(actual) << " is not " << glm::to_string(expected);
}

// Same rotation: q and -q are one rotation.
::testing::AssertionResult SameRotation(const glm::quat& actual, const glm::quat& expected)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, so this
    // limit lets through rotations up to about half a degree apart. The absolute value makes q and
    // -q equal.
    if (std::abs(glm::dot(actual, expected)) >= 1.0f - 1e-5f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << glm::to_string(actual) << " is not " << glm::to_string(expected);
}

// Angles compared around the circle, each also required to lie in [0, 360).
::testing::AssertionResult SameAngles(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int i = 0; i < 3; ++i) {
        if (actual[i] < 0.0f || actual[i] >= 360.0f) {
            return ::testing::AssertionFailure() << glm::to_string(actual) << " leaves [0, 360)";
        }
        // Takes the shorter way round the circle: 359.995 against 0 has a gap of 359.995, but 360
        // minus that is 0.005, which is within the limit of 0.01 degrees.
        const float gap = std::fmod(std::abs(actual[i] - expected[i]), 360.0f);
        if (std::min(gap, 360.0f - gap) > 1e-2f) {
            return ::testing::AssertionFailure() << glm::to_string(actual) << " is not " << glm::to_string(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

class TransformTest : public tesk::test::EngineFixture {
protected:
    Transform* Make(const std::string& name = "Object") { return SceneObject::Create(name)->GetTransform(); }
};

// Angles to set, and the angles expected when they are read back.
struct EulerCase {
    glm::vec3 in;
    glm::vec3 out;
};

TEST_F(TransformTest, EulerAnglesRoundTripIntoTheCanonicalRange)
{
    // Pitch reads back in [0, 90] or [270, 360). Past the vertical it is mirrored and yaw and roll
    // each gain 180: {100, 30, 40} gives 180 - 100 = 80, 30 + 180 = 210 and 40 + 180 = 220. At a
    // pitch of 90 the roll is taken from the yaw, 30 - 20 = 10; at -90 it is added, 30 + 20 = 50.
    const EulerCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{0, 450, 0}, {0, 90, 0}},
        {{45, 200, 300}, {45, 200, 300}},
        {{-60, -120, -150}, {300, 240, 210}},
        // Pitch past the vertical comes back as the same rotation reached from the other side.
        {{120, 0, 0}, {60, 180, 180}},
        {{100, 30, 40}, {80, 210, 220}},
        {{-100, 0, 0}, {280, 180, 180}},
        // Straight up or down, roll and yaw turn about one axis: it all goes into yaw.
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 30, 20}, {90, 10, 0}},
        {{-90, 30, 20}, {270, 50, 0}},
    };
    for (const EulerCase& c : cases) {
        SCOPED_TRACE(glm::to_string(c.in));
        Transform* t = Make();
        t->SetLocalEulerAngles(c.in);
        EXPECT_TRUE(SameAngles(t->GetLocalEulerAngles(), c.out));
        // The angles read back give the rotation that was set.
        EXPECT_TRUE(SameRotation(QuatFromEuler(t->GetLocalEulerAngles()), t->GetLocalRotation()));
        // Checks the table row as well: both triples must describe one rotation.
        EXPECT_TRUE(SameRotation(t->GetLocalRotation(), QuatFromEuler(c.out)));
    }
}

// A vector and what it becomes once turned by the Euler angles.
struct TurnCase {
    glm::vec3 euler;
    glm::vec3 vector;
    glm::vec3 turned;
};

TEST_F(TransformTest, EulerAnglesApplyRollThenPitchThenYaw)
{
    // The sine and cosine of 45 degrees, for the last row.
    const float h = std::sqrt(0.5f);
    // The rows with two angles fix the order. For {30, 90, 0}, pitch takes forward to (0, -0.5,
    // 0.866) and yaw then swings it to (0.866, -0.5, 0). Yaw first would give (1, 0, 0), which a
    // pitch about x leaves as it is, so the row would fail.
    const TurnCase cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw turns forward to the right
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch turns forward down
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // roll turns right up
        // Pitch then yaw: the lowered forward swings round to the right, still lowered.
        {{30, 90, 0}, {0, 0, 1}, {std::cos(glm::radians(30.0f)), -0.5f, 0}},
        // Roll then pitch: right rolled up, then pitched (about x) towards the back.
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
        // Roll then yaw: right rolled up stays up whatever the yaw.
        {{0, 45, 90}, {1, 0, 0}, {0, 1, 0}},
        {{0, 45, 0}, {0, 0, 1}, {h, 0, h}},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(glm::to_string(c.euler));
        EXPECT_TRUE(Near(QuatFromEuler(c.euler) * c.vector, c.turned));
    }
    Transform* t = Make();
    t->SetEulerAngles({0, 90, 0});
    EXPECT_TRUE(Near(t->Forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(t->Right(), {0, 0, -1}));
    EXPECT_TRUE(Near(t->Up(), {0, 1, 0}));
}

// Gives the tests a parent at (10, 0, 0), yawed by 90 and scaled by 2, with a child one unit along
// its local forward.
class ParentedTransformTest : public TransformTest {
protected:
    void SetUp() override
    {
        parent = Make("Parent");
        parent->SetLocalPosition({10, 0, 0});
        parent->SetLocalEulerAngles({0, 90, 0});
        parent->SetLocalScale({2, 2, 2});
        child = Make("Child");
        // Passing false keeps the child's local pose. Keeping the world pose would leave the child
        // at world scale 1 with a local scale of 0.5, and the world scale of 2 expected below
        // would not hold.
        child->SetParent(parent, false);
        child->SetLocalPosition({0, 0, 1});
    }

    Transform* parent = nullptr;
    Transform* child = nullptr;
};

TEST_F(ParentedTransformTest, WorldPoseComposesTheParentsPositionRotationAndScale)
{
    // Local forward 1, scaled by 2, turned to +x, offset by the parent.
    EXPECT_TRUE(Near(child->GetPosition(), {12, 0, 0}));
    EXPECT_TRUE(Near(child->GetLossyScale(), {2, 2, 2}));

    // Yaws add up along the hierarchy: 90 from the parent and 90 here make 180, so forward points
    // to -z.
    child->SetLocalEulerAngles({0, 90, 0});
    EXPECT_TRUE(SameAngles(child->GetEulerAngles(), {0, 180, 0}));
    EXPECT_TRUE(Near(child->Forward(), {0, 0, -1}));

    // Setting a world position undoes the parent: (10, 4, 0) less its offset is (0, 4, 0), the yaw
    // leaves y alone, and dividing by the scale of 2 gives (0, 2, 0).
    child->SetPosition({10, 4, 0});
    EXPECT_TRUE(Near(child->GetLocalPosition(), {0, 2, 0}));
    EXPECT_TRUE(Near(child->GetPosition(), {10, 4, 0}));

    // To face the world axes under a parent yawed by 90, the child needs a local yaw of -90, which
    // reads back as 270.
    child->SetRotation(QuatFromEuler({0, 0, 0}));
    EXPECT_TRUE(SameAngles(child->GetLocalEulerAngles(), {0, 270, 0}));

    // A grandchild composes both.
    Transform* grandchild = Make("Grandchild");
    grandchild->SetParent(child, false);
    grandchild->SetLocalPosition({1, 0, 0});
    EXPECT_TRUE(Near(grandchild->GetPosition(), child->TransformPoint({1, 0, 0})));
    EXPECT_TRUE(Near(grandchild->GetLossyScale(), {2, 2, 2}));
}

TEST_F(ParentedTransformTest, SetParentKeepsTheWorldPoseOrTheLocalPoseAsAsked)
{
    Transform* other = Make("Other");
    other->SetLocalPosition({0, 5, 0});
    other->SetLocalEulerAngles({0, 0, 90});
    // The scales here are uniform, so the old world pose can be expressed exactly under the new
    // parent: a world scale of 2 under a scale of 4 becomes a local scale of 0.5.
    other->SetLocalScale({4, 4, 4});

    child->SetLocalEulerAngles({10, 20, 30});
    const glm::vec3 position = child->GetPosition();
    const glm::quat rotation = child->GetRotation();
    const glm::vec3 scale = child->GetLossyScale();
    child->SetParent(other);
    EXPECT_EQ(child->GetParent(), other);
    EXPECT_TRUE(Near(child->GetPosition(), position));
    EXPECT_TRUE(SameRotation(child->GetRotation(), rotation));
    EXPECT_TRUE(Near(child->GetLossyScale(), scale));

    const glm::vec3 localPosition = child->GetLocalPosition();
    const glm::quat localRotation = child->GetLocalRotation();
    // With false the local pose stays and the world pose changes with the parent.
    child->SetParent(parent, false);
    EXPECT_TRUE(Near(child->GetLocalPosition(), localPosition));
    EXPECT_TRUE(SameRotation(child->GetLocalRotation(), localRotation));
    EXPECT_TRUE(Near(child->GetPosition(), parent->TransformPoint(localPosition)));

    // To the root, keeping the world pose: the local scale becomes the world one.
    const glm::vec3 before = child->GetPosition();
    const glm::vec3 worldScale = child->GetLossyScale();
    child->SetParent(nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(Near(child->GetLocalPosition(), before));
    EXPECT_TRUE(Near(child->GetLocalScale(), worldScale));
    // The local scale was left at 0.5 by the move under the other object, and the parent's scale
    // of 2 brings it back to 1.
    EXPECT_TRUE(Near(worldScale, {1, 1, 1}));
}

TEST_F(ParentedTransformTest, SetParentRefusesADescendant)
{
    // Accepting this would make a loop of parents. The call must leave both links as they were and
    // write one log line.
    parent->SetParent(child);
    EXPECT_EQ(parent->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(ParentedTransformTest, TransformPointAndInverseTransformPointRoundTrip)
{
    child->SetLocalEulerAngles({15, 40, 70});
    // An uneven scale together with a rotation shows up an inverse that undoes the steps in the
    // wrong order. Both directions of the round trip are checked.
    child->SetLocalScale({1, 3, 0.5f});
    const glm::vec3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 9}};
    for (const glm::vec3& p : points) {
        SCOPED_TRACE(glm::to_string(p));
        EXPECT_TRUE(Near(child->InverseTransformPoint(child->TransformPoint(p)), p));
        EXPECT_TRUE(Near(child->TransformPoint(child->InverseTransformPoint(p)), p));
    }
    EXPECT_TRUE(Near(child->TransformPoint({0, 0, 0}), child->GetPosition()));
    // The same input separates the three conversions under this parent. A point is scaled, turned
    // and offset, giving 10 + 2 = 12; a direction is only turned and keeps length 1; a vector is
    // turned and scaled to length 2.
    EXPECT_TRUE(Near(parent->TransformPoint({0, 0, 1}), {12, 0, 0}));
    EXPECT_TRUE(Near(parent->TransformDirection({0, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(Near(parent->TransformVector({0, 0, 1}), {2, 0, 0}));
    EXPECT_TRUE(Near(parent->InverseTransformVector({2, 0, 0}), {0, 0, 1}));
    EXPECT_TRUE(Near(parent->InverseTransformDirection({1, 0, 0}), {0, 0, 1}));
}

TEST_F(TransformTest, SiblingIndexOrdersChildren)
{
    Transform* parent = Make("Parent");
    Transform* a = Make("A");
    Transform* b = Make("B");
    Transform* c = Make("C");
    for (Transform* t : {a, b, c}) {
        t->SetParent(parent);
    }
    // Joins the children's names in index order, so a whole ordering is compared as one string.
    auto order = [&] {
        std::string names;
        for (int i = 0; i < parent->ChildCount(); ++i) {
            names += parent->GetChild(i)->GetSceneObject()->GetName();
        }
        return names;
    };
    EXPECT_EQ(order(), "ABC");
    EXPECT_EQ(c->GetSiblingIndex(), 2);
    c->SetSiblingIndex(0);
    EXPECT_EQ(order(), "CAB");
    c->SetAsLastSibling();
    EXPECT_EQ(order(), "ABC");
    b->SetAsFirstSibling();
    EXPECT_EQ(order(), "BAC");
    // An index past the end means last, so A lands at index 2 of three.
    a->SetSiblingIndex(99);
    EXPECT_EQ(order(), "BCA");
    EXPECT_EQ(a->GetSiblingIndex(), 2);
    // Reading out of range, on either side, gives null and does not clamp as setting does.
    EXPECT_EQ(parent->GetChild(3), nullptr);
    EXPECT_EQ(parent->GetChild(-1), nullptr);
    EXPECT_TRUE(a->IsChildOf(parent));
    EXPECT_FALSE(parent->IsChildOf(a));
    EXPECT_EQ(parent->Find("C"), c);
}

TEST_F(TransformTest, RotateAroundMovesAndTurnsAboutAWorldPoint)
{
    Transform* t = Make();
    t->SetPosition({1, 0, 0});
    // A quarter turn about +y takes right to -z, so the position moves to (0, 0, -1), and the
    // object's own rotation gains the same yaw.
    t->RotateAround({0, 0, 0}, {0, 1, 0}, 90);
    EXPECT_TRUE(Near(t->GetPosition(), {0, 0, -1}));
    EXPECT_TRUE(SameAngles(t->GetEulerAngles(), {0, 90, 0}));

    t->SetPosition({3, 2, 0});
    // The first argument is w, so this is the identity and clears the yaw left by the turn above.
    t->SetRotation(glm::quat(1, 0, 0, 0));
    // The offset from the pivot is (1, 0, 0); half a turn makes it (-1, 0, 0), which puts the
    // object at (1, 2, 0).
    t->RotateAround({2, 2, 0}, {0, 0, 1}, 180);
    EXPECT_TRUE(Near(t->GetPosition(), {1, 2, 0}));
    EXPECT_TRUE(Near(t->Right(), {-1, 0, 0}));

    // Under a parent the point and axis are still world ones.
    Transform* parent = Make("Parent");
    parent->SetLocalPosition({0, 10, 0});
    parent->SetLocalScale({3, 3, 3});
    Transform* child = Make("Child");
    child->SetParent(parent, false);
    child->SetPosition({1, 10, 0});
    // The world offset (1, 0, 0) turns to (0, 0, 1). The parent's scale of 3 must not stretch it.
    child->RotateAround({0, 10, 0}, {0, 1, 0}, -90);
    EXPECT_TRUE(Near(child->GetPosition(), {0, 10, 1}));
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTargetWithUpKeptUp)
{
    Transform* t = Make();
    t->SetPosition({1, 2, 3});
    // Ahead, right, behind, and two slanted targets. None is straight above or below, so the
    // checks for no roll and for up staying up have a definite answer.
    const glm::vec3 targets[] = {{1, 2, 10}, {5, 2, 3}, {1, 2, -7}, {4, 6, 3}, {0, -3, 8}};
    for (const glm::vec3& target : targets) {
        SCOPED_TRACE(glm::to_string(target));
        t->LookAt(target);
        EXPECT_TRUE(Near(t->Forward(), glm::normalize(target - glm::vec3(1, 2, 3))));
        EXPECT_NEAR(t->Right().y, 0.0f, kTolerance) << "no roll";
        EXPECT_GT(t->Up().y, 0.0f);
    }
    t->LookAt({5, 2, 3});
    EXPECT_TRUE(SameAngles(t->GetEulerAngles(), {0, 90, 0}));

    // Straight up: any roll will do, but forward must still point there.
    t->LookAt({1, 9, 3});
    EXPECT_TRUE(Near(t->Forward(), {0, 1, 0}));

    // Under a rotated parent the result is still a world direction.
    Transform* parent = Make("Parent");
    parent->SetLocalEulerAngles({0, 45, 30});
    Transform* child = Make("Child");
    child->SetParent(parent, false);
    child->LookAt(child->GetPosition() + glm::vec3(0, 0, -1));
    EXPECT_TRUE(Near(child->Forward(), {0, 0, -1}));
}

} // namespace
} // namespace engine
