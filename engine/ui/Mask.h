#pragma once

#include "engine/core/Component.h"

namespace engine {

// Clips everything below its object to the object's layout rectangle, in drawing and for pointer
// rays: a point outside the rectangle hits nothing below it. Only an enabled mask clips.
class Mask : public Cloneable<Mask> {
public:
    // Whether the graphic on the mask's own object is drawn, or only used to clip.
    bool GetShowGraphic() const { return m_ShowGraphic; }
    void SetShowGraphic(bool show) { m_ShowGraphic = show; }

    // Runs when the mask is added or first active: gives the object a layout rectangle (in place of
    // its plain transform) and links the mask to it.
    void OnCreate() override;
    // Runs when the mask goes: unlinks it.
    void OnDestroy() override;

private:
    bool m_ShowGraphic = true;
};

} // namespace engine
