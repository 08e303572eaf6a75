#pragma once

#include "tesk/view/core/Controller.h"

#include "engine/core/Ref.h"

#include <any>
#include <string>
#include <vector>

namespace engine {
class LayoutRect;
class SceneObject;
} // namespace engine

namespace Tesk::View {

class TabBar;
class TabSubController;

// A screen whose content is a row of pages inside a horizontal snapping scroller, with a tab bar
// marking the current page. It forwards the screen's shown callback and the back key to the
// current page and switches pages when the scroller reports the end of a page change.
//
// What the scene supplies: this component on a root object; the pages (active objects with a
// TabSubController, children of one container inside the scroller, in page order); the scroller's
// object, which handles the message "GoToScreen" (an int page index) and whose end-of-change event
// is bound to OnSelectionChangeEndEvent; the tab bar; the starting page.
class TabController : public engine::Cloneable<TabController, Controller> {
public:
    std::string SceneName() const override { return std::string(); }
    // The screen has been shown: so has its current page.
    void OnShown() override;
    // Goes to the current page; the tab screen itself never closes here.
    void OnKeyBack() override;

    // The scroller has finished a change of page. The new page hears OnShown before the old one
    // hears OnHidden; the same index does nothing at all, and an index with no page is one log line
    // and nothing else.
    virtual void OnSelectionChangeEndEvent(int index);

    // Asks the scroller to move to a page and marks its tab at once; the current page changes only
    // when the scroller reports the end of the move.
    void GoToScreen(int index);
    // Replaces the current page by a fresh copy of the template at "{folder}/{sceneName}", which
    // fades in on real time. A missing template is one log line and changes nothing.
    void Load(const std::string& sceneName, const std::any& data, const std::string& folder);

    // The current page, or null (also when it is gone).
    TabSubController* Current() const;
    int CurrentTabIndex() const { return m_CurrentTabIndex; }
    // The pages in page order, for tools and tests.
    const std::vector<engine::Ref<TabSubController>>& SubControllers() const { return m_SubControllers; }

    // Scene set-up -----------------------------------------------------------------------------------
    void SetStartingScreen(int index) { m_StartingScreen = index; }
    void SetHorizontalScrollSnap(engine::SceneObject* scroller);
    void SetTabBar(TabBar* tabBar);

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // At creation with its scene: gathers every active page of every loaded scene, sorts them by
    // sibling index and activates them. Pages of another screen loaded at the same time are taken in
    // too.
    void OnCreate() override;
    // Once before the first frame: marks the starting tab.
    void OnStart() override;

    void SetCurrent(TabSubController* page);
    static void CopyRectTransform(const engine::LayoutRect* from, engine::LayoutRect* to);
    // Ascending sibling index, as a three-way comparison (1, -1, 0).
    static int SortBySiblingIndex(const TabSubController* a, const TabSubController* b);

    std::vector<engine::Ref<TabSubController>> m_SubControllers;
    int m_CurrentTabIndex = 0;

private:
    TabSubController* PageAt(int index) const;

    int m_StartingScreen = 0;
    engine::Ref<engine::SceneObject> m_HorizontalScrollSnap;
    engine::Ref<TabBar> m_TabBar;
};

} // namespace Tesk::View
