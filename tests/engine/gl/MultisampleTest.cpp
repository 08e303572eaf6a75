#include "tests/engine/gl/GlFixture.h"

#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace {

using engine::ClearMode;
using engine::RenderMode;

constexpr unsigned kBlue = 0x0000FF;
constexpr unsigned kWhite = 0xFFFFFF;

class MultisampleTest : public tesk::test::GlFixture {
protected:
    // Pixels that mix the red mesh with the blue background: some of each, no green.
    int CountRedBlueBlends() const
    {
        int count = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int r = Channel(x, y, 0), g = Channel(x, y, 1), b = Channel(x, y, 2);
                count += g == 0 && r > 0 && r < 255 && b > 0 && b < 255 ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(MultisampleTest, SlantedMeshEdgesBlendTheirTwoSidesAndUiRectanglesStayCrisp)
{
    MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 1, 1})->GetTransform()->SetPosition({0, 0, -10});
    engine::SceneObject* plane = engine::SceneObject::Create("Plane");
    plane->GetTransform()->SetEulerAngles({0, 0, 20});
    plane->AddComponent<engine::MeshRenderer>(
        std::make_shared<const engine::MeshData>(engine::MakePlane({4, 4})), engine::Material{{1, 0, 0, 1}, {}});
    // A rectangle whose edges fall between pixel centres, in the lower-left corner, away from the
    // plane: x 12.75 to 72.25, y 16.25 to 64.75.
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    engine::Image* panel = MakeImage(*canvas, "Panel", {1, 1, 1, 1}, {0.05f, 0.05f}, {0.3f, 0.2f});
    auto* rect = static_cast<engine::LayoutRect*>(panel->GetTransform());
    rect->SetOffsetMin({0.75f, 0.25f});
    rect->SetOffsetMax({0.25f, 0.75f});
    for (const int samples : {4, 1}) {
        SCOPED_TRACE(samples);
        ReplaceRenderer({.samples = samples});
        ASSERT_TRUE(Ready());
        ASSERT_EQ(Renderer().SampleCount() > 1, samples > 1) << "the GL offers no multisampled target";
        Renderer().Lighting().color = {0, 0, 0};
        Renderer().Lighting().ambient = {1, 1, 1};
        Step();
        const int blends = CountRedBlueBlends();
        if (samples > 1) {
            // Four slanted edges of some 110 pixels each; nearly every row and column they cross
            // has a partly covered pixel.
            EXPECT_GT(blends, 200);
        } else {
            EXPECT_EQ(blends, 0);
        }
        int uiOther = 0;
        for (int y = 4; y < 76; ++y) {
            for (int x = 4; x < 84; ++x) {
                const unsigned pixel = Pixel(x, y);
                uiOther += pixel != kWhite && pixel != kBlue ? 1 : 0;
            }
        }
        EXPECT_EQ(uiOther, 0) << "the UI rectangle's edges blend nothing";
        EXPECT_EQ(Pixel(12, 40), kBlue);
        EXPECT_EQ(Pixel(13, 40), kWhite);
        EXPECT_EQ(Pixel(71, 40), kWhite);
        EXPECT_EQ(Pixel(72, 40), kBlue);
    }
}

} // namespace
