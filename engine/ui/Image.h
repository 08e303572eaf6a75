#pragma once

#include "engine/core/Rect.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

enum class ImageType {
    Simple, // the whole rectangle
    Filled, // a share of it, by the fill amount
};

// Where a horizontal fill starts.
enum class FillOrigin {
    Left,
    Right,
};

// A picture or a plain colour rectangle filling the element's layout rectangle. A filled image
// draws only the fill amount of its width, from its fill origin (a progress bar); pointer rays
// still hit the whole rectangle.
class Image : public Cloneable<Image, Graphic> {
public:
    // Resource path of the picture; empty for a plain colour rectangle.
    const std::string& GetSpritePath() const { return m_SpritePath; }
    void SetSpritePath(std::string path) { m_SpritePath = std::move(path); }
    ImageType GetType() const { return m_Type; }
    void SetType(ImageType type) { m_Type = type; }
    FillOrigin GetFillOrigin() const { return m_FillOrigin; }
    void SetFillOrigin(FillOrigin origin) { m_FillOrigin = origin; }
    float GetFillAmount() const { return m_FillAmount; }
    // Kept within 0 to 1; a value that is not a number gives 0.
    void SetFillAmount(float amount);

    // The area of the rectangle that is drawn, in the element's own space: all of it for a simple
    // image. Empty, not negative, when the rectangle itself is empty.
    Rect GetDrawnRect() const;

private:
    std::string m_SpritePath;
    ImageType m_Type = ImageType::Simple;
    FillOrigin m_FillOrigin = FillOrigin::Left;
    float m_FillAmount = 1.0f;
};

} // namespace engine
