#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConvexContactAlgorithm.h"
#include "engine/physics/HullShape.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/ShapeGeometry.h"

#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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

namespace {

btVector3 ToBt(const glm::vec3& v)
{
    return {v.x, v.y, v.z};
}

glm::vec3 ToGlm(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

btTransform ToBt(const Pose& pose)
{
    const glm::quat& q = pose.rotation;
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(pose.position));
}

bool Finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const glm::quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// World pose and scale read the way the transform does, without its calls for a root object,
// whose local values are its world values: the sync reads them for every record before every cast.
glm::vec3 WorldPosition(const SceneObject* object)
{
    const Transform* t = object->GetTransform();
    return object->GetParent() ? t->GetPosition() : t->GetLocalPosition();
}

glm::quat WorldRotation(const SceneObject* object)
{
    const Transform* t = object->GetTransform();
    return object->GetParent() ? t->GetRotation() : t->GetLocalRotation();
}

glm::vec3 WorldScale(const SceneObject* object)
{
    const Transform* t = object->GetTransform();
    return object->GetParent() ? t->GetLossyScale() : t->GetLocalScale();
}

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

// The pose of a collider's object in the space of its body's object (scaled by the body object's
// scale), from local poses only, so that it reads the same every time nothing local changed.
Pose RelativePose(const SceneObject* object, const SceneObject* bodyObject)
{
    Pose pose;
    for (const SceneObject* o = object; o && o != bodyObject; o = o->GetParent()) {
        const Transform* t = o->GetTransform();
        pose.position = t->GetLocalPosition() + t->GetLocalRotation() * (t->GetLocalScale() * pose.position);
        pose.rotation = t->GetLocalRotation() * pose.rotation;
    }
    if (object != bodyObject) {
        pose.position *= bodyObject->GetTransform()->GetLossyScale();
    }
    return pose;
}

// A hull's cast geometry: its corners, edge directions and outward face planes (from each face's
// vertex loop, Newell's normal). Valid when it has area.
ConvexGeometry HullGeometry(const btConvexHullComputer& hull)
{
    ConvexGeometry geometry;
    geometry.kind = ShapeDescription::Kind::ConvexHull;
    if (hull.vertices.size() < 3) {
        return geometry;
    }
    for (int i = 0; i < hull.vertices.size(); ++i) {
        geometry.vertices.push_back(ToGlm(hull.vertices[i]));
    }
    for (int i = 0; i < hull.edges.size(); ++i) {
        const btConvexHullComputer::Edge& edge = hull.edges[i];
        const btVector3 d = hull.vertices[edge.getTargetVertex()] - hull.vertices[edge.getSourceVertex()];
        if (d.length2() <= 0.0f) {
            continue;
        }
        const glm::vec3 unit = glm::normalize(ToGlm(d));
        // Each edge comes twice, once each way; parallel edges give the same separating axes.
        const bool known = std::any_of(geometry.edges.begin(), geometry.edges.end(),
            [&](const glm::vec3& e) { return std::abs(glm::dot(e, unit)) > 0.99999f; });
        if (!known) {
            geometry.edges.push_back(unit);
        }
    }
    std::vector<glm::vec4>& planes = geometry.planes;
    btVector3 centroid(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < hull.vertices.size(); ++i) {
        centroid += hull.vertices[i];
    }
    centroid /= static_cast<float>(hull.vertices.size());
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* edge = start;
        btVector3 n(0.0f, 0.0f, 0.0f);
        btVector3 sum(0.0f, 0.0f, 0.0f);
        int count = 0;
        do {
            const btVector3& a = hull.vertices[edge->getSourceVertex()];
            const btVector3& b = hull.vertices[edge->getTargetVertex()];
            n += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()), (a.x() - b.x()) * (a.y() + b.y()));
            sum += a;
            ++count;
            edge = edge->getNextEdgeOfFace();
        } while (edge != start && count < 1024);
        const float length = n.length();
        if (length <= 0.0f) {
            continue;
        }
        n /= length;
        const btVector3 onFace = sum / static_cast<float>(count);
        if (n.dot(centroid - onFace) > 0.0f) {
            n = -n;
        }
        planes.emplace_back(n.x(), n.y(), n.z(), n.dot(onFace));
    }
    // A flat hull has its two sides as faces; planes through its edges, square to it, close it.
    if (planes.size() == 2 && glm::dot(glm::vec3(planes[0]), glm::vec3(planes[1])) < -0.999f) {
        const btVector3 n(planes[0].x, planes[0].y, planes[0].z);
        const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[0]];
        const btConvexHullComputer::Edge* edge = start;
        do {
            const btVector3& a = hull.vertices[edge->getSourceVertex()];
            const btVector3& b = hull.vertices[edge->getTargetVertex()];
            btVector3 side = (b - a).cross(n);
            if (side.length2() > 0.0f) {
                side.normalize();
                if (side.dot(centroid - a) > 0.0f) {
                    side = -side;
                }
                planes.emplace_back(side.x(), side.y(), side.z(), side.dot(a));
            }
            edge = edge->getNextEdgeOfFace();
        } while (edge != start && planes.size() < 1024);
    }
    geometry.valid = planes.size() >= 4;
    return geometry;
}

} // namespace
} // namespace physics_detail

using namespace physics_detail;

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
    void SyncStructure(ColliderRecord& c);
    void ResolveOwner(ColliderRecord& c);
    bool OwnerStillValid(const ColliderRecord& c) const;
    void BuildShape(ColliderRecord& c, const glm::vec3& scale);
    std::shared_ptr<ColliderShape> SharedHull(const ShapeDescription& d);
    void Attach(ColliderRecord& c, Placement placement);
    void Detach(ColliderRecord& c);
    void TakeOut(BodyRecord& b);
    void Rebuild(BodyRecord& b);
    void ApplyMode(BodyRecord& b);
    void ApplyFactors(BodyRecord& b);
    void AddToWorld(BodyRecord& b);
    void SyncBodyPose(BodyRecord& b);
    void SyncStandalonePose(ColliderRecord& c);
    void WriteBack();
    void WakeAround(const btCollisionObject& object);
    BodyRecord* FindBodyOn(const SceneObject* object) const;

    // Casts ---------------------------------------------------------------------------------------
    float CastLength(const glm::vec3& origin, float reach) const;
    template <class Visit>
    void QueryBounds(const btVector3& min, const btVector3& max, Visit visit);
    template <class OnHit>
    void CastRay(const glm::vec3& origin, const glm::vec3& direction, float length, OnHit onHit);
    void BoxCastCollider(const ColliderRecord& collider, const BodyRecord* body, const btTransform& frame,
        const BoxCast& cast, std::vector<CastHit>& out);
    template <class OnHit>
    void RayCastCollider(const ColliderRecord& collider, const BodyRecord* body, const btTransform& frame,
        const glm::vec3& origin, const glm::vec3& direction, float length, OnHit& onHit);

    Engine* engine = nullptr;
    int systemId = 0;

    btDefaultCollisionConfiguration configuration{ConfigurationInfo()};
    btCollisionDispatcher dispatcher{&configuration};
    ConvexContactAlgorithm::CreateFunc convexContacts;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // What a body holds while it has no solid collider, or between a change and its rebuild.
    btCompoundShape emptyShape{false, 0};

    // The hull shapes in use, by the bytes of their scaled points; a shape leaves with its last
    // collider. Before the records, which hold the shapes.
    std::unordered_map<std::string_view, std::weak_ptr<ColliderShape>> hulls;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    // Raised whenever a body joins or leaves, so that colliders look for their body again.
    uint64_t generation = 1;

    // Box casts against spheres go through Bullet: the swept box and its query object, reused.
    btBoxShape castBox{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject castObject;
};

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

// Structure ---------------------------------------------------------------------------------------

BodyRecord* PhysicsWorld::Impl::FindBodyOn(const SceneObject* object) const
{
    for (size_t i = 0; i < object->ComponentCount(); ++i) {
        if (auto* body = dynamic_cast<RigidBody*>(object->ComponentAt(i)); body && body->m_Record) {
            return body->m_Record;
        }
    }
    return nullptr;
}

void PhysicsWorld::Impl::ResolveOwner(ColliderRecord& c)
{
    c.owner = nullptr;
    c.chain.clear();
    const SceneObject* object = c.object;
    while (object) {
        if (BodyRecord* body = FindBodyOn(object)) {
            c.owner = body;
            break;
        }
        object = object->GetParent();
        if (object) {
            c.chain.push_back(object);
        }
    }
    c.ownerGeneration = generation;
}

bool PhysicsWorld::Impl::OwnerStillValid(const ColliderRecord& c) const
{
    if (c.ownerGeneration != generation) {
        return false;
    }
    const SceneObject* object = c.object;
    for (const SceneObject* expected : c.chain) {
        object = object->GetParent();
        if (object != expected) {
            return false;
        }
    }
    return c.owner || object->GetParent() == nullptr;
}

void PhysicsWorld::Impl::BuildShape(ColliderRecord& c, const glm::vec3& scale)
{
    c.shape.reset();
    c.shapeScale = scale;
    c.shapeDirty = false;
    ShapeDescription d;
    if (!Finite(scale) || !c.component->DescribeShape(scale, d)) {
        if (!c.shapeLogged) {
            Log::Format("'{0}': the collider has no usable shape (a convex hull without points, or a non-finite scale); "
                        "it is left out of physics",
                NameOf(c.component));
            c.shapeLogged = true;
        }
        return;
    }
    c.shapeLogged = false;
    switch (d.kind) {
    case ShapeDescription::Kind::Box: {
        c.shape = std::make_shared<ColliderShape>();
        c.shape->exact = BoxGeometry(d.center, d.halfExtents);
        const glm::vec3 h = glm::abs(d.halfExtents);
        if (d.center == glm::vec3(0.0f)) {
            c.shape->bullet = std::make_unique<btBoxShape>(ToBt(h));
            break;
        }
        // Bullet shapes have no offset of their own: an off-centre box is the hull of its corners,
        // pulled in by the margin that rounds it back out.
        const float margin = std::min(kMargin, 0.1f * std::min({h.x, h.y, h.z}));
        const glm::vec3 inner = h - glm::vec3(margin);
        auto hull = std::make_unique<btConvexHullShape>();
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
            hull->addPoint(ToBt(d.center + sign * inner), false);
        }
        hull->recalcLocalAabb();
        hull->setMargin(margin);
        c.shape->bullet = std::move(hull);
        break;
    }
    case ShapeDescription::Kind::Sphere: {
        c.shape = std::make_shared<ColliderShape>();
        c.shape->exact = SphereGeometry(d.center, d.radius);
        const float radius = std::abs(d.radius);
        if (d.center == glm::vec3(0.0f)) {
            c.shape->bullet = std::make_unique<btSphereShape>(radius);
            break;
        }
        // A point with a margin of the radius is exactly a sphere around that point.
        auto hull = std::make_unique<btConvexHullShape>();
        hull->addPoint(ToBt(d.center), false);
        hull->recalcLocalAabb();
        hull->setMargin(radius);
        c.shape->bullet = std::move(hull);
        break;
    }
    case ShapeDescription::Kind::ConvexHull:
        c.shape = SharedHull(d);
        break;
    }
}

std::shared_ptr<ColliderShape> PhysicsWorld::Impl::SharedHull(const ShapeDescription& d)
{
    std::vector<float> coords;
    coords.reserve(d.points->size() * 3);
    for (const glm::vec3& p : *d.points) {
        const glm::vec3 scaled = (p + d.center) * d.scale;
        coords.insert(coords.end(), {scaled.x, scaled.y, scaled.z});
    }
    // The hull is made from these numbers alone: the same bytes make the same shape.
    const std::string_view bytes(reinterpret_cast<const char*>(coords.data()), coords.size() * sizeof(float));
    if (const auto found = hulls.find(bytes); found != hulls.end()) {
        return found->second.lock();
    }
    std::shared_ptr<ColliderShape> made(new ColliderShape, [this](ColliderShape* shape) {
        hulls.erase(shape->key);
        delete shape;
    });
    made->key = bytes;
    const int count = static_cast<int>(d.points->size());
    // The hull shrinks by the margin (at most a quarter of its inner radius), which Bullet's
    // collision adds back: casts meet the hull's own surface.
    btConvexHullComputer computer;
    computer.compute(coords.data(), 3 * sizeof(float), count, 0.0f, 0.0f);
    made->exact = HullGeometry(computer);
    float margin = computer.compute(coords.data(), 3 * sizeof(float), count, kMargin, 0.25f);
    if (margin < 0.0f || computer.vertices.size() == 0) {
        margin = 0.0f;
        computer.compute(coords.data(), 3 * sizeof(float), count, 0.0f, 0.0f);
    }
    auto hull = std::make_unique<HullShape>();
    for (int i = 0; i < computer.vertices.size(); ++i) {
        hull->addPoint(computer.vertices[i], false);
    }
    if (computer.vertices.size() == 0) {
        // Every point the same: a point hull.
        hull->addPoint(btVector3(coords[0], coords[1], coords[2]), false);
    }
    hull->Finish();
    hull->setMargin(std::max(margin, 0.0f));
    made->bullet = std::move(hull);
    hulls.emplace(made->key, made);
    return made;
}

void PhysicsWorld::Impl::TakeOut(BodyRecord& b)
{
    if (!b.inWorld) {
        return;
    }
    WakeAround(*b.body);
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::Detach(ColliderRecord& c)
{
    if (c.placement == Placement::InBody) {
        BodyRecord& b = *c.placedIn;
        std::erase(b.members, &c);
        TakeOut(b);
        // The shape goes with the collider; the body holds nothing of it until its rebuild.
        b.body->setCollisionShape(&emptyShape);
        b.compound.reset();
        b.dirty = true;
    } else if (c.placement == Placement::Standalone) {
        if (!c.placedTrigger) {
            WakeAround(*c.standalone);
        }
        world.removeCollisionObject(c.standalone.get());
        if (c.placedIn) {
            std::erase(c.placedIn->triggers, &c);
        }
    }
    c.placement = Placement::None;
    c.placedIn = nullptr;
}

void PhysicsWorld::Impl::Attach(ColliderRecord& c, Placement placement)
{
    c.placement = placement;
    c.placedIn = c.owner;
    if (placement == Placement::InBody) {
        c.owner->members.push_back(&c);
        TakeOut(*c.owner);
        c.owner->dirty = true;
        return;
    }
    if (!c.standalone) {
        c.standalone = std::make_unique<btCollisionObject>();
        c.standalone->setUserIndex(kTagCollider);
        c.standalone->setUserPointer(&c);
    }
    const bool trigger = c.component->IsTrigger();
    c.placedTrigger = trigger;
    c.standalone->setCollisionShape(c.shape->bullet.get());
    c.standalone->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT
        | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    c.lastPose = TakePose(c.object->GetTransform(), c.lastPose, c.poseRefused, c.component);
    c.standalone->setWorldTransform(ToBt(c.lastPose));
    // Triggers meet nothing but casts; static colliders meet dynamic bodies.
    world.addCollisionObject(c.standalone.get(), trigger ? kGroupTrigger : kGroupFixed,
        trigger ? kGroupCast : (kGroupDynamic | kGroupCast));
    // Asleep, a static object is skipped when the world refreshes bounds; it still collides.
    c.standalone->forceActivationState(ISLAND_SLEEPING);
    if (c.owner) {
        c.owner->triggers.push_back(&c);
    }
    if (!trigger) {
        WakeAround(*c.standalone);
    }
}

void PhysicsWorld::Impl::SyncStructure(ColliderRecord& c)
{
    if (!OwnerStillValid(c)) {
        ResolveOwner(c);
    }
    if (!c.component->IsEnabled() || !c.object->IsActiveInHierarchy()) {
        Detach(c);
        return;
    }
    const glm::vec3 scale = WorldScale(c.object);
    if (c.shapeDirty || scale != c.shapeScale) {
        Detach(c);
        BuildShape(c, scale);
    }
    if (!c.shape) {
        return;
    }
    const bool trigger = c.component->IsTrigger();
    const Placement want = (c.owner && !trigger) ? Placement::InBody : Placement::Standalone;
    Pose relative;
    if (want == Placement::InBody) {
        relative = RelativePose(c.object, c.owner->object);
    }
    const bool same = c.placement == want && c.placedIn == c.owner
        && (want == Placement::InBody
                ? relative.position == c.relative.position && relative.rotation == c.relative.rotation
                : c.placedTrigger == trigger);
    if (same) {
        return;
    }
    Detach(c);
    c.relative = relative;
    Attach(c, want);
}

void PhysicsWorld::Impl::ApplyFactors(BodyRecord& b)
{
    const BodyConstraints k = b.component->GetConstraints();
    auto free = [k](BodyConstraints axis) { return HasAny(k, axis) ? 0.0f : 1.0f; };
    const btVector3 linear(free(BodyConstraints::FreezePositionX), free(BodyConstraints::FreezePositionY),
        free(BodyConstraints::FreezePositionZ));
    const btVector3 angular(free(BodyConstraints::FreezeRotationX), free(BodyConstraints::FreezeRotationY),
        free(BodyConstraints::FreezeRotationZ));
    btRigidBody& body = *b.body;
    body.setLinearFactor(linear);
    body.setAngularFactor(angular);
    // The factors only filter what forces and contacts add: what the body already has along a
    // frozen axis goes now.
    body.setLinearVelocity(body.getLinearVelocity() * linear);
    body.setAngularVelocity(body.getAngularVelocity() * angular);
    // The gyroscopic term is added past the angular factor and would turn a body about a frozen axis.
    const int flags = body.getFlags();
    body.setFlags(HasAny(k, BodyConstraints::FreezeRotation) ? (flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)
                                                            : (flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY));
}

void PhysicsWorld::Impl::ApplyMode(BodyRecord& b)
{
    btRigidBody& body = *b.body;
    const bool kinematic = b.component->IsKinematic();
    const bool switched = b.modeApplied && kinematic != b.kinematicApplied;
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) {
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        // Its velocity comes from its moves, measured from where it is now.
        b.motion.pose = body.getWorldTransform();
        body.setCenterOfMassTransform(body.getWorldTransform());
        body.setMotionState(&b.motion);
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        const float mass = b.component->GetMass();
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (!b.members.empty()) {
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        }
        body.setMotionState(nullptr);
        body.setMassProps(mass, inertia);
        body.setCollisionFlags(flags);
        if (switched) {
            // It would keep the velocity of its last kinematic move.
            body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        }
        body.setGravity(world.getGravity());
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.0f);
    }
    body.updateInertiaTensor();
    ApplyFactors(b);
    b.kinematicApplied = kinematic;
    b.modeApplied = true;
}

void PhysicsWorld::Impl::AddToWorld(BodyRecord& b)
{
    int group = kGroupDynamic;
    int mask = kGroupDynamic | kGroupFixed | kGroupCast;
    if (b.members.empty()) {
        group = 0; // nothing to collide with or to hit
        mask = 0;
    } else if (b.kinematicApplied) {
        group = kGroupFixed;
        mask = kGroupDynamic | kGroupCast;
    }
    world.addRigidBody(b.body.get(), group, mask);
    b.inWorld = true;
    WakeAround(*b.body);
}

void PhysicsWorld::Impl::Rebuild(BodyRecord& b)
{
    TakeOut(b);
    b.dirty = false;
    btRigidBody& body = *b.body;
    const SceneObject* object = b.object;
    if (b.members.size() == 1 && b.members[0]->object == object) {
        body.setCollisionShape(b.members[0]->shape->bullet.get());
        b.compound.reset();
    } else if (b.members.empty()) {
        body.setCollisionShape(&emptyShape);
        b.compound.reset();
    } else {
        // Without its own tree a compound is walked child by child, which casts do without
        // allocating.
        auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.members.size()));
        for (ColliderRecord* member : b.members) {
            compound->addChildShape(ToBt(member->relative), member->shape->bullet.get());
        }
        body.setCollisionShape(compound.get());
        b.compound = std::move(compound);
    }
    if (!b.live) {
        ApplyMode(b);
        return;
    }
    b.lastPose = TakePose(b.object->GetTransform(), b.lastPose, b.poseRefused, b.component);
    b.lastTransform = ToBt(b.lastPose);
    body.setCenterOfMassTransform(b.lastTransform);
    ApplyMode(b);
    AddToWorld(b);
}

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

// Casts -------------------------------------------------------------------------------------------

float PhysicsWorld::Impl::CastLength(const glm::vec3& origin, float reach) const
{
    if (world.getNumCollisionObjects() == 0) {
        return 0.0f;
    }
    // "Unlimited" reaches past everything in the world and no further: Bullet works in fractions of
    // the cast, and a needlessly long one loses precision.
    btVector3 min;
    btVector3 max;
    broadphase.getBroadphaseAabb(min, max);
    const glm::vec3 far = glm::max(glm::abs(ToGlm(min) - origin), glm::abs(ToGlm(max) - origin));
    return glm::length(far) + reach + 1.0f;
}

namespace {

glm::vec3 WorldNormal(const btVector3& normal, bool inWorldSpace, const btCollisionObject* object)
{
    const btVector3 world = inWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
    const float length = world.length();
    return length > 0.0f ? ToGlm(world / length) : glm::vec3(0.0f);
}

bool UsableDirection(const glm::vec3& direction, glm::vec3& unit)
{
    if (!Finite(direction)) {
        return false;
    }
    // Scaled down first, so that a huge direction does not overflow its own length.
    const glm::vec3 a = glm::abs(direction);
    const float largest = std::max({a.x, a.y, a.z});
    if (largest <= 0.0f) {
        return false;
    }
    unit = glm::normalize(direction / largest);
    return true;
}

} // namespace

// Rays take their candidates from Bullet's broadphase and meet each collider on its exact shape:
// Bullet's own ray test of convex shapes stops within about a centimetre of the surface, rounds
// hull corners by the margin, and costs more.
template <class OnHit>
void PhysicsWorld::Impl::CastRay(const glm::vec3& origin, const glm::vec3& direction, float length, OnHit onHit)
{
    struct Candidates : btBroadphaseRayCallback {
        Impl* impl = nullptr;
        OnHit* onHit = nullptr;
        glm::vec3 origin{0.0f};
        glm::vec3 direction{0.0f};
        float length = 0.0f;
        bool process(const btBroadphaseProxy* proxy) override
        {
            if ((proxy->m_collisionFilterMask & kGroupCast) == 0) {
                return true;
            }
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex() == kTagCollider) {
                const auto* collider = static_cast<const ColliderRecord*>(object->getUserPointer());
                impl->RayCastCollider(*collider, collider->placedIn, object->getWorldTransform(), origin, direction, length, *onHit);
            } else if (object->getUserIndex() == kTagBody) {
                const auto* body = static_cast<const BodyRecord*>(object->getUserPointer());
                for (const ColliderRecord* member : body->members) {
                    impl->RayCastCollider(*member, body, object->getWorldTransform() * ToBt(member->relative), origin, direction,
                        length, *onHit);
                }
            }
            return true;
        }
    } candidates;
    candidates.impl = this;
    candidates.onHit = &onHit;
    candidates.origin = origin;
    candidates.direction = direction;
    candidates.length = length;
    for (int axis = 0; axis < 3; ++axis) {
        candidates.m_rayDirectionInverse[axis] = direction[axis] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[axis];
        candidates.m_signs[axis] = candidates.m_rayDirectionInverse[axis] < 0.0f;
    }
    candidates.m_lambda_max = length;
    broadphase.rayTest(ToBt(origin), ToBt(origin + direction * length), candidates);
}

template <class OnHit>
void PhysicsWorld::Impl::RayCastCollider(const ColliderRecord& collider, const BodyRecord* body, const btTransform& frame,
    const glm::vec3& origin, const glm::vec3& direction, float length, OnHit& onHit)
{
    CastHit hit;
    hit.collider = collider.component;
    hit.body = body ? body->component : nullptr;
    hit.transform = body ? body->object->GetTransform() : collider.object->GetTransform();
    // A hull without area (its points on a line, or all the same) is met by no ray.
    if (!collider.shape->exact.valid) {
        return;
    }
    const glm::vec3 localOrigin = ToGlm(frame.invXform(ToBt(origin)));
    const glm::vec3 localDirection = ToGlm(frame.getBasis().transpose() * ToBt(direction));
    glm::vec3 normal(0.0f);
    if (!RayEnters(collider.shape->exact, localOrigin, localDirection, hit.distance, normal) || hit.distance > length) {
        return;
    }
    hit.normal = glm::normalize(ToGlm(frame.getBasis() * ToBt(normal)));
    hit.point = origin + direction * hit.distance;
    onHit(hit);
}

namespace {

// Bullet's sweep of one shape: what the swept test does not cover (spheres, hulls without area).
struct OneSweepHit : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* object = nullptr;
    float fraction = 1.0f;
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        fraction = result.m_hitFraction;
        normal = WorldNormal(result.m_hitNormalLocal, normalInWorldSpace, object);
        point = ToGlm(result.m_hitPointLocal); // world space, despite the name
        m_closestHitFraction = fraction;
        return fraction;
    }
};

struct Touches : btCollisionWorld::ContactResultCallback {
    bool touched = false;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int, int) override
    {
        touched = true;
        return 0.0f;
    }
};

} // namespace

void PhysicsWorld::Impl::BoxCastCollider(const ColliderRecord& collider, const BodyRecord* body, const btTransform& frame,
    const BoxCast& cast, std::vector<CastHit>& out)
{
    CastHit hit;
    hit.collider = collider.component;
    hit.body = body ? body->component : nullptr;
    hit.transform = body ? body->object->GetTransform() : collider.object->GetTransform();

    // In the collider's space.
    const btTransform local = frame.inverse() * cast.start;
    const btMatrix3x3& basis = local.getBasis();
    BoxSweep sweep;
    sweep.center = ToGlm(local.getOrigin());
    for (int i = 0; i < 3; ++i) {
        sweep.axes[i] = ToGlm(basis.getColumn(i));
    }
    sweep.halfExtents = cast.halfExtents;
    sweep.direction = ToGlm(frame.getBasis().transpose() * ToBt(cast.direction));
    sweep.length = cast.length;
    glm::vec3 normal(0.0f);
    glm::vec3 point(0.0f);
    SweepContact contact = SweepBox(collider.shape->exact, sweep, hit.distance, normal, point);
    if (contact == SweepContact::Along) {
        hit.normal = glm::normalize(ToGlm(frame.getBasis() * ToBt(normal)));
        hit.point = ToGlm(frame * ToBt(point));
    }
    if (contact == SweepContact::None && (!collider.shape->exact.valid || collider.shape->exact.kind == ShapeDescription::Kind::Sphere)) {
        btCollisionObject probe;
        probe.setCollisionShape(collider.shape->bullet.get());
        probe.setWorldTransform(frame);
        Touches touches;
        world.contactPairTest(&castObject, &probe, touches);
        if (touches.touched) {
            contact = SweepContact::AtStart;
            hit.distance = 0.0f;
        } else {
            OneSweepHit one;
            one.object = &probe;
            btCollisionWorld::objectQuerySingle(&castBox, cast.start, cast.end, &probe, collider.shape->bullet.get(), frame, one, 0.0f);
            if (one.fraction < 1.0f) {
                contact = SweepContact::Along;
                hit.distance = one.fraction * cast.length;
                hit.normal = one.normal;
                hit.point = one.point;
            }
        }
    }
    if (contact == SweepContact::None) {
        return;
    }
    if (contact == SweepContact::AtStart) {
        hit.normal = -cast.direction;
        hit.point = ToGlm(cast.start.getOrigin());
    }
    out.push_back(hit);
}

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

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, CastHit& hit)
{
    hit = CastHit{};
    glm::vec3 unit;
    if (!Finite(origin) || !UsableDirection(direction, unit)) {
        return false;
    }
    m_Impl->Sync();
    const float length = m_Impl->CastLength(origin, 0.0f);
    if (length <= 0.0f) {
        return false;
    }
    bool found = false;
    m_Impl->CastRay(origin, unit, length, [&](const CastHit& candidate) {
        if (!found || candidate.distance < hit.distance) {
            hit = candidate;
            found = true;
        }
    });
    return found;
}

size_t PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<CastHit>& out)
{
    out.clear();
    glm::vec3 unit;
    if (!Finite(origin) || !UsableDirection(direction, unit)) {
        return 0;
    }
    m_Impl->Sync();
    const float length = m_Impl->CastLength(origin, 0.0f);
    if (length <= 0.0f) {
        return 0;
    }
    m_Impl->CastRay(origin, unit, length, [&out](const CastHit& hit) { out.push_back(hit); });
    return out.size();
}

size_t PhysicsWorld::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
    const glm::quat& orientation, std::vector<CastHit>& out)
{
    out.clear();
    glm::vec3 unit;
    const float turn = glm::length(orientation);
    if (!Finite(center) || !Finite(halfExtents) || !Finite(orientation) || !std::isfinite(turn) || turn <= 0.0f
        || !UsableDirection(direction, unit)) {
        return 0;
    }
    Impl& impl = *m_Impl;
    impl.Sync();
    BoxCast cast;
    cast.halfExtents = glm::abs(halfExtents);
    cast.direction = unit;
    cast.length = impl.CastLength(center, glm::length(cast.halfExtents));
    if (cast.length <= 0.0f) {
        return 0;
    }
    cast.start = ToBt(Pose{center, orientation / turn});
    cast.end = cast.start;
    cast.end.setOrigin(ToBt(center + unit * cast.length));
    // btBoxShape cannot be resized; it holds no resources, so it is made again in place.
    std::destroy_at(&impl.castBox);
    std::construct_at(&impl.castBox, ToBt(cast.halfExtents));
    impl.castObject.setWorldTransform(cast.start);

    // The candidates: what the box's bounds pass over, from Bullet's broadphase.
    struct Candidates : btBroadphaseRayCallback {
        Impl* impl = nullptr;
        const BoxCast* cast = nullptr;
        std::vector<CastHit>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override
        {
            if ((proxy->m_collisionFilterMask & kGroupCast) == 0) {
                return true;
            }
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex() == kTagCollider) {
                const auto* collider = static_cast<const ColliderRecord*>(object->getUserPointer());
                impl->BoxCastCollider(*collider, collider->placedIn, object->getWorldTransform(), *cast, *out);
            } else if (object->getUserIndex() == kTagBody) {
                const auto* body = static_cast<const BodyRecord*>(object->getUserPointer());
                for (const ColliderRecord* member : body->members) {
                    impl->BoxCastCollider(*member, body, object->getWorldTransform() * ToBt(member->relative), *cast, *out);
                }
            }
            return true;
        }
    } candidates;
    candidates.impl = &impl;
    candidates.cast = &cast;
    candidates.out = &out;
    for (int axis = 0; axis < 3; ++axis) {
        candidates.m_rayDirectionInverse[axis] = unit[axis] == 0.0f ? BT_LARGE_FLOAT : 1.0f / unit[axis];
        candidates.m_signs[axis] = candidates.m_rayDirectionInverse[axis] < 0.0f;
    }
    candidates.m_lambda_max = cast.length;
    btTransform turned = btTransform::getIdentity();
    turned.setRotation(cast.start.getRotation());
    btVector3 min;
    btVector3 max;
    impl.castBox.getAabb(turned, min, max);
    impl.broadphase.rayTest(cast.start.getOrigin(), cast.end.getOrigin(), candidates, min, max);
    return out.size();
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

// Records -----------------------------------------------------------------------------------------

BodyRecord* PhysicsWorld::AddBody(RigidBody* component)
{
    auto record = std::make_unique<BodyRecord>();
    record->impl = m_Impl.get();
    record->component = component;
    record->object = component->GetSceneObject();
    record->index = m_Impl->bodies.size();
    btRigidBody::btRigidBodyConstructionInfo info(component->GetMass(), nullptr, &m_Impl->emptyShape);
    record->body = std::make_unique<btRigidBody>(info);
    record->body->setUserIndex(kTagBody);
    record->body->setUserPointer(record.get());
    record->body->setLinearVelocity(ToBt(component->m_LinearVelocity));
    record->body->setAngularVelocity(ToBt(component->m_AngularVelocity));
    BodyRecord* raw = record.get();
    m_Impl->bodies.push_back(std::move(record));
    ++m_Impl->generation;
    return raw;
}

void PhysicsWorld::RemoveBody(BodyRecord* record)
{
    Impl& impl = *record->impl;
    impl.TakeOut(*record);
    for (auto& c : impl.colliders) {
        if (c->placedIn == record) {
            if (c->placement == Placement::InBody) {
                c->placement = Placement::None;
            }
            c->placedIn = nullptr; // a standalone trigger is placed again as static at the next sync
        }
        if (c->owner == record) {
            c->owner = nullptr;
        }
    }
    ++impl.generation;
    // Its velocity stays with the component, which may join a world again.
    record->component->m_LinearVelocity = ToGlm(record->body->getLinearVelocity());
    record->component->m_AngularVelocity = ToGlm(record->body->getAngularVelocity());
    const size_t index = record->index;
    if (index + 1 != impl.bodies.size()) {
        std::swap(impl.bodies[index], impl.bodies.back());
        impl.bodies[index]->index = index;
    }
    impl.bodies.pop_back();
}

ColliderRecord* PhysicsWorld::AddCollider(Collider* component)
{
    auto record = std::make_unique<ColliderRecord>();
    record->impl = m_Impl.get();
    record->component = component;
    record->object = component->GetSceneObject();
    record->index = m_Impl->colliders.size();
    ColliderRecord* raw = record.get();
    m_Impl->colliders.push_back(std::move(record));
    return raw;
}

void PhysicsWorld::RemoveCollider(ColliderRecord* record)
{
    Impl& impl = *record->impl;
    impl.Detach(*record);
    const size_t index = record->index;
    if (index + 1 != impl.colliders.size()) {
        std::swap(impl.colliders[index], impl.colliders.back());
        impl.colliders[index]->index = index;
    }
    impl.colliders.pop_back();
}

void PhysicsWorld::ColliderChanged(ColliderRecord* record)
{
    record->shapeDirty = true;
}

void PhysicsWorld::ApplyKinematic(BodyRecord* record)
{
    Impl& impl = *record->impl;
    const bool wasInWorld = record->inWorld;
    // The world files bodies by kind when they are added: a switch goes out and back in.
    impl.TakeOut(*record);
    impl.ApplyMode(*record);
    if (wasInWorld) {
        impl.AddToWorld(*record);
    }
}

namespace {

// A change to a dynamic body in the world must wake it, or a sleeping body ignores the change.
void WakeIfSimulated(BodyRecord& record)
{
    if (record.inWorld && !record.kinematicApplied) {
        record.body->activate(true);
    }
}

} // namespace

void PhysicsWorld::ApplyConstraints(BodyRecord* record)
{
    record->impl->ApplyFactors(*record);
    WakeIfSimulated(*record);
}

void PhysicsWorld::ApplyMass(BodyRecord* record)
{
    if (record->kinematicApplied) {
        return; // a kinematic body has no mass for the world; it is applied when it turns dynamic
    }
    record->impl->ApplyMode(*record);
    if (record->inWorld) {
        record->body->activate(true);
    }
}

glm::vec3 PhysicsWorld::LinearVelocity(const BodyRecord* record)
{
    return ToGlm(record->body->getLinearVelocity());
}

void PhysicsWorld::SetLinearVelocity(BodyRecord* record, const glm::vec3& velocity)
{
    btRigidBody& body = *record->body;
    body.setLinearVelocity(ToBt(velocity) * body.getLinearFactor());
    WakeIfSimulated(*record);
}

glm::vec3 PhysicsWorld::AngularVelocity(const BodyRecord* record)
{
    return ToGlm(record->body->getAngularVelocity());
}

void PhysicsWorld::SetAngularVelocity(BodyRecord* record, const glm::vec3& velocity)
{
    btRigidBody& body = *record->body;
    body.setAngularVelocity(ToBt(velocity) * body.getAngularFactor());
    WakeIfSimulated(*record);
}

bool PhysicsWorld::IsSleeping(const BodyRecord* record)
{
    return record->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyRecord* record)
{
    if (!record->kinematicApplied) {
        record->body->activate(true);
    }
}

} // namespace engine
