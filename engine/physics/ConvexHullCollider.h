#pragma once

#include "engine/physics/Collider.h"

#include <vector>

namespace engine {

// The convex hull of a set of points in its object's space, scaled with the object. Points inside
// the hull are allowed and ignored. With no points the collider is left out of the world; points on one
// plane make a flat polygon; points on a line (no area) are met by no ray.
class ConvexHullCollider : public Cloneable<ConvexHullCollider, Collider> {
public:
    const std::vector<glm::vec3>& GetPoints() const { return m_Points; }
    // A list with a non-finite point is refused with a log line and the old points stay.
    void SetPoints(std::vector<glm::vec3> points);

    bool DescribeShape(const glm::vec3& scale, ShapeDescription& out) const override;

private:
    std::vector<glm::vec3> m_Points;
};

} // namespace engine
