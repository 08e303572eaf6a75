/*
 * Gives a GL test a running engine, draws frames on request and keeps the last picture and the log
 * for checks. The constructor builds platform, engine and renderer in that order and runs a first
 * frame; Step() then advances the engine and refills the buffer that the pixel readers index. The
 * scene helpers put objects into the running engine, and what they change is seen after the next
 * Step(). A test asks Ready() before using the engine or the pixels, since a platform that could
 * not be made leaves engine and renderer null.
 */
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/gl/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tesk::test {

// A real window on the offscreen video driver with the renderer attached: frames by hand, the
// last frame's pixels read back, the log captured.
class GlFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;

    GlFixture()
    {
        // Attached before the platform is made, so lines logged during start-up are captured too.
        // The sink holds this, which is why the destructor detaches it while m_Log still exists.
        m_Sink = engine::Log::AttachSink([this](std::string_view line) { m_Log.emplace_back(line); });
        engine::Log::SetEchoToStderr(false);
        engine::WindowSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.vsync = false;
        settings.paceFrames = false; // tests run frames as fast as they can
        std::string error;
        auto platform = engine::SdlPlatform::Create(settings, error);
        if (!platform) {
            // A constructor cannot use the ASSERT macros, and this non-fatal failure does not keep
            // the test body from running; Ready() then returns false.
            ADD_FAILURE() << error;
            return;
        }
        // Taken before the move below, which leaves platform empty.
        m_Window = platform.get();
        m_Engine = std::make_unique<engine::Engine>(std::move(platform));
        m_Renderer = std::make_unique<engine::gl::Renderer>(*m_Engine, *m_Window);
        Step();
    }

    ~GlFixture() override
    {
        // The renderer was built on the engine and on the window the engine owns, so it goes
        // first.
        m_Renderer.reset();
        m_Engine.reset();
        engine::Log::DetachSink(m_Sink);
        engine::Log::SetEchoToStderr(true);
    }

    bool Ready() const { return m_Renderer && m_Renderer->IsReady(); }
    engine::gl::Renderer& Renderer() { return *m_Renderer; }
    // A new renderer with other settings in place of the fixture's.
    void ReplaceRenderer(engine::gl::RendererSettings settings)
    {
        // Destroys the old renderer before the new one is built; the assignment alone would have
        // both alive at once. No frame is drawn here, so m_Pixels keeps the old picture until
        // Step().
        m_Renderer.reset();
        m_Renderer = std::make_unique<engine::gl::Renderer>(*m_Engine, *m_Window, settings);
    }
    engine::Engine& Engine() { return *m_Engine; }

    // Runs frames and reads the last one back.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            m_Engine->Step();
        }
        int width = 0;
        int height = 0;
        // Cleared first, so a failed read leaves the buffer empty rather than holding an older
        // frame.
        m_Pixels.clear();
        if (m_Renderer->ReadPixels(m_Pixels, width, height)) {
            EXPECT_EQ(width, kWidth);
            EXPECT_EQ(height, kHeight);
        }
    }

    // The pixel at (x, y) from the lower-left corner, as 0xRRGGBB.
    unsigned Pixel(int x, int y) const
    {
        // Rows are stored top first with four bytes a pixel, so y is flipped: (0, 0) is at (319 ×
        // 240 + 0) × 4 = 306240 and (0, 319) at 0.
        const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
        return (unsigned(m_Pixels[at]) << 16) | (unsigned(m_Pixels[at + 1]) << 8) | unsigned(m_Pixels[at + 2]);
    }
    // Channel 0 is red, 1 green, 2 blue and 3 alpha.
    int Channel(int x, int y, int channel) const
    {
        return m_Pixels[(static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4 + static_cast<size_t>(channel)];
    }
    // Pixels of [x0, x1) × [y0, y1) that are not `color`.
    int CountOther(int x0, int y0, int x1, int y1, unsigned color) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += Pixel(x, y) != color ? 1 : 0;
            }
        }
        return count;
    }
    const std::vector<uint8_t>& Pixels() const { return m_Pixels; }

    // Searches everything logged since the fixture was built, so a count of one after several
    // frames shows that a message was not repeated.
    std::vector<std::string> LogLinesWith(std::string_view text) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_Log) {
            if (line.find(text) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Scene building ---------------------------------------------------------------------------
    engine::Camera* MakeCamera(const char* name, float depth, engine::ClearMode clear, glm::vec4 color = {0, 0, 1, 1})
    {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        auto* camera = object->AddComponent<engine::Camera>();
        camera->SetDepth(depth);
        camera->SetClearMode(clear);
        camera->SetClearColor(color);
        return camera;
    }

    engine::Canvas* MakeCanvas(const char* name, engine::RenderMode mode, int order, engine::Camera* camera = nullptr)
    {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        auto* canvas = object->AddComponent<engine::Canvas>();
        canvas->SetRenderMode(mode);
        canvas->SetSortingOrder(order);
        if (camera) {
            canvas->SetCamera(camera);
            canvas->SetPlaneDistance(10.0f);
        }
        return canvas;
    }

    // A child of parent whose rectangle is given by anchors, in fractions of the parent.
    engine::SceneObject* MakeChild(engine::Component& parent, const char* name, glm::vec2 anchorMin, glm::vec2 anchorMax)
    {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        object->GetTransform()->SetParent(parent.GetTransform(), false);
        engine::LayoutRect* rect = engine::LayoutRect::Ensure(*object);
        rect->SetAnchorMin(anchorMin);
        rect->SetAnchorMax(anchorMax);
        rect->SetPivot({0.5f, 0.5f});
        rect->SetOffsetMin({0.0f, 0.0f});
        rect->SetOffsetMax({0.0f, 0.0f});
        return object;
    }

    // With the default anchors the image covers its whole parent; 0.25 to 0.75 across a 240-pixel
    // parent gives x 60 to 180.
    engine::Image* MakeImage(engine::Component& parent, const char* name, glm::vec4 color,
        glm::vec2 anchorMin = {0, 0}, glm::vec2 anchorMax = {1, 1})
    {
        auto* image = MakeChild(parent, name, anchorMin, anchorMax)->AddComponent<engine::Image>();
        image->SetColor(color);
        return image;
    }

private:
    engine::SdlPlatform* m_Window = nullptr; // owned by the engine
    std::unique_ptr<engine::Engine> m_Engine;
    std::unique_ptr<engine::gl::Renderer> m_Renderer;
    std::vector<uint8_t> m_Pixels;
    std::vector<std::string> m_Log;
    int m_Sink = 0;
};

} // namespace tesk::test
