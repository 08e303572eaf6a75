/*
 * Click asks IsInteractable first and raises the event only on a yes, so a refused click reaches
 * no handler.
 */
#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/GroupAlpha.h"

namespace engine {

bool Button::IsInteractable() const
{
    return m_Interactable && IsActiveAndEnabled() && GroupAlpha::InteractionAllowedAt(*GetSceneObject());
}

bool Button::Click()
{
    if (!IsInteractable()) {
        return false;
    }
    m_OnClick.Raise();
    return true;
}

} // namespace engine
