#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace engine {

class Canvas;
class LayoutRect;

// Base of the UI elements that are drawn: a colour and whether pointer rays stop on the element.
// A graphic fills its object's layout rectangle; one graphic per object (a second one on the same
// object is neither drawn nor hit, and says so in the log).
class Graphic : public Component {
public:
    // Linear RGBA, 0 to 1; white by default.
    const glm::vec4& GetColor() const { return m_Color; }
    void SetColor(const glm::vec4& color) { m_Color = color; }
    // Whether pointer rays stop on this graphic. A transparent graphic that receives rays still
    // catches the pointer: that is how an input shield works.
    bool IsRaycastTarget() const { return m_RaycastTarget; }
    void SetRaycastTarget(bool target) { m_RaycastTarget = target; }

    // The alpha it is drawn with: its colour's alpha times the group alphas on its object and above.
    float GetEffectiveAlpha() const;
    // The root canvas it lies on, or null (then it is neither drawn nor hit).
    Canvas* GetCanvas() const;
    LayoutRect* GetLayoutRect() const;

    // Runs when the graphic is added or first active: gives the object a layout rectangle (in place
    // of its plain transform, so fetch the transform after adding graphics) and links the graphic to
    // it. A subclass that overrides it calls it first.
    void OnCreate() override;
    // Runs when the graphic goes: unlinks it. A subclass that overrides it calls it.
    void OnDestroy() override;

private:
    glm::vec4 m_Color{1.0f};
    bool m_RaycastTarget = true;
};

} // namespace engine
