/*
 * Answers ray and box casts in two stages: Bullet's broadphase names the candidates, then each
 * collider is tested on its own geometry. The public casts check their arguments, sync the world,
 * take a finite length from CastLength and hand a visitor to CastCandidates. That walk turns
 * broadphase objects into colliders with world frames; the test of one collider runs in its own
 * space and gives its hit back in world space. Box casts also overwrite the shared castBox and
 * castObject, so two of them must not overlap on one world.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>

namespace engine {

using namespace physics_detail;

// Casts -------------------------------------------------------------------------------------------

float PhysicsWorld::Impl::CastLength(const glm::vec3& origin, float reach) const
{
    // Zero is the callers' sign that there is nothing to meet; they return before the broadphase
    // walk.
    if (world.getNumCollisionObjects() == 0) {
        return 0.0f;
    }
    // "Unlimited" reaches past everything in the world and no further: Bullet works in fractions of
    // the cast, and a needlessly long one loses precision.
    btVector3 min;
    btVector3 max;
    broadphase.getBroadphaseAabb(min, max);
    // Takes the farther face on each axis, so the vector's length reaches the farthest corner of
    // the bounds. From the origin, with bounds (-1, 0, 0) to (3, 4, 0), far is (3, 4, 0), its
    // length 5, and a ray gets 5 + 0 + 1 = 6.
    const glm::vec3 far = glm::max(glm::abs(ToGlm(min) - origin), glm::abs(ToGlm(max) - origin));
    return glm::length(far) + reach + 1.0f;
}

namespace {

// A normal in object space needs the object's rotation alone, not its position. A zero normal
// stays zero instead of being divided by its length.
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
    // For (3e30, 4e30, 0) the squares would overflow a float; divided by 4e30 it is (0.75, 1, 0),
    // which normalizes to (0.6, 0.8, 0). Tiny directions gain too: 1e-30 squared is zero in a
    // float, but divided by itself it is 1.
    const float largest = std::max({a.x, a.y, a.z});
    if (largest <= 0.0f) {
        return false;
    }
    unit = glm::normalize(direction / largest);
    return true;
}

} // namespace

// Visits every collider whose bounds the path from `from` to `to` passes over, grown by the swept
// bounds (none for a ray), from Bullet's broadphase: with the body it belongs to and its frame.
template <class Visit>
void PhysicsWorld::Impl::CastCandidates(const btVector3& from, const btVector3& to, const glm::vec3& direction, float length,
    const btVector3& boundsMin, const btVector3& boundsMax, Visit visit)
{
    struct Candidates : btBroadphaseRayCallback {
        Visit* visit = nullptr;
        bool process(const btBroadphaseProxy* proxy) override
        {
            // The callback gets raw proxies with no filtering done before it, so the mask is
            // tested here.
            if ((proxy->m_collisionFilterMask & kGroupCast) == 0) {
                return true;
            }
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex() == kTagCollider) {
                const auto* collider = static_cast<const ColliderRecord*>(object->getUserPointer());
                (*visit)(*collider, collider->placedIn, object->getWorldTransform());
            } else if (object->getUserIndex() == kTagBody) {
                const auto* body = static_cast<const BodyRecord*>(object->getUserPointer());
                // A body has one proxy for all its solid colliders, so each is visited, even one
                // the path misses; the exact test drops those. With the body at (10, 0, 0),
                // unturned, and a member at (0, 2, 0), the frame is at (10, 2, 0). Its triggers
                // are not members: they come by their own proxies.
                for (const ColliderRecord* member : body->members) {
                    (*visit)(*member, body, object->getWorldTransform() * ToBt(member->relative));
                }
            }
            return true;
        }
    } candidates;
    candidates.visit = &visit;
    for (int axis = 0; axis < 3; ++axis) {
        // The large value replaces 1/0, which would put infinities into the bounds test. The sign
        // picks the bound entered first: a component of -0.5 gives an inverse of -2 and sign 1,
        // the maximum side.
        candidates.m_rayDirectionInverse[axis] = direction[axis] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[axis];
        candidates.m_signs[axis] = candidates.m_rayDirectionInverse[axis] < 0.0f;
    }
    // In units of the direction, so this is a world distance only because the direction has unit
    // length. Bullet reads these fields during rayTest, so they are filled in before it.
    candidates.m_lambda_max = length;
    broadphase.rayTest(from, to, candidates, boundsMin, boundsMax);
}

// Rays take their candidates from Bullet's broadphase and meet each collider on its exact shape:
// Bullet's own ray test of convex shapes stops within about a centimetre of the surface, rounds
// hull corners by the margin, and costs more.
template <class OnHit>
void PhysicsWorld::Impl::CastRay(const glm::vec3& origin, const glm::vec3& direction, float length, OnHit onHit)
{
    const btVector3 none(0.0f, 0.0f, 0.0f);
    CastCandidates(ToBt(origin), ToBt(origin + direction * length), direction, length, none, none,
        [&](const ColliderRecord& collider, const BodyRecord* body, const btTransform& frame) {
            RayCastCollider(collider, body, frame, origin, direction, length, onHit);
        });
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
    // The frame only turns and moves, as the scale is already in the shape. So the transposed
    // basis is its inverse, and a distance measured here is also the world distance.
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
    // Stays 1 when the sweep meets nothing; BoxCastCollider tests for less than 1.
    float fraction = 1.0f;
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        fraction = result.m_hitFraction;
        normal = WorldNormal(result.m_hitNormalLocal, normalInWorldSpace, object);
        point = ToGlm(result.m_hitPointLocal); // world space, despite the name
        // Lowering the limit makes Bullet pass on only nearer results, so the last one stored is
        // the nearest.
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

// Relies on BoxCastAll having set castBox and castObject for this cast. The exact sweep goes
// first; Bullet is asked only where that sweep gives no answer for the shape. Adds at most one
// hit.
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
        // The columns of the relative rotation are the box's own axes as seen from the collider.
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
        // A temporary object that borrows the shape, so that one collider of a body is tested
        // alone at its own frame, not the body's whole compound.
        btCollisionObject probe;
        probe.setCollisionShape(collider.shape->bullet.get());
        probe.setWorldTransform(frame);
        Touches touches;
        // The overlap test comes first, so the sweep runs only for a box that starts clear of the
        // collider.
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
                // The fraction is of the whole cast: 0.25 of a length of 8 is a distance of 2.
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

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, CastHit& hit)
{
    // Reset before the checks, so a failed cast leaves null pointers and not an earlier hit.
    hit = CastHit{};
    glm::vec3 unit;
    if (!Finite(origin) || !UsableDirection(direction, unit)) {
        return false;
    }
    // Must come before CastLength, which reads the object count and the broadphase bounds.
    m_Impl->Sync();
    const float length = m_Impl->CastLength(origin, 0.0f);
    if (length <= 0.0f) {
        return false;
    }
    bool found = false;
    m_Impl->CastRay(origin, unit, length, [&](const CastHit& candidate) {
        // Candidates come in no order of distance, so each is compared; at equal distances the
        // first visited stays.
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
    // Finite parts can still overflow in the length, so it is checked as well. Dividing by it
    // below makes any usable quaternion a unit one: w = 2 with the rest zero becomes the identity.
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
    // The reach is the box's half diagonal: half extents (1, 2, 2) add 3.
    cast.length = impl.CastLength(center, glm::length(cast.halfExtents));
    if (cast.length <= 0.0f) {
        return 0;
    }
    cast.start = ToBt(Pose{center, orientation / turn});
    cast.end = cast.start;
    cast.end.setOrigin(ToBt(center + unit * cast.length));
    // btBoxShape cannot be resized; it holds no resources, so it is made again in place.
    std::destroy_at(&impl.castBox);
    // Built at the same address, so the shape pointer castObject was given at construction still
    // holds.
    std::construct_at(&impl.castBox, ToBt(cast.halfExtents));
    impl.castObject.setWorldTransform(cast.start);

    // The candidates: what the box's bounds pass over.
    btTransform turned = btTransform::getIdentity();
    // Rotation only: the path already carries the centre, and bounds with the position in them
    // would count it twice.
    turned.setRotation(cast.start.getRotation());
    btVector3 min;
    btVector3 max;
    impl.castBox.getAabb(turned, min, max);
    impl.CastCandidates(cast.start.getOrigin(), cast.end.getOrigin(), unit, cast.length, min, max,
        [&](const ColliderRecord& collider, const BodyRecord* body, const btTransform& frame) {
            impl.BoxCastCollider(collider, body, frame, cast, out);
        });
    return out.size();
}

} // namespace engine
