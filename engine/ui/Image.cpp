/*
 * Keeps an image's fill settings and works out which part of its layout rectangle is drawn.
 */
#include "engine/ui/Image.h"

#include "engine/ui/LayoutRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Image::SetFillAmount(float amount)
{
    m_FillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

Rect Image::GetDrawnRect() const
{
    const LayoutRect* layout = GetLayoutRect();
    if (!layout) {
        return Rect{};
    }
    Rect rect = layout->GetRect();
    if (rect.width <= 0.0f || rect.height <= 0.0f) {
        return Rect{rect.x, rect.y, 0.0f, 0.0f};
    }
    if (m_Type == ImageType::Filled) {
        const float filled = rect.width * m_FillAmount;
        if (m_FillOrigin == FillOrigin::Right) {
            // The left edge moves so that the right one stays: x -50 and width 100 at amount 0.25
            // give x 25 and width 25.
            rect.x += rect.width - filled;
        }
        rect.width = filled;
    }
    return rect;
}

} // namespace engine
