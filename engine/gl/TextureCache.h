#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine::gl {

// A texture on the GPU, with its size in pixels.
struct Texture {
    unsigned id = 0;
    int width = 0;
    int height = 0;
};

// Pictures by resource path ("Sprites/Star" is resources/Sprites/Star.png), decoded once and kept
// for the renderer's life. A missing or broken picture, or one larger than kMaxSpriteSide on a
// side, gives one log line naming the file and then an empty texture (id 0) on every later
// request, so the caller draws its plain colour instead. Needs the renderer's GL context to be
// current.
class TextureCache {
public:
    // Largest sprite side, in pixels: what every phone's GPU takes, and 64 MB decoded at most.
    static constexpr int kMaxSpriteSide = 4096;

    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // A lookup of a path already seen allocates nothing.
    const Texture& Get(std::string_view path);
    size_t Size() const { return m_Textures.size(); }

private:
    std::map<std::string, Texture, std::less<>> m_Textures;
};

// Uploads tightly packed RGBA rows (top row first) as a linear-filtered, edge-clamped texture.
Texture UploadRgba(const unsigned char* pixels, int width, int height);

} // namespace engine::gl
