#include "engine/gl/Renderer.h"

#include "engine/gl/FontCache.h"
#include "engine/gl/GlProgram.h"
#include "engine/gl/TextureCache.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/BlurVolume.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Mask.h"
#include "engine/ui/TextLabel.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine::gl {

namespace {

// Quads per UI draw call at most; a longer run is split.
constexpr size_t kMaxQuads = 8192;
// Frames a GPU mesh may go unused before its buffers are freed.
constexpr uint64_t kMeshIdleFrames = 120;
// Gaussian passes of the blur at a quarter of the size, each pair as wide as one-texel steps allow.
constexpr int kBlurRepeats = 3;

const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
uniform mat4 u_ViewProjection;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
    v_Uv = a_Uv;
    v_Color = a_Color;
    gl_Position = u_ViewProjection * vec4(a_Position, 1.0);
}
)";

const char* kUiFragment = R"(#version 330 core
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D u_Texture;
uniform int u_AlphaOnly;
out vec4 o_Color;
void main() {
    vec4 texel = texture(u_Texture, v_Uv);
    if (u_AlphaOnly == 1) {
        texel = vec4(1.0, 1.0, 1.0, texel.r);
    }
    o_Color = texel * v_Color;
}
)";

const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
uniform mat3 u_NormalMatrix;
uniform float u_Inflate;
out vec3 v_Normal;
out vec2 v_Uv;
void main() {
    v_Normal = u_NormalMatrix * a_Normal;
    // Pictures are stored top row first; mesh uvs start at the lower-left.
    v_Uv = vec2(a_Uv.x, 1.0 - a_Uv.y);
    // A border pass grows the mesh in its outline plane (x, y) about its own origin.
    vec3 position = a_Position;
    position.xy *= 1.0 + u_Inflate;
    gl_Position = u_ViewProjection * (u_Model * vec4(position, 1.0));
}
)";

const char* kMeshFragment = R"(#version 330 core
in vec3 v_Normal;
in vec2 v_Uv;
uniform vec4 u_Color;
uniform sampler2D u_Texture;
uniform vec3 u_ToLight;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
uniform int u_Unlit;
out vec4 o_Color;
void main() {
    if (u_Unlit != 0) {
        o_Color = u_Color;
        return;
    }
    vec3 normal = normalize(v_Normal);
    float diffuse = max(dot(normal, u_ToLight), 0.0);
    vec4 base = u_Color * texture(u_Texture, v_Uv);
    o_Color = vec4(base.rgb * (u_Ambient + u_LightColor * diffuse), base.a);
}
)";

// A triangle that covers the whole viewport, made from the vertex index alone.
const char* kFullViewVertex = R"(#version 330 core
out vec2 v_Uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_Uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One direction of a separable Gaussian blur, nine taps folded into five linear fetches.
const char* kBlurFragment = R"(#version 330 core
in vec2 v_Uv;
uniform sampler2D u_Texture;
uniform vec2 u_Step;
out vec4 o_Color;
void main() {
    vec4 sum = texture(u_Texture, v_Uv) * 0.2270270270;
    sum += texture(u_Texture, v_Uv + u_Step * 1.3846153846) * 0.3162162162;
    sum += texture(u_Texture, v_Uv - u_Step * 1.3846153846) * 0.3162162162;
    sum += texture(u_Texture, v_Uv + u_Step * 3.2307692308) * 0.0702702703;
    sum += texture(u_Texture, v_Uv - u_Step * 3.2307692308) * 0.0702702703;
    o_Color = sum;
}
)";

// The average of 4 × 4 source pixels in four linear fetches, for a quarter-size target.
const char* kDownsampleFragment = R"(#version 330 core
in vec2 v_Uv;
uniform sampler2D u_Texture;
uniform vec2 u_SourceTexel;
out vec4 o_Color;
void main() {
    vec4 sum = texture(u_Texture, v_Uv + u_SourceTexel * vec2(-1.0, -1.0));
    sum += texture(u_Texture, v_Uv + u_SourceTexel * vec2(1.0, -1.0));
    sum += texture(u_Texture, v_Uv + u_SourceTexel * vec2(-1.0, 1.0));
    sum += texture(u_Texture, v_Uv + u_SourceTexel * vec2(1.0, 1.0));
    o_Color = sum * 0.25;
}
)";

const char* kCopyFragment = R"(#version 330 core
in vec2 v_Uv;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() {
    o_Color = texture(u_Texture, v_Uv);
}
)";

struct UiVertex {
    glm::vec3 position;
    glm::vec2 uv;
    uint32_t color;
};

uint32_t PackColor(const glm::vec4& color)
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

// UTF-8 to code points; a broken sequence reads as U+FFFD and moves on by one byte.
char32_t NextCodePoint(const std::string& text, size_t& at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    char32_t code = 0;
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

void Renderer::State::Init()
{
    uiProgram = CompileProgram("ui", kUiVertex, kUiFragment);
    meshProgram = CompileProgram("mesh", kMeshVertex, kMeshFragment);
    blurProgram = CompileProgram("blur", kFullViewVertex, kBlurFragment);
    copyProgram = CompileProgram("copy", kFullViewVertex, kCopyFragment);
    downsampleProgram = CompileProgram("downsample", kFullViewVertex, kDownsampleFragment);
    ready = uiProgram && meshProgram && blurProgram && copyProgram && downsampleProgram;
    if (!ready) {
        Log::Write("Renderer: built-in shaders failed (see above); nothing is drawn");
        return;
    }
    uiViewProjection = glGetUniformLocation(uiProgram, "u_ViewProjection");
    uiAlphaOnly = glGetUniformLocation(uiProgram, "u_AlphaOnly");
    meshModel = glGetUniformLocation(meshProgram, "u_Model");
    meshViewProjection = glGetUniformLocation(meshProgram, "u_ViewProjection");
    meshNormalMatrix = glGetUniformLocation(meshProgram, "u_NormalMatrix");
    meshColor = glGetUniformLocation(meshProgram, "u_Color");
    meshToLight = glGetUniformLocation(meshProgram, "u_ToLight");
    meshLightColor = glGetUniformLocation(meshProgram, "u_LightColor");
    meshAmbient = glGetUniformLocation(meshProgram, "u_Ambient");
    meshInflate = glGetUniformLocation(meshProgram, "u_Inflate");
    meshUnlit = glGetUniformLocation(meshProgram, "u_Unlit");
    blurStep = glGetUniformLocation(blurProgram, "u_Step");
    downsampleTexel = glGetUniformLocation(downsampleProgram, "u_SourceTexel");

    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(settings.samples, 1, std::max(1, static_cast<int>(maxSamples)));

    const unsigned char whitePixel[4] = {255, 255, 255, 255};
    white = UploadRgba(whitePixel, 1, 1).id;
    constexpr int kDisc = 32;
    std::vector<unsigned char> discPixels(kDisc * kDisc * 4, 255);
    for (int y = 0; y < kDisc; ++y) {
        for (int x = 0; x < kDisc; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kDisc * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kDisc * 2.0f - 1.0f;
            const float edge = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) * 3.0f, 0.0f, 1.0f);
            discPixels[static_cast<size_t>(y * kDisc + x) * 4 + 3] = static_cast<unsigned char>(std::lround(edge * 255.0f));
        }
    }
    disc = UploadRgba(discPixels.data(), kDisc, kDisc).id;

    // Every quad is two triangles over four vertices: one index buffer serves every batch.
    std::vector<uint32_t> quadIndices(kMaxQuads * 6);
    for (uint32_t q = 0; q < kMaxQuads; ++q) {
        const uint32_t base = q * 4;
        const uint32_t pattern[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        std::copy(pattern, pattern + 6, quadIndices.begin() + q * 6);
    }
    glGenVertexArrays(1, &uiVertexArray);
    glBindVertexArray(uiVertexArray);
    glGenBuffers(1, &uiVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(UiVertex)), nullptr, GL_STREAM_DRAW);
    glGenBuffers(1, &uiIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(uint32_t)),
        quadIndices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    glGenVertexArrays(1, &emptyVertexArray);

    vertices.reserve(kMaxQuads * 4);
    cameras.reserve(16);
    canvases.reserve(64);
    items.reserve(64);
    renderers.reserve(1024);
    effects.reserve(64);
    queue.reserve(256);
    lines.reserve(32);

    textures = std::make_unique<TextureCache>();
    fonts = std::make_unique<FontCache>();
}

void Renderer::State::Release()
{
    for (auto& [key, mesh] : meshes) {
        mesh.Release();
    }
    meshes.clear();
    textures.reset();
    fonts.reset();
    scene.Release();
    multisample.Release();
    blurA.Release();
    blurB.Release();
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &disc);
    GLuint buffers[] = {uiVertexBuffer, uiIndexBuffer};
    glDeleteBuffers(2, buffers);
    GLuint arrays[] = {uiVertexArray, emptyVertexArray};
    glDeleteVertexArrays(2, arrays);
    glDeleteProgram(uiProgram);
    glDeleteProgram(meshProgram);
    glDeleteProgram(blurProgram);
    glDeleteProgram(copyProgram);
    glDeleteProgram(downsampleProgram);
}

void Renderer::State::EnsureTargets(int width, int height)
{
    if (scene.width == width && scene.height == height && scene.framebuffer) {
        return;
    }
    scene.Make(width, height, samples == 1);
    if (samples > 1 && !multisample.Make(width, height, samples)) {
        Log::Format("Renderer: no {0}-sample target of {1} x {2}; edges are drawn with one sample", samples, width, height);
        multisample.Release();
        samples = 1;
        scene.Make(width, height, true);
    }
    // The blur works at a quarter of the size: cheaper, and the loss of detail is what a blur wants.
    blurA.Make(std::max(1, width / 4), std::max(1, height / 4), false);
    blurB.Make(std::max(1, width / 4), std::max(1, height / 4), false);
}

float Renderer::State::PixelsPerUnit(const glm::mat4& model) const
{
    // How many pixels one local unit up the element's y axis covers on the screen.
    const glm::vec4 a = viewProjection * (model * glm::vec4(0, 0, 0, 1));
    const glm::vec4 b = viewProjection * (model * glm::vec4(0, 1, 0, 1));
    if (!(std::abs(a.w) > 1e-6f) || !(std::abs(b.w) > 1e-6f)) {
        return 0.0f;
    }
    const glm::vec2 pa = glm::vec2(a) / a.w;
    const glm::vec2 pb = glm::vec2(b) / b.w;
    const float pixels = glm::length((pb - pa) * 0.5f * viewPixels);
    return std::isfinite(pixels) ? pixels : 0.0f;
}

void Renderer::State::Flush()
{
    if (vertices.empty()) {
        return;
    }
    glUseProgram(uiProgram);
    glUniformMatrix4fv(uiViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1i(uiAlphaOnly, batchAlphaOnly);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchTexture);
    glBindVertexArray(uiVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
    const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex));
    // Orphaning the buffer lets the driver keep drawing from the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(UiVertex)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    vertices.clear();
}

void Renderer::State::Corners(const glm::vec3 (&corners)[4], float u0, float v0, float u1, float v1, uint32_t color,
    GLuint texture, int alphaOnly)
{
    if (texture != batchTexture || alphaOnly != batchAlphaOnly || vertices.size() + 4 > kMaxQuads * 4) {
        Flush();
        batchTexture = texture;
        batchAlphaOnly = alphaOnly;
    }
    // Lower-left, upper-left, upper-right, lower-right; v runs down the picture.
    vertices.push_back({corners[0], {u0, v1}, color});
    vertices.push_back({corners[1], {u0, v0}, color});
    vertices.push_back({corners[2], {u1, v0}, color});
    vertices.push_back({corners[3], {u1, v1}, color});
    ++stats.uiQuads;
}

void Renderer::State::Quad(const glm::mat4& model, const Rect& area, float u0, float v0, float u1, float v1,
    uint32_t color, GLuint texture, int alphaOnly)
{
    if (!(area.width > 0.0f) || !(area.height > 0.0f)) {
        return;
    }
    const auto corner = [&](float x, float y) { return glm::vec3(model * glm::vec4(x, y, 0.0f, 1.0f)); };
    const float x0 = area.x, y0 = area.y, x1 = area.x + area.width, y1 = area.y + area.height;
    const glm::vec3 corners[4] = {corner(x0, y0), corner(x0, y1), corner(x1, y1), corner(x1, y0)};
    Corners(corners, u0, v0, u1, v1, color, texture, alphaOnly);
}

void Renderer::State::DrawImage(Image& image, LayoutRect& rect)
{
    const float alpha = image.GetEffectiveAlpha();
    if (!(alpha > 0.0f)) {
        return;
    }
    const Rect whole = rect.GetRect();
    const Rect drawn = image.GetDrawnRect();
    glm::vec4 color = image.GetColor();
    color.a = alpha;
    GLuint texture = white;
    if (!image.GetSpritePath().empty()) {
        if (const Texture& sprite = textures->Get(image.GetSpritePath()); sprite.id) {
            texture = sprite.id;
        }
    }
    // A filled image shows the same share of its picture as of its rectangle.
    float u0 = 0.0f, u1 = 1.0f;
    if (whole.width > 0.0f) {
        u0 = (drawn.x - whole.x) / whole.width;
        u1 = (drawn.x + drawn.width - whole.x) / whole.width;
    }
    Quad(rect.LocalToWorldMatrix(), drawn, u0, 0.0f, u1, 1.0f, PackColor(color), texture, 0);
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
    lines.push_back({lineStart, text.size(), width});

    const int alignment = static_cast<int>(label.GetAlignment());
    const int column = alignment % 3; // left, centre, right
    const int row = alignment / 3;    // upper, middle, lower
    const float lineHeight = metrics.lineHeight * unitsPerPixel;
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
            if (glyph->inAtlas) {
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

void Renderer::State::MaskPass(LayoutRect& rect, bool entering)
{
    // Nested masks count up in the stencil: a fragment below a mask is drawn only where every
    // mask above it has marked the stencil.
    Flush();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_EQUAL, entering ? stencilLevel : stencilLevel + 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, entering ? GL_INCR : GL_DECR);
    Quad(rect.LocalToWorldMatrix(), rect.GetRect(), 0, 0, 1, 1, 0xFFFFFFFFu, white, 0);
    Flush();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    stencilLevel += entering ? 1 : -1;
    glStencilFunc(GL_EQUAL, stencilLevel, 0xFF);
}

void Renderer::State::DrawNode(SceneObject& object)
{
    if (!object.IsActiveSelf()) {
        return;
    }
    auto* rect = dynamic_cast<LayoutRect*>(object.GetTransform());
    Mask* mask = nullptr;
    if (rect) {
        Graphic* graphic = rect->LinkedGraphic();
        mask = rect->LinkedMask();
        if (mask && !mask->IsEnabled()) {
            mask = nullptr;
        }
        if (graphic && graphic->IsEnabled() && (!mask || mask->GetShowGraphic())) {
            if (auto* image = dynamic_cast<Image*>(graphic)) {
                DrawImage(*image, *rect);
            } else if (auto* label = dynamic_cast<TextLabel*>(graphic)) {
                DrawText(*label, *rect);
            }
        }
        if (mask) {
            MaskPass(*rect, true);
        }
    }
    Transform* transform = object.GetTransform();
    const int count = transform->ChildCount();
    for (int i = 0; i < count; ++i) {
        if (Transform* child = transform->GetChild(i)) {
            DrawNode(*child->GetSceneObject());
        }
    }
    if (mask) {
        MaskPass(*rect, false);
    }
}

void Renderer::State::DrawCanvas(Canvas& canvas)
{
    canvas.UpdatePlacement();
    SceneObject* object = canvas.GetSceneObject();
    if (!object) {
        return;
    }
    ++stats.canvases;
    stencilLevel = 0;
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    DrawNode(*object);
    Flush();
}

GpuMesh* Renderer::State::Upload(MeshRenderer& renderer)
{
    const std::shared_ptr<const MeshData>& data = renderer.GetMesh();
    if (!data || data->indices.empty() || data->positions.empty()) {
        return nullptr;
    }
    const bool deformed = renderer.IsDeformed();
    const void* key = deformed ? static_cast<const void*>(&renderer) : static_cast<const void*>(data.get());
    GpuMesh& mesh = meshes[key];
    // A key can be reused by a new mesh or renderer at the same address: check it is the same one.
    // A deformed copy keeps the uvs and indices of its mesh: a new mesh means new buffers too.
    const bool stale = mesh.vertexArray
        && (mesh.source.lock() != data || (deformed && mesh.owner.Get() != &renderer));
    const MeshView view = renderer.Drawn();
    if (stale || (mesh.vertexArray && mesh.vertexCount != view.positions.size())) {
        mesh.Release();
        mesh = GpuMesh{};
    }
    const uint64_t version = deformed ? renderer.DrawnVersion() : 0;
    if (!mesh.vertexArray) {
        glGenVertexArrays(1, &mesh.vertexArray);
        glBindVertexArray(mesh.vertexArray);
        const GLenum usage = deformed ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        glGenBuffers(1, &mesh.positions);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.positions);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.positions.size_bytes()), view.positions.data(), usage);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenBuffers(1, &mesh.normals);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.normals);
        if (view.normals.size() == view.positions.size()) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.normals.size_bytes()), view.normals.data(), usage);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        } else {
            glDisableVertexAttribArray(1);
            glVertexAttrib3f(1, 0.0f, 0.0f, -1.0f);
        }
        mesh.hasUvs = view.uvs.size() == view.positions.size();
        if (mesh.hasUvs) {
            glGenBuffers(1, &mesh.uvs);
            glBindBuffer(GL_ARRAY_BUFFER, mesh.uvs);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.uvs.size_bytes()), view.uvs.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        } else {
            glDisableVertexAttribArray(2);
            glVertexAttrib2f(2, 0.0f, 0.0f);
        }
        glGenBuffers(1, &mesh.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
        // Indices that point past the vertices would read outside the buffers: such a mesh is not drawn.
        const auto tooLarge = std::find_if(view.indices.begin(), view.indices.end(),
            [&](uint32_t index) { return index >= view.positions.size(); });
        mesh.indexCount = tooLarge == view.indices.end() ? static_cast<GLsizei>(view.indices.size() / 3 * 3) : 0;
        if (tooLarge != view.indices.end()) {
            const SceneObject* object = renderer.GetSceneObject();
            Log::Format("{0}: mesh: indices[{1}] is {2}, past its {3} vertices; the mesh is not drawn",
                object ? object->GetName() : std::string("(no object)"), tooLarge - view.indices.begin(), *tooLarge,
                view.positions.size());
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.indices.size_bytes()), view.indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        mesh.vertexCount = view.positions.size();
        mesh.version = version;
        mesh.source = data;
        mesh.owner = &renderer;
        const Bounds bounds = ComputeBounds(data->positions);
        mesh.center = bounds.Center();
        // A bent copy stays near its flat shape; the margin keeps it from being culled early.
        mesh.radius = glm::length(bounds.Size()) * (deformed ? 0.75f : 0.5f);
    } else if (deformed && mesh.version != version) {
        glBindBuffer(GL_ARRAY_BUFFER, mesh.positions);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(view.positions.size_bytes()), view.positions.data());
        if (view.normals.size() == view.positions.size()) {
            glBindBuffer(GL_ARRAY_BUFFER, mesh.normals);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(view.normals.size_bytes()), view.normals.data());
        }
        mesh.version = version;
    }
    mesh.lastUsed = frame;
    return &mesh;
}

void Renderer::State::UseMeshState()
{
    glUseProgram(meshProgram);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glEnable(GL_MULTISAMPLE);
    // The world is left-handed: seen from outside, a face's corners run clockwise on the screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
}

void Renderer::State::UseUiState(bool depthTested)
{
    // Rectangles stay crisp and glyphs keep their own smoothing: the UI is rasterised as with one
    // sample, which it then fills whole.
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    if (depthTested) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

bool Renderer::State::DrawMesh(MeshRenderer& renderer, const Frustum& frustum)
{
    GpuMesh* mesh = Upload(renderer);
    if (!mesh || mesh->indexCount == 0) {
        return false;
    }
    const glm::mat4 model = renderer.GetTransform()->LocalToWorldMatrix();
    const glm::vec3 scale{glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))};
    const float reach = mesh->radius * std::max({scale.x, scale.y, scale.z});
    if (!frustum.Sees(glm::vec3(model * glm::vec4(mesh->center, 1.0f)), reach)) {
        return false;
    }
    const Material& material = renderer.GetMaterial();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(meshModel, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(meshNormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4fv(meshColor, 1, glm::value_ptr(material.color));
    GLuint texture = white;
    if (!material.texture.empty() && mesh->hasUvs) {
        if (const Texture& picture = textures->Get(material.texture); picture.id) {
            texture = picture.id;
        }
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(mesh->vertexArray);
    if (material.outlineWidth > 0.0f) {
        // The border: the mesh grown in its outline plane, in one flat colour, pushed back in depth
        // so that the mesh itself wins wherever the two meet; it shows only where it stands out.
        glUniform1f(meshInflate, material.outlineWidth);
        glUniform1i(meshUnlit, 1);
        glUniform4fv(meshColor, 1, glm::value_ptr(material.outlineColor));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 8.0f);
        glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glUniform1f(meshInflate, 0.0f);
        glUniform1i(meshUnlit, 0);
        glUniform4fv(meshColor, 1, glm::value_ptr(material.color));
        ++stats.drawCalls;
    }
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    ++stats.drawCalls;
    ++stats.meshes;
    return true;
}

void Renderer::State::DrawParticles(const ParticleEffect& effect, const Camera& camera)
{
    // Quads square to the camera.
    const Transform* view = camera.GetTransform();
    const glm::vec3 right = view->Right();
    const glm::vec3 up = view->Up();
    for (const Particle& particle : effect.Particles()) {
        const float half = particle.size * 0.5f;
        if (!(half > 0.0f) || !(particle.color.a > 0.0f)) {
            continue;
        }
        const glm::vec3 r = right * half;
        const glm::vec3 u = up * half;
        const glm::vec3 corners[4] = {particle.position - r - u, particle.position - r + u, particle.position + r + u,
            particle.position + r - u};
        Corners(corners, 0.0f, 0.0f, 1.0f, 1.0f, PackColor(particle.color), disc, 0);
    }
    Flush();
}

void Renderer::State::DrawCamera(Camera& camera)
{
    const Rect pixels = camera.PixelRect();
    const int x = static_cast<int>(std::floor(pixels.x));
    const int y = static_cast<int>(std::floor(pixels.y));
    const int w = static_cast<int>(std::ceil(pixels.x + pixels.width)) - x;
    const int h = static_cast<int>(std::ceil(pixels.y + pixels.height)) - y;
    if (w <= 0 || h <= 0) {
        return;
    }
    ++stats.cameras;
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    GLbitfield clear = GL_STENCIL_BUFFER_BIT;
    if (camera.GetClearMode() == ClearMode::Color) {
        const glm::vec4& color = camera.GetClearColor();
        glClearColor(color.r, color.g, color.b, color.a);
        clear |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (camera.GetClearMode() == ClearMode::DepthOnly) {
        clear |= GL_DEPTH_BUFFER_BIT;
    }
    glDepthMask(GL_TRUE);
    glClear(clear);

    // The engine's camera looks along its +z; OpenGL's eye looks along -z.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * camera.WorldToCameraMatrix();
    const float aspect = camera.Aspect();
    const float nearPlane = camera.GetNearClipPlane();
    const float farPlane = camera.GetFarClipPlane();
    glm::mat4 projection;
    if (camera.IsOrthographic()) {
        const float half = camera.GetOrthographicSize();
        projection = glm::ortho(-half * aspect, half * aspect, -half, half, nearPlane, farPlane);
    } else {
        projection = glm::perspective(glm::radians(camera.GetFieldOfView()), aspect, nearPlane, farPlane);
    }
    viewProjection = projection * view;
    viewPixels = glm::vec2(static_cast<float>(w), static_cast<float>(h));
    const Frustum frustum(viewProjection);
    const glm::vec3 eye = camera.GetTransform()->GetPosition();
    const glm::vec3 forward = camera.GetTransform()->Forward();
    const auto depthOf = [&](const glm::vec3& point) { return glm::dot(point - eye, forward); };

    // Opaque meshes first, writing depth.
    glm::vec3 toLight = -light.direction;
    toLight = glm::length(toLight) > 0.0f ? glm::normalize(toLight) : glm::vec3(0, 1, 0);
    glUseProgram(meshProgram);
    glUniformMatrix4fv(meshViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(meshToLight, 1, glm::value_ptr(toLight));
    glUniform3fv(meshLightColor, 1, glm::value_ptr(light.color));
    glUniform3fv(meshAmbient, 1, glm::value_ptr(light.ambient));
    UseMeshState();
    glDepthMask(GL_TRUE);
    queue.clear();
    for (size_t i = 0; i < renderers.size(); ++i) {
        MeshRenderer* renderer = renderers[i];
        const float alpha = renderer->GetMaterial().color.a;
        if (alpha >= 1.0f) {
            DrawMesh(*renderer, frustum);
        } else if (alpha > 0.0f) {
            const glm::vec3 at = renderer->GetTransform()->GetPosition();
            queue.push_back({Queued::Mesh, renderer, 0, depthOf(at), i});
        }
    }

    // Then everything see-through, back to front: canvases by sorting order first, then by distance,
    // so a board behind the pieces is hidden by them and a panel in front covers them. None of it
    // writes depth; all of it is tested against the opaque meshes.
    for (const CanvasItem& item : items) {
        if (item.camera == &camera) {
            const float distance = item.canvas->GetRenderMode() == RenderMode::ScreenSpaceCamera
                ? item.canvas->GetPlaneDistance()
                : depthOf(item.canvas->GetTransform()->GetPosition());
            queue.push_back({Queued::Canvas, item.canvas, item.order, distance, item.index});
        }
    }
    for (size_t i = 0; i < effects.size(); ++i) {
        if (!effects[i]->Particles().empty()) {
            queue.push_back({Queued::Particles, effects[i], 0, depthOf(effects[i]->GetTransform()->GetPosition()), i});
        }
    }
    std::sort(queue.begin(), queue.end(), [](const Queued& a, const Queued& b) {
        if (a.order != b.order) {
            return a.order < b.order;
        }
        if (a.distance != b.distance) {
            return a.distance > b.distance;
        }
        return a.kind != b.kind ? a.kind < b.kind : a.index < b.index;
    });
    Queued::Kind state = Queued::Mesh;
    glDepthMask(GL_FALSE);
    for (const Queued& entry : queue) {
        if (entry.kind == Queued::Mesh) {
            if (state != Queued::Mesh) {
                UseMeshState();
                glDepthMask(GL_FALSE);
            }
            glUseProgram(meshProgram);
            DrawMesh(*static_cast<MeshRenderer*>(entry.item), frustum);
        } else {
            if (state == Queued::Mesh) {
                UseUiState(true);
            }
            if (entry.kind == Queued::Canvas) {
                DrawCanvas(*static_cast<Canvas*>(entry.item));
            } else {
                DrawParticles(*static_cast<ParticleEffect*>(entry.item), camera);
            }
        }
        state = entry.kind;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::State::Blur(float strength)
{
    // Passes that each switch the target, which the driver must finish before the next: a box
    // filter down to a quarter of the size, horizontal and vertical Gaussians there, and the result
    // back over the whole view with linear filtering. The box filter first keeps fine detail from
    // aliasing into stripes.
    Resolve();
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVertexArray);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, blurA.width, blurA.height);
    glBindFramebuffer(GL_FRAMEBUFFER, blurA.framebuffer);
    glUseProgram(downsampleProgram);
    glUniform2f(downsampleTexel, 1.0f / static_cast<float>(scene.width), 1.0f / static_cast<float>(scene.height));
    glBindTexture(GL_TEXTURE_2D, scene.color);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // The folded taps sit between neighbouring texels: a step beyond one texel would skip some and
    // print a grid. The strength narrows the step within that, and repeats widen the blur.
    const float step = 0.5f + 0.5f * strength;
    glUseProgram(blurProgram);
    for (int pass = 0; pass < kBlurRepeats; ++pass) {
        glBindFramebuffer(GL_FRAMEBUFFER, blurB.framebuffer);
        glBindTexture(GL_TEXTURE_2D, blurA.color);
        glUniform2f(blurStep, step / static_cast<float>(blurA.width), 0.0f);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindFramebuffer(GL_FRAMEBUFFER, blurA.framebuffer);
        glBindTexture(GL_TEXTURE_2D, blurB.color);
        glUniform2f(blurStep, 0.0f, step / static_cast<float>(blurA.height));
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    glViewport(0, 0, scene.width, scene.height);
    glUseProgram(copyProgram);
    glBindTexture(GL_TEXTURE_2D, blurA.color);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls += 2 + 2 * kBlurRepeats;
    glEnable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    stats.blurred = true;
}

void Renderer::State::Resolve()
{
    if (samples == 1) {
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.framebuffer);
    glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, scene.width, scene.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void Renderer::State::Present()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, scene.width, scene.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::State::Frame()
{
    if (!ready) {
        return;
    }
    ++frame;
    stats = FrameStats{};
    const ScreenState& screen = engine->GetScreen();
    if (screen.width <= 0 || screen.height <= 0) {
        return;
    }
    EnsureTargets(screen.width, screen.height);
    fonts->BeginFrame();

    Camera::AllCameras(cameras);
    canvases.clear();
    engine->FindComponents(canvases);
    items.clear();
    for (size_t i = 0; i < canvases.size(); ++i) {
        Canvas* canvas = canvases[i];
        if (!canvas->IsRootCanvas()) {
            continue;
        }
        Camera* camera = canvas->GetEventCamera();
        if (camera && !camera->IsActiveAndEnabled()) {
            continue; // a camera that is off shows nothing, its canvases included
        }
        if (!camera && canvas->GetRenderMode() == RenderMode::WorldSpace) {
            continue; // a world-space canvas with no camera to see it by is not seen
        }
        items.push_back({canvas, camera, canvas->GetSortingOrder(), i});
    }
    // Back to front: lower sorting order first; earlier-made first among equals.
    std::sort(items.begin(), items.end(), [](const CanvasItem& a, const CanvasItem& b) {
        return a.order != b.order ? a.order < b.order : a.index < b.index;
    });
    renderers.clear();
    engine->FindComponents(renderers);
    effects.clear();
    engine->FindComponents(effects);
    blurs.clear();
    engine->FindComponents(blurs);
    float blurStrength = 0.0f;
    for (const BlurVolume* blur : blurs) {
        blurStrength = std::max(blurStrength, blur->GetStrength());
    }

    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    glViewport(0, 0, scene.width, scene.height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_BLEND);
    // Colour blends over; the stored alpha accumulates coverage so a screenshot stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_DEPTH_TEST);

    const Camera* top = cameras.empty() ? nullptr : cameras.back();
    for (Camera* camera : cameras) {
        if (camera == top && blurStrength > 0.0f) {
            Blur(blurStrength);
        }
        DrawCamera(*camera);
    }

    // Overlays: world units are screen pixels.
    glViewport(0, 0, scene.width, scene.height);
    glClear(GL_STENCIL_BUFFER_BIT);
    viewProjection = glm::ortho(0.0f, static_cast<float>(scene.width), 0.0f, static_cast<float>(scene.height), -1.0e6f, 1.0e6f);
    viewPixels = glm::vec2(static_cast<float>(scene.width), static_cast<float>(scene.height));
    UseUiState(false);
    for (const CanvasItem& item : items) {
        if (!item.camera) {
            DrawCanvas(*item.canvas);
        }
    }
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    Resolve();
    Present();
    drewFrame = true;

    // Buffers of meshes that are gone, or have not been drawn for a while, are freed.
    if (frame % 60 == 0) {
        idle.clear();
        for (auto& [key, mesh] : meshes) {
            if (frame - mesh.lastUsed > kMeshIdleFrames) {
                idle.push_back(key);
            }
        }
        for (const void* key : idle) {
            meshes[key].Release();
            meshes.erase(key);
        }
    }
}

Renderer::Renderer(Engine& engine, SdlPlatform& platform, RendererSettings settings)
    : m(std::make_unique<State>())
{
    m->engine = &engine;
    m->platform = &platform;
    m->settings = settings;
    m->Init();
    m->system = engine.AddSystem(Phase::Render, [state = m.get()] { state->Frame(); });
}

Renderer::~Renderer()
{
    if (Engine::Current() == m->engine) {
        m->engine->RemoveSystem(m->system);
    }
    m->Release();
}

bool Renderer::IsReady() const { return m->ready; }
int Renderer::SampleCount() const { return m->samples; }
LightSettings& Renderer::Lighting() { return m->light; }
const FrameStats& Renderer::LastFrame() const { return m->stats; }
void Renderer::DrawFrame() { m->Frame(); }
void Renderer::WaitForGpu() const { glFinish(); }

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const
{
    if (!m->drewFrame || !m->scene.framebuffer) {
        return false;
    }
    width = m->scene.width;
    height = m->scene.height;
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m->scene.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // OpenGL's rows start at the bottom; pictures start at the top.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y)),
            rgba.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y + 1)),
            rgba.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
    }
    return true;
}

bool Renderer::SavePng(const std::filesystem::path& path) const
{
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!ReadPixels(pixels, width, height)) {
        Log::Format("{0}: screenshot: no frame has been drawn yet", path.string());
        return false;
    }
    if (!stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), width * 4)) {
        Log::Format("{0}: screenshot: the file could not be written", path.string());
        return false;
    }
    return true;
}

} // namespace engine::gl
