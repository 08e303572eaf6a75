#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <vector>

namespace engine {
class LayoutRect;
}

namespace Tesk::View {

class TabButton;

// A row of tabs, one child TabButton per page in page order, each anchored at the bar's
// horizontal centre. The current tab is twice as wide as each of the others.
class TabBar : public engine::Cloneable<TabBar> {
public:
    // Lays the tabs out for index. An index outside the tabs makes every tab one unit wide and
    // normal, the row starting at the left edge with one unit left empty at the right.
    void SetCurrentTab(int index);
    int CurrentTabIndex() const { return m_CurrentTabIndex; }
    int TabCount() const { return static_cast<int>(m_Tabs.size()); }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // At creation: takes the layout rectangle and the tab buttons of the children.
    void OnCreate() override;

private:
    std::vector<engine::Ref<TabButton>> m_Tabs;
    engine::Ref<engine::LayoutRect> m_RectTranform;
    int m_CurrentTabIndex = 0;
};

} // namespace Tesk::View
