#include "tests/engine/gl/GlFixture.h"

#include "engine/anim/AnimationModule.h"
#include "engine/core/Time.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiModule.h"

namespace {

using engine::ClearMode;
using engine::RenderMode;

constexpr unsigned kRed = 0xFF0000;
constexpr unsigned kGreen = 0x00FF00;

// Recolours its image in the animation step: green on even frames, red on odd ones, so a picture
// one frame behind shows the other colour.
class FrameColour : public engine::Cloneable<FrameColour, engine::AnimatedComponent> {
public:
    engine::Ref<engine::Image> target;

    void StepAnimation(float) override
    {
        if (engine::Image* image = target.Get()) {
            const bool even = engine::Time::FrameCount() % 2 == 0;
            image->SetColor(even ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0, 0, 1));
        }
    }
};

// Widens its panel in the animation step on odd frames, so a layout one frame behind places what
// is anchored to the panel's edge where the last frame had it.
class PanelWidth : public engine::Cloneable<PanelWidth, engine::AnimatedComponent> {
public:
    engine::Ref<engine::LayoutRect> target;

    void StepAnimation(float) override
    {
        if (engine::LayoutRect* rect = target.Get()) {
            const bool even = engine::Time::FrameCount() % 2 == 0;
            rect->SetSizeDelta(even ? glm::vec2(100, 100) : glm::vec2(200, 100));
        }
    }
};

class FrameOrderTest : public tesk::test::GlFixture {};

TEST_F(FrameOrderTest, WhatTheAnimationStepSetsIsInThatFramesPicture)
{
    // The renderer was attached before the animation module exists: the frame order, not the
    // order of creation, puts drawing last.
    ASSERT_TRUE(Ready());
    ASSERT_EQ(Engine().FindModule<engine::AnimationModule>(), nullptr);
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    engine::Image* image = MakeImage(*canvas, "Image", {0, 0, 1, 1});
    engine::SceneObject::Create("Colour")->AddComponent<FrameColour>()->target = image;
    for (int frame = 0; frame < 4; ++frame) {
        Step();
        const unsigned expected = engine::Time::FrameCount() % 2 == 0 ? kGreen : kRed;
        EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), expected) << "frame " << engine::Time::FrameCount();
    }
}

TEST_F(FrameOrderTest, TheLayoutOfAnAnimatedSizeIsInThatFramesPicture)
{
    // The UI module, and with it the layout, exists before the animation module: the layout still
    // works from this frame's pose.
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    ASSERT_NE(Engine().FindModule<engine::UiModule>(), nullptr);
    ASSERT_EQ(Engine().FindModule<engine::AnimationModule>(), nullptr);
    engine::SceneObject* panel = MakeChild(*canvas, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f});
    engine::LayoutRect* panelRect = engine::LayoutRect::Ensure(*panel);
    panelRect->SetSizeDelta({100, 100});
    // A dot on the panel's right edge.
    engine::Image* dot = MakeImage(*panelRect, "Dot", {0, 1, 0, 1}, {1.0f, 0.5f}, {1.0f, 0.5f});
    engine::LayoutRect::Ensure(*dot->GetSceneObject())->SetSizeDelta({10, 10});
    engine::SceneObject::Create("Width")->AddComponent<PanelWidth>()->target = panelRect;
    for (int frame = 0; frame < 4; ++frame) {
        Step();
        const bool even = engine::Time::FrameCount() % 2 == 0;
        const int x = kWidth / 2 + (even ? 50 : 100);
        EXPECT_EQ(Pixel(x, kHeight / 2), kGreen) << "frame " << engine::Time::FrameCount();
    }
}

} // namespace
