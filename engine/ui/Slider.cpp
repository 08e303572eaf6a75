/*
 * Holds a number within two limits and mirrors it on a fill rectangle. The value setters, the
 * limit setters and creation all pass through Store, which clamps, rounds, updates the fill and
 * then runs the handlers if the value changed.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/LayoutRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::SetMinValue(float value)
{
    m_MinValue = value;
    // Storing the value again pulls it inside the new limits and may run the handlers: with a
    // maximum of 1 and a value of 0, a new minimum of 5 gives 1.
    Store(m_Value, true);
}

void Slider::SetMaxValue(float value)
{
    m_MaxValue = value;
    Store(m_Value, true);
}

void Slider::SetWholeNumbers(bool whole)
{
    m_WholeNumbers = whole;
    Store(m_Value, true);
}

void Slider::SetValue(float value)
{
    Store(value, true);
}

float Slider::GetNormalizedValue() const
{
    const float range = m_MaxValue - m_MinValue;
    if (range == 0.0f || !std::isfinite(range)) {
        return 0.0f;
    }
    // Reversed limits work too: minimum 10, maximum 0 and value 2.5 give -7.5 / -10 = 0.75.
    return std::clamp((m_Value - m_MinValue) / range, 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float fraction)
{
    const float t = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    Store(m_MinValue + (m_MaxValue - m_MinValue) * t, true);
}

void Slider::SetFillRect(LayoutRect* fill)
{
    m_FillRect = fill;
    ShowOnFill();
}

void Slider::Store(float value, bool notify)
{
    const float low = std::min(m_MinValue, m_MaxValue);
    const float high = std::max(m_MinValue, m_MaxValue);
    // NaN would pass through the clamp unchanged, so it becomes the lower limit.
    float kept = std::isnan(value) ? low : std::clamp(value, low, high);
    if (m_WholeNumbers) {
        kept = std::round(kept);
    }
    const bool changed = kept != m_Value;
    m_Value = kept;
    ShowOnFill();
    if (changed && notify) {
        m_OnValueChanged.Raise(m_Value);
    }
}

void Slider::ShowOnFill() const
{
    LayoutRect* fill = m_FillRect.Get();
    if (!fill) {
        return;
    }
    const float fraction = GetNormalizedValue();
    fill->SetAnchorMin(glm::vec2(0.0f, fill->GetAnchorMin().y));
    fill->SetAnchorMax(glm::vec2(fraction, fill->GetAnchorMax().y));
}

void Slider::OnCreate()
{
    // Brings the initial value within its limits and onto the fill without running the handlers.
    Store(m_Value, false);
}

void Slider::RemapRefs(const RefRemap& remap)
{
    remap.Remap(m_FillRect);
}

} // namespace engine
