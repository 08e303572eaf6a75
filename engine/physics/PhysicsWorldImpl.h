#pragma once

// The state behind PhysicsWorld: the records of its colliders and bodies, the shapes built for
// them, and the Bullet world. Its sources take one concern each: the records and their structure
// (PhysicsWorldRecords.cpp), the poses' sync (PhysicsWorldPoses.cpp), the casts
// (PhysicsWorldCasts.cpp) and the world's public face (PhysicsWorld.cpp).
//
// Internal to the physics module: only its .cpp files include this.

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConvexContactAlgorithm.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/ShapeGeometry.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
namespace physics_detail {

// Broadphase groups of our own. A pair forms only when each side's mask holds the other's group;
// casts carry kGroupCast, which every mask but an empty body's holds.
constexpr int kGroupDynamic = 1 << 0;
constexpr int kGroupFixed = 1 << 1; // static colliders and kinematic bodies
constexpr int kGroupTrigger = 1 << 2;
constexpr int kGroupCast = 1 << 3;
constexpr int kGroupAll = -1;

// What a Bullet object's user pointer is.
constexpr int kTagCollider = 1;
constexpr int kTagBody = 2;

// Bullet's default collision margin; boxes and hulls keep their outer surface where it is.
constexpr float kMargin = 0.04f;
// Resting contacts sit a little outside a body's bounds: wake what lies this close.
constexpr float kWakeSlack = 0.05f;

enum class Placement {
    None,       // not in the simulation
    InBody,     // in its body's shape
    Standalone, // a collision object of its own: static, or a trigger
};

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Kinematic bodies read their pose from here at every step, which derives their velocity.
struct MotionState : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& out) const override { out = pose; }
    void setWorldTransform(const btTransform& in) override { pose = in; }
};

// What a collider is built into: Bullet's shape for the simulation and the exact geometry that casts
// meet. A hull is shared by every collider with the same points at the same world scale (its scale
// is in its points, so the shape is the same one each of them would build), and goes with the last.
struct ColliderShape {
    std::unique_ptr<btCollisionShape> bullet;
    ConvexGeometry exact;
    std::string key; // a hull's: the bytes of its scaled points
};

struct BodyRecord;

struct ColliderRecord {
    PhysicsWorld::Impl* impl = nullptr;
    Collider* component = nullptr;
    SceneObject* object = nullptr; // the component's, for its whole life; kept here for the sync
    size_t index = 0;

    std::shared_ptr<ColliderShape> shape;
    glm::vec3 shapeScale{1.0f}; // the world scale the shape was built for
    bool shapeDirty = true;
    bool shapeLogged = false;

    // The body it belongs to, and the chain of parents walked to find it (to the body's object, or
    // to the root when there is none), checked again before every use.
    BodyRecord* owner = nullptr;
    uint64_t ownerGeneration = 0;
    std::vector<const SceneObject*> chain;

    Placement placement = Placement::None;
    BodyRecord* placedIn = nullptr; // the body whose shape or trigger list holds it
    bool placedTrigger = false;
    Pose relative; // in a body: its pose in the body object's space

    std::unique_ptr<btCollisionObject> standalone;
    Pose lastPose;                             // standalone: its object's pose as last taken in
    bool poseRefused = false;
};

struct BodyRecord {
    PhysicsWorld::Impl* impl = nullptr;
    RigidBody* component = nullptr;
    SceneObject* object = nullptr; // the component's, for its whole life; kept here for the sync
    size_t index = 0;

    MotionState motion;
    std::unique_ptr<btRigidBody> body;
    // Only when the shape is not a single collider on the body's own object.
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRecord*> members;  // solid colliders, in compound child order
    std::vector<ColliderRecord*> triggers; // its standalone trigger colliders

    bool live = false;  // object active in the hierarchy
    bool dirty = true;  // shape to rebuild before the next use
    bool inWorld = false;
    bool kinematicApplied = false;
    bool modeApplied = false;
    Pose lastPose; // its object's pose as last taken in or written
    btTransform lastTransform = btTransform::getIdentity();
    bool poseRefused = false;
};

inline btVector3 ToBt(const glm::vec3& v)
{
    return {v.x, v.y, v.z};
}

inline glm::vec3 ToGlm(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

inline btTransform ToBt(const Pose& pose)
{
    const glm::quat& q = pose.rotation;
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(pose.position));
}

inline bool Finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool Finite(const glm::quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// World pose and scale read the way the transform does, without its calls for a root object,
// whose local values are its world values: the sync reads them for every record before every cast.
inline glm::vec3 WorldPosition(const SceneObject* object)
{
    const Transform* t = object->GetTransform();
    return object->GetParent() ? t->GetPosition() : t->GetLocalPosition();
}

inline glm::quat WorldRotation(const SceneObject* object)
{
    const Transform* t = object->GetTransform();
    return object->GetParent() ? t->GetRotation() : t->GetLocalRotation();
}

inline glm::vec3 WorldScale(const SceneObject* object)
{
    const Transform* t = object->GetTransform();
    return object->GetParent() ? t->GetLossyScale() : t->GetLocalScale();
}

// The name of a component's object, for log lines.
const std::string& NameOf(const Component* component);

// Reads an object's world pose. A non-finite one is refused: the transform is put back at the last
// pose taken in, with one log line per refusal, and the world keeps that pose.
Pose TakePose(Transform* transform, const Pose& last, bool& refused, const Component* component);

} // namespace physics_detail

// One box cast, in world space.
struct BoxCast {
    btTransform start;
    btTransform end;
    glm::vec3 direction{0.0f};
    glm::vec3 halfExtents{0.0f};
    float length = 0.0f;
};

struct PhysicsWorld::Impl {
    Impl();
    static btDefaultCollisionConstructionInfo ConfigurationInfo();
    ~Impl();

    // Structure and poses -------------------------------------------------------------------------
    void Sync();
    void SyncStructure(physics_detail::ColliderRecord& c);
    void ResolveOwner(physics_detail::ColliderRecord& c);
    bool OwnerStillValid(const physics_detail::ColliderRecord& c) const;
    void BuildShape(physics_detail::ColliderRecord& c, const glm::vec3& scale);
    std::shared_ptr<physics_detail::ColliderShape> SharedHull(const ShapeDescription& d);
    void Attach(physics_detail::ColliderRecord& c, physics_detail::Placement placement);
    void Detach(physics_detail::ColliderRecord& c);
    void TakeOut(physics_detail::BodyRecord& b);
    void Rebuild(physics_detail::BodyRecord& b);
    void ApplyMode(physics_detail::BodyRecord& b);
    void ApplyFactors(physics_detail::BodyRecord& b);
    void AddToWorld(physics_detail::BodyRecord& b);
    void SyncBodyPose(physics_detail::BodyRecord& b);
    void SyncStandalonePose(physics_detail::ColliderRecord& c);
    void WriteBack();
    void WakeAround(const btCollisionObject& object);
    physics_detail::BodyRecord* FindBodyOn(const SceneObject* object) const;

    // Casts ---------------------------------------------------------------------------------------
    float CastLength(const glm::vec3& origin, float reach) const;
    template <class Visit>
    void QueryBounds(const btVector3& min, const btVector3& max, Visit visit);
    template <class Visit>
    void CastCandidates(const btVector3& from, const btVector3& to, const glm::vec3& direction, float length,
        const btVector3& boundsMin, const btVector3& boundsMax, Visit visit);
    template <class OnHit>
    void CastRay(const glm::vec3& origin, const glm::vec3& direction, float length, OnHit onHit);
    void BoxCastCollider(const physics_detail::ColliderRecord& collider, const physics_detail::BodyRecord* body,
        const btTransform& frame, const BoxCast& cast, std::vector<CastHit>& out);
    template <class OnHit>
    void RayCastCollider(const physics_detail::ColliderRecord& collider, const physics_detail::BodyRecord* body,
        const btTransform& frame, const glm::vec3& origin, const glm::vec3& direction, float length, OnHit& onHit);

    Engine* engine = nullptr;
    int systemId = 0;

    btDefaultCollisionConfiguration configuration{ConfigurationInfo()};
    btCollisionDispatcher dispatcher{&configuration};
    physics_detail::ConvexContactAlgorithm::CreateFunc convexContacts;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // What a body holds while it has no solid collider, or between a change and its rebuild.
    btCompoundShape emptyShape{false, 0};

    // The hull shapes in use, by the bytes of their scaled points; a shape leaves with its last
    // collider. Before the records, which hold the shapes.
    std::unordered_map<std::string_view, std::weak_ptr<physics_detail::ColliderShape>> hulls;
    std::vector<std::unique_ptr<physics_detail::BodyRecord>> bodies;
    std::vector<std::unique_ptr<physics_detail::ColliderRecord>> colliders;
    // Raised whenever a body joins or leaves, so that colliders look for their body again.
    uint64_t generation = 1;

    // Box casts against spheres go through Bullet: the swept box and its query object, reused.
    btBoxShape castBox{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject castObject;
};

} // namespace engine
