#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box in its object's space, scaled with the object.
class BoxCollider : public Cloneable<BoxCollider, Collider> {
public:
    // Full edge lengths, default 1 x 1 x 1; negative lengths count as positive; non-finite ones are
    // refused with a log line.
    const glm::vec3& GetSize() const { return m_Size; }
    void SetSize(const glm::vec3& size);
    // The box's centre relative to the object, in the object's (scaled) space.
    const glm::vec3& GetCenter() const { return m_Center; }
    void SetCenter(const glm::vec3& center);

    bool DescribeShape(const glm::vec3& scale, ShapeDescription& out) const override;

private:
    glm::vec3 m_Size{1.0f};
    glm::vec3 m_Center{0.0f};
};

} // namespace engine
