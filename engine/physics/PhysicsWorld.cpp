#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine {

using namespace physics_detail;

// PhysicsWorld ------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld()
    : m_Impl(std::make_unique<Impl>())
{
    Engine& engine = Engine::Get();
    m_Impl->engine = &engine;
    m_Impl->systemId = engine.AddSystem(Phase::FixedStep, [this] {
        Simulate(static_cast<float>(m_Impl->engine->GetTime().fixedDelta));
    }, "physics");
}

PhysicsWorld::~PhysicsWorld()
{
    m_Impl->engine->RemoveSystem(m_Impl->systemId);
}

PhysicsWorld& PhysicsWorld::Get()
{
    return Engine::Get().GetModule<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find()
{
    Engine* engine = Engine::Current();
    return engine ? engine->FindModule<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::Simulate(float seconds)
{
    m_Impl->Sync();
    if (seconds > 0.0f) {
        // No sub-stepping: the engine owns the fixed-step clock, and this is one step of it.
        m_Impl->world.stepSimulation(seconds, 0, seconds);
    }
    m_Impl->WriteBack();
}

void PhysicsWorld::SyncTransforms()
{
    m_Impl->Sync();
}

glm::vec3 PhysicsWorld::GetGravity() const
{
    return ToGlm(m_Impl->world.getGravity());
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity)
{
    if (!Finite(gravity)) {
        Log::Format("Physics: non-finite gravity ({0}, {1}, {2}) refused", gravity.x, gravity.y, gravity.z);
        return;
    }
    m_Impl->world.setGravity(ToBt(gravity));
    // The world only passes it on to bodies that are awake.
    for (auto& b : m_Impl->bodies) {
        if (!b->kinematicApplied) {
            b->body->setGravity(ToBt(gravity));
            if (b->inWorld) {
                b->body->activate(true);
            }
        }
    }
}

size_t PhysicsWorld::BodyCount() const
{
    return m_Impl->bodies.size();
}

size_t PhysicsWorld::ColliderCount() const
{
    return m_Impl->colliders.size();
}

size_t PhysicsWorld::SimulatedObjectCount() const
{
    m_Impl->Sync();
    return static_cast<size_t>(m_Impl->world.getNumCollisionObjects());
}

size_t PhysicsWorld::HullShapeCount() const
{
    m_Impl->Sync();
    return m_Impl->hulls.size();
}

// The world behind it ----------------------------------------------------------------------------

btDefaultCollisionConstructionInfo PhysicsWorld::Impl::ConfigurationInfo()
{
    UsePooledBulletMemory(); // before the world's first block
    btDefaultCollisionConstructionInfo info;
    info.m_customCollisionAlgorithmMaxElementSize = static_cast<int>(ConvexContactAlgorithm::PoolElementSize());
    return info;
}

PhysicsWorld::Impl::Impl()
{
    ConvexContactAlgorithm::Register(dispatcher, convexContacts);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // Static and sleeping objects keep their bounds; the world updates bounds of what it moves.
    world.setForceUpdateAllAabbs(false);
    castObject.setCollisionShape(&castBox);
}

PhysicsWorld::Impl::~Impl()
{
    // Components leave before their engine's modules go; whatever is left leaves here, so that no
    // Bullet object outlives its place in the world.
    for (auto& c : colliders) {
        Detach(*c);
        c->component->m_Record = nullptr;
    }
    for (auto& b : bodies) {
        TakeOut(*b);
        b->component->m_Record = nullptr;
    }
    colliders.clear();
    bodies.clear();
}

} // namespace engine
