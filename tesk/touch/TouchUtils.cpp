/*
 * Classifies pointer movement by distance and duration, and turns objects by dragging.
 * AddCurrentTouchToList maintains a short, time-ordered list of samples, and IsSwipeRight compares
 * its first and last entries. Distances pass through ScalingFactor before they meet the threshold,
 * so the screen's density is allowed for in one place.
 */
#include "tesk/touch/TouchUtils.h"

#include "engine/core/Input.h"
#include "engine/core/ScreenMetrics.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

namespace Tesk::Touch {

TouchInfo TouchInfo::CurrentTouch()
{
    const glm::vec2 position = engine::Input::PointerPosition();
    return TouchInfo(engine::Time::UnscaledTime(), position);
}

float TouchUtils::ScalingFactor()
{
    const float dpi = engine::ScreenMetrics::Dpi();
    return dpi > 0.0f ? static_cast<float>(DefaultReferenceDpi) / dpi : 1.0f;
}

bool TouchUtils::IsDragging(glm::vec2 startPoint, glm::vec2 endPoint)
{
    // At 400 dpi the factor is 0.5, so 50 pixels count as 25 and are a drag, while 40 count as
    // exactly 20 and are not.
    return glm::distance(startPoint, endPoint) * ScalingFactor() > DefaultSwipeThreshold;
}

TouchUtils::FingerBehavior TouchUtils::GetFingerBehavior(glm::vec2 startPoint, glm::vec2 endPoint, float touchDuration)
{
    const bool dragging = IsDragging(startPoint, endPoint);
    // Exactly 0.2 seconds still counts as short, giving a tap or a swipe.
    if (touchDuration <= DefaultTapThreshold) {
        return dragging ? FingerBehavior::Swipe : FingerBehavior::Tap;
    }
    return dragging ? FingerBehavior::Drag : FingerBehavior::Hold;
}

void TouchUtils::AddCurrentTouchToList(std::vector<TouchInfo>& touchs)
{
    const TouchInfo current = TouchInfo::CurrentTouch();
    touchs.push_back(current);
    // Oldest first: the ones too old sit at the front.
    size_t drop = 0;
    // The sample just added has age 0 and is never dropped, so the list is not empty afterwards.
    while (drop < touchs.size() && current.time - touchs[drop].time > DefaultTapThreshold) {
        ++drop;
    }
    touchs.erase(touchs.begin(), touchs.begin() + static_cast<std::ptrdiff_t>(drop));
}

float TouchUtils::AngleFromRight(glm::vec2 v)
{
    // Computed as the angle between (1, 0, 0) and (v, 0): acos of the dot product over the root of
    // the product of the squared lengths, with the quotient clamped.
    const double denominator = std::sqrt(1.0 * (static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y));
    // Guards the division below against a vector of no length.
    if (denominator < 1e-15) {
        return 0.0f;
    }
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const double cosine = std::clamp(static_cast<double>(v.x) / denominator, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * 57.29578);
}

// Relies on the samples being oldest first. A movement of 60 pixels right and 20 up is about 18
// degrees off and passes the angle test; at 200 dpi its length of about 63 then makes it a swipe
// if it took at most 0.2 seconds. A pointer that never moved has angle 0 and passes the first test
// too, but is rejected as a tap or hold.
bool TouchUtils::IsSwipeRight(const std::vector<TouchInfo>& touchs)
{
    if (touchs.empty()) {
        return false;
    }
    const TouchInfo& first = touchs.front();
    const TouchInfo& last = touchs.back();
    if (AngleFromRight(last.point - first.point) >= 30.0f) {
        return false;
    }
    return GetFingerBehavior(first.point, last.point, last.time - first.time) == FingerBehavior::Swipe;
}

void TouchUtils::RotateByDragging(engine::Transform* rotateTransform, glm::vec3 mousePositionFrom,
    glm::vec3 mousePositionTo, const engine::Camera* camera)
{
    if (!rotateTransform || !camera) {
        return;
    }
    const glm::vec3 objectPosition = rotateTransform->GetPosition();
    const glm::vec3 cameraPosition = camera->GetTransform()->GetPosition();
    // Used as the depth of both screen points, so the drag is measured in world units at the
    // object's distance; the z of the two inputs is ignored.
    const float depth = glm::distance(cameraPosition, objectPosition);
    const glm::vec3 a = camera->ScreenToWorldPoint(glm::vec3(mousePositionFrom.x, mousePositionFrom.y, depth));
    const glm::vec3 b = camera->ScreenToWorldPoint(glm::vec3(mousePositionTo.x, mousePositionTo.y, depth));
    const glm::vec3 toCamera = cameraPosition - objectPosition;
    const float toCameraLength = glm::length(toCamera);
    // Falls back to zero rather than dividing by a tiny length.
    const glm::vec3 n = toCameraLength > 1e-5f ? toCamera / toCameraLength : glm::vec3(0.0f);
    const glm::vec3 delta = b - a;
    // This length sets the angle: a drag of 0.5 world units turns the object 30 degrees.
    const float m = glm::length(delta);
    const glm::vec3 u = m > 1e-5f ? delta / m : glm::vec3(0.0f);
    // A zero axis (no drag, or an object at the camera) turns nothing.
    rotateTransform->RotateAround(objectPosition, glm::cross(n, u), m * 60.0f);
}

} // namespace Tesk::Touch
