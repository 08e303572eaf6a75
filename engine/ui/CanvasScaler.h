#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace engine {

// Scales the canvas on its object with the size of the canvas's view, so that a layout made for a
// reference resolution fits any screen. Match blends, in log space, between fitting the width
// (0) and fitting the height (1): with match 1 the canvas is always the reference height tall, in
// canvas units, and its width follows the view's shape.
class CanvasScaler : public Cloneable<CanvasScaler> {
public:
    glm::vec2 GetReferenceResolution() const { return m_ReferenceResolution; }
    void SetReferenceResolution(const glm::vec2& resolution);
    float GetMatchWidthOrHeight() const { return m_MatchWidthOrHeight; }
    // Kept within 0 to 1.
    void SetMatchWidthOrHeight(float match);

    // Screen pixels per canvas unit for a view of this many pixels. 1 when the view or the
    // reference resolution is not positive both ways, so an empty view or a zero reference never
    // divides by zero.
    float ScaleFactorFor(const glm::vec2& viewPixels) const;

    // Runs when the scaler is added or first active: the canvas takes the new scale at once. A
    // disabled or removed scaler leaves the canvas at one unit a pixel from its next placement.
    void OnCreate() override;

private:
    void PlaceCanvas() const;

    glm::vec2 m_ReferenceResolution{800.0f, 600.0f};
    float m_MatchWidthOrHeight = 0.0f;
};

} // namespace engine
