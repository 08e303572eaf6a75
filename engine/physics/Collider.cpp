/*
 * Ties a component's life to a record in the physics world: OnCreate obtains it, ShapeChanged
 * reports through it, and Leave gives it back.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

// m_Record is left at null, so the copy gets its own record in OnCreate.
Collider::Collider(const Collider& other)
    : Component(other)
    , m_Trigger(other.m_Trigger)
{
}

Collider::~Collider()
{
    Leave();
}

void Collider::SetTrigger(bool trigger)
{
    // The world compares the flag with what it placed at every sync; nothing to tell it here.
    m_Trigger = trigger;
}

const std::string& Collider::GetTag() const
{
    // The result is a reference, so the fallback must outlive the call.
    static const std::string kNoTag;
    const SceneObject* object = GetSceneObject();
    return object ? object->GetTag() : kNoTag;
}

bool Collider::CompareTag(std::string_view tag) const
{
    const SceneObject* object = GetSceneObject();
    return object && object->CompareTag(tag);
}

RigidBody* Collider::GetAttachedRigidBody() const
{
    const SceneObject* object = GetSceneObject();
    return object ? object->GetComponentInParent<RigidBody>(true) : nullptr;
}

void Collider::OnCreate()
{
    if (!m_Record) {
        m_Record = PhysicsWorld::Get().AddCollider(this);
    }
}

void Collider::OnDestroy()
{
    Leave();
}

void Collider::Leave()
{
    // OnDestroy and the destructor both come here; clearing the record makes the second call do
    // nothing.
    if (m_Record) {
        PhysicsWorld::RemoveCollider(m_Record);
        m_Record = nullptr;
    }
}

void Collider::ShapeChanged()
{
    if (m_Record) {
        PhysicsWorld::ColliderChanged(m_Record);
    }
}

} // namespace engine
