/*
 * Keeps a hull's points unscaled and hands them to the physics world by pointer with the scale
 * beside them, so rescaling the object needs no new points.
 */
#include "engine/physics/ConvexHullCollider.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ConvexHullCollider::SetPoints(std::vector<glm::vec3> points)
{
    // True for an empty list too, so passing no points is accepted and clears the hull.
    const bool finite = std::all_of(points.begin(), points.end(), [](const glm::vec3& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
    if (!finite) {
        Log::Format("'{0}': convex hull collider points refused: one is not finite",
            GetSceneObject() ? GetSceneObject()->GetName() : "");
        return;
    }
    m_Points = std::move(points);
    ShapeChanged();
}

bool ConvexHullCollider::DescribeShape(const glm::vec3& scale, ShapeDescription& out) const
{
    if (m_Points.empty()) {
        return false;
    }
    out.kind = ShapeDescription::Kind::ConvexHull;
    // Points at the member itself: the description must not outlive this collider.
    out.points = &m_Points;
    out.scale = scale;
    out.center = glm::vec3(0.0f);
    return true;
}

} // namespace engine
