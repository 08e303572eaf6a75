/*
 * Collects the tab buttons from the bar's children once at creation, then on each SetCurrentTab
 * shares the bar's width among them and switches their looks.
 */
#include "tesk/view/tab/TabBar.h"

#include "tesk/view/tab/TabButton.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"

namespace Tesk::View {

void TabBar::OnCreate()
{
    m_RectTranform = dynamic_cast<engine::LayoutRect*>(GetTransform());
    m_Tabs.clear();
    for (engine::SceneObject* child : GetSceneObject()->Children()) {
        // A child without a TabButton still gets an entry, so positions match child order and
        // TabCount includes it.
        m_Tabs.emplace_back(child->GetComponent<TabButton>());
    }
}

void TabBar::SetCurrentTab(int index)
{
    m_CurrentTabIndex = index;
    engine::LayoutRect* rect = m_RectTranform.Get();
    const float width = rect ? rect->GetSize().x : 0.0f;
    const int count = static_cast<int>(m_Tabs.size());
    if (count < 1) {
        return;
    }
    // The extra unit pays for the current tab's double width: 4 tabs in 500 give 100, and index 1
    // puts left edges at -250, -150, 50 and 150.
    const float unit = width / static_cast<float>(count + 1);
    float x = width * -0.5f;
    for (int k = 0; k < count; ++k) {
        const float w = k == index ? 2.0f * unit : unit;
        // A child without a tab button breaks the scene's contract; it keeps its place in the row.
        if (TabButton* tab = m_Tabs[static_cast<size_t>(k)].Get()) {
            tab->Resize(w, x);
            if (k == index) {
                tab->SetActive();
            } else {
                tab->SetNormal();
            }
        }
        x += w;
    }
}

void TabBar::RemapRefs(const engine::RefRemap& remap)
{
    for (auto& tab : m_Tabs) {
        remap.Remap(tab);
    }
    remap.Remap(m_RectTranform);
}

} // namespace Tesk::View
