/*
 * Prepares a page for its fade and settles, from its place in the scene, who drives its hooks.
 * Creation caches the settings and the group alpha that ApplyProgress and Hide use later, then
 * looks for a tab screen on the root. Under one, the page leaves activation to others; without
 * one, it activates itself and a routine reports it shown.
 */
#include "tesk/view/tab/TabSubController.h"

#include "tesk/view/core/Manager.h"
#include "tesk/view/tab/TabController.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"

namespace Tesk::View {

void TabSubController::OnCreate()
{
    m_AnimationDuration = Manager::SceneAnimationDuration();
    m_ShowEase = GetEasingFunction(EaseType::easeInQuad);

    engine::SceneObject* object = GetSceneObject();
    engine::GroupAlpha* group = object->GetComponent<engine::GroupAlpha>();
    m_CanvasGroup = group ? group : object->AddComponent<engine::GroupAlpha>();
    // The page clips its content to its own rectangle; a mask needs a graphic to clip by.
    if (!object->GetComponent<engine::Image>()) {
        object->AddComponent<engine::Image>();
    }
    if (!object->GetComponent<engine::Mask>()) {
        object->AddComponent<engine::Mask>();
    }

    engine::SceneObject* root = object;
    // Only the topmost ancestor is tested, so the TabController has to sit on the root object for
    // the page to count as owned.
    while (root->GetParent()) {
        root = root->GetParent();
    }
    if (!root->GetComponent<TabController>()) {
        OnActive(std::any());
        StartRoutine(OnShownFake());
    }
}

engine::Routine TabSubController::OnShownFake()
{
    co_await engine::WaitSeconds{Manager::SceneAnimationDuration()};
    OnShown();
}

void TabSubController::Hide()
{
    if (engine::GroupAlpha* group = m_CanvasGroup.Get()) {
        group->SetAlpha(0.0f);
    }
}

void TabSubController::ApplyProgress(float progress)
{
    if (engine::GroupAlpha* group = m_CanvasGroup.Get()) {
        // Progress 0.5 gives alpha 0.25, so the page appears slowly at first.
        group->SetAlpha(m_ShowEase(0.0f, 1.0f, progress));
    }
}

void TabSubController::OnEndAnimation()
{
    OnShown();
}

void TabSubController::RemapRefs(const engine::RefRemap& remap)
{
    Tweener::RemapRefs(remap);
    remap.Remap(m_CanvasGroup);
    remap.Remap(m_Tab);
}

} // namespace Tesk::View
