// Counts every allocation of the program, ours and Bullet's, to show that a world in steady state
// steps and casts without allocating. The counting serves the whole test program.

#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/CountingAllocator.h"

#include <algorithm>

namespace engine::test {
namespace {

TEST_F(PhysicsTest, SteadyStateStepsAndCastsAllocateNothing)
{
    Floor();
    for (int i = 0; i < 25; ++i) {
        DynamicBox("Box", {2.0f * static_cast<float>(i % 5) - 4.0f, 1.0f + 0.3f * static_cast<float>(i), 2.0f * static_cast<float>(i / 5) - 4.0f});
    }
    // A sphere on the path of the sideways box cast, met through Bullet's own sweep.
    Make("Ball", {6.0f, 0.5f, -4.0f})->AddComponent<SphereCollider>();
    SceneObject* trigger = StaticBox("Trigger", {0.0f, 3.0f, 0.0f});
    ColliderOf(trigger)->SetTrigger(true);
    // Grazes a row of boxes on every pass: pairs are made and dropped, nothing is pushed.
    SceneObject* sweeper = DynamicBox("Sweeper", {-6.0f, 0.5f, -3.0f}, {0.5f, 0.5f, 0.5f});
    Body(sweeper)->SetKinematic(true);

    PhysicsWorld& world = PhysicsWorld::Get();
    std::vector<CastHit> hits;
    hits.reserve(64);
    int frame = 0;
    // One pass a second, there and back, so that every pass repeats the one before.
    auto frameOfWork = [&] {
        const float phase = static_cast<float>(frame % 50) / 50.0f;
        const float x = -6.0f + 12.0f * (phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase);
        Place(sweeper, {x, 0.5f, -3.0f + 0.3f});
        world.Simulate(0.02f);
        CastHit hit;
        Physics::Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, hit);
        Physics::RaycastAll({-10.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, hits);
        Physics::BoxCastAll({0.0f, 10.0f, 0.0f}, glm::vec3(0.35f), {0.0f, -1.0f, 0.0f}, glm::quat(1, 0, 0, 0), hits);
        Physics::BoxCastAll({-4.0f, 0.5f, -4.0f}, glm::vec3(0.6f), {1.0f, 0.0f, 0.0f}, glm::quat(1, 0, 0, 0), hits);
        ++frame;
    };
    for (int i = 0; i < 300; ++i) {
        frameOfWork();
    }
    ASSERT_GE(hits.size(), 3u) << "the last box cast met something";
    ASSERT_TRUE(std::any_of(hits.begin(), hits.end(), [](const CastHit& h) { return h.collider->GetSceneObject()->GetName() == "Ball"; }));

    tesk::test::AllocationWindow window;
    for (int i = 0; i < 200; ++i) {
        frameOfWork();
    }
    EXPECT_EQ(window.Count(), 0);
}

} // namespace
} // namespace engine::test
