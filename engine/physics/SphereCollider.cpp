/*
 * Stores a sphere's radius and centre, reports accepted changes through ShapeChanged and works out
 * the scaled sphere on request.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SphereCollider::SetRadius(float radius)
{
    // A refused value leaves the old radius in place and signals no change.
    if (!std::isfinite(radius)) {
        Log::Format("'{0}': non-finite sphere collider radius refused", GetSceneObject() ? GetSceneObject()->GetName() : "");
        return;
    }
    m_Radius = radius;
    ShapeChanged();
}

void SphereCollider::SetCenter(const glm::vec3& center)
{
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) {
        Log::Format("'{0}': non-finite sphere collider centre refused", GetSceneObject() ? GetSceneObject()->GetName() : "");
        return;
    }
    m_Center = center;
    ShapeChanged();
}

bool SphereCollider::DescribeShape(const glm::vec3& scale, ShapeDescription& out) const
{
    const glm::vec3 a = glm::abs(scale);
    out.kind = ShapeDescription::Kind::Sphere;
    // Radius 0.5 under scale (1, -3, 2) becomes 1.5; the sign of a mirrored axis does not matter
    // here.
    out.radius = std::abs(m_Radius) * std::max({a.x, a.y, a.z});
    // The signed scale is used, so mirroring the object mirrors the offset too.
    out.center = m_Center * scale;
    return true;
}

} // namespace engine
