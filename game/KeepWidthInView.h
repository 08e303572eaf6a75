#pragma once

#include "engine/core/Component.h"

// Owns the vertical field of view of the camera on its object: the framed one on the framed shape
// and wider views, widened on narrower ones so that the framed width stays in view on tall phones.
class KeepWidthInView : public engine::Cloneable<KeepWidthInView> {
public:
    float fieldOfView = 60.0f;          // degrees, vertical, on the framed shape
    float framedAspect = 9.0f / 16.0f;  // width over height of the view the board was framed on

protected:
    // Runs every frame: the view's shape follows the window.
    void OnUpdate() override;
};
