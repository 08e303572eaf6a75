/*
 * Checks how rigid bodies move: falling, resting and sleeping, switching between kinematic and
 * dynamic, constraints, mass, and poses set from script. Each test builds objects through the
 * fixture, advances the engine by single frames or by a span of time, and compares the transform
 * and velocities with values worked out from the number of fixed steps that ran. Exact comparison
 * is used where a value must not change at all, and a tolerance where the solver has a say. Where
 * a test loops over cases, it destroys its objects and steps once at the end of each pass so that
 * the next starts in an empty scene.
 */
#include "tests/engine/physics/PhysicsFixture.h"

#include <limits>

namespace engine::test {
namespace {

using C = BodyConstraints;

TEST_F(PhysicsTest, DynamicBodyFallsOneIntegrationStepPerFixedStep)
{
    SceneObject* box = DynamicBox("Box", {0.0f, 10.0f, 0.0f});
    EXPECT_EQ(Physics::GetGravity(), glm::vec3(0.0f, -kG, 0.0f));

    Advance(1.0);
    const int n = FixedSteps();
    // The fixed steps are counted, not assumed: one second at 0.02 s is nominally 50, and
    // accumulated rounding may leave one out.
    ASSERT_GE(n, 49);
    // Velocity first, then position, once per fixed step of 0.02 s.
    EXPECT_NEAR(Body(box)->GetLinearVelocity().y, -kG * kDt * static_cast<float>(n), 1e-3f);
    // Since velocity is updated before position, step k moves the body by k times g·dt², and the
    // sum 1 + 2 + ... + n gives n(n + 1)/2. For n = 50 that is 1275 instead of the 1250 of the
    // continuous formula, a difference well above the tolerance.
    EXPECT_NEAR(Pos(box).y, 10.0f - kG * kDt * kDt * static_cast<float>(n * (n + 1)) / 2.0f, 1e-3f);
    EXPECT_EQ(Pos(box).x, 0.0f);
}

TEST_F(PhysicsTest, DynamicBodyComesToRestOnAStaticCollider)
{
    Floor();
    SceneObject* box = DynamicBox("Box", {0.0f, 2.0f, 0.0f});
    Advance(4.0);
    // Half the height of a unit box whose underside rests on the floor at y = 0.
    EXPECT_NEAR(Pos(box).y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(Body(box)->GetLinearVelocity()), 0.0f, 1e-3f);
    EXPECT_TRUE(Body(box)->IsSleeping());
}

TEST_F(PhysicsTest, KinematicSwitchesBothWaysAtAnyTime)
{
    SceneObject* piece = DynamicBox("Piece", {0.0f, 5.0f, 0.0f});
    RigidBody* body = Body(piece);
    // Set before the first step, so the body enters the simulation as kinematic. The later switch
    // to dynamic then starts from that state.
    body->SetKinematic(true);
    Advance(0.5);
    EXPECT_EQ(Pos(piece), glm::vec3(0.0f, 5.0f, 0.0f)) << "a kinematic body ignores gravity";

    // Moved by script it sweeps there with a velocity of its own.
    for (int i = 1; i <= 12; ++i) {
        Place(piece, {0.1f * static_cast<float>(i), 5.0f, 0.0f});
        Step();
    }
    // A loose bound: a move of 0.1 within a single fixed step of 0.02 s would be 5 units per
    // second.
    EXPECT_GT(body->GetLinearVelocity().x, 1.0f);

    // A body created kinematic must really become dynamic: integrated, with gravity, at rest.
    body->SetKinematic(false);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_EQ(body->GetLinearVelocity(), glm::vec3(0.0f));
    // Read after the switch, as the reference for both the fall and the sideways check. The
    // velocity gained from the scripted moves must be gone by now, or the body would glide along
    // x.
    const glm::vec3 released = Pos(piece);
    Advance(0.5);
    EXPECT_LT(Pos(piece).y, released.y - 1.0f);
    EXPECT_NEAR(Pos(piece).x, released.x, 1e-5f) << "no sideways drift from its kinematic moves";

    body->SetKinematic(true);
    const glm::vec3 pinned = Pos(piece);
    Advance(0.5);
    EXPECT_EQ(Pos(piece), pinned);
    // The fall speed is dropped when the body becomes kinematic, and does not linger as a reported
    // velocity.
    EXPECT_EQ(body->GetLinearVelocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsTest, KinematicBodyMovedByScriptPushesDynamicBodies)
{
    Floor();
    SceneObject* crate = DynamicBox("Crate", {0.0f, 0.5f, 0.0f});
    SceneObject* pusher = DynamicBox("Pusher", {-2.0f, 0.5f, 0.0f});
    Body(pusher)->SetKinematic(true);
    Advance(0.5);
    ASSERT_NEAR(Pos(crate).x, 0.0f, 1e-3f);

    for (int i = 1; i <= 60; ++i) {
        // Goes from -2 to -0.2 in 60 small moves, so its leading face ends at x = 0.3. The crate's
        // rear face starts at -0.5 and must be driven ahead of it.
        Place(pusher, {-2.0f + 0.03f * static_cast<float>(i), 0.5f, 0.0f});
        Step();
    }
    EXPECT_GT(Pos(crate).x, 0.3f);
    // Two unit boxes that just touch have centres 1.0 apart, so this allows a penetration of 0.05.
    EXPECT_GE(Pos(crate).x - Pos(pusher).x, 0.95f) << "pushed ahead, not left inside the pusher";
}

TEST_F(PhysicsTest, ConstraintsFreezeExactlyTheChosenAxes)
{
    struct Case {
        const char* name;
        BodyConstraints constraints;
    };
    const Case cases[] = {
        {"none", C::None},
        {"piece (position z, rotation x and y)", C::FreezePositionZ | C::FreezeRotationX | C::FreezeRotationY},
        {"rotation", C::FreezeRotation},
        {"position x and y", C::FreezePositionX | C::FreezePositionY},
        {"all", C::FreezeAll},
    };
    // A slanted slab, so that a landing body is pushed along and turned about every axis.
    SceneObject* ramp = StaticBox("Ramp", {0.0f, 0.0f, 0.0f}, {6.0f, 1.0f, 6.0f});
    // The axis has both an x and a z part, so the surface slopes along both. A body landing on it
    // is pushed in either direction unless that axis is frozen.
    ramp->GetTransform()->SetRotation(glm::angleAxis(glm::radians(25.0f), glm::normalize(glm::vec3(1.0f, 0.0f, 0.6f))));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* box = DynamicBox("Box", {0.3f, 2.5f, 0.2f}, {1.0f, 0.5f, 0.7f});
        // Turned about the vertical as the spawner turns pieces.
        const glm::quat start = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        box->GetTransform()->SetRotation(start);
        RigidBody* body = Body(box);
        body->SetConstraints(c.constraints);
        body->SetLinearVelocity({0.5f, 0.0f, 0.8f});
        body->SetAngularVelocity({1.0f, 2.0f, 3.0f});
        // Taken after the pose is set and before any step, so the later differences contain only
        // what the simulation did.
        const glm::vec3 from = Pos(box);
        const glm::quat turnedFrom = box->GetTransform()->GetRotation();

        // Collected over all 90 frames, because a spin about a frozen axis that shows up briefly
        // and vanishes would be missed by looking only at the end.
        bool spunFrozen = false;
        for (int i = 0; i < 90; ++i) {
            Step();
            const glm::vec3 w = body->GetAngularVelocity();
            spunFrozen |= (HasAny(c.constraints, C::FreezeRotationX) && w.x != 0.0f)
                || (HasAny(c.constraints, C::FreezeRotationY) && w.y != 0.0f)
                || (HasAny(c.constraints, C::FreezeRotationZ) && w.z != 0.0f);
        }
        const glm::vec3 to = Pos(box);
        const BodyConstraints position[] = {C::FreezePositionX, C::FreezePositionY, C::FreezePositionZ};
        for (int axis = 0; axis < 3; ++axis) {
            if (HasAny(c.constraints, position[axis])) {
                EXPECT_EQ(to[axis], from[axis]) << "position axis " << axis;
            } else {
                // The free axes must move noticeably. Without this, a body that froze too much
                // would pass.
                EXPECT_GT(std::abs(to[axis] - from[axis]), 1e-2f) << "position axis " << axis;
            }
        }
        EXPECT_FALSE(spunFrozen);
        // The rotation since the start, in world space: the current rotation equals turn times the
        // starting one. With x and y frozen only its z part may differ from zero, even though the
        // box began turned 30 degrees about y.
        const glm::quat turn = box->GetTransform()->GetRotation() * glm::inverse(turnedFrom);
        if ((c.constraints & C::FreezeRotation) == C::FreezeRotation) {
            // A quaternion and its negative are the same rotation, so the sign of the dot product
            // is ignored.
            EXPECT_NEAR(std::abs(glm::dot(box->GetTransform()->GetRotation(), start)), 1.0f, 1e-6f);
        } else if ((c.constraints & C::FreezeRotation) == (C::FreezeRotationX | C::FreezeRotationY)) {
            EXPECT_NEAR(turn.x, 0.0f, 1e-5f);
            EXPECT_NEAR(turn.y, 0.0f, 1e-5f);
            EXPECT_GT(std::abs(turn.z), 1e-3f);
        } else {
            // The w part is the cosine of half the angle, so 0.9999 stands for a turn of about 1.6
            // degrees.
            EXPECT_LT(std::abs(turn.w), 0.9999f) << "free to turn, it turned";
        }
        SceneObject::Destroy(box);
        Step();
    }
}

TEST_F(PhysicsTest, FreezingStopsMotionAtOnceAndNoneReleasesIt)
{
    SceneObject* box = DynamicBox("Box", {0.0f, 10.0f, 0.0f});
    RigidBody* body = Body(box);
    Advance(0.3);
    ASSERT_LT(body->GetLinearVelocity().y, -2.0f);

    body->SetConstraints(C::FreezePositionY);
    // Checked before any further step: the setter itself clears the velocity.
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0f) << "velocity along a frozen axis goes at once";
    const float held = Pos(box).y;
    Advance(0.5);
    EXPECT_EQ(Pos(box).y, held);

    body->SetConstraints(C::None);
    EXPECT_EQ(body->GetConstraints(), C::None);
    Advance(0.3);
    // Gravity must take hold again although the body has just hung motionless for half a second.
    EXPECT_LT(Pos(box).y, held - 0.2f);
}

TEST_F(PhysicsTest, ScriptSetVelocitiesDriveTheBody)
{
    Physics::SetGravity(glm::vec3(0.0f));
    SceneObject* box = DynamicBox("Box", {0.0f, 0.0f, 0.0f});
    RigidBody* body = Body(box);
    body->SetLinearVelocity({3.0f, 0.0f, 0.0f});
    body->SetAngularVelocity({0.0f, 2.0f, 0.0f});
    EXPECT_EQ(body->GetLinearVelocity(), glm::vec3(3.0f, 0.0f, 0.0f));

    Advance(0.5);
    const float t = kDt * static_cast<float>(FixedSteps());
    // Holds only if nothing slows the body: with no gravity and no contacts, position and angle
    // grow by exactly velocity times time.
    EXPECT_NEAR(Pos(box).x, 3.0f * t, 1e-4f);
    // About one radian after half a second. That is below half a turn, so the angle read back from
    // the quaternion has not wrapped.
    EXPECT_NEAR(glm::angle(box->GetTransform()->GetRotation()), 2.0f * t, 1e-3f);
    const glm::vec3 axis = glm::axis(box->GetTransform()->GetRotation());
    EXPECT_NEAR(std::abs(axis.y), 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, MassSharesMomentumInACollision)
{
    Physics::SetGravity(glm::vec3(0.0f));
    SceneObject* light = DynamicBox("Light", {-3.0f, 0.0f, 0.0f});
    SceneObject* heavy = DynamicBox("Heavy", {0.0f, 0.0f, 0.0f});
    // The light box keeps its default mass of 1, so the total momentum is 1 × 3 = 3 before and
    // after.
    Body(heavy)->SetMass(4.0f);
    Body(light)->SetLinearVelocity({3.0f, 0.0f, 0.0f});
    // The faces are 2 apart and close at 3 units per second, so they meet after about 0.67 s, well
    // within this time.
    Advance(1.5);

    const float vLight = Body(light)->GetLinearVelocity().x;
    const float vHeavy = Body(heavy)->GetLinearVelocity().x;
    ASSERT_GT(vHeavy, 0.3f) << "they met";
    EXPECT_NEAR(1.0f * vLight + 4.0f * vHeavy, 3.0f, 0.05f);
    // With masses 1 and 4, the heavy box ends between 0.6 if they stick together and 1.2 if they
    // bounce perfectly. An equal mass would reach 3 in a perfect bounce.
    EXPECT_LT(vHeavy, 1.6f) << "a four times heavier body is not knocked away like an equal one";
}

TEST_F(PhysicsTest, UnusableMassIsRefusedWithALogLine)
{
    SceneObject* box = DynamicBox("Box", {0.0f, 0.0f, 0.0f});
    RigidBody* body = Body(box);
    body->SetMass(2.0f);
    for (float mass : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Cleared for each value, so the count of one belongs to this refusal alone.
        ClearLog();
        body->SetMass(mass);
        // The last accepted mass stays in force. It was set to 2 first so that a fall back to the
        // default of 1 would show.
        EXPECT_EQ(body->GetMass(), 2.0f);
        EXPECT_EQ(LogLinesWith("'Box': rigid body mass").size(), 1u) << mass;
    }
}

TEST_F(PhysicsTest, ScriptMoveTeleportsADynamicBodyKeepingItsVelocity)
{
    SceneObject* box = DynamicBox("Box", {0.0f, 10.0f, 0.0f});
    Advance(0.3);
    const glm::vec3 velocity = Body(box)->GetLinearVelocity();
    // Only steps taken after the move enter the formula below, so the count so far has to be
    // subtracted.
    const int before = FixedSteps();
    Place(box, {5.0f, 20.0f, -1.0f});
    Advance(0.1);
    const int steps = FixedSteps() - before;
    ASSERT_GT(steps, 0);
    const glm::vec3 now = Pos(box);
    // Compared exactly: the body is put at the new place, not swept towards it, and its velocity
    // has no x or z part.
    EXPECT_EQ(now.x, 5.0f);
    EXPECT_EQ(now.z, -1.0f);
    // It goes on falling from there, from the speed it had.
    const float s = static_cast<float>(steps);
    // The speed it had carries it v·dt on each of the s steps, and the fall starts its sum anew.
    // For s = 5, gravity adds 15 times g·dt².
    EXPECT_NEAR(now.y, 20.0f + velocity.y * kDt * s - kG * kDt * kDt * s * (s + 1.0f) / 2.0f, 1e-3f);
    EXPECT_LT(Body(box)->GetLinearVelocity().y, velocity.y);
}

// A body asleep on a support must wake when the support goes, however it goes.
TEST_F(PhysicsTest, SleepingBodyFallsWhenItsSupportGoes)
{
    struct Case {
        const char* name;
        // Plain function pointers suffice, as none of the removals captures anything. They act
        // only on the support and leave the sleeping box alone, so the wake-up has to come from
        // the world.
        void (*remove)(SceneObject* support);
    };
    const Case cases[] = {
        {"moved away by script", [](SceneObject* s) { Place(s, {10.0f, 0.0f, 0.0f}); }},
        {"collider disabled", [](SceneObject* s) { ColliderOf(s)->SetEnabled(false); }},
        {"collider made a trigger", [](SceneObject* s) { ColliderOf(s)->SetTrigger(true); }},
        {"object deactivated", [](SceneObject* s) { s->SetActive(false); }},
        {"collider destroyed", [](SceneObject* s) { SceneObject::Destroy(ColliderOf(s)); }},
        {"object destroyed", [](SceneObject* s) { SceneObject::Destroy(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* support = StaticBox("Support", {0.0f, 0.0f, 0.0f});
        // One case destroys the support itself, after which the raw pointer dangles. The cleanup
        // below goes through this reference instead.
        const Ref<SceneObject> supportRef(support);
        SceneObject* box = DynamicBox("Box", {0.0f, 1.2f, 0.0f});
        // The box drops from 1.2 to about 1.0. The rest of the time is for it to settle and fall
        // asleep, which the next line requires.
        Advance(4.0);
        ASSERT_TRUE(Body(box)->IsSleeping());
        const float rest = Pos(box).y;

        c.remove(support);
        Advance(0.5);
        EXPECT_LT(Pos(box).y, rest - 0.5f);

        SceneObject::Destroy(box);
        SceneObject::Destroy(supportRef.Get());
        Step();
    }
}

TEST_F(PhysicsTest, BodyAddedLaterTakesOverTheColliderAndLeavesItStaticWhenRemoved)
{
    // The spawner's order: the template brings the collider, the body comes after.
    SceneObject* piece = StaticBox("Piece", {0.0f, 5.0f, 0.0f});
    Step();
    // No body yet, but the collider is already in the world as a static one. Adding the body
    // afterwards has to move that same collider over to it.
    EXPECT_EQ(Down(0.0f, 0.0f).body, nullptr);

    auto* body = piece->AddComponent<RigidBody>();
    Advance(0.3);
    EXPECT_LT(Pos(piece).y, 5.0f);
    CastHit hit = Down(0.0f, 0.0f);
    EXPECT_EQ(hit.body, body);
    EXPECT_EQ(hit.collider, ColliderOf(piece));
    EXPECT_EQ(ColliderOf(piece)->GetAttachedRigidBody(), body);

    SceneObject::Destroy(body);
    Step();
    // Taken after the step that carries out the destruction, so it is the pose at which the
    // collider became static.
    const glm::vec3 left = Pos(piece);
    Advance(0.3);
    EXPECT_EQ(Pos(piece), left) << "static again";
    hit = Down(0.0f, 0.0f);
    EXPECT_EQ(hit.collider, ColliderOf(piece));
    EXPECT_EQ(hit.body, nullptr);
    EXPECT_EQ(hit.transform, piece->GetTransform());
}

TEST_F(PhysicsTest, CollidersOnChildrenBelongToTheBodyAbove)
{
    Floor();
    SceneObject* root = Make("Root", {0.0f, 3.0f, 0.0f});
    auto* body = root->AddComponent<RigidBody>();
    SceneObject* left = Make("Left", {0.0f, 0.0f, 0.0f});
    left->GetTransform()->SetParent(root->GetTransform(), false);
    left->GetTransform()->SetLocalPosition({-1.0f, 0.0f, 0.0f});
    auto* box = AddBox(left);
    SceneObject* right = Make("Right", {0.0f, 0.0f, 0.0f});
    right->GetTransform()->SetParent(root->GetTransform(), false);
    right->GetTransform()->SetLocalPosition({1.0f, 0.0f, 0.0f});
    auto* sphere = right->AddComponent<SphereCollider>();

    Advance(3.0);
    // The box and the default sphere both reach 0.5 below their centres, so the root, level with
    // them, settles at 0.5.
    EXPECT_NEAR(Pos(root).y, 0.5f, 0.03f) << "both children rest on the floor, carried by the root's body";
    EXPECT_NEAR(Pos(left).x, -1.0f, 0.05f);

    // Each child is told apart in every kind of cast.
    CastHit hit = Down(-1.0f, 0.0f);
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.body, body);
    // For a collider under a body the hit names the body's transform, here the root, while the
    // collider still tells which child was struck.
    EXPECT_EQ(hit.transform, root->GetTransform());
    EXPECT_EQ(Down(1.0f, 0.0f).collider, sphere);
    std::vector<CastHit> hits;
    // Runs level with the root, half a unit above the floor, so it meets only the two children.
    Physics::RaycastAll({-3.0f, Pos(root).y, 0.0f}, {1.0f, 0.0f, 0.0f}, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NE(hits[0].collider, hits[1].collider);
    for (Collider* child : {static_cast<Collider*>(box), static_cast<Collider*>(sphere)}) {
        const float x = child == box ? -1.0f : 1.0f;
        Physics::BoxCastAll({x, 5.0f, 0.0f}, glm::vec3(0.1f), {0.0f, -1.0f, 0.0f}, glm::quat(1, 0, 0, 0), hits);
        ASSERT_EQ(hits.size(), 2u) << "the child under it and the floor";
        // The floor is hit as well and the order of hits is not promised, so the child's entry is
        // picked by its collider.
        const CastHit& h = hits[0].collider == child ? hits[0] : hits[1];
        EXPECT_EQ(h.collider, child);
        EXPECT_EQ(h.transform, root->GetTransform());
        // Start height less the cast's half extent and the top of the child, about 5 - 0.1 - 0.5 -
        // 0.5 = 3.9.
        EXPECT_NEAR(h.distance, 5.0f - 0.1f - Pos(root).y - 0.5f, 0.02f);
    }

    // A child moved on its body moves the body's shape with it, at once.
    right->GetTransform()->SetLocalPosition({2.5f, 0.0f, 0.0f});
    EXPECT_EQ(Down(2.5f, 0.0f).collider, sphere);
    // The floor lies below this spot and may be hit, so the check is only that the sphere is no
    // longer found here.
    EXPECT_NE(Down(1.0f, 0.0f).collider, sphere);

    // Taken out from under the body, a collider is static where it is.
    left->GetTransform()->SetParent(nullptr);
    // Lifting the root shows the separation: a collider still tied to the body would rise with it,
    // while the detached one has to stay at its height of 0.5.
    Place(root, {0.0f, 3.0f, 0.0f});
    Advance(0.5);
    EXPECT_NEAR(Pos(left).y, 0.5f, 0.03f);
    EXPECT_EQ(box->GetAttachedRigidBody(), nullptr);
    hit = Down(-1.0f, 0.0f);
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.body, nullptr);
    EXPECT_EQ(hit.transform, left->GetTransform());
}

TEST_F(PhysicsTest, TemplateCopiesAreBodiesOfTheirOwn)
{
    SceneObject* templ = SceneObject::CreateTemplate("Piece");
    AddBox(templ);
    templ->AddComponent<RigidBody>()->SetConstraints(C::FreezePositionZ);

    SceneObject* a = SceneObject::Instantiate(templ);
    SceneObject* b = SceneObject::Instantiate(templ);
    Place(a, {-2.0f, 5.0f, 0.0f});
    Place(b, {2.0f, 5.0f, 0.0f});
    // Changes one copy only. If the copies shared state, the other would stop falling too.
    Body(b)->SetKinematic(true);
    Advance(0.5);

    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 2u) << "the template is not simulated";
    EXPECT_LT(Pos(a).y, 4.0f);
    EXPECT_EQ(Pos(b).y, 5.0f);
    // Component settings are carried over from the template to its copies.
    EXPECT_EQ(Body(a)->GetConstraints(), C::FreezePositionZ);
    EXPECT_EQ(Pos(templ), glm::vec3(0.0f));
}

TEST_F(PhysicsTest, NonFinitePoseIsRefusedAndTheWorldGoesOn)
{
    SceneObject* box = DynamicBox("Box", {0.0f, 10.0f, 0.0f});
    SceneObject* other = DynamicBox("Other", {3.0f, 10.0f, 0.0f});
    SceneObject* wall = StaticBox("Wall", {-3.0f, 0.0f, 0.0f});
    Advance(0.2);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec3 wallAt = Pos(wall);
    Place(box, {nan, 0.0f, 0.0f});
    Place(wall, {0.0f, std::numeric_limits<float>::infinity(), 0.0f});
    // Long enough for at least one fixed step, and probably for more. Each bad pose must still be
    // logged just once, so it has to be replaced instead of refused again on every step.
    Advance(0.05);
    EXPECT_EQ(LogLinesWith("'Box': a non-finite position or rotation was refused").size(), 1u);
    EXPECT_EQ(LogLinesWith("'Wall': a non-finite position or rotation was refused").size(), 1u);
    // The box goes on falling after its pose is restored, so only finiteness is checked. The
    // static wall must be back exactly where it was.
    EXPECT_TRUE(std::isfinite(Pos(box).x)) << "the transform is put back";
    EXPECT_EQ(Pos(wall), wallAt);

    Advance(0.3);
    const int n = FixedSteps();
    // Counts all steps since the start, including those around the refusal. A single skipped or
    // disturbed step would move the result out of tolerance.
    EXPECT_NEAR(Pos(other).y, 10.0f - kG * kDt * kDt * static_cast<float>(n * (n + 1)) / 2.0f, 1e-3f);
    // Casts must still find all three objects at their columns, so the bad values have not spoilt
    // the data the queries search.
    EXPECT_EQ(Down(3.0f, 0.0f).collider, ColliderOf(other));
    EXPECT_EQ(Down(0.0f, 0.0f).collider, ColliderOf(box));
    EXPECT_EQ(Down(-3.0f, 0.0f).collider, ColliderOf(wall));

    // A refusal is not lasting: the next finite pose is taken as usual.
    Place(box, {1.0f, 30.0f, 0.0f});
    Step();
    EXPECT_NEAR(Pos(box).x, 1.0f, 1e-6f);
    EXPECT_GT(Pos(box).y, 29.0f);
}

// The game's pieces: made kinematic triggers with position z and rotations x, y frozen, switched
// to physics all at once, paused again when one is picked up.
TEST_F(PhysicsTest, PiecesPauseAndResumeTogether)
{
    Floor();
    std::vector<SceneObject*> pieces;
    for (int i = 0; i < 6; ++i) {
        // The pieces are 0.4 high and 1.2 apart, with every other one shifted by 0.05 so that the
        // stack is not perfectly aligned. The last starts at 1 + 1.2 × 5 = 7.
        SceneObject* piece = StaticBox("Piece", {0.05f * static_cast<float>(i % 2), 1.0f + 1.2f * static_cast<float>(i), 0.0f},
            {1.0f, 0.4f, 1.0f});
        auto* body = piece->AddComponent<RigidBody>();
        body->SetConstraints(C::FreezePositionZ | C::FreezeRotationX | C::FreezeRotationY);
        body->SetKinematic(true);
        ColliderOf(piece)->SetTrigger(true);
        pieces.push_back(piece);
    }
    // Switches both flags together: on makes a piece dynamic and solid, off makes it a kinematic
    // trigger. The loop changes one piece at a time, but no step runs in between, so the
    // half-switched stack is never simulated.
    auto play = [&](bool on) {
        for (SceneObject* piece : pieces) {
            Body(piece)->SetKinematic(!on);
            ColliderOf(piece)->SetTrigger(!on);
        }
    };
    Advance(0.5);
    EXPECT_EQ(Pos(pieces[5]).y, 7.0f) << "kinematic pieces stay until physics is switched on";

    play(true);
    // The top piece has the longest way, from 7 down to 2.2, and the stack then needs time to
    // settle.
    Advance(3.0);
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(Pos(pieces[i]).z, 0.0f);
        // Half a piece's height for the lowest, then 0.4 for each one above: 0.2, 0.6 and so on up
        // to 2.2.
        EXPECT_NEAR(Pos(pieces[i]).y, 0.2f + 0.4f * static_cast<float>(i), 0.05f) << "stacked, each on the one below";
    }

    play(false);
    std::vector<glm::vec3> held;
    for (SceneObject* piece : pieces) {
        held.push_back(Pos(piece));
    }
    // A paused piece is a trigger: still found by casts; lifted, it is found where it now is.
    EXPECT_EQ(Down(0.0f, 0.0f).collider, ColliderOf(pieces[5]));
    Place(pieces[5], held[5] + glm::vec3(0.0f, 0.8f, 0.0f));
    CastHit hit = Down(0.0f, 0.0f);
    EXPECT_EQ(hit.collider, ColliderOf(pieces[5]));
    // No step has run since the lift. The expected point is the piece's new top: its held height,
    // plus the lift of 0.8, plus half its thickness.
    EXPECT_NEAR(hit.point.y, held[5].y + 0.8f + 0.2f, 1e-3f);
    Advance(1.0);
    // Leaves out the last piece, which was lifted. The others must not sink although their
    // supports are triggers now, because kinematic bodies need no support.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(Pos(pieces[i]), held[i]);
    }

    play(true);
    Advance(1.5);
    EXPECT_NEAR(Pos(pieces[5]).y, held[5].y, 0.05f) << "the lifted piece falls back onto the stack";
}

} // namespace
} // namespace engine::test
