#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class Canvas;
class Graphic;
class SceneObject;

// What a pointer does, as the UI sees it. Positions are screen pixels from the lower-left corner.
// A caller that raycasts by hand keeps one and sets its position before each raycast.
struct PointerEvent {
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f}; // where the latest press went down
    glm::vec2 delta{0.0f};         // movement since the previous frame
    bool pressed = false;          // between a press and its release
    bool dragging = false;         // a drag has begun since the press
};

// One graphic under a point.
struct UiHit {
    Ref<SceneObject> object; // the graphic's object
    Ref<Graphic> graphic;
    Ref<Canvas> canvas; // the root canvas it lies on
    // Where the pointer ray meets the graphic's plane (pixels on an overlay canvas), and how far
    // along the ray that is.
    glm::vec3 worldPosition{0.0f};
    float distance = 0.0f;
    int sortingOrder = 0;
    // Drawing order within its canvas: higher is drawn later, in front.
    int depth = 0;
};

// The UI's pointer hub: raycasts the UI and, through the pointer input on its object, turns the
// pointer into clicks and scrolls. One event system is current at a time: the first, in creation
// order, that is enabled on an active object; only the current one handles the pointer.
class EventSystem : public Cloneable<EventSystem> {
public:
    static EventSystem* Current();

    // Whole pixels the pointer must move from its press, beyond this, before a drag begins.
    int GetDragThreshold() const { return m_DragThreshold; }
    // Negative values give 0.
    void SetDragThreshold(int pixels) { m_DragThreshold = pixels < 0 ? 0 : pixels; }

    // Every graphic under the event's position that receives pointer rays, front to back: by canvas
    // (see Canvas for their order), then later and deeper in the hierarchy first. Skipped: inactive
    // objects, disabled graphics and graphics that do not receive rays, subtrees under a group whose
    // rays are off, and points outside an enabled mask above. Canvases whose camera is off or sees
    // nothing, and points outside that camera's viewport, give nothing. out is emptied first; it
    // allocates only while out grows.
    void RaycastAll(const PointerEvent& event, std::vector<UiHit>& out) const;

    // Runs when the event system is added or first active: lists it; the first listed is current.
    void OnCreate() override;
    // Runs when it goes: the next listed one becomes current.
    void OnDestroy() override;

private:
    int m_DragThreshold = 10;
};

} // namespace engine
