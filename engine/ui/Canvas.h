#pragma once

#include "engine/core/Component.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"

#include <glm/glm.hpp>

namespace engine {

class Camera;
class LayoutRect;

enum class RenderMode {
    // Drawn over everything, in screen pixels; world units on the canvas are pixels.
    ScreenSpaceOverlay,
    // Placed in front of its camera and scaled to fill that camera's view; without a camera it is
    // drawn as an overlay.
    ScreenSpaceCamera,
    // A rectangle in the world like any other object, seen by its camera (or the main camera).
    WorldSpace,
};

// The root of a tree of UI elements. A canvas that has no canvas above it (a root canvas) drives
// its own layout rectangle: in the two screen modes its size is its view in canvas units (the
// view's pixels divided by the canvas scaler's factor, or the pixels themselves without a scaler),
// its pivot is the centre, and its position, rotation and scale put it over the view. A canvas
// below another only groups its elements: the root's settings hold for them.
//
// Draw and pointer order between root canvases, front first: overlay canvases (by sorting order,
// highest first); then canvases seen by cameras, by their camera's depth (highest first), then by
// sorting order (highest first); later-made canvases first among equals.
class Canvas : public Cloneable<Canvas> {
public:
    RenderMode GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(RenderMode mode);
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order) { m_SortingOrder = order; }
    // The camera of a camera-space canvas, or the camera that sees a world-space one.
    Camera* GetCamera() const;
    void SetCamera(Camera* camera);
    // Distance in world units from the camera to a camera-space canvas.
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance);

    // Whether no canvas lies above this one.
    bool IsRootCanvas() const;
    // The canvas at the top of this one's ancestors, or this one.
    Canvas* GetRootCanvas();
    // The camera by which pointer rays reach this canvas: none for an overlay canvas (and a
    // camera-space one without a camera); for world space its camera, else the main camera.
    Camera* GetEventCamera() const;
    // Screen pixels per canvas unit: the canvas scaler's factor, 1 without one.
    float GetScaleFactor() const;
    // The pixels this canvas covers: its camera's viewport in camera space, else the screen.
    Rect GetViewPixels() const;
    LayoutRect* GetLayoutRect() const;

    // Puts a root canvas over its view and sizes it for the screen as it is now. Runs when the canvas
    // is created, when its settings change, before each raycast and every frame before drawing.
    void UpdatePlacement();

    // Runs when the canvas is added or first active: gives the object a layout rectangle (in place of
    // its plain transform), lists the canvas and places it.
    void OnCreate() override;
    // Runs when the canvas goes: takes it off the lists.
    void OnDestroy() override;
    // A copied canvas whose camera was copied with it uses the copy.
    void RemapRefs(const RefRemap& remap) override;

private:
    RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
    int m_SortingOrder = 0;
    Ref<Camera> m_Camera;
    float m_PlaneDistance = 100.0f;
};

} // namespace engine
