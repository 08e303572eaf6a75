/*
 * Runs a screen made of tab pages: it gathers the pages in sibling order, tracks which one is
 * current and passes shown and back-key events to it. A change of tab comes in two steps:
 * GoToScreen asks the scroller to move and updates the bar, while OnSelectionChangeEndEvent tells
 * the pages and moves the current index. Load swaps the current page for a new instance in the
 * same slot, so the other pages keep their indices. The page list, the index and the bar must
 * agree on page order.
 */
#include "tesk/view/tab/TabController.h"

#include "tesk/view/tab/TabBar.h"
#include "tesk/view/tab/TabSubController.h"

#include "engine/core/Engine.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"

#include <algorithm>

namespace Tesk::View {

void TabController::OnCreate()
{
    Controller::OnCreate();
    // Every active page of every loaded scene, the one being built included.
    std::vector<TabSubController*> pages;
    std::vector<engine::Scene> scenes;
    engine::Engine::Get().LoadedScenes(scenes);
    for (const engine::Scene& scene : scenes) {
        for (engine::SceneObject* root : scene.GetRootObjects()) {
            root->GetComponentsInChildren<TabSubController>(pages, false);
        }
    }
    m_CurrentTabIndex = m_StartingScreen;
    // Sibling indices only order pages under one parent; for pages with equal indices std::sort
    // leaves the order open.
    std::sort(pages.begin(), pages.end(), [](const TabSubController* a, const TabSubController* b) {
        return SortBySiblingIndex(a, b) < 0;
    });
    m_SubControllers.assign(pages.begin(), pages.end());
    for (const auto& ref : m_SubControllers) {
        if (TabSubController* page = ref.Get()) {
            // Set before OnActive, so the page can already reach its controller there.
            page->set_tab(this);
            page->OnActive(std::any());
        }
    }
}

void TabController::OnStart()
{
    // The bar knows its tabs only after its own OnCreate, so its first layout is done here and not
    // in OnCreate.
    Controller::OnStart();
    if (TabBar* bar = m_TabBar.Get()) {
        bar->SetCurrentTab(m_StartingScreen);
    }
}

void TabController::SetHorizontalScrollSnap(engine::SceneObject* scroller)
{
    m_HorizontalScrollSnap = scroller;
}

void TabController::SetTabBar(TabBar* tabBar)
{
    m_TabBar = tabBar;
}

// Null for an index outside the list and also for an entry whose page no longer resolves.
TabSubController* TabController::PageAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_SubControllers.size())) {
        return nullptr;
    }
    return m_SubControllers[static_cast<size_t>(index)].Get();
}

TabSubController* TabController::Current() const
{
    return PageAt(m_CurrentTabIndex);
}

// Replaces the entry in the current slot and leaves the index alone; with no valid slot it does
// nothing.
void TabController::SetCurrent(TabSubController* page)
{
    if (m_CurrentTabIndex >= 0 && m_CurrentTabIndex < static_cast<int>(m_SubControllers.size())) {
        m_SubControllers[static_cast<size_t>(m_CurrentTabIndex)] = page;
    }
}

void TabController::OnShown()
{
    if (TabSubController* page = Current()) {
        page->OnShown();
    }
}

void TabController::OnKeyBack()
{
    if (TabSubController* page = Current()) {
        page->OnKeyBack();
    }
}

void TabController::OnSelectionChangeEndEvent(int index)
{
    // A scroll that settles back on the same page must not show it a second time.
    if (index == m_CurrentTabIndex) {
        return;
    }
    // A scroller with more pages than the tab screen knows would leave no current page.
    if (index < 0 || index >= static_cast<int>(m_SubControllers.size())) {
        engine::Log::Format("TabController.OnSelectionChangeEndEvent: no page at index {0} of \"{1}\" ({2} pages)", index,
            GetSceneObject()->GetName(), m_SubControllers.size());
        return;
    }
    // The next page is shown before the previous one is hidden, and during both calls Current
    // still returns the previous page, because the index moves only afterwards.
    if (TabSubController* next = PageAt(index)) {
        next->OnShown();
    }
    if (TabSubController* previous = Current()) {
        previous->OnHidden();
    }
    m_CurrentTabIndex = index;
    if (TabBar* bar = m_TabBar.Get()) {
        bar->SetCurrentTab(index);
    }
}

// Leaves m_CurrentTabIndex and the pages untouched, so until OnSelectionChangeEndEvent runs the
// bar may already mark a tab whose page is not yet current.
void TabController::GoToScreen(int index)
{
    if (engine::SceneObject* scroller = m_HorizontalScrollSnap.Get()) {
        scroller->SendMessage("GoToScreen", index, engine::MessageOptions::RequireReceiver);
    } else {
        engine::Log::Format("TabController.GoToScreen: the tab screen on \"{0}\" has no scroller object", GetSceneObject()->GetName());
    }
    if (TabBar* bar = m_TabBar.Get()) {
        bar->SetCurrentTab(index);
    }
}

void TabController::Load(const std::string& sceneName, const std::any& data, const std::string& folder)
{
    // Folder "Pages" and name "Shop" give "Pages/Shop".
    const std::string path = engine::Format("{0}/{1}", folder, sceneName);
    // Every check comes before the first change, so a refused load leaves the current page as it was.
    const engine::SceneObject* pageTemplate = engine::Resources::LoadTemplate(path);
    if (!pageTemplate) {
        engine::Log::Format("TabController.Load: no page template at \"{0}\"", path);
        return;
    }
    if (!pageTemplate->GetComponent<TabSubController>()) {
        engine::Log::Format("TabController.Load: page template \"{0}\": its root has no TabSubController", path);
        return;
    }
    TabSubController* current = Current();
    if (!current) {
        engine::Log::Format("TabController.Load: \"{0}\" has no current page to replace", path);
        return;
    }

    engine::SceneObject* currentObject = current->GetSceneObject();
    engine::SceneObject* created = engine::SceneObject::Instantiate(pageTemplate, currentObject->GetTransform()->GetParent());
    // Takes over the old page's place among its siblings, which is the order OnCreate sorts by.
    created->GetTransform()->SetSiblingIndex(currentObject->GetTransform()->GetSiblingIndex());
    const auto* fromRect = dynamic_cast<const engine::LayoutRect*>(currentObject->GetTransform());
    auto* toRect = dynamic_cast<engine::LayoutRect*>(created->GetTransform());
    if (fromRect && toRect) {
        CopyRectTransform(fromRect, toRect);
    }
    current->OnHidden();
    engine::SceneObject::Destroy(currentObject);

    // Not null, since the template's root was checked for this component above.
    TabSubController* page = created->GetComponent<TabSubController>();
    // The slot is filled before OnActive, so a call to Current from there finds the new page and
    // not the one being destroyed.
    SetCurrent(page);
    page->set_tab(this);
    page->OnActive(data);
    page->Hide();
    page->Play();
}

// Copies only values relative to the parent, which fits because both pages share one; rotation and
// scale are not carried over.
void TabController::CopyRectTransform(const engine::LayoutRect* from, engine::LayoutRect* to)
{
    to->SetAnchorMin(from->GetAnchorMin());
    to->SetAnchorMax(from->GetAnchorMax());
    to->SetPivot(from->GetPivot());
    to->SetAnchoredPosition(from->GetAnchoredPosition());
    to->SetSizeDelta(from->GetSizeDelta());
}

// Equal indices give 0, so the sort's "less than 0" test is false both ways, as std::sort
// requires.
int TabController::SortBySiblingIndex(const TabSubController* a, const TabSubController* b)
{
    const int ia = a->GetSceneObject()->GetSiblingIndex();
    const int ib = b->GetSceneObject()->GetSiblingIndex();
    if (ia > ib) {
        return 1;
    }
    if (ia < ib) {
        return -1;
    }
    return 0;
}

void TabController::RemapRefs(const engine::RefRemap& remap)
{
    Controller::RemapRefs(remap);
    for (auto& page : m_SubControllers) {
        remap.Remap(page);
    }
    remap.Remap(m_HorizontalScrollSnap);
    remap.Remap(m_TabBar);
}

} // namespace Tesk::View
