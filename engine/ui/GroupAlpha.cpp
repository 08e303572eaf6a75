/*
 * Answers questions about a UI subtree by walking from an object up through its parents at each
 * call, so a changed group or parent shows in the next answer. Alphas multiply along the way,
 * while the two flags stop at the first group that refuses. The walk finds groups through the link
 * that creation sets in the layout rectangle.
 */
#include "engine/ui/GroupAlpha.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The enabled group on an object, through the link its layout rectangle keeps.
const GroupAlpha* EnabledGroupOf(const SceneObject& object)
{
    // An object with a plain transform counts as having no group; the walk still goes on above it.
    const auto* rect = dynamic_cast<const LayoutRect*>(object.GetTransform());
    const GroupAlpha* group = rect ? rect->LinkedGroup() : nullptr;
    return group && group->IsEnabled() ? group : nullptr;
}

} // namespace

void GroupAlpha::SetAlpha(float alpha)
{
    // NaN fails both comparisons in clamp and would pass through, so it is caught first.
    m_Alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

float GroupAlpha::AlphaAt(const SceneObject& object)
{
    float alpha = 1.0f;
    for (const SceneObject* o = &object; o; o = o->GetParent()) {
        if (const GroupAlpha* group = EnabledGroupOf(*o)) {
            // A group at 0.5 inside another at 0.5 gives 0.25.
            alpha *= group->m_Alpha;
        }
    }
    return alpha;
}

bool GroupAlpha::InteractionAllowedAt(const SceneObject& object)
{
    for (const SceneObject* o = &object; o; o = o->GetParent()) {
        if (const GroupAlpha* group = EnabledGroupOf(*o); group && !group->m_Interactable) {
            return false;
        }
    }
    return true;
}

bool GroupAlpha::RaycastsAllowedAt(const SceneObject& object)
{
    for (const SceneObject* o = &object; o; o = o->GetParent()) {
        if (const GroupAlpha* group = EnabledGroupOf(*o); group && !group->m_BlocksRaycasts) {
            return false;
        }
    }
    return true;
}

void GroupAlpha::OnCreate()
{
    LayoutRect* rect = LayoutRect::Ensure(*GetSceneObject());
    if (!rect->LinkedGroup()) {
        rect->Link(this);
    }
}

void GroupAlpha::OnDestroy()
{
    if (auto* rect = dynamic_cast<LayoutRect*>(GetTransform()); rect && rect->LinkedGroup() == this) {
        rect->Link(static_cast<GroupAlpha*>(nullptr));
    }
}

} // namespace engine
