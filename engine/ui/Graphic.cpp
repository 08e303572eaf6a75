/*
 * Ties one graphic per object to the layout rectangle, which in turn leads to the root canvas. The
 * effective alpha is worked out from the ancestors' groups at each call, so it follows changes
 * above without any notice.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

float Graphic::GetEffectiveAlpha() const
{
    const SceneObject* object = GetSceneObject();
    return object ? m_Color.a * GroupAlpha::AlphaAt(*object) : m_Color.a;
}

LayoutRect* Graphic::GetLayoutRect() const
{
    return dynamic_cast<LayoutRect*>(GetTransform());
}

Canvas* Graphic::GetCanvas() const
{
    const LayoutRect* rect = GetLayoutRect();
    return rect ? rect->GetRootCanvas() : nullptr;
}

void Graphic::OnCreate()
{
    LayoutRect* rect = LayoutRect::Ensure(*GetSceneObject());
    if (rect->LinkedGraphic()) {
        Log::Format("UI: '{0}' has a graphic already; the second one is neither drawn nor hit", GetSceneObject()->GetName());
        return;
    }
    rect->Link(this);
}

void Graphic::OnDestroy()
{
    // A second graphic on the object was not linked, so its removal must leave the first one's
    // link alone.
    if (LayoutRect* rect = GetLayoutRect(); rect && rect->LinkedGraphic() == this) {
        rect->Link(static_cast<Graphic*>(nullptr));
    }
}

} // namespace engine
