/*
 * Keeps a root canvas's layout rectangle matched to the view it covers. The mode, camera and
 * distance setters store their value and then call UpdatePlacement, which turns view pixels and
 * scale factor into the rectangle's size, position and scale. OnCreate has to link the rectangle
 * before placing, because IsRootCanvas recognises canvases above by the links their rectangles
 * hold.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiModule.h"

#include <cmath>

namespace engine {

void Canvas::SetRenderMode(RenderMode mode)
{
    m_RenderMode = mode;
    UpdatePlacement();
}

Camera* Canvas::GetCamera() const
{
    return m_Camera.Get();
}

void Canvas::SetCamera(Camera* camera)
{
    m_Camera = camera;
    UpdatePlacement();
}

void Canvas::SetPlaneDistance(float distance)
{
    m_PlaneDistance = distance;
    UpdatePlacement();
}

LayoutRect* Canvas::GetLayoutRect() const
{
    // Null while the object has another kind of transform, so callers test the result.
    return dynamic_cast<LayoutRect*>(GetTransform());
}

bool Canvas::IsRootCanvas() const
{
    const SceneObject* object = GetSceneObject();
    // Starts at the parent, so this canvas's own link never counts against it.
    for (const SceneObject* above = object ? object->GetParent() : nullptr; above; above = above->GetParent()) {
        const auto* rect = dynamic_cast<const LayoutRect*>(above->GetTransform());
        if (rect && rect->LinkedCanvas()) {
            return false;
        }
    }
    return true;
}

Canvas* Canvas::GetRootCanvas()
{
    const LayoutRect* rect = GetLayoutRect();
    Canvas* root = rect ? rect->GetRootCanvas() : nullptr;
    return root ? root : this;
}

Camera* Canvas::GetEventCamera() const
{
    switch (m_RenderMode) {
    case RenderMode::ScreenSpaceOverlay:
        return nullptr;
    case RenderMode::ScreenSpaceCamera:
        return m_Camera.Get();
    case RenderMode::WorldSpace:
        if (Camera* camera = m_Camera.Get()) {
            return camera;
        }
        return Camera::Main();
    }
    return nullptr;
}

Rect Canvas::GetViewPixels() const
{
    if (m_RenderMode == RenderMode::ScreenSpaceCamera) {
        if (const Camera* camera = m_Camera.Get()) {
            return camera->PixelRect();
        }
    }
    const ScreenState& screen = Engine::Get().GetScreen();
    // Also reached by a camera-space canvas without a camera; a negative screen size counts as 0.
    return Rect{0.0f, 0.0f, static_cast<float>(std::max(screen.width, 0)), static_cast<float>(std::max(screen.height, 0))};
}

float Canvas::GetScaleFactor() const
{
    if (m_RenderMode == RenderMode::WorldSpace) {
        return 1.0f;
    }
    const CanvasScaler* scaler = GetComponent<CanvasScaler>();
    if (!scaler || !scaler->IsEnabled()) {
        return 1.0f;
    }
    const Rect view = GetViewPixels();
    return scaler->ScaleFactorFor({view.width, view.height});
}

void Canvas::UpdatePlacement()
{
    LayoutRect* rect = GetLayoutRect();
    // World-space and nested canvases keep the rectangle they were given.
    if (!rect || m_RenderMode == RenderMode::WorldSpace || !IsRootCanvas()) {
        return;
    }
    const Rect view = GetViewPixels();
    const float factor = GetScaleFactor();
    // A 1920x1080 view at factor 2 makes the canvas 960x540 units. ScaleFactorFor returns only
    // finite positive factors, so the division holds.
    const glm::vec2 units(view.width / factor, view.height / factor);
    // Written only when they change: this runs every frame and before every raycast.
    if (rect->GetAnchorMin() != glm::vec2(0.0f)) {
        rect->SetAnchorMin(glm::vec2(0.0f));
    }
    if (rect->GetAnchorMax() != glm::vec2(0.0f)) {
        rect->SetAnchorMax(glm::vec2(0.0f));
    }
    if (rect->GetPivot() != glm::vec2(0.5f)) {
        rect->SetPivot(glm::vec2(0.5f));
    }
    if (rect->GetSizeDelta() != units) {
        rect->SetSizeDelta(units);
    }

    const Camera* camera = m_RenderMode == RenderMode::ScreenSpaceCamera ? m_Camera.Get() : nullptr;
    if (camera) {
        const Transform* eye = camera->GetTransform();
        const glm::quat rotation = eye->GetRotation();
        const glm::vec3 position = eye->GetPosition() + rotation * glm::vec3(0.0f, 0.0f, m_PlaneDistance);
        // An empty view has no height to fill; the canvas then keeps a plain scale (it has no size,
        // so nothing on it is hit).
        float scale = units.y > 0.0f ? camera->ViewSizeAt(m_PlaneDistance).y / units.y : 1.0f;
        // The scale is world height over canvas height: a camera seeing 10 world units at the
        // plane distance gives a canvas 500 units tall a scale of 0.02. An infinite or NaN result
        // becomes 1 so that it never reaches the transform.
        if (!std::isfinite(scale)) {
            scale = 1.0f;
        }
        rect->SetPositionAndRotation(position, rotation);
        // The height alone sets the scale; the width follows because units has the view's
        // proportions.
        rect->SetLocalScale(glm::vec3(scale));
    } else {
        // World units are pixels here, so scaling by the factor undoes the division above: 960
        // units at factor 2 span 1920 pixels, centred on the view.
        rect->SetPositionAndRotation(glm::vec3(view.Center(), 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        rect->SetLocalScale(glm::vec3(factor));
    }
}

void Canvas::OnCreate()
{
    LayoutRect* rect = LayoutRect::Ensure(*GetSceneObject());
    // A rectangle already linked to a canvas keeps that link.
    if (!rect->LinkedCanvas()) {
        rect->Link(this);
    }
    UiModule::Of().Add(this);
    UpdatePlacement();
}

void Canvas::OnDestroy()
{
    // Clears the link only if it is this canvas's own, so another canvas linked to the rectangle
    // stays linked.
    if (LayoutRect* rect = GetLayoutRect(); rect && rect->LinkedCanvas() == this) {
        rect->Link(static_cast<Canvas*>(nullptr));
    }
    UiModule::Of().Remove(this);
}

void Canvas::RemapRefs(const RefRemap& remap)
{
    remap.Remap(m_Camera);
}

} // namespace engine
