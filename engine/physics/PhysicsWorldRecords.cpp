/*
 * Turns the colliders and bodies of scene objects into Bullet shapes and collision objects, and
 * keeps them matched as the scene changes. Each sync runs SyncStructure per collider, which finds
 * the owning body, rebuilds a stale shape and moves the collider between a body and a standalone
 * object. Attach and Detach only mark a body dirty; Rebuild then puts its shape together, so
 * colliders must be walked before bodies. Bullet holds raw pointers to shapes and records, so an
 * object leaves the world before anything it points to is replaced or freed.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Log.h"
#include "engine/physics/HullShape.h"
#include "engine/physics/RigidBody.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>

namespace engine {
namespace physics_detail {
namespace {

// The pose of a collider's object in the space of its body's object (scaled by the body object's
// scale), from local poses only, so that it reads the same every time nothing local changed.
Pose RelativePose(const SceneObject* object, const SceneObject* bodyObject)
{
    Pose pose;
    // Each turn lifts the pose from one object's space into its parent's. A collider at local (1,
    // 0, 0) under an unrotated parent at (0, 3, 0) with scale 2 becomes (2, 3, 0). The walk stops
    // short of the body's object, whose own movement therefore never changes the result.
    for (const SceneObject* o = object; o && o != bodyObject; o = o->GetParent()) {
        const Transform* t = o->GetTransform();
        pose.position = t->GetLocalPosition() + t->GetLocalRotation() * (t->GetLocalScale() * pose.position);
        pose.rotation = t->GetLocalRotation() * pose.rotation;
    }
    // The loop never applied the body object's own scale, and a Bullet body's transform carries
    // none, so it goes into the offset here: (2, 3, 0) under a scale of 2 becomes (4, 6, 0).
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
        // A zero-length edge has no direction, and normalizing it would divide by zero.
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
    // The average of the corners can't lie outside a convex hull, so it tells below which side of
    // a face is the inner one.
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
            // Summed over the loop this gives a normal as long as twice the face's area: a unit
            // square in the XY plane, counter-clockwise, sums to (0, 0, 2). Unlike a single cross
            // product it doesn't depend on which corners are picked, so collinear ones do no harm.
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
        // The normal is turned away from the centroid whatever the winding. A plane is stored as
        // (n, d) with dot(n, x) = d on the face and less than d inside.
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
            // The cross product lies in the hull's plane and square to the edge; it is then turned
            // outward like the face normals. A flat triangle ends up with 2 + 3 = 5 planes.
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
    // Four planes are the least that can close a volume, as in a tetrahedron. Fewer would leave a
    // cast geometry open to infinity.
    geometry.valid = planes.size() >= 4;
    return geometry;
}

} // namespace
} // namespace physics_detail

using namespace physics_detail;

// Structure ---------------------------------------------------------------------------------------

BodyRecord* PhysicsWorld::Impl::FindBodyOn(const SceneObject* object) const
{
    // A RigidBody without a record is passed over, since only one with a record can own colliders.
    for (size_t i = 0; i < object->ComponentCount(); ++i) {
        if (auto* body = dynamic_cast<RigidBody*>(object->ComponentAt(i)); body && body->m_Record) {
            return body->m_Record;
        }
    }
    return nullptr;
}

// The owner is the nearest body at or above the collider's object. The chain records each parent
// stepped to on the way, up to the owner's object or the root: with the collider on A, under B,
// under a body on C, it is {B, C}; with the body on A itself it is empty.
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

// Replays the recorded walk by comparing parent pointers, which avoids a component search on every
// sync. The chain's pointers are only compared and not followed. Adding or removing a body changes
// the generation, which covers what the chain can't show: a body gained or lost on an unchanged
// parent.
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
    // Without an owner the chain ended at a root, so a parent that appeared above it may bring a
    // body. With an owner, nothing above that body matters.
    return c.owner || object->GetParent() == nullptr;
}

// The collider must be detached first, because the old shape may be freed here. On failure the
// shape stays null, which SyncStructure takes as leaving the collider out. A NaN scale never
// equals the stored one, so it comes back here at each sync; shapeLogged keeps that to one log
// line.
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
        // Taking at most a tenth of the thinnest half extent keeps the inner box from turning
        // inside out: with h = (0.05, 1, 1) the margin is at most 0.005, so the inner x is at
        // least 0.045.
        const glm::vec3 inner = h - glm::vec3(margin);
        auto hull = std::make_unique<btConvexHullShape>();
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 choose the sides on x, y and z: corner 5 (binary 101) gives (1, -1,
            // 1).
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

// Colliders with the same scaled points share one shape, which must not be changed after it is
// made. At least one point is required, because the point hull at the end reads the first three
// coordinates.
std::shared_ptr<ColliderShape> PhysicsWorld::Impl::SharedHull(const ShapeDescription& d)
{
    std::vector<float> coords;
    coords.reserve(d.points->size() * 3);
    for (const glm::vec3& p : *d.points) {
        // The centre is scaled together with the point: 1 with a centre of 1 and a scale of 2
        // lands at 4. Scale is part of the key this way, so a differently scaled hull gets its own
        // entry.
        const glm::vec3 scaled = (p + d.center) * d.scale;
        coords.insert(coords.end(), {scaled.x, scaled.y, scaled.z});
    }
    // The hull is made from these numbers alone: the same bytes make the same shape.
    const std::string_view bytes(reinterpret_cast<const char*>(coords.data()), coords.size() * sizeof(float));
    if (const auto found = hulls.find(bytes); found != hulls.end()) {
        return found->second.lock();
    }
    // The map holds hulls without keeping them alive, and the last collider to let go removes the
    // entry. The erase comes before the delete because the key lives in the shape. The deleter
    // uses this Impl, so the shapes must be released while its map still exists.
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
    // The exact geometry is taken from the unshrunk hull now, because the next compute overwrites
    // the computer's vertices, edges and faces.
    made->exact = HullGeometry(computer);
    float margin = computer.compute(coords.data(), 3 * sizeof(float), count, kMargin, 0.25f);
    // A negative result means the hull couldn't be shrunk, as with flat input. The unshrunk hull
    // is then used with no margin, so that it isn't made larger than its points.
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

// Sleeping neighbours are woken first, or a stack would hang in the air once its support is gone.
// The search uses the body's current shape and transform, so callers take the body out before
// changing either. Calling it on a body already out does nothing.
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
        // This has to come before the shape is swapped for the empty one, since the bounds to wake
        // are those of the old shape.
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
        // The owner's trigger list is walked when simulated poses are written back, so a collider
        // left in it would be moved while out of the world, or after it was destroyed.
        if (c.placedIn) {
            std::erase(c.placedIn->triggers, &c);
        }
    }
    c.placement = Placement::None;
    c.placedIn = nullptr;
}

// Expects a detached collider with a shape, and an owner when the placement is InBody. In that
// case it only joins the member list; Rebuild gives the body its new shape.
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
    // The collision object is made once and reused across placements. Its user pointer leads from
    // a hit back to the record, whose address holds because the records are kept by unique_ptr.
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
    // A collider with an owner gets this far only as a trigger, since SyncStructure puts solid
    // ones in the body. The list lets the trigger follow the body after a step.
    if (c.owner) {
        c.owner->triggers.push_back(&c);
    }
    if (!trigger) {
        WakeAround(*c.standalone);
    }
}

// Brings one collider's owner, shape and placement up to date, and changes nothing in the world
// when all three still match. The owner is settled first because the wanted placement depends on
// it.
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
        // Detaching comes before the build, which drops the shape the world or a body still points
        // to. It also sets the placement to None, so the comparison below fails and the collider
        // is attached again with the new shape.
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
    // Inside a body the offset matters, because it is baked into the body's shape. A standalone
    // collider compares only its trigger flag, as its movement is handled by SyncStandalonePose.
    // Exact comparison works since the offset comes from local poses alone.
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

// Turns each frozen axis into a factor of 0 and each free one into 1: with only Y position frozen,
// the linear factor is (1, 0, 1) and a velocity of (3, -5, 0) becomes (3, 0, 0).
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
    // False on the first run, so the velocities that AddBody took from the component survive the
    // first rebuild.
    const bool switched = b.modeApplied && kinematic != b.kinematicApplied;
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) {
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        // Bullet's setMassProps marks a body of zero mass as static, so the flags are written
        // after it to leave the body kinematic only.
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        // Its velocity comes from its moves, measured from where it is now.
        b.motion.pose = body.getWorldTransform();
        body.setCenterOfMassTransform(body.getWorldTransform());
        // Bullet asks a motion state for its pose as soon as it is set, which is why motion.pose
        // is filled in first.
        body.setMotionState(&b.motion);
        // A sleeping kinematic body would no longer have its velocity measured from its moves.
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        const float mass = b.component->GetMass();
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        // With no members the inertia stays zero, which Bullet takes as infinite: the body can
        // move but torques don't turn it.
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
        // Bullet stores gravity as a force, mass times acceleration, so it is set once the mass is
        // known.
        body.setGravity(world.getGravity());
        // A plain setActivationState can't leave DISABLE_DEACTIVATION, which the body holds if it
        // was kinematic, so the state is forced.
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.0f);
    }
    body.updateInertiaTensor();
    ApplyFactors(b);
    b.kinematicApplied = kinematic;
    b.modeApplied = true;
}

// ApplyMode must have run, since kinematicApplied picks the groups. Bullet pairs two objects only
// if each one's mask contains the other's group, so a kinematic body, filed as fixed, meets
// dynamic bodies and casts but not static colliders or other kinematic bodies.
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

// Gives the body a shape made from its present members, then its pose, mode and place in the
// world. Members must already have their shapes and relative poses.
void PhysicsWorld::Impl::Rebuild(BodyRecord& b)
{
    TakeOut(b);
    b.dirty = false;
    btRigidBody& body = *b.body;
    const SceneObject* object = b.object;
    // A lone collider on the body's own object has no offset, so its shape serves directly without
    // a compound around it.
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
            // The compound borrows the member's shape, which the collider record keeps alive.
            // Detach takes the compound apart before that shape can be replaced.
            compound->addChildShape(ToBt(member->relative), member->shape->bullet.get());
        }
        body.setCollisionShape(compound.get());
        b.compound = std::move(compound);
    }
    // An inactive object's body gets its shape and mass but stays out of the world; Sync marks it
    // dirty again when the object becomes active.
    if (!b.live) {
        ApplyMode(b);
        return;
    }
    b.lastPose = TakePose(b.object->GetTransform(), b.lastPose, b.poseRefused, b.component);
    b.lastTransform = ToBt(b.lastPose);
    // The pose goes in before ApplyMode, which starts a kinematic body's motion from the current
    // transform. Otherwise the jump to the new pose would count as velocity.
    body.setCenterOfMassTransform(b.lastTransform);
    ApplyMode(b);
    AddToWorld(b);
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
    // The new body may sit nearer to some colliders than their present owner, so every collider
    // has to look for its owner again.
    ++m_Impl->generation;
    return raw;
}

// Clears the pointers that colliders hold to the record before it is destroyed. Former members
// fall back to None, and the raised generation makes them look for another body further up at the
// next sync.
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
    // The last record fills the gap, so removal doesn't shift the others: taking index 1 out of
    // four moves record 3 to slot 1 and updates its index. The order of bodies is therefore not
    // stable.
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
    // The world, and the body's member or trigger list, hold raw pointers to this record, so they
    // must drop it before it is destroyed.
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
    // The rebuild waits for the next sync, so several changes in between cost one build, and the
    // old shape stays in use until then.
    record->shapeDirty = true;
}

void PhysicsWorld::ApplyKinematic(BodyRecord* record)
{
    Impl& impl = *record->impl;
    const bool wasInWorld = record->inWorld;
    // The world files bodies by kind when they are added: a switch goes out and back in.
    impl.TakeOut(*record);
    impl.ApplyMode(*record);
    // A body that was out, such as one on an inactive object, gets the new mode but isn't brought
    // into the world by it.
    if (wasInWorld) {
        impl.AddToWorld(*record);
    }
}

namespace {

// A change to a dynamic body in the world must wake it, or a sleeping body ignores the change.
void WakeIfSimulated(BodyRecord& record)
{
    // Kinematic bodies are kept from sleeping by ApplyMode and need no waking.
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
    // The full mode is applied again because inertia and gravity force both follow from the mass.
    // The mode itself hasn't switched, so the body keeps its velocity.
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
    // Bullet doesn't apply the factor to a velocity set directly, so it is done here: (4, 1, 0)
    // with X frozen becomes (0, 1, 0).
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
    // A body that is merely about to sleep still counts as awake, and so does a kinematic one,
    // whose state is DISABLE_DEACTIVATION.
    return record->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyRecord* record)
{
    if (!record->kinematicApplied) {
        record->body->activate(true);
    }
}

} // namespace engine
