#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/LayoutRect.h"

namespace engine {


// A value between a minimum and a maximum, shown by a fill rectangle that stretches from the left
// edge of its parent to the value's fraction of it.
class Slider : public Cloneable<Slider> {
public:
    float GetMinValue() const { return m_MinValue; }
    void SetMinValue(float value);
    float GetMaxValue() const { return m_MaxValue; }
    void SetMaxValue(float value);
    // Values are rounded to whole numbers.
    bool GetWholeNumbers() const { return m_WholeNumbers; }
    void SetWholeNumbers(bool whole);

    float GetValue() const { return m_Value; }
    // Kept between the minimum and the maximum (whichever way round they are); the handlers run
    // when the value changes.
    void SetValue(float value);
    // The value's fraction of the way from the minimum to the maximum; 0 when they are equal.
    float GetNormalizedValue() const;
    void SetNormalizedValue(float fraction);
    // Handlers of a changed value, given the new value.
    Event<float>& OnValueChanged() { return m_OnValueChanged; }

    bool IsInteractableSelf() const { return m_Interactable; }
    void SetInteractable(bool interactable) { m_Interactable = interactable; }

    LayoutRect* GetFillRect() const { return m_FillRect.Get(); }
    void SetFillRect(LayoutRect* fill);

    // Runs when the slider is added or first active: shows the value on the fill.
    void OnCreate() override;
    void RemapRefs(const RefRemap& remap) override;

private:
    void Store(float value, bool notify);
    void ShowOnFill() const;

    float m_MinValue = 0.0f;
    float m_MaxValue = 1.0f;
    float m_Value = 0.0f;
    bool m_WholeNumbers = false;
    bool m_Interactable = true;
    Ref<LayoutRect> m_FillRect;
    Event<float> m_OnValueChanged{"Slider.OnValueChanged"};
};

} // namespace engine
