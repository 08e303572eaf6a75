#pragma once

#include "engine/core/Component.h"
#include "engine/core/Rect.h"
#include "engine/core/Ray.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

// What a camera does to its viewport before it draws.
enum class ClearMode {
    Color,     // fill with the clear colour and clear depth
    DepthOnly, // keep what cameras of lower depth drew, clear depth
    Nothing,   // draw over whatever is there
};

// A view of the world. World: y up, left-handed; a camera looks along its object's +z, with its
// +x to the right and +y up on the screen. Only the object's position and rotation count; its scale
// does not. Screen points are pixels from the lower-left corner of the screen; a screen point's z is
// a depth: the distance in world units along the camera's forward axis.
//
// A camera whose viewport covers no pixels sees nothing: every screen point then maps onto the
// camera's axis and every world point onto the viewport's corner, so no value it returns is
// infinite or undefined.
class Camera : public Cloneable<Camera> {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    // Projection ---------------------------------------------------------------------------------
    bool IsOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic) { m_Orthographic = orthographic; }
    // Half the height of an orthographic view, in world units.
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size) { m_OrthographicSize = size; }
    // Vertical field of view of a perspective view, degrees.
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees) { m_FieldOfView = degrees; }
    // Clip planes, world units along the forward axis.
    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float distance) { m_NearClipPlane = distance; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float distance) { m_FarClipPlane = distance; }

    // Drawing --------------------------------------------------------------------------------------
    // Draw order: a camera of higher depth draws later, over those of lower depth.
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    ClearMode GetClearMode() const { return m_ClearMode; }
    void SetClearMode(ClearMode mode) { m_ClearMode = mode; }
    // Linear RGBA, 0 to 1.
    const glm::vec4& GetClearColor() const { return m_ClearColor; }
    void SetClearColor(const glm::vec4& color) { m_ClearColor = color; }
    // The rectangle of the screen drawn into, in fractions of the screen (0 to 1); the whole screen by
    // default.
    const Rect& GetViewport() const { return m_Viewport; }
    void SetViewport(const Rect& viewport) { m_Viewport = viewport; }

    // The viewport in screen pixels, as the screen is now.
    Rect PixelRect() const;
    // Width over height of the pixel rectangle; 1 when it covers no pixels.
    float Aspect() const;
    // Width and height of the view, in world units, at a depth in front of the camera.
    glm::vec2 ViewSizeAt(float depth) const { return HalfExtentsAt(depth) * 2.0f; }

    // Conversions ---------------------------------------------------------------------------------
    // The ray from the near clip plane through a screen point: along the forward axis for an
    // orthographic camera, away from the camera's position for a perspective one.
    Ray ScreenPointToRay(const glm::vec2& screenPoint) const;
    // The world point under screen point (x, y) at depth z in front of the camera.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screenPoint) const;
    // The screen point (x, y) of a world point, with z its depth in front of the camera. A point on
    // the plane of a perspective camera's position lies infinitely far out; it comes back very
    // large but finite.
    glm::vec3 WorldToScreenPoint(const glm::vec3& worldPoint) const;
    // World to the camera's own axes (x right, y up, z forward), without scale.
    glm::mat4 WorldToCameraMatrix() const;

    // Cameras of the running engine ----------------------------------------------------------------
    // The first camera, in creation order, that is enabled on an active object tagged "MainCamera";
    // null when there is none.
    static Camera* Main();
    // Every enabled camera on an active object, in draw order (depth, then creation order).
    static void AllCameras(std::vector<Camera*>& out);

    // Runs when the camera is added or its object first becomes active: lists it among the cameras.
    void OnCreate() override;
    // Runs when the camera goes: takes it off the list.
    void OnDestroy() override;

private:
    // Viewport coordinates of a screen point, -1 to 1 across the pixel rectangle; 0 (the centre)
    // when it covers no pixels.
    glm::vec2 ToViewport(const glm::vec2& screenPoint) const;
    // Half the size of the view at a depth, in world units.
    glm::vec2 HalfExtentsAt(float depth) const;

    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClipPlane = 0.3f;
    float m_FarClipPlane = 1000.0f;
    float m_Depth = 0.0f;
    ClearMode m_ClearMode = ClearMode::Color;
    glm::vec4 m_ClearColor{0.19f, 0.30f, 0.47f, 1.0f};
    Rect m_Viewport{0.0f, 0.0f, 1.0f, 1.0f};
};

} // namespace engine
