/*
 * Turns the left edge and width that the bar hands out into the button's own rectangle.
 */
#include "tesk/view/tab/TabButton.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"

namespace Tesk::View {

void TabButton::OnCreate()
{
    m_RectTransform = dynamic_cast<engine::LayoutRect*>(GetTransform());
}

void TabButton::Resize(float width, float left)
{
    engine::LayoutRect* rect = m_RectTransform.Get();
    if (!rect) {
        return;
    }
    rect->SetSizeDelta({width, rect->GetSizeDelta().y});
    // Half the width leads from left edge to centre: -150 with width 200 gives -50.
    rect->SetAnchoredPosition({left + width * 0.5f, 0.0f});
}

void TabButton::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_RectTransform);
}

} // namespace Tesk::View
