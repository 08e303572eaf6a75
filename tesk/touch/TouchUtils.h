#pragma once

#include "tesk/touch/TouchInfo.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace Tesk::Touch {

// Pointer tests whose distances are normalised to a 200 dpi screen, so a drag means the same
// finger movement on every phone.
class TouchUtils {
public:
    static constexpr float DefaultTapThreshold = 0.2f; // seconds: longest tap or swipe
    static constexpr int32_t DefaultReferenceDpi = 200;
    static constexpr float DefaultSwipeThreshold = 20.0f; // pixels at the reference density

    enum class FingerBehavior : int32_t {
        Tap,
        Swipe,
        Hold,
        Drag,
    };

    // 200 / dpi, or 1 when the screen reports no dpi.
    static float ScalingFactor();
    // Whether the pointer moved more than the swipe threshold, normalised.
    static bool IsDragging(glm::vec2 startPoint, glm::vec2 endPoint);
    static FingerBehavior GetFingerBehavior(glm::vec2 startPoint, glm::vec2 endPoint, float touchDuration);
    // Appends the current sample and drops those more than the tap threshold older than it.
    static void AddCurrentTouchToList(std::vector<TouchInfo>& touchs);
    // Whether the samples form a quick swipe less than 30 degrees from straight right.
    static bool IsSwipeRight(const std::vector<TouchInfo>& touchs);
    // Turns the object as if the drag from one screen point to the other rolled it: 60 degrees per
    // world unit of drag at the object's distance, about the axis across the drag and the line to
    // the camera.
    static void RotateByDragging(engine::Transform* rotateTransform, glm::vec3 mousePositionFrom,
        glm::vec3 mousePositionTo, const engine::Camera* camera);

    // The angle in degrees between the right direction and v; 0 for a vector of length near 0.
    static float AngleFromRight(glm::vec2 v);
};

} // namespace Tesk::Touch
