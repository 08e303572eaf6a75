#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"

#include <vector>

namespace engine {

class Button;
class ScrollView;

// The engine's standard input step for the UI: on the object of an event system, it turns the
// primary pointer into clicks and scrolls while that event system is current.
//
// - A press picks the frontmost graphic under the pointer and, from it up through its ancestors,
//   the nearest enabled button and the nearest enabled scroll view.
// - Moving more than the drag threshold from the press point, with a scroll view picked, begins a
//   drag of that scroll view (from the press point, so the content follows the finger exactly) and
//   cancels the click.
// - A release with no drag begun clicks the picked button when the frontmost graphic under the
//   release point has that same nearest button. A graphic in front without a button of its own
//   therefore swallows the click, however transparent it is.
class PointerInput : public Cloneable<PointerInput> {
public:
    // The pointer as the step last saw it.
    const PointerEvent& GetPointer() const { return m_Pointer; }

    // Runs once when added or first active: makes room for raycast results.
    void OnCreate() override;
    // Runs every frame, after the start step: handles this frame's pointer when the event system on
    // this object is current. Click handlers and scroll handlers run from here.
    void OnUpdate() override;

private:
    void Press(EventSystem& system);
    void Hold(EventSystem& system);
    void ReleasePointer(EventSystem& system);
    // The object of the frontmost graphic under the pointer, or null.
    SceneObject* Frontmost(EventSystem& system);

    PointerEvent m_Pointer;
    Ref<Button> m_PressButton;
    Ref<ScrollView> m_DragTarget;
    std::vector<UiHit> m_Hits;
};

} // namespace engine
