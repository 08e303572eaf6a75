/*
 * Turns PNG resources into GL textures and remembers the result by path. Get answers from the map
 * or runs Load, which locates and reads the file, checks its header, decodes it and hands the
 * pixels to UploadRgba. A failure at any of these steps before the upload yields an empty Texture
 * that is stored like a good one, so the file is not tried again. The destructor deletes the GL
 * names, so the context must still be current then.
 */
#include "engine/gl/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <epoxy/gl.h>
#include <stb_image.h>

namespace engine::gl {

// Leaves the new texture bound to GL_TEXTURE_2D and the unpack alignment at 1. The caller owns the
// returned name, since Texture has no destructor.
Texture UploadRgba(const unsigned char* pixels, int width, int height)
{
    Texture texture;
    texture.width = width;
    texture.height = height;
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // With an alignment of 8 left from elsewhere, a row of 3 pixels (12 bytes) would be read as
    // 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // No mipmaps are uploaded, and GL's default minifying filter needs them; without this line the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

namespace {

Texture Load(std::string_view path)
{
    const std::string file = std::string(path) + ".png";
    const auto located = Resources::Locate(path, ".png");
    if (!located) {
        if (located.Absent()) {
            Log::Format("{0}: sprite: no such file in the resources folder; drawn as a plain colour", file);
        }
        return {};
    }
    const auto bytes = Resources::ReadFile(*located, file);
    if (!bytes) {
        return {};
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes->data());
    const int size = static_cast<int>(bytes->size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The header first: a small file may declare a picture that would take gigabytes to decode.
    if (!stbi_info_from_memory(data, size, &width, &height, &channels)) {
        Log::Format("{0}: sprite: not a readable PNG picture ({1}); drawn as a plain colour", file, stbi_failure_reason());
        return {};
    }
    if (width > TextureCache::kMaxSpriteSide || height > TextureCache::kMaxSpriteSide) {
        Log::Format("{0}: sprite: {1} x {2} pixels, more than {3} on a side; drawn as a plain colour", file, width, height,
            TextureCache::kMaxSpriteSide);
        return {};
    }
    // The final 4 forces RGBA output, as UploadRgba expects, whatever the file holds; channels
    // receives the file's own count.
    unsigned char* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
    if (!pixels) {
        Log::Format("{0}: sprite: not a readable PNG picture ({1}); drawn as a plain colour", file, stbi_failure_reason());
        return {};
    }
    Texture texture = UploadRgba(pixels, width, height);
    // glTexImage2D has copied the pixels by the time it returns.
    stbi_image_free(pixels);
    return texture;
}

} // namespace

TextureCache::~TextureCache()
{
    for (auto& [path, texture] : m_Textures) {
        if (texture.id) {
            glDeleteTextures(1, &texture.id);
        }
    }
}

const Texture& TextureCache::Get(std::string_view path)
{
    if (auto it = m_Textures.find(path); it != m_Textures.end()) {
        return it->second;
    }
    // Map nodes stay in place when others are added, so references returned earlier remain valid
    // while the cache lives.
    return m_Textures.emplace(std::string(path), Load(path)).first->second;
}

} // namespace engine::gl
