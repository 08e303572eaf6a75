#pragma once

#include "engine/core/Component.h"

namespace engine {

// Marks that, while this component is enabled on an active object, everything drawn before the
// camera of highest depth is shown blurred behind that camera's content (the stacked screens'
// backdrop). Data only: the renderer reads it every frame.
class BlurVolume : public Cloneable<BlurVolume> {
public:
    // 0 leaves the picture sharp; 1 is the full blur. Kept within 0 to 1; not a number gives 0.
    float GetStrength() const { return m_Strength; }
    void SetStrength(float strength) { m_Strength = strength > 0.0f ? (strength < 1.0f ? strength : 1.0f) : 0.0f; }

private:
    float m_Strength = 1.0f;
};

} // namespace engine
