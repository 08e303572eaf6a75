#pragma once

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace engine {

class Collider;
class RigidBody;

namespace physics_detail {
struct BodyRecord;
struct ColliderRecord;
} // namespace physics_detail

// The physics world of one engine: made at first use (the first body or collider created, or the
// first Get), it runs one simulation step in every fixed step of the frame and goes with its
// engine. Every body and collider leaves it before it is destroyed.
//
// Each fixed step: the world takes in what scripts changed (transforms, enabled and trigger flags,
// shapes, objects (de)activated), advances by the fixed delta time, then writes the new poses of
// the dynamic bodies that moved to their objects' transforms.
class PhysicsWorld : public EngineModule {
public:
    // Registers the fixed step with Engine::Get().
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current engine's world, made at first use.
    static PhysicsWorld& Get();
    // The current engine's world, or null when it has none yet.
    static PhysicsWorld* Find();

    // One simulation step of the given length, as the fixed step runs it.
    void Simulate(float seconds);
    void SyncTransforms();

    glm::vec3 GetGravity() const;
    void SetGravity(const glm::vec3& gravity);

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, CastHit& hit);
    size_t RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<CastHit>& out);
    size_t BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
        const glm::quat& orientation, std::vector<CastHit>& out);

    // Registered bodies and colliders, and the objects now in the simulation (bodies in it, static
    // and trigger colliders in it), for tests and figures.
    size_t BodyCount() const;
    size_t ColliderCount() const;
    size_t SimulatedObjectCount() const;
    // Convex hull shapes in use: one for each distinct point list at each world scale, shared by
    // the colliders that have it.
    size_t HullShapeCount() const;

private:
    // The components reach their records through these alone, and the records point back at the
    // world's state; nothing outside the physics module sees either.
    friend class Collider;
    friend class RigidBody;
    friend struct physics_detail::BodyRecord;
    friend struct physics_detail::ColliderRecord;

    physics_detail::BodyRecord* AddBody(RigidBody* body);
    static void RemoveBody(physics_detail::BodyRecord* record);
    physics_detail::ColliderRecord* AddCollider(Collider* collider);
    static void RemoveCollider(physics_detail::ColliderRecord* record);
    static void ColliderChanged(physics_detail::ColliderRecord* record);
    static void ApplyKinematic(physics_detail::BodyRecord* record);
    static void ApplyConstraints(physics_detail::BodyRecord* record);
    static void ApplyMass(physics_detail::BodyRecord* record);
    static glm::vec3 LinearVelocity(const physics_detail::BodyRecord* record);
    static void SetLinearVelocity(physics_detail::BodyRecord* record, const glm::vec3& velocity);
    static glm::vec3 AngularVelocity(const physics_detail::BodyRecord* record);
    static void SetAngularVelocity(physics_detail::BodyRecord* record, const glm::vec3& velocity);
    static bool IsSleeping(const physics_detail::BodyRecord* record);
    static void WakeUp(physics_detail::BodyRecord* record);

    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace engine
