/*
 * Holds a body's settings and velocities in its own fields and passes changes on to the physics
 * world while m_Record links the two. OnCreate obtains the record and Leave gives it up, so a null
 * record means the body is in no world. The setters store a value first and forward it second,
 * which lets them work before the body joins. The velocity getters read the world while joined and
 * the fields otherwise.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <cmath>

namespace engine {

namespace {

bool Finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string NameOf(const Component& component)
{
    const SceneObject* object = component.GetSceneObject();
    return object ? object->GetName() : "(no object)";
}

// Builds a factor per axis, 0 where frozen and 1 where free, to multiply a velocity by. With only
// FreezePositionY set the position mask is (1, 0, 1), so (3, -2, 4) becomes (3, 0, 4).
glm::vec3 Free(BodyConstraints constraints, BodyConstraints x, BodyConstraints y, BodyConstraints z)
{
    return {HasAny(constraints, x) ? 0.0f : 1.0f, HasAny(constraints, y) ? 0.0f : 1.0f, HasAny(constraints, z) ? 0.0f : 1.0f};
}

} // namespace

// Reads the velocities through the getters, because the other body's fields can be out of date
// while it is in a world. m_Record keeps its null default, so two bodies never share a record.
RigidBody::RigidBody(const RigidBody& other)
    : Cloneable<RigidBody>(other)
    , m_Kinematic(other.m_Kinematic)
    , m_Constraints(other.m_Constraints)
    , m_Mass(other.m_Mass)
    , m_LinearVelocity(other.GetLinearVelocity())
    , m_AngularVelocity(other.GetAngularVelocity())
{
}

RigidBody::~RigidBody()
{
    // Does nothing when OnDestroy has already run, since Leave clears the record.
    Leave();
}

void RigidBody::OnCreate()
{
    if (!m_Record) {
        m_Record = PhysicsWorld::Get().AddBody(this);
    }
}

void RigidBody::OnDestroy()
{
    Leave();
}

void RigidBody::Leave()
{
    if (m_Record) {
        PhysicsWorld::RemoveBody(m_Record);
        m_Record = nullptr;
    }
}

void RigidBody::SetKinematic(bool kinematic)
{
    if (kinematic == m_Kinematic) {
        return;
    }
    m_Kinematic = kinematic;
    if (m_Record) {
        PhysicsWorld::ApplyKinematic(m_Record);
    }
}

void RigidBody::SetConstraints(BodyConstraints constraints)
{
    // Drops bits that stand for no axis.
    m_Constraints = constraints & BodyConstraints::FreezeAll;
    m_LinearVelocity *= Free(m_Constraints, BodyConstraints::FreezePositionX, BodyConstraints::FreezePositionY,
        BodyConstraints::FreezePositionZ);
    m_AngularVelocity *= Free(m_Constraints, BodyConstraints::FreezeRotationX, BodyConstraints::FreezeRotationY,
        BodyConstraints::FreezeRotationZ);
    if (m_Record) {
        PhysicsWorld::ApplyConstraints(m_Record);
    }
}

void RigidBody::SetMass(float mass)
{
    // The finite test is needed for NaN, which would pass the comparison with zero.
    if (!std::isfinite(mass) || mass <= 0.0f) {
        Log::Format("'{0}': rigid body mass {1} refused: it must be finite and above zero", NameOf(*this), mass);
        return;
    }
    m_Mass = mass;
    if (m_Record) {
        PhysicsWorld::ApplyMass(m_Record);
    }
}

glm::vec3 RigidBody::GetLinearVelocity() const
{
    return m_Record ? PhysicsWorld::LinearVelocity(m_Record) : m_LinearVelocity;
}

void RigidBody::SetLinearVelocity(const glm::vec3& velocity)
{
    if (!Finite(velocity)) {
        Log::Format("'{0}': non-finite linear velocity refused", NameOf(*this));
        return;
    }
    // Masked before it is stored, so the field and the world receive the same velocity.
    m_LinearVelocity = velocity
        * Free(m_Constraints, BodyConstraints::FreezePositionX, BodyConstraints::FreezePositionY,
            BodyConstraints::FreezePositionZ);
    if (m_Record) {
        PhysicsWorld::SetLinearVelocity(m_Record, m_LinearVelocity);
    }
}

glm::vec3 RigidBody::GetAngularVelocity() const
{
    return m_Record ? PhysicsWorld::AngularVelocity(m_Record) : m_AngularVelocity;
}

void RigidBody::SetAngularVelocity(const glm::vec3& velocity)
{
    if (!Finite(velocity)) {
        Log::Format("'{0}': non-finite angular velocity refused", NameOf(*this));
        return;
    }
    m_AngularVelocity = velocity
        * Free(m_Constraints, BodyConstraints::FreezeRotationX, BodyConstraints::FreezeRotationY,
            BodyConstraints::FreezeRotationZ);
    if (m_Record) {
        PhysicsWorld::SetAngularVelocity(m_Record, m_AngularVelocity);
    }
}

bool RigidBody::IsSleeping() const
{
    return m_Record && PhysicsWorld::IsSleeping(m_Record);
}

void RigidBody::WakeUp()
{
    if (m_Record) {
        PhysicsWorld::WakeUp(m_Record);
    }
}

} // namespace engine
