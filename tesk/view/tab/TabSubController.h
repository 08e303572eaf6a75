#pragma once

#include "tesk/view/core/Tweener.h"

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <any>
#include <string>

namespace engine {
class GroupAlpha;
}

namespace Tesk::View {

class TabController;

// One page of a tab screen: not a screen of the stack but a tweener, so that a page loaded into the
// screen can fade itself in on real time. Application pages derive from it and override the hooks.
class TabSubController : public engine::Cloneable<TabSubController, Tweener> {
public:
    // Page hooks, called by the owning tab screen (or by the page itself outside a container).
    virtual std::string SceneName() const { return std::string(); }
    virtual void OnKeyBack() {}
    virtual void OnActive(const std::any& /*data*/) {}
    virtual void OnShown() {}
    virtual void OnHidden() {}

    // Makes the whole page invisible (group alpha 0), ready for its fade.
    void Hide();

    TabController* tab() const { return m_Tab.Get(); }
    void set_tab(TabController* owner) { m_Tab = owner; }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // At creation (with the scene, or during Load's instantiation already under its container):
    // reads the fade's duration and curve, makes sure of a group alpha, an image and a mask, and a
    // page outside any tab screen activates itself.
    void OnCreate() override;
    // Group alpha = the fade curve at progress: progress².
    void ApplyProgress(float progress) override;
    // The end of the fade: the page is shown.
    void OnEndAnimation() override;

    engine::Ref<engine::GroupAlpha> m_CanvasGroup;
    EasingFunction m_ShowEase = nullptr;

private:
    // A page outside a container reports itself shown after the screen transition's duration of
    // game time, as if a transition had run.
    engine::Routine OnShownFake();

    engine::Ref<TabController> m_Tab;
};

} // namespace Tesk::View
