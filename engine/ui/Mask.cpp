/*
 * Links a mask to its object's layout rectangle; the first mask keeps the link, and only the
 * linked one clears it on destruction.
 */
#include "engine/ui/Mask.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

void Mask::OnCreate()
{
    LayoutRect* rect = LayoutRect::Ensure(*GetSceneObject());
    if (!rect->LinkedMask()) {
        rect->Link(this);
    }
}

void Mask::OnDestroy()
{
    if (auto* rect = dynamic_cast<LayoutRect*>(GetTransform()); rect && rect->LinkedMask() == this) {
        rect->Link(static_cast<Mask*>(nullptr));
    }
}

} // namespace engine
