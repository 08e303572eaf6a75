#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

namespace physics_detail {
struct BodyRecord;
}

// Axes a body may not move along or turn about, in world space. Any combination; None clears all.
enum class BodyConstraints : uint8_t {
    None = 0,
    FreezePositionX = 1 << 0,
    FreezePositionY = 1 << 1,
    FreezePositionZ = 1 << 2,
    FreezeRotationX = 1 << 3,
    FreezeRotationY = 1 << 4,
    FreezeRotationZ = 1 << 5,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr BodyConstraints operator|(BodyConstraints a, BodyConstraints b)
{
    return static_cast<BodyConstraints>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr BodyConstraints operator&(BodyConstraints a, BodyConstraints b)
{
    return static_cast<BodyConstraints>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr BodyConstraints operator~(BodyConstraints a)
{
    return static_cast<BodyConstraints>(~static_cast<uint8_t>(a) & static_cast<uint8_t>(BodyConstraints::FreezeAll));
}
constexpr bool HasAny(BodyConstraints set, BodyConstraints axes)
{
    return (set & axes) != BodyConstraints::None;
}

// A rigid body: makes its object (and the colliders on it and on its children that have no body of
// their own) move under the physics world's fixed steps. Dynamic bodies fall under gravity and
// collide; kinematic ones follow their transform and push dynamic ones aside.
//
// The simulation moves a dynamic body's object after every fixed step; a script that sets the
// object's position or rotation moves the body (a dynamic body is teleported, keeping its velocity;
// a kinematic one sweeps there over the next step, pushing what it meets). A body is simulated while
// its object is active in the hierarchy.
class RigidBody : public Cloneable<RigidBody> {
public:
    RigidBody() = default;
    // A copy carries the settings and velocities, never the simulation state of the original.
    RigidBody(const RigidBody& other);
    ~RigidBody() override;

    // Kinematic: moved only by its transform, unaffected by gravity and contacts. Switching either
    // way takes effect at once; a body that turns dynamic starts at rest.
    bool IsKinematic() const { return m_Kinematic; }
    void SetKinematic(bool kinematic);

    BodyConstraints GetConstraints() const { return m_Constraints; }
    // Velocity along or about a frozen axis is dropped at once.
    void SetConstraints(BodyConstraints constraints);

    // Kilograms, finite and above zero; other values are refused with a log line. Default 1.
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);

    // World units per second. A kinematic body reports the velocity of its last move.
    glm::vec3 GetLinearVelocity() const;
    void SetLinearVelocity(const glm::vec3& velocity);
    // Radians per second about the world axes.
    glm::vec3 GetAngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& velocity);

    // A dynamic body at rest for a while stops being simulated until something touches or moves it.
    bool IsSleeping() const;
    void WakeUp();

    // Hooks ---------------------------------------------------------------------------------------
    // Runs when the component is created: joins the physics world of the current engine. Colliders
    // on this object and below are gathered before the next fixed step or cast.
    void OnCreate() override;
    // Runs when the component or its object goes: leaves the world; its colliders become static
    // (or join a body further up) at the next fixed step or cast.
    void OnDestroy() override;

private:
    friend class PhysicsWorld;

    void Leave();

    bool m_Kinematic = false;
    BodyConstraints m_Constraints = BodyConstraints::None;
    float m_Mass = 1.0f;
    // Held here until the body joins a world, then the world's copy is the live one.
    glm::vec3 m_LinearVelocity{0.0f};
    glm::vec3 m_AngularVelocity{0.0f};
    physics_detail::BodyRecord* m_Record = nullptr;
};

} // namespace engine
