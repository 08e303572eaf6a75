/*
 * Recomputes a perspective camera's vertical angle each frame from the current aspect.
 */
#include "game/KeepWidthInView.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

void KeepWidthInView::OnUpdate()
{
    engine::Camera* camera = GetComponent<engine::Camera>();
    if (!camera || camera->IsOrthographic() || framedAspect <= 0.0f) {
        return;
    }
    const float aspect = camera->Aspect();
    float degrees = fieldOfView;
    if (aspect > 0.0f && aspect < framedAspect) {
        // The same horizontal half-angle as on the framed shape.
        const float halfWidth = std::tan(fieldOfView * 0.5f * 3.14159265f / 180.0f) * framedAspect;
        // With 60 degrees framed at 9:16, an aspect of 0.45 gives about 71.6 degrees. The cap
        // below keeps extremely narrow views short of 180.
        degrees = 2.0f * std::atan(halfWidth / aspect) * 180.0f / 3.14159265f;
    }
    camera->SetFieldOfView(std::min(degrees, 170.0f));
}
