#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class LayoutRect;
}

namespace Tesk::View {

// One tab of a tab bar. The bar sizes and places it; a styled tab overrides SetNormal and SetActive
// to show its normal and its current look.
class TabButton : public engine::Cloneable<TabButton> {
public:
    // Width in the bar's units; left is the tab's left edge measured from the bar's centre.
    virtual void Resize(float width, float left);
    virtual void SetNormal() {}
    virtual void SetActive() {}

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // At creation: takes the button's layout rectangle.
    void OnCreate() override;

    engine::Ref<engine::LayoutRect> m_RectTransform;
};

} // namespace Tesk::View
