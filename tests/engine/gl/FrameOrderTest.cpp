#include "tests/engine/gl/GlFixture.h"

#include "engine/anim/AnimationModule.h"
#include "engine/core/Time.h"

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

} // namespace
