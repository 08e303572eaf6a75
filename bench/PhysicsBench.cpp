// Physics figures in a world of 200 play pieces piled on a playing surface: one fixed step (sync,
// simulation, write-back), beside the same pile in plain Bullet, the all-hits ray and box casts of
// pointer input, and the nearest ray.

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConvexHullCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include "tests/support/CountingAllocator.h"

#include <LinearMath/btConvexHullComputer.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kBodies = 200;

enum class Shape { Box = 0, Hull = 1 };

// A lozenge-like piece: the hull of two stacked octagons.
std::vector<glm::vec3> PiecePoints()
{
    std::vector<glm::vec3> points;
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
        points.emplace_back(0.4f * std::cos(a), -0.1f, 0.3f * std::sin(a));
        points.emplace_back(0.4f * std::cos(a), 0.1f, 0.3f * std::sin(a));
    }
    return points;
}

// The pieces fall from a grid of spawn points, a layer higher each pass, and settle into a pile.
class Pile {
public:
    explicit Pile(Shape shape)
        : m_Engine(std::make_unique<engine::HeadlessPlatform>())
    {
        engine::Log::SetEchoToStderr(false);
        engine::SceneObject* floor = engine::SceneObject::Create("Floor");
        floor->GetTransform()->SetPosition({0.0f, -0.5f, 0.0f});
        floor->AddComponent<engine::BoxCollider>()->SetSize({8.0f, 1.0f, 8.0f});
        const std::vector<glm::vec3> points = PiecePoints();
        for (int i = 0; i < kBodies; ++i) {
            engine::SceneObject* piece = engine::SceneObject::Create("Piece");
            const int spot = i % 25;
            piece->GetTransform()->SetPosition({-2.4f + 1.2f * static_cast<float>(spot % 5), 0.5f + 0.4f * static_cast<float>(i / 25),
                -2.4f + 1.2f * static_cast<float>(spot / 5)});
            piece->GetTransform()->SetEulerAngles({0.0f, static_cast<float>((i * 37) % 360), 0.0f});
            if (shape == Shape::Box) {
                piece->AddComponent<engine::BoxCollider>()->SetSize({0.8f, 0.2f, 0.6f});
            } else {
                piece->AddComponent<engine::ConvexHullCollider>()->SetPoints(points);
            }
            auto* body = piece->AddComponent<engine::RigidBody>();
            body->SetConstraints(engine::BodyConstraints::FreezePositionZ | engine::BodyConstraints::FreezeRotationX
                | engine::BodyConstraints::FreezeRotationY);
            m_Bodies.push_back(body);
        }
        for (int i = 0; i < 150; ++i) {
            World().Simulate(0.02f);
        }
        m_Hits.reserve(256);
    }

    engine::PhysicsWorld& World() { return engine::PhysicsWorld::Get(); }
    void WakeAll()
    {
        for (engine::RigidBody* body : m_Bodies) {
            body->WakeUp();
        }
    }
    std::vector<engine::CastHit>& Hits() { return m_Hits; }

private:
    engine::Engine m_Engine;
    std::vector<engine::RigidBody*> m_Bodies;
    std::vector<engine::CastHit> m_Hits;
};

// Every body awake, as in the first seconds after the pieces are let go. The allocations of the
// steps are counted, and apart those of Bullet's solver, which grows its scratch arrays whenever a
// group of touching bodies is larger than any before it.
void BM_FixedStepAwake(benchmark::State& state)
{
    Pile pile(static_cast<Shape>(state.range(0)));
    const tesk::test::AllocationWindow window("btSequentialImpulseConstraintSolver");
    for (auto _ : state) {
        pile.WakeAll();
        pile.World().Simulate(0.02f);
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] = static_cast<double>(window.Count()) / steps;
    state.counters["of_them_bullet_solver"] = static_cast<double>(window.CountInside()) / steps;
}
BENCHMARK(BM_FixedStepAwake)->Arg(0)->Arg(1)->ArgName("hull")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same pile in plain Bullet, as an application would make it with Bullet's own hull shape and
// pair tests: the same pieces (the hull shrunk by the margin, as the world builds it), mass,
// constraints and settling, one shape shared by all. Bullet's allocator is set once for the
// process, so once an engine world has run in this program this pile takes its small blocks from
// the engine's free lists too: the comparison is of the pair tests and the world, not the heap.
class BulletPile {
public:
    BulletPile()
        : m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration)
    {
        m_World.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        m_World.setForceUpdateAllAabbs(false);
        btTransform floorPose = btTransform::getIdentity();
        floorPose.setOrigin(btVector3(0.0f, -0.5f, 0.0f));
        m_Floor.setCollisionShape(&m_FloorShape);
        m_Floor.setWorldTransform(floorPose);
        m_World.addCollisionObject(&m_Floor);

        std::vector<float> coords;
        for (const glm::vec3& p : PiecePoints()) {
            coords.insert(coords.end(), {p.x, p.y, p.z});
        }
        btConvexHullComputer computer;
        const float margin = computer.compute(coords.data(), 3 * sizeof(float), static_cast<int>(coords.size() / 3), 0.04f, 0.25f);
        for (int i = 0; i < computer.vertices.size(); ++i) {
            m_PieceShape.addPoint(computer.vertices[i], false);
        }
        m_PieceShape.recalcLocalAabb();
        m_PieceShape.setMargin(margin);
        btVector3 inertia;
        m_PieceShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kBodies; ++i) {
            const int spot = i % 25;
            const btVector3 at(-2.4f + 1.2f * static_cast<float>(spot % 5), 0.5f + 0.4f * static_cast<float>(i / 25),
                -2.4f + 1.2f * static_cast<float>(spot / 5));
            const btQuaternion turn(btVector3(0.0f, 1.0f, 0.0f), static_cast<float>((i * 37) % 360) * 3.14159265f / 180.0f);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &m_PieceShape, inertia);
            info.m_startWorldTransform = btTransform(turn, at);
            auto body = std::make_unique<btRigidBody>(info);
            body->setLinearFactor(btVector3(1.0f, 1.0f, 0.0f));
            body->setAngularFactor(btVector3(0.0f, 0.0f, 1.0f));
            body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
            m_World.addRigidBody(body.get());
            m_Bodies.push_back(std::move(body));
        }
        for (int i = 0; i < 150; ++i) {
            Step();
        }
    }
    ~BulletPile()
    {
        for (auto& body : m_Bodies) {
            m_World.removeRigidBody(body.get());
        }
        m_World.removeCollisionObject(&m_Floor);
    }

    void Step() { m_World.stepSimulation(0.02f, 0, 0.02f); }
    void WakeAll()
    {
        for (auto& body : m_Bodies) {
            body->activate(true);
        }
    }

private:
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher{&m_Configuration};
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    btBoxShape m_FloorShape{btVector3(4.0f, 0.5f, 4.0f)};
    btCollisionObject m_Floor;
    btConvexHullShape m_PieceShape;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
};

void BM_FixedStepAwakeBullet(benchmark::State& state)
{
    BulletPile pile;
    for (auto _ : state) {
        pile.WakeAll();
        pile.Step();
    }
}
BENCHMARK(BM_FixedStepAwakeBullet)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The pile at rest: the pieces have gone to sleep.
void BM_FixedStepSettled(benchmark::State& state)
{
    Pile pile(static_cast<Shape>(state.range(0)));
    for (int i = 0; i < 200; ++i) {
        pile.World().Simulate(0.02f);
    }
    for (auto _ : state) {
        pile.World().Simulate(0.02f);
    }
}
BENCHMARK(BM_FixedStepSettled)->Arg(0)->Arg(1)->ArgName("hull")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What every cast does first: take in the transforms of all 200 bodies and their colliders.
void BM_SyncTransforms(benchmark::State& state)
{
    Pile pile(Shape::Box);
    for (auto _ : state) {
        engine::Physics::SyncTransforms();
    }
}
BENCHMARK(BM_SyncTransforms)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The pointer ray: from a camera above and in front of the surface, down through the pile.
void BM_RaycastAll(benchmark::State& state)
{
    Pile pile(static_cast<Shape>(state.range(0)));
    size_t hits = 0;
    for (auto _ : state) {
        hits = engine::Physics::RaycastAll({0.3f, 10.0f, -8.0f}, {-0.02f, -0.8f, 0.6f}, pile.Hits());
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RaycastAll)->Arg(0)->Arg(1)->ArgName("hull")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RaycastNearest(benchmark::State& state)
{
    Pile pile(static_cast<Shape>(state.range(0)));
    engine::CastHit hit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::Physics::Raycast({0.3f, 10.0f, -8.0f}, {-0.02f, -0.8f, 0.6f}, hit));
    }
}
BENCHMARK(BM_RaycastNearest)->Arg(0)->Arg(1)->ArgName("hull")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The downward try of a dropped piece: a box of half extent 0.35 from 10 above, straight down.
void BM_BoxCastAllDown(benchmark::State& state)
{
    Pile pile(static_cast<Shape>(state.range(0)));
    size_t hits = 0;
    for (auto _ : state) {
        hits = engine::Physics::BoxCastAll({0.0f, 11.0f, 0.0f}, glm::vec3(0.35f), {0.0f, -1.0f, 0.0f},
            glm::quat(1.0f, 0.0f, 0.0f, 0.0f), pile.Hits());
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_BoxCastAllDown)->Arg(0)->Arg(1)->ArgName("hull")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The held piece's try: a box of half extent 0.25, turned, along the pointer ray, starting inside
// the pile (so the overlaps where it starts are in the cost).
void BM_BoxCastAllAlongRay(benchmark::State& state)
{
    Pile pile(static_cast<Shape>(state.range(0)));
    const glm::quat turned = glm::angleAxis(0.7f, glm::vec3(0.0f, 1.0f, 0.0f));
    size_t hits = 0;
    for (auto _ : state) {
        hits = engine::Physics::BoxCastAll({0.0f, 1.3f, -0.6f}, glm::vec3(0.25f), {-0.02f, -0.8f, 0.6f}, turned, pile.Hits());
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_BoxCastAllAlongRay)->Arg(0)->Arg(1)->ArgName("hull")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
