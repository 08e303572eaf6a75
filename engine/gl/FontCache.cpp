/*
 * Loads font files with FreeType and renders glyphs on demand into one single-channel texture, the
 * atlas. Face turns a path into an index, falling back to a default font, and the other queries
 * take that index with a pixel size. Glyphs and line metrics are cached by face, size and
 * character. BeginFrame must run before a frame's first glyph, as it is what empties and enlarges
 * an atlas that ran full. Construction, destruction, BeginFrame and GetGlyph make GL calls and
 * need the context current.
 */
#include "engine/gl/FontCache.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <epoxy/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <system_error>

namespace engine::gl {

namespace fs = std::filesystem;

struct FontCache::FaceEntry {
    // A FreeType face holds one active size at a time; pixelSize remembers which, with 0 for none
    // set yet.
    FT_Face face = nullptr;
    int pixelSize = 0;
};

namespace {

constexpr const char* kDefaultFontFile = "DejaVuSans.ttf";
constexpr int kMaxAtlasSize = 4096;

uint64_t Key(int face, int pixelSize, char32_t code)
{
    // Face in the top byte, size in bits 32 to 47, character in the low 32 bits: face 1, size 32
    // and 'A' (0x41) give 0x0100002000000041. Keys stay distinct for faces 0 to 255 and sizes up
    // to 65535.
    return (static_cast<uint64_t>(face) << 56) | (static_cast<uint64_t>(pixelSize & 0xFFFF) << 32) | code;
}

// The places where fonts are installed on a desktop system, most personal first.
std::vector<fs::path> FontFolders()
{
    std::vector<fs::path> folders;
    const char* home = std::getenv("HOME");
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
        folders.emplace_back(fs::path(dataHome) / "fonts");
    } else if (home && *home) {
        folders.emplace_back(fs::path(home) / ".local/share/fonts");
    }
    if (home && *home) {
        folders.emplace_back(fs::path(home) / ".fonts");
    }
    std::string dataDirs = "/usr/local/share:/usr/share"; // the XDG default when the variable is unset
    if (const char* dirs = std::getenv("XDG_DATA_DIRS"); dirs && *dirs) {
        dataDirs = dirs;
    }
    // Splits the list at colons and skips empty parts: "/a::/b" gives /a/fonts and /b/fonts.
    size_t start = 0;
    while (start <= dataDirs.size()) {
        const size_t end = dataDirs.find(':', start);
        const std::string dir = dataDirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            folders.emplace_back(fs::path(dir) / "fonts");
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return folders;
}

// The font in the resources folder wins over installed ones. An error inside one folder ends the
// search of that folder, and the next is tried; an empty path means not found.
fs::path FindFontFile(const char* fileName)
{
    std::error_code error;
    const fs::path shipped = Resources::Root() / "fonts" / fileName;
    if (fs::is_regular_file(shipped, error)) {
        return shipped;
    }
    for (const fs::path& folder : FontFolders()) {
        if (!fs::is_directory(folder, error)) {
            continue;
        }
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            if (it->path().filename() == fileName && it->is_regular_file(error)) {
                return it->path();
            }
        }
        error.clear();
    }
    return {};
}

} // namespace

FontCache::FontCache()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        Log::Write("FreeType could not be started: text is not drawn");
    }
    // Stays null when FreeType did not start; Open then refuses every file, so no face ever
    // exists.
    m_Library = library;
    glGenTextures(1, &m_Atlas);
    glBindTexture(GL_TEXTURE_2D, m_Atlas);
    m_Scratch.assign(static_cast<size_t>(m_AtlasSize) * m_AtlasSize, 0);
    // Rows are one byte a pixel without padding, while GL expects rows aligned to 4 bytes by
    // default; a width that is no multiple of 4 would come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, m_AtlasSize, m_AtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, m_Scratch.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_Glyphs.reserve(1024);
}

FontCache::~FontCache()
{
    // Faces go before the library, because ending the library also frees the faces it still holds.
    for (FaceEntry* entry : m_Faces) {
        if (entry->face) {
            FT_Done_Face(entry->face);
        }
        delete entry;
    }
    if (m_Library) {
        FT_Done_FreeType(static_cast<FT_Library>(m_Library));
    }
    glDeleteTextures(1, &m_Atlas);
}

void FontCache::BeginFrame()
{
    if (!m_AtlasFull) {
        return;
    }
    // Glyphs are only ever dropped between frames, so no quad already batched points at a
    // reused area of the atlas.
    m_AtlasFull = false;
    // Ends every pointer that GetGlyph has returned, so callers must not keep one across frames.
    // Line metrics stay, as they don't depend on the atlas.
    m_Glyphs.clear();
    // A frame's worth of glyphs that did not fit would not fit the next time either: grow, up to
    // a size every driver takes.
    if (m_AtlasSize < kMaxAtlasSize) {
        m_AtlasSize *= 2;
        m_Scratch.assign(static_cast<size_t>(m_AtlasSize) * m_AtlasSize, 0);
        glBindTexture(GL_TEXTURE_2D, m_Atlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, m_AtlasSize, m_AtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, m_Scratch.data());
    }
    // Starts at 1 to leave an empty pixel at the edge, as between glyphs, so linear filtering
    // doesn't pick up a neighbour.
    m_PenX = 1;
    m_PenY = 1;
    m_ShelfHeight = 0;
}

int FontCache::Open(const fs::path& file, std::string_view shownName)
{
    if (!m_Library) {
        return -1;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(m_Library), file.string().c_str(), 0, &face) != 0) {
        Log::Format("{0}: font: not a readable font file", shownName);
        return -1;
    }
    if (!face->charmap || !FT_IS_SCALABLE(face)) {
        Log::Format("{0}: font: has no Unicode character map or is not scalable", shownName);
        FT_Done_Face(face);
        return -1;
    }
    // The index is the face's lasting number: entries are not removed before the destructor, so
    // cached keys and paths stay valid.
    m_Faces.push_back(new FaceEntry{face, 0});
    return static_cast<int>(m_Faces.size()) - 1;
}

int FontCache::DefaultFace()
{
    // -2 means not looked for yet. Success and failure (-1) are both remembered, so the folder
    // search and its log line happen once.
    if (m_DefaultFace == -2) {
        m_DefaultFile = FindFontFile(kDefaultFontFile);
        if (m_DefaultFile.empty()) {
            Log::Format("{0}: default font: not found in resources/fonts or the system font folders "
                        "(install fonts-dejavu-core); text is not drawn",
                kDefaultFontFile);
            m_DefaultFace = -1;
        } else {
            m_DefaultFace = Open(m_DefaultFile, m_DefaultFile.string());
        }
    }
    return m_DefaultFace;
}

int FontCache::Face(std::string_view path)
{
    if (path.empty()) {
        return DefaultFace();
    }
    if (auto it = m_FaceByPath.find(path); it != m_FaceByPath.end()) {
        return it->second;
    }
    const std::string shown = std::string(path) + ".ttf";
    int face = -1;
    if (const auto located = Resources::Locate(path, ".ttf")) {
        face = Open(*located, shown);
    } else if (located.Absent()) {
        Log::Format("{0}: font: no such file in the resources folder; the default font is used", shown);
    }
    if (face < 0) {
        face = DefaultFace();
    }
    // The fallback is remembered too, so a missing font is looked up and logged once and later
    // calls get the default face straight away. The stored value is -1 when there is no default
    // font either.
    m_FaceByPath.emplace(std::string(path), face);
    return face;
}

// Must succeed before a face's metrics, kerning or glyphs are read, since callers with different
// sizes share the face. Refuses the -1 that Face gives when no font was found.
bool FontCache::Select(int face, int pixelSize)
{
    if (face < 0 || face >= static_cast<int>(m_Faces.size())) {
        return false;
    }
    FaceEntry& entry = *m_Faces[static_cast<size_t>(face)];
    if (entry.pixelSize != pixelSize) {
        if (FT_Set_Pixel_Sizes(entry.face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
            return false;
        }
        // Set only after success, so a refused size is tried again at the next call.
        entry.pixelSize = pixelSize;
    }
    return true;
}

const LineMetrics& FontCache::Metrics(int face, int pixelSize)
{
    const uint64_t key = Key(face, pixelSize, 0);
    if (auto it = m_Metrics.find(key); it != m_Metrics.end()) {
        return it->second;
    }
    LineMetrics metrics;
    if (Select(face, pixelSize)) {
        const FT_Size_Metrics& size = m_Faces[static_cast<size_t>(face)]->face->size->metrics;
        // FreeType gives these in 1/64 pixel: 1184 / 64 = 18.5. Its descender is negative below
        // the baseline and is flipped here, so -320 becomes 5.
        metrics.ascender = static_cast<float>(size.ascender) / 64.0f;
        metrics.descender = static_cast<float>(-size.descender) / 64.0f;
        metrics.lineHeight = static_cast<float>(size.height) / 64.0f;
    }
    // Metrics of a face that can't be selected are stored as well, with their default values.
    return m_Metrics.emplace(key, metrics).first->second;
}

float FontCache::Kerning(int face, int pixelSize, char32_t left, char32_t right)
{
    if (!Select(face, pixelSize)) {
        return 0.0f;
    }
    FT_Face ft = m_Faces[static_cast<size_t>(face)]->face;
    if (!FT_HAS_KERNING(ft)) {
        return 0.0f;
    }
    FT_Vector delta{};
    FT_Get_Kerning(ft, FT_Get_Char_Index(ft, left), FT_Get_Char_Index(ft, right), FT_KERNING_DEFAULT, &delta);
    // Also in 1/64 pixel; a negative result moves the pair closer together.
    return static_cast<float>(delta.x) / 64.0f;
}

// Null means the face can't be used or the glyph failed to load, and is not cached. A character
// the font lacks gives the font's own missing-glyph shape.
const Glyph* FontCache::GetGlyph(int face, int pixelSize, char32_t code)
{
    const uint64_t key = Key(face, pixelSize, code);
    if (auto it = m_Glyphs.find(key); it != m_Glyphs.end()) {
        return &it->second;
    }
    if (!Select(face, pixelSize)) {
        return nullptr;
    }
    FT_Face ft = m_Faces[static_cast<size_t>(face)]->face;
    if (FT_Load_Char(ft, code, FT_LOAD_RENDER) != 0) {
        return nullptr;
    }
    const FT_GlyphSlot slot = ft->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.bearingX = slot->bitmap_left;
    glyph.bearingY = slot->bitmap_top;
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // A glyph without pixels, such as a space, takes no room in the atlas and is stored for its
    // advance.
    if (glyph.width > 0 && glyph.height > 0) {
        // Glyphs fill shelves from left to right. In an atlas 512 wide with the pen at x = 500, a
        // glyph 20 wide needs 521, so it starts a new shelf at x = 1; if the old one was at y = 1
        // and 30 high, the new one is at y = 32.
        if (m_PenX + glyph.width + 1 > m_AtlasSize) {
            m_PenX = 1;
            m_PenY += m_ShelfHeight + 1;
            m_ShelfHeight = 0;
        }
        if (glyph.width + 2 > m_AtlasSize || m_PenY + glyph.height + 1 > m_AtlasSize) {
            // Drawn blank this frame; the atlas starts over in the next.
            m_AtlasFull = true;
            // Storing the blank glyph saves rendering it again this frame, and its size and
            // advance are already set, so the text keeps its layout.
            return &m_Glyphs.emplace(key, glyph).first->second;
        }
        // Rows of a FreeType bitmap may be padded (pitch); copy them tight for the upload.
        const size_t tight = static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height);
        if (m_Scratch.size() < tight) {
            m_Scratch.resize(tight);
        }
        for (int row = 0; row < glyph.height; ++row) {
            const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            std::copy(source, source + glyph.width, m_Scratch.data() + static_cast<size_t>(row) * glyph.width);
        }
        glBindTexture(GL_TEXTURE_2D, m_Atlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, m_PenX, m_PenY, glyph.width, glyph.height, GL_RED, GL_UNSIGNED_BYTE,
            m_Scratch.data());
        const float size = static_cast<float>(m_AtlasSize);
        // Texture coordinates are fractions of the current atlas size, so they hold until the
        // atlas grows, when BeginFrame drops the glyphs. v0 belongs to the top row of the bitmap,
        // which is uploaded first.
        glyph.u0 = static_cast<float>(m_PenX) / size;
        glyph.v0 = static_cast<float>(m_PenY) / size;
        glyph.u1 = static_cast<float>(m_PenX + glyph.width) / size;
        glyph.v1 = static_cast<float>(m_PenY + glyph.height) / size;
        glyph.inAtlas = true;
        m_PenX += glyph.width + 1;
        // The tallest glyph sets the shelf's height, so the next shelf starts below all of them.
        m_ShelfHeight = std::max(m_ShelfHeight, glyph.height);
    }
    return &m_Glyphs.emplace(key, glyph).first->second;
}

} // namespace engine::gl
