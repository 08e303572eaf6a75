#pragma once

#include "engine/core/Component.h"

namespace Tesk::View {

// On a main screen's own camera: when that camera goes, the manager's background camera comes back.
class CameraDestroyer : public engine::Cloneable<CameraDestroyer> {
protected:
    // Runs when the camera's object is destroyed.
    void OnDestroy() override;
};

// On a UI element: a press on it never starts the swipe-back gesture.
class PreventDrag : public engine::Cloneable<PreventDrag> {
};

} // namespace Tesk::View

// On a canvas that the manager object's start-up pass must leave alone.
class DontChangeCanvasCamera : public engine::Cloneable<DontChangeCanvasCamera> {
};
