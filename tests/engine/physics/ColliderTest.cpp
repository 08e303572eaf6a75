/*
 * Checks colliders through the physics world's public face: each test builds objects with the
 * fixture's helpers, then asks either a cast or a simulated fall where the surface is. Casts are
 * compared with distances worked out by hand, and bodies with the height at which their shape
 * should come to rest. The tests share one world through the fixture, so tests that loop over
 * cases destroy their objects and step before building the next ones at the same place. Several
 * tests change a collider and cast with no step in between, which requires the change to reach the
 * world at once.
 */
#include "tests/engine/physics/PhysicsFixture.h"

#include <functional>
#include <vector>

namespace engine::test {
namespace {

glm::quat AboutY(float degrees)
{
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

// Where a ray meets each kind of shape: size, centre, scale and rotation of the object all count,
// and Bullet's collision margin must not move the surface. A negative distance: the ray misses.
TEST_F(PhysicsTest, RaysMeetEachShapeOnItsSurface)
{
    // The build function receives a new object at the origin. The direction need not have unit
    // length, while the distance is in world units along it. The normal is not looked at when a
    // miss is expected.
    struct Case {
        const char* name;
        std::function<void(SceneObject*)> build;
        glm::vec3 origin;
        glm::vec3 direction;
        float distance;
        glm::vec3 normal;
    };
    // A square base of side 2 at y = 0 with its tip at y = 2. The last point lies inside and must
    // make no difference to the surface.
    const std::vector<glm::vec3> pyramid = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}, {0, 0.5f, 0}};
    // Three of the distances worked out: "sphere stays round" has radius 0.5 times the largest
    // scale 3, so 5 - 1.5 = 3.5. "hull side" passes at half the pyramid's height, where its half
    // width is 0.5, so 5 - 0.5 = 4.5. "hull scaled" has its tip at y = 4, and at x = 0.3 the side
    // has come down to 4 * (1 - 0.3) = 2.8, so 10 - 2.8 = 7.2.
    const Case cases[] = {
        {"box", [](SceneObject* o) { AddBox(o, {2, 1, 1}); }, {-5, 0, 0}, {1, 0, 0}, 4.0f, {-1, 0, 0}},
        {"box off centre", [](SceneObject* o) { AddBox(o, {1, 1, 1}, {0, 2, 0}); }, {0, 10, 0}, {0, -1, 0}, 7.5f, {0, 1, 0}},
        {"box off centre, side", [](SceneObject* o) { AddBox(o, {1, 1, 1}, {0, 2, 0}); }, {-5, 2.3f, 0.4f}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
        {"box scaled", [](SceneObject* o) { AddBox(o); o->GetTransform()->SetLocalScale({2, 3, 2}); }, {0, 10, 0}, {0, -1, 0}, 8.5f, {0, 1, 0}},
        {"box scaled off centre", [](SceneObject* o) { AddBox(o, {1, 1, 1}, {1, 0, 0}); o->GetTransform()->SetLocalScale({2, 1, 1}); }, {5, 0, 0}, {-1, 0, 0}, 2.0f, {1, 0, 0}},
        {"box turned", [](SceneObject* o) { AddBox(o); o->GetTransform()->SetRotation(AboutY(45)); }, -std::sqrt(12.5f) * glm::vec3(1, 0, 1), {1, 0, 1}, 4.5f, -glm::normalize(glm::vec3(1, 0, 1))},
        {"sphere", [](SceneObject* o) { o->AddComponent<SphereCollider>(); }, {0, 0, -5}, {0, 0, 1}, 4.5f, {0, 0, -1}},
        {"sphere radius and centre", [](SceneObject* o) { auto* s = o->AddComponent<SphereCollider>(); s->SetRadius(2); s->SetCenter({1, 0, 0}); }, {1, 10, 0}, {0, -1, 0}, 8.0f, {0, 1, 0}},
        {"sphere stays round, largest scale", [](SceneObject* o) { o->AddComponent<SphereCollider>(); o->GetTransform()->SetLocalScale({1, 3, 1}); }, {-5, 0, 0}, {1, 0, 0}, 3.5f, {-1, 0, 0}},
        {"hull base", [&](SceneObject* o) { o->AddComponent<ConvexHullCollider>()->SetPoints(pyramid); }, {0.3f, -5, 0.2f}, {0, 1, 0}, 5.0f, {0, -1, 0}},
        {"hull side", [&](SceneObject* o) { o->AddComponent<ConvexHullCollider>()->SetPoints(pyramid); }, {-5, 1, 0}, {1, 0, 0}, 4.5f, glm::normalize(glm::vec3(-2, 1, 0))},
        {"hull scaled", [&](SceneObject* o) { o->AddComponent<ConvexHullCollider>()->SetPoints(pyramid); o->GetTransform()->SetLocalScale({1, 2, 1}); }, {0.3f, 10, 0.2f}, {0, -1, 0}, 7.2f, glm::normalize(glm::vec3(1, 0.25f, 0))},
        {"flat hull", [](SceneObject* o) { o->AddComponent<ConvexHullCollider>()->SetPoints({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}); }, {0.5f, 3, 0.9f}, {0, -1, 0}, 3.0f, {0, 1, 0}},
        {"flat hull, beside it", [](SceneObject* o) { o->AddComponent<ConvexHullCollider>()->SetPoints({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}); }, {1.1f, 3, 0}, {0, -1, 0}, -1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* object = Make("Shape", {0, 0, 0});
        c.build(object);
        CastHit hit;
        if (c.distance < 0.0f) {
            EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, hit));
            SceneObject::Destroy(object);
            // The next case stands at this same origin, so a shape left over from this one would
            // be met by its ray.
            Step();
            continue;
        }
        // A miss here ends the whole test, since the checks below would read a hit that was never
        // filled in.
        ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit));
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // The direction is normalized here because "box turned" passes {1, 0, 1}, whose length is
        // about 1.41.
        EXPECT_NEAR(glm::distance(hit.point, c.origin + glm::normalize(c.direction) * c.distance), 0.0f, 1e-4f);
        // Looser than the distance checks: 0.02 between two unit vectors allows the normal to lean
        // by about one degree.
        EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0.0f, 2e-2f) << hit.normal.x << " " << hit.normal.y << " " << hit.normal.z;
        EXPECT_EQ(hit.collider, ColliderOf(object));
        EXPECT_EQ(hit.transform, object->GetTransform());
        SceneObject::Destroy(object);
        Step();
    }
}

// Bullet's margins must not leave a gap: bodies come to rest on each shape's own surface.
TEST_F(PhysicsTest, BodiesRestOnTheSurfacesOfTheirShapes)
{
    // A slab whose top is at y = 0, as a hull.
    SceneObject* slab = Make("Slab", {0, 0, 0});
    slab->AddComponent<ConvexHullCollider>()->SetPoints({{-5, -1, -5}, {5, -1, -5}, {5, -1, 5}, {-5, -1, 5}, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});
    SceneObject* box = DynamicBox("Box", {-2, 1, 0});
    SceneObject* ball = Make("Ball", {0, 1, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.3f);
    ball->AddComponent<RigidBody>();
    SceneObject* prism = Make("Prism", {2, 1, 0});
    prism->AddComponent<ConvexHullCollider>()->SetPoints({{-0.5f, -0.2f, -0.5f}, {0.5f, -0.2f, -0.5f}, {0, -0.2f, 0.5f}, {-0.5f, 0.2f, -0.5f}, {0.5f, 0.2f, -0.5f}, {0, 0.2f, 0.5f}});
    prism->AddComponent<RigidBody>();
    SceneObject* raised = Make("Raised", {4, 1, 0});
    // Size 1 with the centre 0.5 above the object's origin puts the bottom face at the origin
    // itself, so this object rests at y = 0 where the plain box rests at 0.5.
    AddBox(raised, glm::vec3(1.0f), {0, 0.5f, 0});
    raised->AddComponent<RigidBody>();
    Advance(3.0);
    EXPECT_NEAR(Pos(raised).y, 0.0f, 0.01f) << "an off-centre box rests on its own bottom";
    EXPECT_NEAR(Pos(box).y, 0.5f, 0.01f);
    EXPECT_NEAR(Pos(ball).y, 0.3f, 0.01f);
    EXPECT_NEAR(Pos(prism).y, 0.2f, 0.01f);
}

// Flat pieces dropped on each other, as in the game: hull on hull, every face resting on the next,
// a little off centre, all of them on one shared hull. The stack stands at its pieces' own heights
// and goes to sleep.
TEST_F(PhysicsTest, StackOfHullPiecesSettlesAndSleeps)
{
    // Thickness 1 centred at -0.5 puts the top at y = 0, from which the resting heights below are
    // counted.
    StaticBox("Board", {0, -0.5f, 0}, {10, 1, 10});
    std::vector<glm::vec3> octagon;
    // Each of the eight corners is added at -0.1 and at 0.1, which makes a piece 0.2 thick with an
    // oval outline.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
        octagon.emplace_back(0.4f * std::cos(a), -0.1f, 0.3f * std::sin(a));
        octagon.emplace_back(0.4f * std::cos(a), 0.1f, 0.3f * std::sin(a));
    }
    std::vector<SceneObject*> pieces;
    for (int i = 0; i < 6; ++i) {
        // Centres start 0.3 apart and pieces are 0.2 thick, so each falls through a gap of its own
        // before it meets the one below. The sideways offset runs 0, 0.03, 0.06 and repeats.
        SceneObject* piece = Make("Piece", {0.03f * static_cast<float>(i % 3), 0.15f + 0.3f * static_cast<float>(i), 0});
        piece->GetTransform()->SetEulerAngles({0, 25.0f * static_cast<float>(i), 0});
        piece->AddComponent<ConvexHullCollider>()->SetPoints(octagon);
        // With x and z frozen a piece can turn about the vertical but cannot tip, so this stack
        // tests the heights and the sleeping, not the balance.
        piece->AddComponent<RigidBody>()->SetConstraints(BodyConstraints::FreezeRotationX | BodyConstraints::FreezeRotationZ);
        pieces.push_back(piece);
    }
    Advance(6.0);
    // Six colliders with equal points and equal world scale count as one hull; their different
    // rotations do not split it.
    EXPECT_EQ(PhysicsWorld::Get().HullShapeCount(), 1u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        // The fourth piece, i = 3, belongs at 0.1 + 0.6 = 0.7. The tolerance does not grow with
        // height, so a gap of just 0.002 at every joint would add up to 0.012 at the top piece and
        // fail.
        EXPECT_NEAR(Pos(pieces[i]).y, 0.1f + 0.2f * static_cast<float>(i), 0.01f);
        EXPECT_TRUE(Body(pieces[i])->IsSleeping());
    }
}

// Hull cubes free to turn: one dropped tilted lands flat on a face, six stacked stand as a tower,
// and all go to sleep. Resting faces keep their contacts from step to step without tipping.
TEST_F(PhysicsTest, FreeHullBodiesLandFlatAndStandInATower)
{
    std::vector<glm::vec3> cube;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs of x, y and z: i = 5 is binary 101 and gives
        // {0.5, -0.5, 0.5}. Eight values give the eight corners.
        cube.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    }
    Make("Slab", {0, 0, 0})->AddComponent<ConvexHullCollider>()->SetPoints(
        {{-9, -1, -9}, {9, -1, -9}, {9, -1, 9}, {-9, -1, 9}, {-9, 0, -9}, {9, 0, -9}, {9, 0, 9}, {-9, 0, 9}});
    auto cubeAt = [&](const glm::vec3& position, const glm::vec3& angles) {
        SceneObject* object = Make("Cube", position);
        object->GetTransform()->SetEulerAngles(angles);
        object->AddComponent<ConvexHullCollider>()->SetPoints(cube);
        object->AddComponent<RigidBody>();
        return object;
    };
    SceneObject* tilted = cubeAt({-4, 2, 0}, {20, 0, 10});
    std::vector<SceneObject*> tower;
    for (int i = 0; i < 6; ++i) {
        // The lowest cube starts 0.001 above the slab and the others exactly touch, so the tower
        // is tested for standing, not for surviving a drop. Each cube is turned 7 degrees further
        // than the one below, so their edges do not line up.
        tower.push_back(cubeAt({0.05f * static_cast<float>(i % 2), 0.501f + static_cast<float>(i), 0}, {0, 7.0f * static_cast<float>(i), 0}));
    }
    Advance(6.0);
    EXPECT_NEAR(Pos(tilted).y, 0.5f, 0.01f);
    // The cube's own y axis must end vertical, pointing up or down. The height alone leaves room
    // for a slight tilt, while 0.9999 permits less than one degree.
    EXPECT_GT(glm::abs(glm::dot(tilted->GetTransform()->GetRotation() * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0))), 0.9999f);
    EXPECT_TRUE(Body(tilted)->IsSleeping());
    for (size_t i = 0; i < tower.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Pos(tower[i]).y, 0.5f + static_cast<float>(i), 0.02f);
        EXPECT_NEAR(Pos(tower[i]).x, 0.05f * static_cast<float>(i % 2), 0.05f);
        EXPECT_TRUE(Body(tower[i])->IsSleeping());
    }
}

// No step runs between a change and the cast after it, so a shape refreshed only by the next
// simulation would fail here.
TEST_F(PhysicsTest, ShapeFollowsSizeAndScaleChangesAtOnce)
{
    SceneObject* object = StaticBox("Box", {0, 0, 0});
    auto* box = static_cast<BoxCollider*>(ColliderOf(object));
    EXPECT_NEAR(Down(0, 0).point.y, 0.5f, 1e-3f);
    box->SetSize({1, 4, 1});
    EXPECT_NEAR(Down(0, 0).point.y, 2.0f, 1e-3f);
    // The size 4 set above is halved by the scale, so the top is at 4 * 0.5 / 2 = 1.
    object->GetTransform()->SetLocalScale({1, 0.5f, 1});
    EXPECT_NEAR(Down(0, 0).point.y, 1.0f, 1e-3f);
    // The centre is scaled like the size: 1 becomes 0.5, and with the half height of 1 the top is
    // at 1.5.
    box->SetCenter({0, 1, 0});
    EXPECT_NEAR(Down(0, 0).point.y, 1.5f, 1e-3f);
}

// Copies of one design share its hull while their points and world scale agree; each still meets
// rays on its own surface, and a hull goes when its last collider leaves it.
TEST_F(PhysicsTest, HullsAreSharedPerPointsAndScaleAndFreedWithTheirLastCollider)
{
    const std::vector<glm::vec3> wedge = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0}};
    const std::vector<glm::vec3> slab = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f},
        {-0.5f, 0.25f, -0.5f}, {0.5f, 0.25f, -0.5f}, {0.5f, 0.25f, 0.5f}, {-0.5f, 0.25f, 0.5f}};
    auto hull = [](float x, const std::vector<glm::vec3>& points, float scale) {
        SceneObject* object = Make("Hull", {x, 0, 0});
        object->GetTransform()->SetLocalScale(glm::vec3(scale));
        object->AddComponent<ConvexHullCollider>()->SetPoints(points);
        return object;
    };
    std::vector<SceneObject*> small;
    for (int i = 0; i < 4; ++i) {
        small.push_back(hull(3.0f * static_cast<float>(i), wedge, 1.0f));
    }
    SceneObject* large = hull(-3.0f, wedge, 2.0f);
    SceneObject* flat = hull(-6.0f, slab, 1.0f);
    PhysicsWorld& world = PhysicsWorld::Get();
    // Six colliders but three hulls: the wedge at scale 1 used by four, the wedge at scale 2, and
    // the slab.
    EXPECT_EQ(world.HullShapeCount(), 3u);
    for (SceneObject* object : small) {
        EXPECT_NEAR(Down(Pos(object).x, 0).point.y, 1.0f, 1e-4f);
    }
    EXPECT_NEAR(Down(-3.0f, 0).point.y, 2.0f, 1e-4f);
    EXPECT_NEAR(Down(-6.0f, 0).point.y, 0.25f, 1e-4f);

    // A copy that changes leaves the others their hull.
    static_cast<ConvexHullCollider*>(ColliderOf(small[0]))->SetPoints(slab);
    // The first copy now matches the flat one and this copy the large one, so both move to hulls
    // that exist already. The plain wedge keeps its last two users, and the count stays at three.
    small[1]->GetTransform()->SetLocalScale(glm::vec3(2.0f));
    EXPECT_EQ(world.HullShapeCount(), 3u);
    EXPECT_NEAR(Down(0.0f, 0).point.y, 0.25f, 1e-4f);
    EXPECT_NEAR(Down(3.0f, 0).point.y, 2.0f, 1e-4f);
    EXPECT_NEAR(Down(6.0f, 0).point.y, 1.0f, 1e-4f);

    SceneObject::Destroy(small[2]);
    SceneObject::Destroy(small[3]);
    Step();
    // Those two were the last on the wedge at scale 1, so that hull goes while the scaled wedge
    // and the slab stay, each with two users.
    EXPECT_EQ(world.HullShapeCount(), 2u);
    EXPECT_NEAR(Down(-3.0f, 0).point.y, 2.0f, 1e-4f);
    for (SceneObject* object : {small[0], small[1], large, flat}) {
        SceneObject::Destroy(object);
    }
    Step();
    EXPECT_EQ(world.HullShapeCount(), 0u);
}

// A hull with no points is no error that stops anything: casts pass it by, the log says so once,
// and setting points later brings it in.
TEST_F(PhysicsTest, HullWithoutPointsIsLeftOutUntilItHasSome)
{
    SceneObject* object = Make("Hull", {0, 0, 0});
    auto* hull = object->AddComponent<ConvexHullCollider>();
    EXPECT_EQ(Down(0, 0).collider, nullptr);
    EXPECT_EQ(LogLinesWith("'Hull': the collider has no usable shape").size(), 1u);

    hull->SetPoints({{-1, 0, -1}, {1, 0, -1}, {0, 1, 1}, {0, -1, 0}, {0, 0.5f, 0}});
    EXPECT_EQ(Down(0, 0).collider, hull);

    ClearLog();
    // One coordinate that is not a number refuses the whole set. The five points from before must
    // stay, as the last check shows.
    hull->SetPoints({{0, 0, 0}, {std::nanf(""), 0, 0}});
    EXPECT_EQ(LogLinesWith("'Hull': convex hull collider points refused").size(), 1u);
    EXPECT_EQ(hull->GetPoints().size(), 5u);
}

// A disabled collider, however it is disabled, is invisible to every cast and to the simulation.
TEST_F(PhysicsTest, DisabledColliderIsInvisibleToCastsAndSimulation)
{
    struct Case {
        const char* name;
        // Switches the floor off or on by one route. Each route uses either the floor or its
        // parent and ignores the other.
        void (*set)(SceneObject* floor, SceneObject* parent, bool on);
    };
    const Case cases[] = {
        {"collider disabled", [](SceneObject* f, SceneObject*, bool on) { ColliderOf(f)->SetEnabled(on); }},
        {"object inactive", [](SceneObject* f, SceneObject*, bool on) { f->SetActive(on); }},
        {"parent inactive", [](SceneObject*, SceneObject* p, bool on) { p->SetActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* parent = Make("Parent", {0, 0, 0});
        SceneObject* floor = Floor();
        // The parent sits at the origin, unturned, so the floor stays where it was.
        floor->GetTransform()->SetParent(parent->GetTransform());
        std::vector<CastHit> hits;

        c.set(floor, parent, false);
        EXPECT_EQ(Down(0, 0).collider, nullptr);
        EXPECT_EQ(Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, hits), 0u);
        EXPECT_EQ(Physics::BoxCastAll({0, 5, 0}, glm::vec3(0.5f), {0, -1, 0}, glm::quat(1, 0, 0, 0), hits), 0u);
        SceneObject* box = DynamicBox("Box", {0, 1, 0});
        Advance(1.0);
        EXPECT_LT(Pos(box).y, -2.0f) << "fell through";

        c.set(floor, parent, true);
        // The fallen box is below the floor, in the line of the casts that follow. It has to be
        // gone, or the box cast could count it as a second hit.
        SceneObject::Destroy(box);
        Step();
        EXPECT_EQ(Down(0, 0).collider, ColliderOf(floor));
        EXPECT_EQ(Physics::BoxCastAll({0, 5, 0}, glm::vec3(0.5f), {0, -1, 0}, glm::quat(1, 0, 0, 0), hits), 1u);
        box = DynamicBox("Box", {0, 1, 0});
        Advance(1.0);
        EXPECT_NEAR(Pos(box).y, 0.5f, 0.03f) << "lands again";

        // The floor is not destroyed separately: it has to go with its parent, or the first cast
        // of the next case would meet it.
        SceneObject::Destroy(parent);
        SceneObject::Destroy(box);
        Step();
    }
}

// Being a trigger removes the contact response but not the visibility to casts, whether the
// trigger is on the static floor or on a moving body.
TEST_F(PhysicsTest, TriggersLetBodiesThroughAndAreStillCast)
{
    SceneObject* floor = Floor();
    ColliderOf(floor)->SetTrigger(true);
    SceneObject* faller = DynamicBox("Faller", {0, 1, 0});
    Advance(1.0);
    EXPECT_LT(Pos(faller).y, -2.0f) << "no contact response";

    CastHit onFloor;
    // Cast at x = 3, away from the faller's column at x = 0, so the floor is the one thing in the
    // way.
    ASSERT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, onFloor));
    EXPECT_EQ(onFloor.collider, ColliderOf(floor));
    EXPECT_NEAR(onFloor.distance, 5.0f, 1e-4f);
    std::vector<CastHit> hits;
    EXPECT_EQ(Physics::RaycastAll({3, 5, 0}, {0, -1, 0}, hits), 1u);
    EXPECT_EQ(Physics::BoxCastAll({3, 5, 0}, glm::vec3(0.25f), {0, -1, 0}, glm::quat(1, 0, 0, 0), hits), 1u);

    // A trigger on a body: the body passes through solid colliders too.
    ColliderOf(floor)->SetTrigger(false);
    SceneObject* ghost = DynamicBox("Ghost", {2, 1, 0});
    ColliderOf(ghost)->SetTrigger(true);
    // The control for the ghost: it lands on the same floor in the same second, which shows that
    // the floor is solid again and that the ghost falls because of its own trigger.
    SceneObject* lander = DynamicBox("Lander", {-2, 1, 0});
    CastHit hit = Down(2, 0);
    EXPECT_EQ(hit.collider, ColliderOf(ghost));
    EXPECT_EQ(hit.body, Body(ghost)) << "a body's trigger still belongs to it";
    Advance(1.0);
    EXPECT_LT(Pos(ghost).y, -2.0f);
    EXPECT_NEAR(Pos(lander).y, 0.5f, 0.03f);

    // Solid again, it collides again.
    Place(ghost, {2, 1, 0});
    // The ghost has been falling for a second. Clearing its speed makes this the same drop from
    // rest that the lander made.
    Body(ghost)->SetLinearVelocity(glm::vec3(0.0f));
    ColliderOf(ghost)->SetTrigger(false);
    Advance(1.0);
    EXPECT_NEAR(Pos(ghost).y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, HitColliderCarriesItsObjectsTag)
{
    SceneObject* floor = Floor();
    floor->SetTag("Background");
    StaticBox("Piece", {0, 0.5f, 0});
    std::vector<CastHit> hits;
    // The piece's top is at y = 1 and the floor's at y = 0, so one ray goes through both.
    ASSERT_EQ(Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, hits), 2u);
    // Counting the matches keeps the test independent of the order in which the hits are listed.
    int background = 0;
    for (const CastHit& hit : hits) {
        background += hit.collider->CompareTag("Background") ? 1 : 0;
        EXPECT_EQ(hit.collider->GetTag(), hit.collider->GetSceneObject()->GetTag());
    }
    EXPECT_EQ(background, 1);
}

} // namespace
} // namespace engine::test
