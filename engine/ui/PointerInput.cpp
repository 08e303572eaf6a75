/*
 * Runs each pointer gesture through press, hold and release, at most once each per frame. The
 * press fixes the button and the scroll view the gesture can reach, holding may turn it into a
 * drag, and the release then either ends the drag or tries a click. Both targets are kept as
 * references that are fetched and tested for null at each step, since a gesture spans many frames.
 */
#include "engine/ui/PointerInput.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace engine {

namespace {

// The nearest enabled component of type T on the object or above it.
template <class T>
T* NearestEnabled(SceneObject* object)
{
    for (SceneObject* o = object; o; o = o->GetParent()) {
        for (size_t i = 0; i < o->ComponentCount(); ++i) {
            if (auto* found = dynamic_cast<T*>(o->ComponentAt(i)); found && found->IsEnabled()) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

void PointerInput::OnCreate()
{
    m_Hits.reserve(64);
}

void PointerInput::OnUpdate()
{
    EventSystem* system = GetComponent<EventSystem>();
    if (!system || system != EventSystem::Current()) {
        return;
    }
    const InputState& input = Engine::Get().GetInput();
    // Taken before the position is overwritten. No position is recorded while another event system
    // is current, so the first delta afterwards spans the whole gap.
    m_Pointer.delta = input.pointerPosition - m_Pointer.position;
    m_Pointer.position = input.pointerPosition;
    // A press and its release may both fall in one frame.
    if (input.pointerDown) {
        Press(*system);
    } else if (m_Pointer.pressed && input.pointerHeld) {
        Hold(*system);
    }
    if (input.pointerUp && m_Pointer.pressed) {
        ReleasePointer(*system);
    }
}

SceneObject* PointerInput::Frontmost(EventSystem& system)
{
    system.RaycastAll(m_Pointer, m_Hits);
    SceneObject* front = m_Hits.empty() ? nullptr : m_Hits.front().object.Get();
    // Clearing keeps the vector's capacity, so the room reserved at creation is reused for each
    // raycast.
    m_Hits.clear();
    return front;
}

void PointerInput::Press(EventSystem& system)
{
    // A press without the release of the one before it (a lost touch) ends that one first.
    if (ScrollView* previous = m_DragTarget.Get(); previous && m_Pointer.dragging) {
        previous->OnEndDrag(m_Pointer);
    }
    m_Pointer.pressed = true;
    m_Pointer.dragging = false;
    m_Pointer.pressPosition = m_Pointer.position;
    SceneObject* front = Frontmost(system);
    // The two searches are independent: a button inside a scroll view gives both targets, so a tap
    // clicks and a longer move scrolls.
    m_PressButton = NearestEnabled<Button>(front);
    m_DragTarget = NearestEnabled<ScrollView>(front);
}

void PointerInput::Hold(EventSystem& system)
{
    ScrollView* scroll = m_DragTarget.Get();
    if (!scroll) {
        return;
    }
    if (!m_Pointer.dragging) {
        const glm::vec2 moved = m_Pointer.position - m_Pointer.pressPosition;
        const float threshold = static_cast<float>(system.GetDragThreshold());
        // Squared lengths save a square root. A move of exactly the threshold is not yet a drag:
        // (6, 8) against 10 compares 100 with 100 and waits.
        if (glm::dot(moved, moved) <= threshold * threshold) {
            return;
        }
        // From here the release ends the drag instead of clicking.
        m_Pointer.dragging = true;
        scroll->OnBeginDrag(m_Pointer);
        scroll->OnDrag(m_Pointer);
        return;
    }
    if (m_Pointer.delta != glm::vec2(0.0f)) {
        scroll->OnDrag(m_Pointer);
    }
}

void PointerInput::ReleasePointer(EventSystem& system)
{
    // The flags are cleared before the handlers run, so OnEndDrag sees a pointer that is neither
    // pressed nor dragging.
    m_Pointer.pressed = false;
    if (m_Pointer.dragging) {
        m_Pointer.dragging = false;
        if (ScrollView* scroll = m_DragTarget.Get()) {
            scroll->OnEndDrag(m_Pointer);
        }
    } else if (Button* pressed = m_PressButton.Get()) {
        // Casts again at the release point. A button disabled since the press no longer matches,
        // because the search skips disabled ones.
        if (NearestEnabled<Button>(Frontmost(system)) == pressed) {
            pressed->Click();
        }
    }
    m_PressButton.Reset();
    m_DragTarget.Reset();
}

} // namespace engine
