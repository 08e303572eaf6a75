#include "engine/physics/ConvexContactAlgorithm.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <new>

namespace engine::physics_detail {

// Closest points nearer than this give no usable direction.
constexpr btScalar kTouching = 1e-6f;
// A quick answer counts when it is proven to this length (a tenth of a millimetre at our scale).
constexpr btScalar kProven = 1e-4f;

namespace {

// How far the first core (the shape without its margin) lies beyond the second along the unit
// axis: the first's lowest point minus the second's highest. It never exceeds the cores' distance.
btScalar CoreGap(const btConvexShape& shape0, const btTransform& pose0, const btConvexShape& shape1,
    const btTransform& pose1, const btVector3& axis)
{
    const btVector3 low0 = pose0(shape0.localGetSupportVertexWithoutMarginNonVirtual((-axis) * pose0.getBasis()));
    const btVector3 high1 = pose1(shape1.localGetSupportVertexWithoutMarginNonVirtual(axis * pose1.getBasis()));
    return axis.dot(low0) - axis.dot(high1);
}

// How far any point of a shape within radius of its origin can have moved between two poses: the
// origin's move plus the radius times the turn (the Frobenius norm bounds the rotation's change).
btScalar Moved(const btTransform& from, const btTransform& to, btScalar radius)
{
    const btMatrix3x3& a = from.getBasis();
    const btMatrix3x3& b = to.getBasis();
    btScalar turn = 0.0f;
    for (int row = 0; row < 3; ++row) {
        turn += (b[row] - a[row]).length2();
    }
    return (to.getOrigin() - from.getOrigin()).length() + radius * btSqrt(turn);
}

btScalar Radius(const btCollisionShape& shape)
{
    btVector3 center;
    btScalar radius = 0.0f;
    shape.getBoundingSphere(center, radius);
    return center.length() + radius;
}

} // namespace

btCollisionAlgorithm* ConvexContactAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1)
{
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ConvexContactAlgorithm));
    return new (memory) ConvexContactAlgorithm(info, body0, body1, *this);
}

ConvexContactAlgorithm::ConvexContactAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
    const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1, CreateFunc& shared)
    : btActivatingCollisionAlgorithm(info, body0, body1)
    , m_Shared(shared)
    , m_Manifold(info.m_manifold)
    , m_Radius0(Radius(*body0->getCollisionShape()))
    , m_Radius1(Radius(*body1->getCollisionShape()))
{
}

ConvexContactAlgorithm::~ConvexContactAlgorithm()
{
    if (m_OwnManifold && m_Manifold) {
        m_dispatcher->releaseManifold(m_Manifold);
    }
}

void ConvexContactAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1, const btDispatcherInfo& dispatchInfo, btManifoldResult* result)
{
    if (!m_Manifold) {
        m_Manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        m_OwnManifold = true;
    }
    result->setPersistentManifold(m_Manifold);

    const auto* shape0 = static_cast<const btConvexShape*>(body0->getCollisionShape());
    const auto* shape1 = static_cast<const btConvexShape*>(body1->getCollisionShape());
    const btTransform& pose0 = body0->getWorldTransform();
    const btTransform& pose1 = body1->getWorldTransform();
    const btScalar margins = shape0->getMargin() + shape1->getMargin();
    // Contacts are kept up to this far apart.
    const btScalar keep = m_Manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
    // Cores further apart than this have no contact.
    const btScalar reach = margins + keep;

    // The room is kept a tenth of a millimetre above the reach, for the rounding of a projection
    // that would have been made at these poses.
    if (m_ApartProven
        && m_ProvenGap - Moved(m_ProvenPose0, pose0, m_Radius0) - Moved(m_ProvenPose1, pose1, m_Radius1) > reach + kProven) {
        Finish(result);
        return;
    }
    m_ApartProven = false;
    if (m_AxisValid) {
        const btScalar gap = CoreGap(*shape0, pose0, *shape1, pose1, m_Axis.normalized());
        if (gap > reach) {
            // Apart: the search would report nothing, and what the manifold holds goes as it would.
            ProvenApart(gap, pose0, pose1);
            Finish(result);
            return;
        }
    }

    // A pair in contact at the last step: the closest points found then, carried with their shapes,
    // are points of the two cores still, and usually still the closest.
    if (m_WitnessesValid && Settle(pose0 * m_Witness0, pose1 * m_Witness1, *shape0, pose0, *shape1, pose1, keep, result)) {
        return;
    }
    m_WitnessesValid = false;

    // The quick search starts from the last direction, in the first shape's frame: between steps
    // it hardly turns, and the search then ends in a step or two.
    const btVector3 guess = m_AxisValid ? m_Axis * pose0.getBasis() : btVector3(0.0f, 1.0f, 0.0f);
    btGjkEpaSolver2::sResults found;
    if (btGjkEpaSolver2::Distance(shape0, pose0, shape1, pose1, guess, found)
        && Settle(found.witnesses[0], found.witnesses[1], *shape0, pose0, *shape1, pose1, keep, result)) {
        return;
    }

    // Overlapping cores, touching cores or an unproven answer: Bullet's own full test, which
    // handles them all.
    btGjkPairDetector::ClosestPointInput input;
    input.m_maximumDistanceSquared = reach * reach;
    input.m_transformA = pose0;
    input.m_transformB = pose1;
    btGjkPairDetector search(shape0, shape1, &m_Shared.simplex, &m_Shared.penetration);
    search.getClosestPoints(input, *result, dispatchInfo.m_debugDraw);
    m_Axis = search.getCachedSeparatingAxis();
    // A NaN length fails the test as well.
    m_AxisValid = m_Axis.length2() > kTouching * kTouching;
    Finish(result);
}

bool ConvexContactAlgorithm::Settle(const btVector3& point0, const btVector3& point1, const btConvexShape& shape0,
    const btTransform& pose0, const btConvexShape& shape1, const btTransform& pose1, btScalar keep, btManifoldResult* result)
{
    const btScalar margins = shape0.getMargin() + shape1.getMargin();
    const btScalar reach = margins + keep;
    // Points of the two cores are at least the cores' distance apart; the gap along the line
    // through them is at most that. When the two agree the points are proven closest. (They part
    // when flat faces meet and the points come from directions that several corners answer
    // equally.)
    const btVector3 apart = point0 - point1;
    const btScalar length = apart.length();
    if (!(length > kTouching)) {
        return false;
    }
    const btVector3 normal = apart / length;
    const btScalar gap = CoreGap(shape0, pose0, shape1, pose1, normal);
    if (gap > reach) {
        // Proven apart along this line, whatever the points were.
        m_Axis = normal;
        m_AxisValid = true;
        ProvenApart(gap, pose0, pose1);
        Finish(result);
        return true;
    }
    if (length - gap > kProven) {
        return false;
    }
    m_Axis = apart;
    m_AxisValid = true;
    m_Witness0 = pose0.invXform(point0);
    m_Witness1 = pose1.invXform(point1);
    m_WitnessesValid = true;
    const btScalar distance = length - margins;
    if (distance < keep) {
        result->addContactPoint(normal, point1 + normal * shape1.getMargin(), distance);
    }
    Finish(result);
    return true;
}

void ConvexContactAlgorithm::ProvenApart(btScalar gap, const btTransform& pose0, const btTransform& pose1)
{
    m_ApartProven = true;
    m_ProvenGap = gap;
    m_ProvenPose0 = pose0;
    m_ProvenPose1 = pose1;
}

void ConvexContactAlgorithm::Finish(btManifoldResult* result)
{
    if (m_OwnManifold) {
        result->refreshContactPoints();
    }
}

void ConvexContactAlgorithm::getAllContactManifolds(btManifoldArray& manifolds)
{
    if (m_Manifold && m_OwnManifold) {
        manifolds.push_back(m_Manifold);
    }
}

void ConvexContactAlgorithm::Register(btCollisionDispatcher& dispatcher, CreateFunc& create)
{
    const int hulls[] = {CUSTOM_CONVEX_SHAPE_TYPE, CONVEX_HULL_SHAPE_PROXYTYPE};
    const int others[] = {CUSTOM_CONVEX_SHAPE_TYPE, CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE};
    for (const int hull : hulls) {
        for (const int other : others) {
            dispatcher.registerCollisionCreateFunc(hull, other, &create);
            dispatcher.registerCollisionCreateFunc(other, hull, &create);
        }
    }
}

size_t ConvexContactAlgorithm::PoolElementSize()
{
    return sizeof(ConvexContactAlgorithm);
}

} // namespace engine::physics_detail
