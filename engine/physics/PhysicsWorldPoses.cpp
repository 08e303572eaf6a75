#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"

namespace engine {
namespace physics_detail {

const std::string& NameOf(const Component* component)
{
    static const std::string kNone = "(no object)";
    const SceneObject* object = component->GetSceneObject();
    return object ? object->GetName() : kNone;
}

// Reads an object's world pose. A non-finite one is refused: the transform is put back at the last
// pose taken in, with one log line per refusal, and the world keeps that pose.
Pose TakePose(Transform* transform, const Pose& last, bool& refused, const Component* component)
{
    Pose pose{transform->GetPosition(), transform->GetRotation()};
    if (Finite(pose.position) && Finite(pose.rotation)) {
        refused = false;
        return pose;
    }
    if (!refused) {
        Log::Format("'{0}': a non-finite position or rotation was refused by physics; it stays at ({1}, {2}, {3})",
            NameOf(component), last.position.x, last.position.y, last.position.z);
    }
    refused = true;
    transform->SetPosition(last.position);
    transform->SetRotation(last.rotation);
    return last;
}

namespace {

// Takes in the pose of a record's object (a body's, or a standalone collider's) where it moved since
// the last one taken in: false where it did not move, or where the new pose was refused.
template <class Record>
bool TakeMovedPose(Record& record, Pose& pose)
{
    const SceneObject* object = record.object;
    if (WorldPosition(object) == record.lastPose.position && WorldRotation(object) == record.lastPose.rotation) {
        return false;
    }
    pose = TakePose(object->GetTransform(), record.lastPose, record.poseRefused, record.component);
    return !record.poseRefused;
}

} // namespace
} // namespace physics_detail

using namespace physics_detail;

// Poses -------------------------------------------------------------------------------------------

void PhysicsWorld::Impl::SyncBodyPose(BodyRecord& b)
{
    Pose pose;
    if (!TakeMovedPose(b, pose)) {
        return;
    }
    btRigidBody& body = *b.body;
    WakeAround(body);
    b.lastPose = pose;
    b.lastTransform = ToBt(pose);
    if (b.kinematicApplied) {
        // The next step measures the move from its previous pose: the body sweeps, with velocity.
        b.motion.pose = b.lastTransform;
        body.setWorldTransform(b.lastTransform);
    } else {
        body.setCenterOfMassTransform(b.lastTransform);
        body.activate(true);
    }
    world.updateSingleAabb(&body);
    WakeAround(body);
}

void PhysicsWorld::Impl::SyncStandalonePose(ColliderRecord& c)
{
    Pose pose;
    if (!TakeMovedPose(c, pose)) {
        return;
    }
    if (!c.placedTrigger) {
        WakeAround(*c.standalone);
    }
    c.lastPose = pose;
    c.standalone->setWorldTransform(ToBt(pose));
    world.updateSingleAabb(c.standalone.get());
    if (!c.placedTrigger) {
        WakeAround(*c.standalone);
    }
}

void PhysicsWorld::Impl::Sync()
{
    // Two walks, one over colliders and one over bodies: the sync runs before every cast.
    for (auto& c : colliders) {
        SyncStructure(*c);
        if (c->placement == Placement::Standalone) {
            SyncStandalonePose(*c);
        }
    }
    for (auto& b : bodies) {
        const bool live = b->object->IsActiveInHierarchy();
        if (live != b->live) {
            b->live = live;
            TakeOut(*b);
            b->dirty = true;
        }
        if (b->dirty) {
            Rebuild(*b);
        } else if (b->inWorld) {
            SyncBodyPose(*b);
        }
    }
}

void PhysicsWorld::Impl::WriteBack()
{
    for (auto& b : bodies) {
        if (!b->inWorld || b->kinematicApplied) {
            continue;
        }
        const btTransform& now = b->body->getWorldTransform();
        if (now == b->lastTransform) {
            continue;
        }
        b->lastTransform = now;
        const btQuaternion q = now.getRotation();
        Transform* transform = b->object->GetTransform();
        transform->SetPosition(ToGlm(now.getOrigin()));
        transform->SetRotation(glm::quat(q.w(), q.x(), q.y(), q.z()));
        // Read back: the transform's own rounding is what the next sync compares against.
        b->lastPose = {transform->GetPosition(), transform->GetRotation()};
        for (ColliderRecord* trigger : b->triggers) {
            SyncStandalonePose(*trigger);
        }
    }
}

template <class Visit>
void PhysicsWorld::Impl::QueryBounds(const btVector3& min, const btVector3& max, Visit visit)
{
    struct Callback : btBroadphaseAabbCallback {
        Visit* visit;
        bool process(const btBroadphaseProxy* proxy) override
        {
            (*visit)(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } callback;
    callback.visit = &visit;
    broadphase.aabbTest(min, max, callback);
}

void PhysicsWorld::Impl::WakeAround(const btCollisionObject& object)
{
    btVector3 min;
    btVector3 max;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
    const btVector3 slack(kWakeSlack, kWakeSlack, kWakeSlack);
    QueryBounds(min - slack, max + slack, [](btCollisionObject* other) {
        if (!other->isStaticOrKinematicObject() && !other->isActive()) {
            other->activate(true);
        }
    });
}

} // namespace engine
