/*
 * Checks what rays and swept boxes report: which colliders they meet, at what distance, point and
 * normal, and with which body and transform. The tests place boxes, hulls and spheres through the
 * fixture's helpers, cast, and look the hits up by scene object, because the order of a hit list
 * is not relied on. Most casts run without a step after the scene is built, so they depend on
 * queries seeing the current transforms. The last tests turn to the world itself: none exists
 * until something needs it, each engine has its own, and destroyed objects leave it at the end of
 * the frame.
 */
#include "tests/engine/physics/PhysicsFixture.h"

#include "engine/core/HeadlessPlatform.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace engine::test {
namespace {

const glm::quat kNoTurn(1.0f, 0.0f, 0.0f, 0.0f);
const glm::vec3 kDown(0.0f, -1.0f, 0.0f);

// Returns a pointer into the vector, or null if the object was not hit. The next cast into the
// same vector makes the pointer stale, so use it before casting again. If an object was hit more
// than once this shows only its first entry, which is why the tests check CountOf beforehand.
const CastHit* Find(const std::vector<CastHit>& hits, const SceneObject* object)
{
    auto it = std::find_if(hits.begin(), hits.end(), [object](const CastHit& h) { return h.collider->GetSceneObject() == object; });
    return it == hits.end() ? nullptr : &*it;
}

size_t CountOf(const std::vector<CastHit>& hits, const SceneObject* object)
{
    return static_cast<size_t>(std::count_if(hits.begin(), hits.end(), [object](const CastHit& h) { return h.collider->GetSceneObject() == object; }));
}

TEST_F(PhysicsTest, RayReportsNearestOrEveryColliderAlongIt)
{
    Physics::SetGravity(glm::vec3(0.0f));
    SceneObject* wall = StaticBox("Wall", {2, 0, 0});
    SceneObject* pinned = DynamicBox("Pinned", {5, 0, 0});
    Body(pinned)->SetKinematic(true);
    SceneObject* loose = DynamicBox("Loose", {8, 0, 0});
    // Spans y 2.5 to 3.5, so a ray along y = 0 passes below it. It is the fourth box in a scene
    // where three hits are expected.
    StaticBox("Aside", {5, 3, 0});

    CastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {2, 0, 0}}, hit)) << "the direction need not be unit length";
    EXPECT_EQ(hit.collider, ColliderOf(wall));
    EXPECT_EQ(hit.body, nullptr);
    EXPECT_EQ(hit.transform, wall->GetTransform());
    // The wall's near face is at 2 - 0.5 = 1.5. The distance is in world units: measured in
    // multiples of the direction, whose length is 2, it would be 0.75.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    EXPECT_NEAR(glm::distance(hit.point, glm::vec3(1.5f, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(hit.normal, glm::vec3(-1, 0, 0)), 0.0f, 1e-5f);

    std::vector<CastHit> hits;
    ASSERT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, hits), 3u);
    for (SceneObject* object : {wall, pinned, loose}) {
        SCOPED_TRACE(object->GetName());
        ASSERT_EQ(CountOf(hits, object), 1u);
        const CastHit* h = Find(hits, object);
        // The near faces lie at 1.5, 4.5 and 7.5. Static, kinematic and dynamic objects must all
        // be reported by the same cast, each with its own body, which for the wall is null.
        EXPECT_NEAR(h->distance, Pos(object).x - 0.5f, 1e-4f);
        EXPECT_EQ(h->body, Body(object));
        EXPECT_EQ(h->transform, object->GetTransform());
    }

    // From behind the first box the nearest is the second.
    ASSERT_TRUE(Physics::Raycast({3, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, ColliderOf(pinned));
}

// The probes of the hidden-piece test start inside the piece and look up.
TEST_F(PhysicsTest, RayStartingInsideAColliderDoesNotMeetIt)
{
    SceneObject* piece = StaticBox("Piece", {0, 0, 0});
    SceneObject* cover = StaticBox("Cover", {0, 2, 0});
    CastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.003f, 0, -0.001f}, {0, 1, 0}, hit));
    EXPECT_EQ(hit.collider, ColliderOf(cover));
    // The ray starts at y = 0 and the cover's underside is at 2 - 0.5 = 1.5. A hit on the piece
    // itself would give a distance of at most 0.5.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    std::vector<CastHit> hits;
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 1, 0}, hits), 1u);
    EXPECT_EQ(Find(hits, piece), nullptr);
}

TEST_F(PhysicsTest, CastDistanceIsUnlimited)
{
    SceneObject* far = StaticBox("Far", {0, 0, 5000});
    CastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, ColliderOf(far));
    // The tolerance is wider than elsewhere because neighbouring floats near 5000 are about 0.0005
    // apart, so 1e-4 could not be told from rounding.
    EXPECT_NEAR(hit.distance, 4999.5f, 1e-2f);
    std::vector<CastHit> hits;
    // Starting 4000 behind the origin, the box travels 9000 - 0.5 - 0.25 = 8999.25 before it
    // touches.
    EXPECT_EQ(Physics::BoxCastAll({0, 0, -4000}, glm::vec3(0.25f), {0, 0, 1}, kNoTurn, hits), 1u);
}

// A script moves an object and casts at once, in the same frame, with no fixed step between.
TEST_F(PhysicsTest, CastsSeeTransformsAsTheyAreNow)
{
    struct Case {
        const char* name;
        void (*make)(SceneObject* object);
    };
    const Case cases[] = {
        {"static", [](SceneObject*) {}},
        {"kinematic", [](SceneObject* o) { o->AddComponent<RigidBody>()->SetKinematic(true); }},
        {"dynamic", [](SceneObject* o) { o->AddComponent<RigidBody>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* object = StaticBox("Box", {0, 0, 0});
        c.make(object);
        // Puts the object into the world at its old pose first. Without this step the casts below
        // could pass merely because the object was registered late, at its new pose.
        Step();
        Place(object, {4, 1, 0});
        object->GetTransform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
        // The local y axis, now three times as long, points along world x after the turn. The box
        // therefore covers x from 2.5 to 5.5 and y from 0.5 to 1.5. If the turn were missed its
        // top would be at 2.5.
        object->GetTransform()->SetLocalScale({1, 3, 1});
        EXPECT_EQ(Down(0, 0).collider, nullptr);
        CastHit hit = Down(4, 0);
        EXPECT_EQ(hit.collider, ColliderOf(object));
        EXPECT_NEAR(hit.point.y, 1.5f, 1e-4f) << "turned on its side, its long axis lies flat";
        std::vector<CastHit> hits;
        // The swept box covers x from 5.1 to 5.3, which is inside the stretched box but beyond
        // 4.5, where an unscaled one would end.
        EXPECT_EQ(Physics::BoxCastAll({5.2f, 5, 0}, glm::vec3(0.1f), kDown, kNoTurn, hits), 1u);
        SceneObject::Destroy(object);
        // Destruction takes effect at the end of a frame, so this step clears the scene before the
        // next case puts its box at the origin.
        Step();
    }
}

TEST_F(PhysicsTest, UnusableCastArgumentsGiveNoHits)
{
    // Lies straight below the origins used here, so a cast that quietly repaired its arguments
    // could hit it and fail the test.
    StaticBox("Box", {0, 0, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        glm::vec3 origin;
        glm::vec3 direction;
        glm::vec3 halfExtents;
        glm::quat orientation;
    };
    const Case cases[] = {
        {"zero direction", {0, 5, 0}, {0, 0, 0}, glm::vec3(0.5f), kNoTurn},
        {"NaN direction", {0, 5, 0}, {0, nan, 0}, glm::vec3(0.5f), kNoTurn},
        {"infinite direction", {0, 5, 0}, {0, -inf, 0}, glm::vec3(0.5f), kNoTurn},
        {"NaN origin", {nan, 5, 0}, kDown, glm::vec3(0.5f), kNoTurn},
        {"infinite origin", {0, inf, 0}, kDown, glm::vec3(0.5f), kNoTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CastHit hit;
        // Stale contents on purpose, here and in the three-element vectors: a refused cast must
        // still clear its output, so a caller that ignores the return value does not read old
        // hits.
        hit.distance = 7.0f;
        EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, hit));
        EXPECT_EQ(hit.collider, nullptr);
        std::vector<CastHit> hits(3);
        EXPECT_EQ(Physics::RaycastAll(c.origin, c.direction, hits), 0u);
        EXPECT_TRUE(hits.empty());
        hits.resize(3);
        EXPECT_EQ(Physics::BoxCastAll(c.origin, c.halfExtents, c.direction, c.orientation, hits), 0u);
        EXPECT_TRUE(hits.empty());
    }
    CastHit huge;
    // Squaring 3e38 overflows a float, so a plain length computation would turn this finite
    // direction into an infinite one. It must be normalized in a way that survives that.
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -3e38f, 0}, huge)) << "a huge direction is still a direction";

    // Half extents and orientation matter only to the box cast, so the rays are not tried here. A
    // zero quaternion describes no rotation and cannot be normalized.
    const Case boxCases[] = {
        {"NaN half extents", {0, 5, 0}, kDown, {0.5f, nan, 0.5f}, kNoTurn},
        {"zero orientation", {0, 5, 0}, kDown, glm::vec3(0.5f), glm::quat(0, 0, 0, 0)},
        {"NaN orientation", {0, 5, 0}, kDown, glm::vec3(0.5f), glm::quat(nan, 0, 0, 0)},
    };
    for (const Case& c : boxCases) {
        SCOPED_TRACE(c.name);
        std::vector<CastHit> hits(3);
        EXPECT_EQ(Physics::BoxCastAll(c.origin, c.halfExtents, c.direction, c.orientation, hits), 0u);
        EXPECT_TRUE(hits.empty());
    }
}

// The downward try of a dropped piece: a box from 10 above, straight down, over the pieces.
TEST_F(PhysicsTest, BoxCastMeetsWhatLiesUnderItsFootprintOnce)
{
    SceneObject* floor = Floor();
    SceneObject* under = StaticBox("Under", {0, 0.25f, 0}, glm::vec3(0.5f));
    // Covers x from 0.25 to 0.75, so it reaches under the swept box, whose footprint ends at 0.35.
    // Beside starts at 0.75 and stays clear of it.
    SceneObject* edge = StaticBox("Edge", {0.5f, 0.25f, 0.3f}, glm::vec3(0.5f));
    SceneObject* beside = StaticBox("Beside", {1.0f, 0.25f, 0}, glm::vec3(0.5f));
    SceneObject* trigger = StaticBox("Trigger", {0, 2, 0}, glm::vec3(0.5f));
    // Triggers are reported like solid colliders, and they do not stop the sweep from reaching
    // what lies below.
    ColliderOf(trigger)->SetTrigger(true);

    std::vector<CastHit> hits;
    Physics::BoxCastAll({0, 10, 0}, glm::vec3(0.35f), kDown, kNoTurn, hits);
    for (SceneObject* object : {floor, under, edge, trigger}) {
        SCOPED_TRACE(object->GetName());
        ASSERT_EQ(CountOf(hits, object), 1u);
        EXPECT_EQ(Find(hits, object)->transform, object->GetTransform());
    }
    EXPECT_EQ(Find(hits, beside), nullptr);
    EXPECT_EQ(hits.size(), 4u);
    // Start height less the cast's half height and the top of the piece: 10 - 0.35 - 0.5 = 9.15.
    // The trigger's top is at 2.25, which gives 7.4.
    EXPECT_NEAR(Find(hits, under)->distance, 10.0f - 0.35f - 0.5f, 0.02f);
    EXPECT_NEAR(Find(hits, trigger)->distance, 10.0f - 0.35f - 2.25f, 0.02f);
    EXPECT_NEAR(glm::distance(Find(hits, under)->normal, glm::vec3(0, 1, 0)), 0.0f, 0.02f);
}

TEST_F(PhysicsTest, BoxCastIncludesWhatItOverlapsWhereItStarts)
{
    Floor();
    SceneObject* inside = StaticBox("Inside", {0, 0.5f, 0});
    // Spans x from 0.5 to 1.5, while the cast starts out to 0.6, so they overlap by only 0.1.
    SceneObject* halfIn = DynamicBox("HalfIn", {1.0f, 0.5f, 0});
    Body(halfIn)->SetKinematic(true);
    SceneObject* ahead = StaticBox("Ahead", {0, 0.5f, 4});

    std::vector<CastHit> hits;
    Physics::BoxCastAll({0, 0.5f, 0}, glm::vec3(0.6f), {0, 0, 1}, kNoTurn, hits);
    for (SceneObject* object : {inside, halfIn}) {
        SCOPED_TRACE(object->GetName());
        ASSERT_EQ(CountOf(hits, object), 1u);
        const CastHit* h = Find(hits, object);
        EXPECT_EQ(h->distance, 0.0f);
        // With an initial overlap there is no face that was met first, so the normal is the
        // reverse of the cast direction and the distance is exactly zero.
        EXPECT_EQ(h->normal, glm::vec3(0, 0, -1));
    }
    EXPECT_EQ(Find(hits, halfIn)->body, Body(halfIn));
    ASSERT_EQ(CountOf(hits, ahead), 1u);
    EXPECT_NEAR(Find(hits, ahead)->distance, 4.0f - 0.5f - 0.6f, 0.02f);
    EXPECT_EQ(hits.size(), 4u) << "the floor it starts on as well";
}

// A box of half extent 0.25 dropped from (0, 10, 0) onto each kind of shape, and started inside it.
TEST_F(PhysicsTest, BoxCastMeetsEachShapeWhereItTouches)
{
    struct Case {
        const char* name;
        // A std::function rather than a plain function pointer, because some cases capture the
        // hull points or the edge rotation by reference. Both are locals declared before the table
        // and outlive it.
        std::function<void(SceneObject*)> build;
        // Expected travel of the cast's centre. For the plain box it is 10 - 0.25 - 0.5 = 9.25.
        // The box scaled off centre spans y from 0 to 2, hence 7.75, as for the pyramid with its
        // apex at 2.
        float distance;
        float tolerance;
        bool checkNormal;
        // Orientation of the cast, not of the shape. The default lets a case leave it out when the
        // cast is not turned.
        glm::quat turn = glm::quat(1, 0, 0, 0);
    };
    const std::vector<glm::vec3> pyramid = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}};
    const glm::quat onEdge = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1));
    const Case cases[] = {
        {"box", [](SceneObject* o) { AddBox(o); }, 9.25f, 1e-4f, true},
        {"box turned about y", [](SceneObject* o) { AddBox(o); o->GetTransform()->SetRotation(glm::angleAxis(0.6f, glm::vec3(0, 1, 0))); }, 9.25f, 1e-4f, true},
        {"box on its edge", [&](SceneObject* o) { AddBox(o); o->GetTransform()->SetRotation(onEdge); }, 10.0f - 0.25f - std::sqrt(0.5f), 1e-4f, false},
        // The cast's bottom edge crosses the box's top edge: only an axis across both edges shows
        // how far apart they are.
        {"edge across edge", [&](SceneObject* o) { AddBox(o); o->GetTransform()->SetRotation(onEdge); },
            10.0f - std::sqrt(0.5f) - 0.25f * std::sqrt(2.0f), 1e-4f, false, glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0))},
        {"box scaled off centre", [](SceneObject* o) { AddBox(o, {1, 1, 1}, {0, 0.5f, 0}); o->GetTransform()->SetLocalScale({1, 2, 1}); }, 10.0f - 0.25f - 2.0f, 1e-4f, true},
        {"hull apex", [&](SceneObject* o) { o->AddComponent<ConvexHullCollider>()->SetPoints(pyramid); }, 7.75f, 1e-4f, true},
        {"flat hull", [](SceneObject* o) { o->AddComponent<ConvexHullCollider>()->SetPoints({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}); }, 9.75f, 1e-4f, true},
        {"sphere", [](SceneObject* o) { o->AddComponent<SphereCollider>(); }, 9.25f, 0.02f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* object = Make("Shape", {0, 0, 0});
        c.build(object);
        std::vector<CastHit> hits;
        ASSERT_EQ(Physics::BoxCastAll({0, 10, 0}, glm::vec3(0.25f), kDown, c.turn, hits), 1u);
        EXPECT_EQ(hits[0].collider, ColliderOf(object));
        EXPECT_NEAR(hits[0].distance, c.distance, c.tolerance);
        if (c.checkNormal) {
            EXPECT_NEAR(glm::distance(hits[0].normal, glm::vec3(0, 1, 0)), 0.0f, 0.05f);
            EXPECT_NEAR(hits[0].point.y, 10.0f - 0.25f - c.distance, 2.0f * c.tolerance) << "where the box's bottom meets it";
        }
        // Started where it overlaps the shape.
        ASSERT_EQ(Physics::BoxCastAll({0.1f, 0.2f, 0}, glm::vec3(0.25f), {1, 0, 0}, kNoTurn, hits), 1u);
        // The start box covers y from -0.05 to 0.45, low enough to overlap even the flat hull,
        // which has no thickness at y = 0. The contact point reported for an overlap is the centre
        // of the cast.
        EXPECT_EQ(hits[0].distance, 0.0f);
        EXPECT_EQ(hits[0].normal, glm::vec3(-1, 0, 0));
        EXPECT_EQ(hits[0].point, glm::vec3(0.1f, 0.2f, 0));
        // Beside it, sweeping past.
        EXPECT_EQ(Physics::BoxCastAll({2.5f, 10, 0}, glm::vec3(0.25f), kDown, kNoTurn, hits), 0u);
        SceneObject::Destroy(object);
        // Removes the shape before the next one is built in the same place, or the count of one
        // hit would fail.
        Step();
    }
}

TEST_F(PhysicsTest, BoxCastMeetsASlopedFaceSideways)
{
    SceneObject* pyramid = Make("Pyramid", {0, 0, 0});
    pyramid->AddComponent<ConvexHullCollider>()->SetPoints({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}});
    std::vector<CastHit> hits;
    ASSERT_EQ(Physics::BoxCastAll({5, 0.5f, 0}, glm::vec3(0.25f), {-1, 0, 0}, kNoTurn, hits), 1u);
    // The box's lower near edge meets the face x + y / 2 = 1.
    EXPECT_NEAR(hits[0].distance, 5.0f - 1.125f, 1e-4f);
    // The sloped face holds (1, 0) and (0, 2) in x and y, so its normal is along (2, 1, 0). The
    // cast's lower edge is at y = 0.25 and touches at x = 0.875, which puts the centre at 1.125.
    EXPECT_NEAR(glm::distance(hits[0].normal, glm::normalize(glm::vec3(2, 1, 0))), 0.0f, 1e-4f);
    EXPECT_NEAR(hits[0].point.x + hits[0].point.y / 2.0f, 1.0f, 1e-3f) << "on the face";

    // Turned so that none of its edges runs along the face's: its lowest corner along the face's
    // normal meets the face first.
    const glm::quat turn = glm::angleAxis(0.5f, glm::normalize(glm::vec3(1, 2, 3)));
    const glm::vec3 n = glm::normalize(glm::vec3(2, 1, 0));
    float nearest = 1e9f;
    // The three low bits of the index pick the sign along each axis, giving all eight corners. The
    // smallest projection onto the normal belongs to the corner that touches first.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        nearest = std::min(nearest, glm::dot(n, turn * (0.25f * sign)));
    }
    // The face is the plane n·p = 2/√5. Moving by d along -x lowers n·p by d times n.x, so the gap
    // is divided by n.x. For an unturned box this gives (10.5 - 0.75 - 2) / 2 = 3.875, the
    // distance found above.
    const float expected = (glm::dot(n, glm::vec3(5, 0.5f, 0)) + nearest - 2.0f / std::sqrt(5.0f)) / n.x;
    ASSERT_EQ(Physics::BoxCastAll({5, 0.5f, 0}, glm::vec3(0.25f), {-1, 0, 0}, turn, hits), 1u);
    EXPECT_NEAR(hits[0].distance, expected, 1e-4f);
    EXPECT_NEAR(glm::distance(hits[0].normal, n), 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, BoxCastTurnsWithItsOrientation)
{
    SceneObject* alongX = StaticBox("AlongX", {1.5f, 0, 0}, glm::vec3(0.5f));
    SceneObject* alongZ = StaticBox("AlongZ", {0, 0, 1.5f}, glm::vec3(0.5f));
    // Reaches 2 along x but only 0.1 along z. It covers one box at 1.5 and misses the other, and a
    // quarter turn about y swaps the two.
    const glm::vec3 thin(2.0f, 0.1f, 0.1f);
    std::vector<CastHit> hits;
    Physics::BoxCastAll({0, 5, 0}, thin, kDown, kNoTurn, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, ColliderOf(alongX));
    Physics::BoxCastAll({0, 5, 0}, thin, kDown, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, ColliderOf(alongZ));
}

TEST_F(PhysicsTest, CastsWithoutAWorldFindNothing)
{
    // The test means something only while no world exists, so nothing with a collider or body may
    // be created before this line.
    ASSERT_EQ(PhysicsWorld::Find(), nullptr);
    CastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 1, 0}, hit));
    std::vector<CastHit> hits(2);
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 1, 0}, hits), 0u);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(PhysicsWorld::Find(), nullptr) << "a cast makes no world";
}

TEST_F(PhysicsTest, EachEngineHasAWorldOfItsOwn)
{
    SceneObject* mine = StaticBox("Mine", {0, 0, 0});
    {
        // The newest engine becomes the current one, so the static calls and the helpers below act
        // on its world. When the block ends the first engine is current again, with its single
        // collider untouched.
        engine::Engine other(std::make_unique<HeadlessPlatform>());
        EXPECT_EQ(Down(0, 0).collider, nullptr);
        SceneObject* theirs = StaticBox("Theirs", {0, 0, 0});
        EXPECT_EQ(Down(0, 0).collider, ColliderOf(theirs));
        other.Step();
    }
    EXPECT_EQ(Down(0, 0).collider, ColliderOf(mine));
    EXPECT_EQ(PhysicsWorld::Get().ColliderCount(), 1u);
}

TEST_F(PhysicsTest, DestroyedObjectsLeaveTheWorld)
{
    SceneObject* a = DynamicBox("A", {0, 0, 0});
    SceneObject* b = StaticBox("B", {3, 0, 0});
    // The raw pointer dangles once the object is destroyed. The Ref becomes empty instead, so it
    // can still be tested after the step.
    const Ref<Collider> ref(ColliderOf(a));
    // An object with both a body and a collider counts once, and so does a collider without a
    // body.
    EXPECT_EQ(PhysicsWorld::Get().SimulatedObjectCount(), 2u);
    SceneObject::Destroy(a);
    EXPECT_EQ(Down(0, 0).collider, ColliderOf(a)) << "destruction waits for the end of the frame";
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(Down(0, 0).collider, nullptr);
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 0u);
    EXPECT_EQ(PhysicsWorld::Get().SimulatedObjectCount(), 1u);
    // Destroys only the component. The scene object lives on, but with no collider or body left it
    // is no longer simulated.
    SceneObject::Destroy(ColliderOf(b));
    Step();
    EXPECT_EQ(PhysicsWorld::Get().SimulatedObjectCount(), 0u);
    EXPECT_EQ(Down(3, 0).collider, nullptr);
}

} // namespace
} // namespace engine::test
