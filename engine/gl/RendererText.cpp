/*
 * Draws a label's text into its rectangle as textured quads, one for each glyph that has an image
 * in the atlas. PixelsPerUnit tells DrawText how large the text appears, which fixes the raster
 * size and the factor between glyph pixels and local units. A first pass over the bytes fills
 * lines, which is declared outside DrawText and emptied before each layout, with byte ranges and
 * pixel widths. A second pass decodes those ranges again through NextCodePoint and places the
 * glyphs.
 */
#include "engine/gl/RendererState.h"

#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"

namespace engine::gl {

namespace {

// UTF-8 to code points; a broken sequence reads as U+FFFD and moves on by one byte.
char32_t NextCodePoint(const std::string& text, size_t& at)
{
    // Plain char may be signed; the cast keeps bytes from 0x80 up positive for the comparison and
    // the masks below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    // The lead's high bits give the length and its low bits start the code: 0xC3 0xA9 has length
    // 2, starts as 3 and ends as 3 * 64 + 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        ++at;
        return 0xFFFD;
    }
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the text
    // causes no read past it.
    if (at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    at += static_cast<size_t>(length);
    return code;
}

} // namespace

float Renderer::State::PixelsPerUnit(const glm::mat4& model) const
{
    // How many pixels one local unit up the element's y axis covers on the screen.
    const glm::vec4 a = viewProjection * (model * glm::vec4(0, 0, 0, 1));
    const glm::vec4 b = viewProjection * (model * glm::vec4(0, 1, 0, 1));
    // The negated comparisons also catch NaN. A w near zero cannot be divided by, and the 0
    // returned makes DrawText draw nothing.
    if (!(std::abs(a.w) > 1e-6f) || !(std::abs(b.w) > 1e-6f)) {
        return 0.0f;
    }
    const glm::vec2 pa = glm::vec2(a) / a.w;
    const glm::vec2 pb = glm::vec2(b) / b.w;
    // Normalised device coordinates span 2 across the view, hence the half: a difference of 0.1 in
    // y with viewPixels.y at 1000 is 50 pixels.
    const float pixels = glm::length((pb - pa) * 0.5f * viewPixels);
    return std::isfinite(pixels) ? pixels : 0.0f;
}

void Renderer::State::DrawText(TextLabel& label, LayoutRect& rect)
{
    const std::string& text = label.GetText();
    const float alpha = label.GetEffectiveAlpha();
    if (text.empty() || !(alpha > 0.0f) || label.GetFontSize() <= 0) {
        return;
    }
    const Rect box = rect.GetRect();
    if (!(box.width > 0.0f) || !(box.height > 0.0f)) {
        return;
    }
    const int face = fonts->Face(label.GetFontPath());
    if (face < 0) {
        return;
    }
    const glm::mat4 model = rect.LocalToWorldMatrix();
    const float pixelsPerUnit = PixelsPerUnit(model);
    if (!(pixelsPerUnit > 0.0f)) {
        return;
    }
    // Glyphs are rasterised at the size they cover on the screen, so text stays sharp at any scale.
    const int pixelSize = std::clamp(static_cast<int>(std::lround(static_cast<float>(label.GetFontSize()) * pixelsPerUnit)), 1, 256);
    // Derived from the rounded and clamped size, not from pixelsPerUnit, so rounding leaves the
    // laid-out size alone: font size 20 at 1.53 pixels per unit is rasterised at 31 pixels, and 31
    // * (20 / 31) is 20 units again.
    const float unitsPerPixel = static_cast<float>(label.GetFontSize()) / static_cast<float>(pixelSize);
    const LineMetrics& metrics = fonts->Metrics(face, pixelSize);
    const float maxWidth = box.width / unitsPerPixel;

    // Lines: explicit breaks, and greedy wrapping at spaces to the rectangle's width.
    lines.clear();
    size_t lineStart = 0, lastSpace = std::string::npos;
    float width = 0.0f, widthAtSpace = 0.0f;
    char32_t previous = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t here = at;
        const char32_t code = NextCodePoint(text, at);
        if (code == '\n') {
            lines.push_back({lineStart, here, width});
            lineStart = at;
            lastSpace = std::string::npos;
            width = 0.0f;
            previous = 0;
            continue;
        }
        const Glyph* glyph = fonts->GetGlyph(face, pixelSize, code);
        const float advance = (glyph ? glyph->advance : 0.0f) + (previous ? fonts->Kerning(face, pixelSize, previous, code) : 0.0f);
        // The width before the space is remembered, so a line broken here is aligned without it. A
        // space itself does not trigger a wrap.
        if (code == ' ') {
            lastSpace = here;
            widthAtSpace = width;
        } else if (width + advance > maxWidth && lastSpace != std::string::npos && lastSpace > lineStart) {
            lines.push_back({lineStart, lastSpace, widthAtSpace});
            lineStart = lastSpace + 1;
            lastSpace = std::string::npos;
            // Measure the carried-over word again from the new line's start.
            width = 0.0f;
            previous = 0;
            for (size_t re = lineStart; re < here;) {
                const char32_t c = NextCodePoint(text, re);
                const Glyph* g = fonts->GetGlyph(face, pixelSize, c);
                width += (g ? g->advance : 0.0f) + (previous ? fonts->Kerning(face, pixelSize, previous, c) : 0.0f);
                previous = c;
            }
            width += glyph ? glyph->advance : 0.0f;
            previous = code;
            continue;
        }
        width += advance;
        previous = code;
    }
    // Added even when empty, so lines has at least one entry and the size minus one below cannot
    // wrap around.
    lines.push_back({lineStart, text.size(), width});

    const int alignment = static_cast<int>(label.GetAlignment());
    // The value counts row by row: 5 gives column 2 and row 1, which is right and middle.
    const int column = alignment % 3; // left, centre, right
    const int row = alignment / 3;    // upper, middle, lower
    const float lineHeight = metrics.lineHeight * unitsPerPixel;
    // Three lines of 12 units with ascender 10 and descender 3 make 24 + 13 = 37; centred in a box
    // 100 high, they leave 31.5 above and below.
    const float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + (metrics.ascender + metrics.descender) * unitsPerPixel;
    float top = box.y + box.height;
    if (row == 1) {
        top = box.y + (box.height + blockHeight) * 0.5f;
    } else if (row == 2) {
        top = box.y + blockHeight;
    }
    glm::vec4 color = label.GetColor();
    color.a = alpha;
    const uint32_t packed = PackColor(color);
    const GLuint atlas = fonts->AtlasTexture();
    float baseline = top - metrics.ascender * unitsPerPixel;
    for (const LineSpan& line : lines) {
        const float lineWidth = line.width * unitsPerPixel;
        float pen = box.x;
        if (column == 1) {
            pen = box.x + (box.width - lineWidth) * 0.5f;
        } else if (column == 2) {
            pen = box.x + box.width - lineWidth;
        }
        previous = 0;
        for (size_t at = line.begin; at < line.end;) {
            const char32_t code = NextCodePoint(text, at);
            const Glyph* glyph = fonts->GetGlyph(face, pixelSize, code);
            if (!glyph) {
                continue;
            }
            if (previous) {
                pen += fonts->Kerning(face, pixelSize, previous, code) * unitsPerPixel;
            }
            // A glyph without an atlas image gets no quad but still moves the pen.
            if (glyph->inAtlas) {
                // The rectangle starts at the glyph's bottom: bearingY 8 with height 10 puts it 2
                // pixels below the baseline.
                const Rect area{pen + static_cast<float>(glyph->bearingX) * unitsPerPixel,
                    baseline + static_cast<float>(glyph->bearingY - glyph->height) * unitsPerPixel,
                    static_cast<float>(glyph->width) * unitsPerPixel, static_cast<float>(glyph->height) * unitsPerPixel};
                Quad(model, area, glyph->u0, glyph->v0, glyph->u1, glyph->v1, packed, atlas, 1);
            }
            pen += glyph->advance * unitsPerPixel;
            previous = code;
        }
        baseline -= lineHeight;
    }
}

} // namespace engine::gl
