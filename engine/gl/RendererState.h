#pragma once

// The renderer's state and what its sources share. Only the renderer's own sources include it:
// Renderer.cpp (set-up, the frame's passes, cameras, the read-back), RendererMeshes.cpp (meshes and
// their outlines), RendererParticles.cpp, RendererCanvases.cpp (UI quads, images and masks),
// RendererText.cpp, RendererBlur.cpp and RendererShaders.cpp (the built-in shaders' sources).

#include "engine/gl/FontCache.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/TextureCache.h"

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class BlurVolume;
class Camera;
class Canvas;
class Image;
class LayoutRect;
class ParticleEffect;
class SceneObject;
class TextLabel;
} // namespace engine

namespace engine::gl {

// Quads per UI draw call at most; a longer run is split.
constexpr size_t kMaxQuads = 8192;

// The built-in shaders' sources.
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kFullViewVertex;
extern const char* const kBlurFragment;
extern const char* const kDownsampleFragment;
extern const char* const kCopyFragment;

struct UiVertex {
    glm::vec3 position;
    glm::vec2 uv;
    uint32_t color;
};

inline uint32_t PackColor(const glm::vec4& color)
{
    const auto channel = [](float value) {
        const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
        return static_cast<uint32_t>(std::lround(clamped * 255.0f));
    };
    return channel(color.r) | (channel(color.g) << 8) | (channel(color.b) << 16) | (channel(color.a) << 24);
}

// A colour target with a linear-filtered texture, and optionally depth and stencil.
struct Target {
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depthStencil = 0;
    int width = 0;
    int height = 0;

    void Release()
    {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &color);
        glDeleteRenderbuffers(1, &depthStencil);
        *this = Target{};
    }

    void Make(int w, int h, bool withDepth)
    {
        Release();
        width = w;
        height = h;
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        if (withDepth) {
            glGenRenderbuffers(1, &depthStencil);
            glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        }
    }
};

// The multisampled picture that a frame is drawn into: colour and depth-stencil, resolved into a
// Target before anything reads it.
struct MultisampleTarget {
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depthStencil = 0;

    void Release()
    {
        glDeleteFramebuffers(1, &framebuffer);
        GLuint buffers[] = {color, depthStencil};
        glDeleteRenderbuffers(2, buffers);
        *this = MultisampleTarget{};
    }

    // False when the GL cannot make it at this size and sample count.
    bool Make(int w, int h, int samples)
    {
        Release();
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
};

// Buffers of one mesh on the GPU. A shared mesh is keyed by its data; a deformed one by its
// renderer, since its positions are its own.
struct GpuMesh {
    GLuint vertexArray = 0;
    GLuint positions = 0;
    GLuint normals = 0;
    GLuint uvs = 0;
    GLuint indices = 0;
    GLsizei indexCount = 0;
    size_t vertexCount = 0;
    bool hasUvs = false;
    uint64_t version = ~0ull;
    uint64_t lastUsed = 0;
    glm::vec3 center{0.0f};
    float radius = 0.0f;
    std::weak_ptr<const MeshData> source;
    Ref<MeshRenderer> owner;

    void Release()
    {
        glDeleteVertexArrays(1, &vertexArray);
        GLuint buffers[] = {positions, normals, uvs, indices};
        glDeleteBuffers(4, buffers);
    }
};

struct CanvasItem {
    Canvas* canvas;
    Camera* camera; // null for an overlay
    int order;
    size_t index;
};

// Plane equations of a view-projection's frustum, for sphere tests.
struct Frustum {
    glm::vec4 planes[6];

    explicit Frustum(const glm::mat4& m)
    {
        const glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (glm::vec4& plane : planes) {
            const float length = glm::length(glm::vec3(plane));
            if (length > 0.0f) {
                plane /= length;
            }
        }
    }

    bool Sees(const glm::vec3& center, float radius) const
    {
        for (const glm::vec4& plane : planes) {
            if (glm::dot(glm::vec3(plane), center) + plane.w < -radius) {
                return false;
            }
        }
        return true;
    }
};

struct Renderer::State {
    Engine* engine = nullptr;
    SdlPlatform* platform = nullptr;
    RendererSettings settings;
    int samples = 1; // in use: the setting, within what the GL offers
    int system = 0;
    bool ready = false;
    LightSettings light;
    FrameStats stats;
    uint64_t frame = 0;
    bool drewFrame = false;

    GLuint uiProgram = 0, meshProgram = 0, blurProgram = 0, copyProgram = 0, downsampleProgram = 0;
    GLint uiViewProjection = -1, uiAlphaOnly = -1;
    GLint meshModel = -1, meshViewProjection = -1, meshNormalMatrix = -1, meshColor = -1, meshToLight = -1,
          meshLightColor = -1, meshAmbient = -1, meshInflate = -1, meshUnlit = -1;
    GLint blurStep = -1, downsampleTexel = -1;
    GLuint uiVertexArray = 0, uiVertexBuffer = 0, uiIndexBuffer = 0, emptyVertexArray = 0;
    GLuint white = 0;
    GLuint disc = 0; // soft round particle

    Target scene; // the finished picture: drawn into directly with one sample, else resolved into
    MultisampleTarget multisample;
    Target blurA, blurB;

    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<FontCache> fonts;

    std::unordered_map<const void*, GpuMesh> meshes;

    // Scratch lists, kept between frames so a steady frame allocates nothing.
    std::vector<Camera*> cameras;
    std::vector<Canvas*> canvases;
    std::vector<CanvasItem> items;
    std::vector<MeshRenderer*> renderers;
    std::vector<BlurVolume*> blurs;
    std::vector<ParticleEffect*> effects;
    // The see-through things one camera draws after its opaque meshes.
    struct Queued {
        enum Kind { Mesh, Canvas, Particles } kind;
        void* item;
        int order;
        float distance;
        size_t index;
    };
    std::vector<Queued> queue;
    std::vector<UiVertex> vertices;
    std::vector<const void*> idle;
    struct LineSpan {
        size_t begin, end;
        float width;
    };
    std::vector<LineSpan> lines;

    // The UI batch: what the vertices are drawn with.
    GLuint batchTexture = 0;
    int batchAlphaOnly = 0;
    int stencilLevel = 0;
    glm::mat4 viewProjection{1.0f};
    glm::vec2 viewPixels{1.0f};

    void Init();
    void Release();
    void Frame();
    void EnsureTargets(int width, int height);
    GLuint DrawTarget() const { return samples > 1 ? multisample.framebuffer : scene.framebuffer; }
    void Resolve();
    void DrawCamera(Camera& camera);
    void UseMeshState();
    void UseUiState(bool depthTested);
    bool DrawMesh(MeshRenderer& renderer, const Frustum& frustum);
    void DrawParticles(const ParticleEffect& effect, const Camera& camera);
    void Corners(const glm::vec3 (&corners)[4], float u0, float v0, float u1, float v1, uint32_t color, GLuint texture,
        int alphaOnly);
    GpuMesh* Upload(MeshRenderer& renderer);
    void DrawCanvas(Canvas& canvas);
    void DrawNode(SceneObject& object);
    void DrawImage(Image& image, LayoutRect& rect);
    void DrawText(TextLabel& label, LayoutRect& rect);
    void MaskPass(LayoutRect& rect, bool entering);
    void Quad(const glm::mat4& model, const Rect& area, float u0, float v0, float u1, float v1, uint32_t color,
        GLuint texture, int alphaOnly);
    void Flush();
    void Blur(float strength);
    void Present();
    float PixelsPerUnit(const glm::mat4& model) const;
};

} // namespace engine::gl
