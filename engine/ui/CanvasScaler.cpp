/*
 * Turns a view size into a scale factor and has the canvas on the same object place itself again
 * whenever an input changes.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CanvasScaler::SetReferenceResolution(const glm::vec2& resolution)
{
    m_ReferenceResolution = resolution;
    PlaceCanvas();
}

void CanvasScaler::SetMatchWidthOrHeight(float match)
{
    m_MatchWidthOrHeight = std::clamp(match, 0.0f, 1.0f);
    PlaceCanvas();
}

float CanvasScaler::ScaleFactorFor(const glm::vec2& viewPixels) const
{
    // Written as a negated test so that NaN sizes also give 1.
    if (!(viewPixels.x > 0.0f && viewPixels.y > 0.0f && m_ReferenceResolution.x > 0.0f
            && m_ReferenceResolution.y > 0.0f)) {
        return 1.0f;
    }
    // For an 800x600 reference and a 3200x600 view the logs are 2 and 0; match 0.5 blends them to
    // 1, a factor of 2.
    const float widthLog = std::log2(viewPixels.x / m_ReferenceResolution.x);
    const float heightLog = std::log2(viewPixels.y / m_ReferenceResolution.y);
    const float factor = std::exp2(widthLog + (heightLog - widthLog) * m_MatchWidthOrHeight);
    return std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
}

void CanvasScaler::PlaceCanvas() const
{
    if (Canvas* canvas = GetComponent<Canvas>(); canvas && GetSceneObject()->IsActiveInHierarchy()) {
        canvas->UpdatePlacement();
    }
}

void CanvasScaler::OnCreate()
{
    PlaceCanvas();
}

} // namespace engine
