/*
 * Turns the current pointer position into a world ray, copied into a plain struct; without a
 * camera, out stays untouched.
 */
#include "game/PointerRay.h"

#include "engine/core/Input.h"
#include "engine/render/Camera.h"

bool MainCameraPointerRay(PointerRayResult& out)
{
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        return false;
    }
    const engine::Ray ray = camera->ScreenPointToRay(engine::Input::PointerPosition());
    out.origin = ray.origin;
    out.direction = ray.direction;
    return true;
}
