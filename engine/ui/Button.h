#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

// A control that runs its click handlers when the pointer is pressed and released on it: on one of
// the graphics of its object or below it, where no other button lies nearer to that graphic.
class Button : public Cloneable<Button> {
public:
    // Handlers, in subscription order. A copy of the button (a template instance) keeps them.
    Event<>& OnClick() { return m_OnClick; }

    bool IsInteractableSelf() const { return m_Interactable; }
    void SetInteractable(bool interactable) { m_Interactable = interactable; }
    // Its own flag, enabled on an active object, and no group above switching interaction off. A
    // button that is not interactable still takes the presses on it, so the buttons above it do
    // not get them either.
    bool IsInteractable() const;

    // Runs the click handlers when the button is interactable; returns whether they ran. Handlers
    // may destroy the button (at the end of the frame).
    bool Click();

private:
    bool m_Interactable = true;
    Event<> m_OnClick{"Button.OnClick"};
};

} // namespace engine
