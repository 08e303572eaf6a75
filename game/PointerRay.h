#pragma once

#include <glm/glm.hpp>

// The main camera's ray through the primary pointer. Kept apart from the physics headers, whose
// own ray type the camera's header would meet in the same file.
struct PointerRayResult {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// False when there is no main camera.
bool MainCameraPointerRay(PointerRayResult& out);

