#pragma once

// Contacts between convex shapes, for pairs that the physics world keeps over many steps.
//
// Bullet's own convex pair test runs its distance search from scratch at every step, also for the
// many pairs whose bounds overlap in a pile while the shapes themselves stay apart. This one keeps
// the direction that the last search ended on. As long as the two shapes, projected on it, stay
// further apart than they could touch, the search is skipped: the proof is exact (the shapes' own
// extreme points along the direction), so a skipped pair is one that the search would have found
// apart too. Once proven apart, the pair is not projected again until the shapes have moved, turns
// counted at their farthest points, by more than the room the proof left.
//
// A pair in contact first tries the closest points of its last contact, carried with the shapes:
// while they prove themselves closest, as between resting pieces, no search runs at all. Otherwise
// a quick distance search (Bullet's other GJK, which takes a first direction) starts from the kept
// direction, which between two steps hardly turns; its answer too is used only when it is proven,
// and Bullet's own pair test answers everything else (overlapping cores above all).
//
// The contact it adds is the one Bullet's pair test adds: the closest points of the two shapes with
// their margins, the normal pointing from the second shape to the first, one point a step that the
// persistent manifold gathers.
//
// Internal to the physics module: only its .cpp files include this.

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cstddef>

class btCollisionDispatcher;
class btConvexShape;
class btPersistentManifold;

namespace engine::physics_detail {

class ConvexContactAlgorithm : public btActivatingCollisionAlgorithm {
public:
    // Makes the algorithms; one per world, alive as long as the world's dispatcher.
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
            const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1) override;

        // For Bullet's full test, shared by every pair: it keeps nothing in them between calls.
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver penetration;
    };

    ConvexContactAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
        const btCollisionObjectWrapper* body1, CreateFunc& shared);
    ~ConvexContactAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
        const btDispatcherInfo& dispatchInfo, btManifoldResult* result) override;
    // Continuous collision is off in our worlds.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
        btManifoldResult*) override
    {
        return 1.0f;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    // Puts the algorithm in place of Bullet's for the pairs of boxes, spheres and hulls (ours and
    // Bullet's) that involve a hull; box against box and the sphere pairs keep their own exact
    // tests. The dispatcher's configuration must have been made with room for it (PoolElementSize).
    static void Register(btCollisionDispatcher& dispatcher, CreateFunc& create);
    static size_t PoolElementSize();

private:
    CreateFunc& m_Shared;

    // Lets go of the manifold's points that the step has carried too far apart.
    void Finish(btManifoldResult* result);
    // Settles the pair from two points of its cores (world space) when they prove it apart, or prove
    // themselves the closest points and give the contact; false when they prove neither.
    bool Settle(const btVector3& point0, const btVector3& point1, const btConvexShape& shape0, const btTransform& pose0,
        const btConvexShape& shape1, const btTransform& pose1, btScalar keep, btManifoldResult* result);
    // The pair is proven apart at these poses by this gap along m_Axis.
    void ProvenApart(btScalar gap, const btTransform& pose0, const btTransform& pose1);

    btPersistentManifold* m_Manifold = nullptr;
    bool m_OwnManifold = false;
    // The last search's separating direction, in world space, pointing from the second shape to
    // the first; unusable until a search has run.
    btVector3 m_Axis{0.0f, 0.0f, 0.0f};
    bool m_AxisValid = false;
    // The last proof that the pair is apart: its gap and the poses it held at, valid while
    // m_ApartProven. Each shape's farthest point from its origin bounds how far a turn moves it.
    bool m_ApartProven = false;
    btScalar m_ProvenGap = 0.0f;
    btTransform m_ProvenPose0;
    btTransform m_ProvenPose1;
    btScalar m_Radius0 = 0.0f;
    btScalar m_Radius1 = 0.0f;
    // The closest points of the last contact, each in its own shape's frame, valid while
    // m_WitnessesValid; a search that fails to prove its answer drops them.
    btVector3 m_Witness0{0.0f, 0.0f, 0.0f};
    btVector3 m_Witness1{0.0f, 0.0f, 0.0f};
    bool m_WitnessesValid = false;
};

} // namespace engine::physics_detail
