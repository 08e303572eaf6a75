#pragma once

#include "engine/core/Component.h"

namespace tesk::test {

// A group alpha and a filled image as the UI would have them.
class FadeAndFill : public engine::Cloneable<FadeAndFill> {
public:
    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    float GetFillAmount() const { return m_Fill; }
    void SetFillAmount(float fill) { m_Fill = fill; }

private:
    float m_Alpha = 0.0f;
    float m_Fill = 0.25f;
};

} // namespace tesk::test
