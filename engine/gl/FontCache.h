#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::gl {

// One rasterised glyph: its place in the atlas and its metrics, in pixels of its raster size.
struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // atlas coordinates of the bitmap's top-left and bottom-right
    int width = 0;
    int height = 0;
    int bearingX = 0; // pen to the bitmap's left edge
    int bearingY = 0; // baseline up to the bitmap's top edge
    float advance = 0;
    bool inAtlas = false; // false for blank glyphs (space) and when the atlas is full
};

struct LineMetrics {
    float ascender = 0; // baseline to the top of the tallest glyphs, pixels
    float descender = 0; // baseline down to the bottom, pixels, positive
    float lineHeight = 0;
};

// Fonts through FreeType and one atlas texture of single-channel glyph bitmaps, filled as glyphs
// are first needed. Fonts are resource paths ("Fonts/Title" is resources/Fonts/Title.ttf); the
// empty path is the default font: DejaVu Sans from resources/fonts, else from the system's font
// folders. A missing or broken font gives one log line naming the file; its text falls back on the
// default font, and text is skipped when there is no default font either. When the atlas is full,
// glyphs that did not fit are drawn blank, and the atlas is emptied at the start of the next frame,
// grown (up to 4096 pixels square) and refilled. Needs the GL context to be current.
class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Once a frame, before any glyph is asked for.
    void BeginFrame();
    // The face for a font path, or -1 when neither it nor the default font can be used.
    int Face(std::string_view path);
    // Null for a code point the face cannot rasterise. Glyphs already seen cost a hash lookup.
    const Glyph* GetGlyph(int face, int pixelSize, char32_t code);
    const LineMetrics& Metrics(int face, int pixelSize);
    float Kerning(int face, int pixelSize, char32_t left, char32_t right);
    unsigned AtlasTexture() const { return m_Atlas; }

    // Where the default font was found; empty when none was.
    const std::filesystem::path& DefaultFontFile() const { return m_DefaultFile; }

private:
    struct FaceEntry;
    int Open(const std::filesystem::path& file, std::string_view shownName);
    bool Select(int face, int pixelSize);
    int DefaultFace();

    void* m_Library = nullptr; // FT_Library
    std::vector<FaceEntry*> m_Faces;
    std::map<std::string, int, std::less<>> m_FaceByPath;
    int m_DefaultFace = -2; // -2: not looked for yet
    std::filesystem::path m_DefaultFile;
    std::unordered_map<uint64_t, Glyph> m_Glyphs;
    std::unordered_map<uint64_t, LineMetrics> m_Metrics;
    unsigned m_Atlas = 0;
    int m_AtlasSize = 1024;
    int m_PenX = 1, m_PenY = 1, m_ShelfHeight = 0;
    bool m_AtlasFull = false;
    std::vector<unsigned char> m_Scratch;
};

} // namespace engine::gl
