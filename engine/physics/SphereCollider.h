#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere in its object's space. It stays round: it scales with the largest axis of the object's
// scale.
class SphereCollider : public Cloneable<SphereCollider, Collider> {
public:
    // Default 0.5; a negative radius counts as positive; a non-finite one is refused with a log line.
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const glm::vec3& GetCenter() const { return m_Center; }
    void SetCenter(const glm::vec3& center);

    bool DescribeShape(const glm::vec3& scale, ShapeDescription& out) const override;

private:
    float m_Radius = 0.5f;
    glm::vec3 m_Center{0.0f};
};

} // namespace engine
