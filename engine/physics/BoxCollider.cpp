/*
 * Keeps a box's size and centre, refuses non-finite values so the previous ones stay, and reports
 * each accepted change through ShapeChanged.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <cmath>

namespace engine {

namespace {

bool Finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void BoxCollider::SetSize(const glm::vec3& size)
{
    if (!Finite(size)) {
        Log::Format("'{0}': non-finite box collider size refused", GetSceneObject() ? GetSceneObject()->GetName() : "");
        return;
    }
    m_Size = size;
    ShapeChanged();
}

void BoxCollider::SetCenter(const glm::vec3& center)
{
    if (!Finite(center)) {
        Log::Format("'{0}': non-finite box collider centre refused", GetSceneObject() ? GetSceneObject()->GetName() : "");
        return;
    }
    m_Center = center;
    ShapeChanged();
}

bool BoxCollider::DescribeShape(const glm::vec3& scale, ShapeDescription& out) const
{
    out.kind = ShapeDescription::Kind::Box;
    // The absolute value makes mirrored scales and negative sizes usable: size (2, -4, 1) at scale
    // (1, 1, 3) gives half extents (1, 2, 1.5).
    out.halfExtents = glm::abs(m_Size * scale) * 0.5f;
    out.center = m_Center * scale;
    return true;
}

} // namespace engine
