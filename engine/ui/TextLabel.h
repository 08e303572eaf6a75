#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

// Where the text sits in its rectangle.
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// A line or block of text drawn in the element's layout rectangle, in the graphic's colour.
class TextLabel : public Cloneable<TextLabel, Graphic> {
public:
    const std::string& GetText() const { return m_Text; }
    void SetText(std::string text) { m_Text = std::move(text); }
    // Canvas units.
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    TextAlignment GetAlignment() const { return m_Alignment; }
    void SetAlignment(TextAlignment alignment) { m_Alignment = alignment; }
    // Resource path of the font; empty for the default font.
    const std::string& GetFontPath() const { return m_FontPath; }
    void SetFontPath(std::string path) { m_FontPath = std::move(path); }

private:
    std::string m_Text;
    int m_FontSize = 14;
    TextAlignment m_Alignment = TextAlignment::UpperLeft;
    std::string m_FontPath;
};

} // namespace engine
