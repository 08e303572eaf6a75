/*
 * Draws the engine's cameras and canvases into an off-screen picture and copies it to the window.
 * The constructor runs Init and registers Frame as a render-phase system; Frame sizes the targets,
 * collects this frame's components, runs DrawCamera per camera, draws the overlays, then calls
 * Resolve and Present in that order. These steps share the State object: its GL handles, its
 * reused lists and the current view-projection. ReadPixels and SavePng later read the same
 * off-screen picture, which stays in place after it is presented.
 */
#include "engine/gl/RendererState.h"

#include "engine/gl/GlProgram.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/BlurVolume.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/Canvas.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

namespace engine::gl {

namespace {

// Frames a GPU mesh may go unused before its buffers are freed.
constexpr uint64_t kMeshIdleFrames = 120;

} // namespace

// Needs a current GL context. On a shader failure it returns before the buffers and caches exist,
// so Frame has to test ready before it touches fonts or any target.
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
    // Locations stay valid until a program is linked again. A uniform the linked program does not
    // use gives -1, which the glUniform calls ignore.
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
    // The inner max keeps the upper bound from falling below 1, which std::clamp requires. A
    // request for 8 where the GL offers 4 gives 4, and a request for 0 gives 1.
    samples = std::clamp(settings.samples, 1, std::max(1, static_cast<int>(maxSamples)));

    const unsigned char whitePixel[4] = {255, 255, 255, 255};
    white = UploadRgba(whitePixel, 1, 1).id;
    constexpr int kDisc = 32;
    std::vector<unsigned char> discPixels(kDisc * kDisc * 4, 255);
    for (int y = 0; y < kDisc; ++y) {
        for (int x = 0; x < kDisc; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kDisc * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kDisc * 2.0f - 1.0f;
            // Alpha is full out to two thirds of the radius, then falls to zero at the rim, which
            // gives a soft edge. Pixel (0, 16) lies at distance 0.969, so its alpha is 0.092 *
            // 255, rounded to 24; a corner lies at 1.37 and clamps to 0.
            const float edge = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) * 3.0f, 0.0f, 1.0f);
            discPixels[static_cast<size_t>(y * kDisc + x) * 4 + 3] = static_cast<unsigned char>(std::lround(edge * 255.0f));
        }
    }
    disc = UploadRgba(discPixels.data(), kDisc, kDisc).id;

    // Every quad is two triangles over four vertices: one index buffer serves every batch.
    std::vector<uint32_t> quadIndices(kMaxQuads * 6);
    for (uint32_t q = 0; q < kMaxQuads; ++q) {
        const uint32_t base = q * 4;
        // Quad 1 has base 4 and gets 4, 5, 6 and 4, 6, 7, so a quad's four vertices must be
        // written in order around its outline.
        const uint32_t pattern[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        std::copy(pattern, pattern + 6, quadIndices.begin() + q * 6);
    }
    glGenVertexArrays(1, &uiVertexArray);
    // The vertex array records the index buffer binding and the attribute layout made below, so
    // binding it later restores both. It is unbound at the end so that later buffer bindings
    // cannot change it.
    glBindVertexArray(uiVertexArray);
    glGenBuffers(1, &uiVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
    // Storage without contents: room for one full batch of kMaxQuads quads, with four vertices
    // each.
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
    // The colour is four normalised bytes, so 255 reaches the shader as 1.0. The attribute numbers
    // 0, 1 and 2 have to match the inputs of the vertex shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    // A core profile refuses to draw with no vertex array bound, so a pass that has no vertex data
    // binds this empty one.
    glGenVertexArrays(1, &emptyVertexArray);

    // The per-frame lists are cleared and refilled rather than rebuilt, so this capacity is kept.
    // A scene with more entries makes a list grow once, and it then keeps the larger size.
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

// Needs the GL context to be current still. The caches are destroyed here explicitly instead of
// waiting for the State object's own destruction.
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

// Sizes all the targets together, so checking the scene target is enough to know that the others
// match. Nothing is remade while the window keeps its size.
void Renderer::State::EnsureTargets(int width, int height)
{
    if (scene.width == width && scene.height == height && scene.framebuffer) {
        return;
    }
    scene.Make(width, height, samples == 1);
    // If the multisampled target cannot be made, samples drops to 1 for the rest of the renderer's
    // life. The scene target is then remade with the flag that a directly drawn target gets,
    // because Resolve no longer copies anything into it.
    if (samples > 1 && !multisample.Make(width, height, samples)) {
        Log::Format("Renderer: no {0}-sample target of {1} x {2}; edges are drawn with one sample", samples, width, height);
        multisample.Release();
        samples = 1;
        scene.Make(width, height, true);
    }
    // The blur works at a quarter of the size: cheaper, and the loss of detail is what a blur wants.
    blurA.Make(std::max(1, width / 4), std::max(1, height / 4), false);
    // A 1920 x 1080 picture blurs at 480 x 270. The lower bound of 1 matters for windows under
    // four pixels wide or high, where the division gives 0.
    blurB.Make(std::max(1, width / 4), std::max(1, height / 4), false);
}

// Draws one camera's view into the target that Frame has bound: clear, opaque meshes, then the
// sorted see-through queue. It sets viewProjection and viewPixels for the drawing methods, so
// those values belong to the camera drawn last.
void Renderer::State::DrawCamera(Camera& camera)
{
    const Rect pixels = camera.PixelRect();
    const int x = static_cast<int>(std::floor(pixels.x));
    const int y = static_cast<int>(std::floor(pixels.y));
    // The edges are rounded outwards so that partly covered pixels are included. A rectangle from
    // 10.4 to 30.6 becomes x = 10 and w = 31 - 10 = 21.
    const int w = static_cast<int>(std::ceil(pixels.x + pixels.width)) - x;
    const int h = static_cast<int>(std::ceil(pixels.y + pixels.height)) - y;
    if (w <= 0 || h <= 0) {
        return;
    }
    ++stats.cameras;
    glViewport(x, y, w, h);
    // glClear ignores the viewport but obeys the scissor, which keeps this camera's clear from
    // wiping what other cameras drew outside its rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    // The stencil is cleared in every clear mode, since values left by an earlier camera's
    // canvases would fail the test against 0 that Frame sets up.
    GLbitfield clear = GL_STENCIL_BUFFER_BIT;
    if (camera.GetClearMode() == ClearMode::Color) {
        const glm::vec4& color = camera.GetClearColor();
        glClearColor(color.r, color.g, color.b, color.a);
        clear |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (camera.GetClearMode() == ClearMode::DepthOnly) {
        clear |= GL_DEPTH_BUFFER_BIT;
    }
    // A depth clear has no effect while depth writes are masked off.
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
    // Distance along the view direction, not straight-line distance: from an eye at the origin
    // looking along +z, the point (3, 4, 10) has depth 10. Points behind the eye come out
    // negative.
    const auto depthOf = [&](const glm::vec3& point) { return glm::dot(point - eye, forward); };

    // Opaque meshes first, writing depth.
    glm::vec3 toLight = -light.direction;
    // Normalising a zero vector would give NaN and spoil the lighting, so a light without
    // direction shines from straight above.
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
        // Alpha of 1 or more draws at once, values between 0 and 1 wait in the queue, and 0 or
        // less is not drawn at all.
        if (alpha >= 1.0f) {
            DrawMesh(*renderer, frustum);
        } else if (alpha > 0.0f) {
            const glm::vec3 at = renderer->GetTransform()->GetPosition();
            // Meshes and particles queue with order 0, so a canvas of order -1 is drawn before all
            // of them and one of order 1 after them, whatever the distances.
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
    // Within one order, distance 12 is drawn before distance 5. Kind and index settle ties,
    // because std::sort does not keep equal entries in place and overlapping ones could otherwise
    // swap between frames.
    std::sort(queue.begin(), queue.end(), [](const Queued& a, const Queued& b) {
        if (a.order != b.order) {
            return a.order < b.order;
        }
        if (a.distance != b.distance) {
            return a.distance > b.distance;
        }
        return a.kind != b.kind ? a.kind < b.kind : a.index < b.index;
    });
    // Tracks which GL state is set, starting from the mesh state of the opaque pass. Canvases and
    // particles share the UI state, so it is set again only after a mesh.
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
    // Depth writes come back on for later clears. The scissor goes off because it would also clip
    // full-picture work such as the overlay pass and the framebuffer blits.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

// Averages the samples into the scene target, leaving the multisampled one unchanged. With one
// sample it has nothing to do. A multisample blit needs equal source and destination sizes, which
// EnsureTargets provides.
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
    // Framebuffer 0 is the window. The copy is one to one, and the scene target keeps the picture
    // for ReadPixels.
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
    // Counters are reset before the size check, so a frame skipped for an empty window reports
    // zeros.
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
        // An item with a null camera is drawn in the overlay pass. That includes a
        // ScreenSpaceCamera canvas for which no camera was found.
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
        // The strongest volume wins and strengths do not add up: 0.3 and 0.7 give 0.7.
        blurStrength = std::max(blurStrength, blur->GetStrength());
    }

    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    glViewport(0, 0, scene.width, scene.height);
    glDisable(GL_SCISSOR_TEST);
    // Clears obey the colour, depth and stencil masks, so all of them are opened before the whole
    // target is cleared.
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

    // The last camera in the list counts as the top one. With no cameras there is no blur, even if
    // a volume is active.
    const Camera* top = cameras.empty() ? nullptr : cameras.back();
    for (Camera* camera : cameras) {
        // Blurring before the top camera draws keeps that camera's picture and the overlays sharp.
        // With a single camera, just the cleared background is blurred.
        if (camera == top && blurStrength > 0.0f) {
            Blur(blurStrength);
        }
        DrawCamera(*camera);
    }

    // Overlays: world units are screen pixels.
    glViewport(0, 0, scene.width, scene.height);
    glClear(GL_STENCIL_BUFFER_BIT);
    // The origin is the bottom-left pixel. The very wide depth range keeps overlay elements with a
    // large z from being clipped.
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
        // Erasing happens in a second pass because removing the current entry would invalidate the
        // iterator of the loop above.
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
    // The callback holds a raw pointer to the State object, so the system must be removed before
    // that object dies. It is registered even when Init failed; Frame then returns at once.
    m->system = engine.AddSystem(Phase::Render, [state = m.get()] { state->Frame(); }, "renderer");
}

Renderer::~Renderer()
{
    // The engine is touched only while it is still the current one. The GL objects are released
    // either way, so the context must outlive the renderer.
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
    // Reads the off-screen picture rather than the window, whose back buffer is undefined after a
    // swap. glReadPixels into memory waits for the GPU to finish drawing it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m->scene.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // OpenGL's rows start at the bottom; pictures start at the top.
    for (int y = 0; y < height / 2; ++y) {
        // With height 5, rows 0 and 1 trade places with rows 4 and 3, and the middle row stays
        // where it is.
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
    // The last argument is the row stride in bytes, matching the tightly packed rows from
    // ReadPixels. The writer returns 0 on failure.
    if (!stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), width * 4)) {
        Log::Format("{0}: screenshot: the file could not be written", path.string());
        return false;
    }
    return true;
}

} // namespace engine::gl
