/*
 * Converts between screen pixels and world space for a camera, and keeps the engine's list of
 * cameras in draw and lookup order. The conversions build on each other: the pixel rectangle gives
 * the aspect and the -1 to 1 viewport coordinates, and the half extents at a depth turn those into
 * camera-space offsets, which the object's rotation and position carry into the world. Nothing is
 * cached, so each call follows the current screen size and transform. Cameras enter the list in
 * OnCreate and leave it in OnDestroy, while Main and AllCameras read it and pass over inactive
 * ones.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/core/ScreenMetrics.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The cameras of one engine, in creation order.
class CameraList : public EngineModule {
public:
    std::vector<Ref<Camera>> cameras;
};

// Screen and viewport quotients stay finite whatever the camera: a divisor of zero (an empty view, a
// point on a perspective camera's own plane) gives a value this far out instead of an infinity.
constexpr float kFarOut = 1e15f;

float FiniteQuotient(float numerator, float denominator)
{
    // Dividing by zero is allowed here and sorted out afterwards: 2 / 0 becomes 1e15, -2 / 0
    // becomes -1e15, and 0 / 0, which is NaN, becomes 0.
    const float q = numerator / denominator;
    if (std::isfinite(q)) {
        return q;
    }
    return std::isnan(q) ? 0.0f : std::copysign(kFarOut, q);
}

// Half the view angle's tangent, with the angle kept inside (0, 180) so that it stays finite and
// positive.
float HalfTangent(float fieldOfView)
{
    // At 180 degrees the half angle would be 90, where the tangent blows up; at 0 the view would
    // have no size and later divisions would fail.
    const float degrees = std::clamp(fieldOfView, 1e-3f, 179.9f);
    return std::tan(glm::radians(degrees) * 0.5f);
}

} // namespace

Rect Camera::PixelRect() const
{
    const ScreenState& screen = Engine::Get().GetScreen();
    const float width = static_cast<float>(std::max(screen.width, 0));
    const float height = static_cast<float>(std::max(screen.height, 0));
    // The viewport is cut to the screen: one hanging off an edge keeps what is still on screen.
    const float left = std::clamp(m_Viewport.x, 0.0f, 1.0f);
    const float bottom = std::clamp(m_Viewport.y, 0.0f, 1.0f);
    const float right = std::clamp(m_Viewport.x + m_Viewport.width, 0.0f, 1.0f);
    const float top = std::clamp(m_Viewport.y + m_Viewport.height, 0.0f, 1.0f);
    // The edges are clamped, not the width: x 0.75 with width 0.5 on a 1080 pixel screen leaves
    // 0.25 * 1080 = 270 pixels. A negative viewport width puts right before left and yields 0.
    return Rect{left * width, bottom * height, std::max(0.0f, right - left) * width,
        std::max(0.0f, top - bottom) * height};
}

float Camera::Aspect() const
{
    const Rect pixels = PixelRect();
    if (pixels.width <= 0.0f || pixels.height <= 0.0f) {
        return 1.0f;
    }
    return pixels.width / pixels.height;
}

glm::vec2 Camera::ToViewport(const glm::vec2& screenPoint) const
{
    const Rect pixels = PixelRect();
    if (pixels.width <= 0.0f || pixels.height <= 0.0f) {
        return glm::vec2(0.0f);
    }
    // With a rectangle from 0 to 1080, x 810 gives 0.75 * 2 - 1 = 0.5. Points outside the
    // rectangle are not clamped and go beyond -1 or 1.
    return {(screenPoint.x - pixels.x) / pixels.width * 2.0f - 1.0f,
        (screenPoint.y - pixels.y) / pixels.height * 2.0f - 1.0f};
}

glm::vec2 Camera::HalfExtentsAt(float depth) const
{
    // Depth matters only in perspective, where the size grows in proportion: at 60 degrees and
    // depth 10 the half height is 10 * 0.577 = 5.77. A negative depth gives negative extents.
    const float halfHeight = m_Orthographic ? m_OrthographicSize : depth * HalfTangent(m_FieldOfView);
    return {halfHeight * Aspect(), halfHeight};
}

Ray Camera::ScreenPointToRay(const glm::vec2& screenPoint) const
{
    const Transform* transform = GetTransform();
    const glm::quat rotation = transform->GetRotation();
    Ray ray;
    // The depth passed is the near plane's, so the ray starts on that plane under the screen
    // point.
    ray.origin = ScreenToWorldPoint(glm::vec3(screenPoint, m_NearClipPlane));
    if (m_Orthographic) {
        // Orthographic rays are all parallel; only their origins differ from point to point.
        ray.direction = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    } else {
        const glm::vec2 v = ToViewport(screenPoint);
        // Extents at depth 1 are sideways offsets per unit forward, so they pair with a z of 1 to
        // give the direction before it is normalised.
        const glm::vec2 half = HalfExtentsAt(1.0f);
        ray.direction = glm::normalize(rotation * glm::vec3(v.x * half.x, v.y * half.y, 1.0f));
    }
    return ray;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screenPoint) const
{
    const Transform* transform = GetTransform();
    const glm::vec2 v = ToViewport(glm::vec2(screenPoint));
    const glm::vec2 half = HalfExtentsAt(screenPoint.z);
    // The inverse of WorldToScreenPoint: viewport offsets scale by the view's size at this depth,
    // then rotate and move with the object.
    const glm::vec3 local(v.x * half.x, v.y * half.y, screenPoint.z);
    return transform->GetPosition() + transform->GetRotation() * local;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& worldPoint) const
{
    const Transform* transform = GetTransform();
    // The position is taken off before the rotation is undone; the other order would turn about
    // the world's origin. Scale is left out, matching ScreenToWorldPoint.
    const glm::vec3 local = glm::inverse(transform->GetRotation()) * (worldPoint - transform->GetPosition());
    const glm::vec2 half = HalfExtentsAt(local.z);
    // The extents are zero for a perspective point at depth 0, which FiniteQuotient absorbs.
    // Behind a perspective camera they are negative, so the point comes out mirrored through the
    // centre and its negative z tells the two cases apart.
    const glm::vec2 v(FiniteQuotient(local.x, half.x), FiniteQuotient(local.y, half.y));
    const Rect pixels = PixelRect();
    return {pixels.x + (v.x + 1.0f) * 0.5f * pixels.width, pixels.y + (v.y + 1.0f) * 0.5f * pixels.height, local.z};
}

glm::mat4 Camera::WorldToCameraMatrix() const
{
    const Transform* transform = GetTransform();
    // Matrices apply right to left: translate first, then undo the rotation. Points in front keep
    // a positive z, unlike the usual OpenGL view space, which looks along -z, so a projection used
    // with this must expect that.
    return glm::mat4_cast(glm::inverse(transform->GetRotation()))
        * glm::translate(glm::mat4(1.0f), -transform->GetPosition());
}

Camera* Camera::Main()
{
    Engine* engine = Engine::Current();
    CameraList* list = engine ? engine->FindModule<CameraList>() : nullptr;
    if (!list) {
        return nullptr;
    }
    for (const Ref<Camera>& ref : list->cameras) {
        Camera* camera = ref.Get();
        if (camera && camera->IsActiveAndEnabled() && camera->GetSceneObject()->CompareTag(kMainCameraTag)) {
            return camera;
        }
    }
    return nullptr;
}

void Camera::AllCameras(std::vector<Camera*>& out)
{
    // Cleared before the early return, so a reused vector never keeps cameras from an earlier
    // call.
    out.clear();
    Engine* engine = Engine::Current();
    CameraList* list = engine ? engine->FindModule<CameraList>() : nullptr;
    if (!list) {
        return;
    }
    for (const Ref<Camera>& ref : list->cameras) {
        Camera* camera = ref.Get();
        if (!camera || !camera->IsActiveAndEnabled()) {
            continue;
        }
        // Insertion keeps creation order among equal depths and needs no scratch memory.
        auto at = std::upper_bound(out.begin(), out.end(), camera,
            [](const Camera* a, const Camera* b) { return a->m_Depth < b->m_Depth; });
        // upper_bound finds the place after equal depths: adding a camera of depth 0 to depths 0
        // and 1 puts it between them, behind the older one.
        out.insert(at, camera);
    }
}

void Camera::OnCreate()
{
    Engine::Get().GetModule<CameraList>().cameras.push_back(this);
}

void Camera::OnDestroy()
{
    // Removes entries by comparing references, which leaves the order of the remaining cameras,
    // and so the choice made by Main, unchanged.
    std::erase(Engine::Get().GetModule<CameraList>().cameras, Ref<Camera>(this));
}

} // namespace engine
