#pragma once

#include "engine/core/Component.h"

// Widens the vertical field of view of the camera on its object on views narrower than the board
// was framed for, so that the board's width stays in view on tall phones; on the framed shape and
// wider ones the field of view is the framed one.
class KeepWidthInView : public engine::Cloneable<KeepWidthInView> {
public:
    float fieldOfView = 60.0f;          // degrees, vertical, on the framed shape
    float framedAspect = 9.0f / 16.0f;  // width over height of the view the board was framed on

protected:
    // Runs every frame: the view's shape follows the window.
    void OnUpdate() override;
};
