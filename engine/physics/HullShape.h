#pragma once

// A convex hull with a faster extreme-point search, for the simulation of hull colliders.
//
// Nearly all of a pile's collision time goes into finding a hull's extreme point along a direction.
// Bullet walks the points one by one, each step waiting for the last; this shape keeps the points in
// blocks of four coordinates of a kind and tests four at a time. It picks the same point as Bullet
// (the first of the farthest), so the simulation is the same, only sooner.
//
// Bullet's own code takes its short cut for hulls by their type: this shape reports itself as a
// custom convex shape, so that every query goes through the methods here. The physics world
// registers its pair algorithm for that type.
//
// Internal to the physics module: only its .cpp files include this.

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <vector>

namespace engine::physics_detail {

class HullShape : public btConvexHullShape {
public:
    HullShape();

    // After the points change (addPoint with recalculation off, then this once).
    void Finish();

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& direction) const override;
    const char* getName() const override { return "EngineHull"; }

private:
    struct Block {
        float __attribute__((vector_size(16))) x, y, z;
    };
    std::vector<Block> m_Blocks; // the unscaled points, four to a block, the last padded with the first
    int m_BlockedCount = 0;      // how many points the blocks hold
};

} // namespace engine::physics_detail
