#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {
class Engine;
class SdlPlatform;
} // namespace engine

namespace engine::gl {

// The light of the 3D scene: one directional light and an ambient term, linear RGB.
struct LightSettings {
    glm::vec3 direction{0.35f, -1.0f, 0.45f}; // the way the light travels, world space
    glm::vec3 color{0.85f, 0.85f, 0.82f};
    glm::vec3 ambient{0.35f, 0.36f, 0.40f};
};

struct RendererSettings {
    // Samples per pixel of the picture: 4 gives every slanted edge of a mesh partial-coverage
    // pixels; 1 turns that off. Fewer are used where the GL offers fewer.
    int samples = 4;
};

// What the last frame drew, for benchmarks and tests.
struct FrameStats {
    int cameras = 0;
    int canvases = 0;
    int meshes = 0;      // drawn, after culling
    int uiQuads = 0;
    int drawCalls = 0;
    bool blurred = false;
};

// Draws the engine's scenes into the platform's window with OpenGL, once a frame, as its last step
// (Phase::Render, after every late step: the layout, the animation and the bend poses of the frame
// are what it draws; the platform swaps right after). Per frame, into an off-screen
// target (multisampled as the settings say, and resolved before the blur reads it and at the end)
// that is then copied to the window:
// - cameras in depth order, each clearing its viewport as its clear mode says, then drawing the
//   meshes it sees, lit by the light settings, then the canvases placed by or seen through it
//   (camera-space and world-space), by sorting order;
// - overlay canvases over everything, by sorting order;
// - while a blur volume is active, the picture drawn so far is blurred just before the camera of
//   highest depth draws.
// Camera-space and world-space canvases, see-through meshes and particle bursts are drawn after a
// camera's opaque meshes, back to front (sorting order first, then distance), tested against the
// opaque meshes' depth without writing it. Pictures and fonts are loaded at first use and kept. The
// renderer reads no component across frames; a steady frame allocates nothing.
//
// Attaching it in an application:
//   auto platform = engine::SdlPlatform::Create(settings, error);   // null: print error, exit 1
//   engine::SdlPlatform& window = *platform;
//   engine::Engine engine(std::move(platform));
//   engine::gl::Renderer renderer(engine, window);                  // declared after the engine
//   while (!window.QuitRequested()) engine.Step();
//   renderer.SavePng(file);                                          // a screenshot of the last frame
// Destroy it before its engine and platform (declaring it after them does that).
class Renderer {
public:
    // Starts drawing `engine` into `platform`'s window from the next frame on.
    Renderer(Engine& engine, SdlPlatform& platform, RendererSettings settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when the built-in shaders did not compile (one log line said why); nothing is drawn then.
    bool IsReady() const;
    // Samples per pixel in use (1 until the shaders are ready).
    int SampleCount() const;
    LightSettings& Lighting();
    const FrameStats& LastFrame() const;

    // Draws one frame now; the frame system calls it, tests and tools need not.
    void DrawFrame();
    // Blocks until the GPU has finished everything asked of it, for timing a frame.
    void WaitForGpu() const;

    // The last frame drawn: width × height RGBA pixels, top row first. False, and nothing written,
    // before the first frame.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
    // The last frame as a PNG file. False, with one log line naming the file, when it cannot be
    // written or no frame was drawn yet.
    bool SavePng(const std::filesystem::path& path) const;

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace engine::gl
