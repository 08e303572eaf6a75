#pragma once

#include <glm/glm.hpp>

namespace engine {

// A half-line in world space. Shared by the cameras (a ray through a screen point) and the physics
// casts (which take such a ray), so the two meet without conversion.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};

    glm::vec3 GetPoint(float distance) const { return origin + glm::normalize(direction) * distance; }
};

} // namespace engine
