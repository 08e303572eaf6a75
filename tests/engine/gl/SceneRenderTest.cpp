/*
 * Builds small 3D and UI scenes, runs frames through the fixture and compares single pixels or
 * whole regions with colours worked out by hand. The tests go from camera order and lighting over
 * outlines, depth and particles to window size and blur. Where a mesh's exact colour matters, the
 * directed light is switched off and ambient set to white, so the mesh shows its material's own
 * colour. Several tests change one thing between two frames, so the earlier frame is the reference
 * for the later one.
 */
#include "tests/engine/gl/GlFixture.h"

#include "engine/render/BlurVolume.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/TextLabel.h"

#include <SDL.h>

namespace {

using engine::ClearMode;
using engine::RenderMode;

constexpr unsigned kBlack = 0x000000;
constexpr unsigned kRed = 0xFF0000;

class SceneRenderTest : public tesk::test::GlFixture {
protected:
    // Moves the data into a shared mesh that is const from here on, so a test has to alter the
    // data before this call. The returned renderer is for changing the material or the transform
    // between frames.
    engine::MeshRenderer* MakeMesh(const char* name, engine::MeshData data, glm::vec4 color, glm::vec3 position)
    {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        object->GetTransform()->SetPosition(position);
        auto mesh = std::make_shared<const engine::MeshData>(std::move(data));
        return object->AddComponent<engine::MeshRenderer>(mesh, engine::Material{color, {}});
    }
};

TEST_F(SceneRenderTest, CamerasDrawInDepthOrderWithTheirClearModesInTheirViewports)
{
    ASSERT_TRUE(Ready());
    // Made in reverse order: depth, not creation, decides.
    engine::Camera* top = MakeCamera("Top", 5.0f, ClearMode::Color, {0, 1, 0, 1});
    // The left half: x 0 to 120 of 240. The camera's clear is confined to it, so red stays on the
    // right.
    top->SetViewport({0.0f, 0.0f, 0.5f, 1.0f});
    MakeCamera("Bottom", 0.0f, ClearMode::Color, {1, 0, 0, 1});
    // Drawn last, yet it leaves the picture as it is while its mode is Nothing; its blue covers
    // the whole view once the mode becomes Color.
    engine::Camera* none = MakeCamera("Nothing", 10.0f, ClearMode::Nothing, {0, 0, 1, 1});
    Step();
    EXPECT_EQ(CountOther(0, 0, 120, kHeight, 0x00FF00), 0);
    EXPECT_EQ(CountOther(120, 0, kWidth, kHeight, kRed), 0);
    none->SetClearMode(ClearMode::Color);
    Step();
    EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, 0x0000FF), 0);
    none->SetEnabled(false);
    top->SetViewport({0.0f, 0.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, kRed), 0) << "an empty viewport draws nothing";
}

// The plane's pixel is white times the sum of ambient and the light colour, the latter weighted by
// how squarely the light meets the face. The direction is the way the light travels.
TEST_F(SceneRenderTest, MeshIsLitByTheLightAndBackFacesAreNotDrawn)
{
    ASSERT_TRUE(Ready());
    MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 0, 1})->GetTransform()->SetPosition({0, 0, -10});
    // Faces the camera (-z) and fills the middle of the view.
    engine::MeshRenderer* plane = MakeMesh("Plane", engine::MakePlane({4, 4}), {1, 1, 1, 1}, {0, 0, 0});
    Renderer().Lighting().direction = {0, 0, 1}; // straight at the plane's face
    Renderer().Lighting().color = {0.5f, 0.5f, 0.5f};
    Renderer().Lighting().ambient = {0.25f, 0.25f, 0.25f};
    Step();
    // 0.25 + 0.5 is 0.75, and 0.75 × 255 is 191; from behind, 0.25 × 255 gives the 64 below.
    EXPECT_NEAR(Channel(120, 160, 0), 191, 2) << "ambient plus full diffuse";
    EXPECT_EQ(Pixel(2, 2), kBlack);

    Renderer().Lighting().direction = {0, 0, -1}; // from behind
    Step();
    EXPECT_NEAR(Channel(120, 160, 0), 64, 2) << "ambient only";

    // Turned half round, the plane shows the camera its back. It still counts as one mesh, because
    // the count follows what is in view, not which faces survive.
    plane->GetTransform()->SetEulerAngles({0, 180, 0});
    Step();
    EXPECT_EQ(Pixel(120, 160), kBlack) << "seen from behind";
    EXPECT_EQ(Renderer().LastFrame().meshes, 1);

    plane->GetTransform()->SetPosition({0, 0, -20});
    Step();
    EXPECT_EQ(Renderer().LastFrame().meshes, 0) << "behind the camera it is culled";
}

// A sticker's light edge: a border in its own colour around the silhouette, the mesh itself
// unchanged inside it.
TEST_F(SceneRenderTest, AnOutlineDrawsABorderAroundTheSilhouetteOnly)
{
    ASSERT_TRUE(Ready());
    MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 0, 1})->GetTransform()->SetPosition({0, 0, -10});
    engine::MeshRenderer* box = MakeMesh("Box", engine::MakeBox({2, 2, 2}), {1, 0, 0, 1}, {0, 0, 0});
    Renderer().Lighting().direction = {0, 0, 1};
    Renderer().Lighting().color = {1, 1, 1};
    Renderer().Lighting().ambient = {0, 0, 0};
    Step();
    const int cx = kWidth / 2;
    const int cy = kHeight / 2;
    // Find the box's right edge on the middle row, then look just past it.
    int edge = cx;
    // Stops at the last column, so edge + 1 stays inside the row. The assertion after it keeps
    // edge at 231 or less, which leaves room for the look at edge + 3.
    while (edge < kWidth - 1 && Pixel(edge + 1, cy) != kBlack) {
        ++edge;
    }
    ASSERT_LT(edge, kWidth - 8);
    EXPECT_EQ(Pixel(edge + 3, cy), kBlack);
    const unsigned inside = Pixel(cx, cy);

    engine::Material material = box->GetMaterial();
    material.outlineWidth = 0.3f; // 30% wider and higher: a ring well past the box's face
    material.outlineColor = {1, 1, 1, 1};
    box->SetMaterial(material);
    Step();
    EXPECT_EQ(Pixel(edge + 3, cy), 0xFFFFFFu) << "the border just outside the silhouette";
    EXPECT_EQ(Pixel(cx, cy), inside) << "the mesh itself is drawn as before";
    EXPECT_EQ(Pixel(2, 2), kBlack) << "nothing far from it";
}

TEST_F(SceneRenderTest, NearerMeshHidesFartherOneAndSeeThroughBlendsOver)
{
    ASSERT_TRUE(Ready());
    MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 0, 1})->GetTransform()->SetPosition({0, 0, -10});
    Renderer().Lighting().color = {0, 0, 0};
    Renderer().Lighting().ambient = {1, 1, 1};
    // The nearer one is made first, so draw order alone would put the farther one on top.
    engine::MeshRenderer* nearBox = MakeMesh("Near", engine::MakeBox({2, 2, 2}), {1, 0, 0, 1}, {0, 0, 0});
    MakeMesh("Far", engine::MakeBox({6, 6, 2}), {0, 0, 1, 1}, {0, 0, 5});
    Step();
    EXPECT_EQ(Pixel(120, 160), kRed);
    // Forty pixels above the middle, past the near box's top edge; the blue byte alone is
    // compared.
    EXPECT_EQ(Pixel(120, 200) & 0xFF, 0xFFu) << "the far box shows around it";
    // Half see-through, the near box has to be blended over the far one although it was made
    // first: 0.5 × 255 of red and 0.5 × 255 of blue, about 128 each. Drawn before the far box, it
    // would have mixed with the black background instead.
    nearBox->GetMaterial().color = {1, 0, 0, 0.5f};
    Step();
    EXPECT_NEAR(Channel(120, 160, 0), 128, 2);
    EXPECT_NEAR(Channel(120, 160, 2), 128, 2);
}

TEST_F(SceneRenderTest, CameraCanvasBehindAMeshIsHiddenByItAndOneInFrontCoversIt)
{
    ASSERT_TRUE(Ready());
    engine::Camera* camera = MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 0, 1});
    camera->GetTransform()->SetPosition({0, 0, -10});
    Renderer().Lighting().color = {0, 0, 0};
    Renderer().Lighting().ambient = {1, 1, 1};
    MakeMesh("Piece", engine::MakePlane({2, 2}), {1, 0, 0, 1}, {0, 0, 0}); // 10 units away
    engine::Canvas* board = MakeCanvas("Board", RenderMode::ScreenSpaceCamera, 0, camera);
    // Replaces the 10 units MakeCanvas set, which would put the board level with the piece.
    board->SetPlaneDistance(20.0f);
    MakeImage(*board, "Fill", {0, 0, 1, 1});
    // A burst between the board and the camera shows over the board.
    engine::SceneObject* burstObject = engine::SceneObject::Create("Burst");
    burstObject->GetTransform()->SetPosition({0, 3, 0});
    engine::ParticleSettings settings;
    settings.count = 1;
    settings.speed = 0.0f;
    settings.size = 1.0f;
    settings.colorStart = settings.colorEnd = {0, 1, 0, 1};
    burstObject->AddComponent<engine::ParticleEffect>(settings)->Play();
    Step(2);
    EXPECT_EQ(Pixel(120, 160), kRed) << "the piece lies in front of the board";
    EXPECT_EQ(Pixel(5, 5), 0x0000FFu) << "the board fills the rest of the view";
    // 3 units up at 10 units away, with 5.77 units from the middle to the top edge: 83 pixels up.
    EXPECT_EQ(Pixel(120, 243), 0x00FF00u) << "the burst is in front of the board";
    board->SetPlaneDistance(5.0f);
    Step();
    EXPECT_EQ(Pixel(120, 160), 0x0000FFu) << "now the board is in front of the piece";
}

TEST_F(SceneRenderTest, MeshWithIndicesPastItsVerticesIsOneLogLineAndIsNotDrawn)
{
    ASSERT_TRUE(Ready());
    MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 0, 1})->GetTransform()->SetPosition({0, 0, -10});
    engine::MeshData broken = engine::MakePlane({4, 4});
    // Index 4 now names vertex 99, which the plane does not have; the log line quotes both numbers
    // and the object's name.
    broken.indices[4] = 99;
    MakeMesh("Broken", std::move(broken), {1, 1, 1, 1}, {0, 0, 0});
    MakeMesh("Empty", engine::MeshData{}, {1, 1, 1, 1}, {0, 0, 0});
    // Three frames, so a complaint repeated in each frame would be counted three times.
    Step(3);
    EXPECT_EQ(LogLinesWith("Broken: mesh: indices[4] is 99").size(), 1u);
    EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, kBlack), 0);
}

TEST_F(SceneRenderTest, ParticlesAreDrawnAsQuadsFacingTheCamera)
{
    ASSERT_TRUE(Ready());
    engine::Camera* camera = MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 0, 1});
    camera->GetTransform()->SetPosition({10, 0, 0});
    camera->GetTransform()->SetEulerAngles({0, -90, 0}); // looking along -x, at the origin
    engine::SceneObject* object = engine::SceneObject::Create("Burst");
    engine::ParticleSettings settings;
    settings.count = 1;
    settings.speed = 0.0f;
    settings.size = 2.0f;
    // Long enough for the particle to outlive the few frames run here, so its disappearance at the
    // end comes from Stop().
    settings.lifetime = 10.0f;
    settings.colorStart = settings.colorEnd = {1, 0, 0, 1};
    auto* effect = object->AddComponent<engine::ParticleEffect>(settings);
    Step();
    EXPECT_EQ(Pixel(120, 160), kBlack);
    effect->Play();
    Step(2);
    EXPECT_EQ(Pixel(120, 160), kRed) << "a quad seen side-on would be invisible";
    effect->Stop();
    Step();
    EXPECT_EQ(Pixel(120, 160), kBlack);
}

TEST_F(SceneRenderTest, ResizedWindowIsDrawnAtItsNewSize)
{
    ASSERT_TRUE(Ready());
    engine::Camera* camera = MakeCamera("Main", 0.0f, ClearMode::Color, {1, 0, 0, 1});
    camera->SetViewport({0.5f, 0.0f, 0.5f, 1.0f});
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Corner", {0, 1, 0, 1}, {0, 0.9f}, {0.1f, 1});
    SDL_SetWindowSize(static_cast<engine::SdlPlatform&>(Engine().GetPlatform()).Window(), 400, 200);
    // The engine is stepped directly because the fixture's Step() expects 240 × 320; for the same
    // reason the pixels are read into a local buffer and indexed by the new width.
    Engine().Step();
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(Renderer().ReadPixels(pixels, width, height));
    ASSERT_EQ(width, 400);
    ASSERT_EQ(height, 200);
    const auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return (unsigned(pixels[i]) << 16) | (unsigned(pixels[i + 1]) << 8) | unsigned(pixels[i + 2]);
    };
    EXPECT_EQ(at(399, 0), kRed);
    // Half of 400 is 200, so x 199 is the last column outside the viewport. The old width would
    // have put the edge at 120.
    EXPECT_EQ(at(199, 0), kBlack) << "the camera's half follows the new width";
    // The corner image starts at 0.9 × 200 = 180: y 195 is inside it, 175 below it.
    EXPECT_EQ(at(5, 195), 0x00FF00u) << "the overlay follows the new height";
    EXPECT_EQ(at(5, 175), kBlack);
}

class BlurTest : public SceneRenderTest {};

TEST_F(BlurTest, BlurChangesWhatLiesUnderTheTopCameraAndNotItsOwnContent)
{
    ASSERT_TRUE(Ready());
    // Below: sharp vertical stripes, 8 pixels wide, seen by the lower UI camera.
    engine::Camera* lower = MakeCamera("UICamera", 10.0f, ClearMode::Color, {0, 0, 0, 1});
    lower->SetOrthographic(true);
    lower->GetTransform()->SetPosition({-1000, 0, 0});
    auto* below = MakeCanvas("Below", RenderMode::ScreenSpaceCamera, 0, lower);
    // 240 / 15 makes a stripe every 16 pixels, lit for 240 / 30 = 8 of them.
    for (int i = 0; i < 15; ++i) {
        const float x = static_cast<float>(i) / 15.0f;
        MakeImage(*below, "Stripe", {1, 1, 1, 1}, {x, 0}, {x + 1.0f / 30.0f, 1});
    }
    // Above: a red card over the upper half, seen by the top camera.
    engine::Camera* topCamera = MakeCamera("UITopCamera", 20.0f, ClearMode::DepthOnly);
    // This camera clears depth but not colour, so the stripes stay visible beneath the card.
    topCamera->SetOrthographic(true);
    topCamera->GetTransform()->SetPosition({1000, 0, 0});
    auto* above = MakeCanvas("Above", RenderMode::ScreenSpaceCamera, 0, topCamera);
    MakeImage(*above, "Card", {1, 0, 0, 1}, {0, 0.5f}, {1, 1});
    engine::SceneObject* volume = engine::SceneObject::Create("BlurVolume");
    volume->AddComponent<engine::BlurVolume>();
    volume->SetActive(false);
    Step();
    // A copy, because the next Step() refills the fixture's buffer.
    const std::vector<uint8_t> sharp = Pixels();

    volume->SetActive(true);
    Step();
    EXPECT_TRUE(Renderer().LastFrame().blurred);
    int changedBelow = 0;
    int grey = 0;
    // Rows 0 to 149 stop short of the card, which begins at y 160. Half of these 36000 pixels is
    // the 18000 asked for below; grey means clearly neither black nor white, as no pixel of a
    // sharp stripe is.
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int value = Channel(x, y, 0);
            const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
            changedBelow += value != sharp[at] ? 1 : 0;
            grey += value > 40 && value < 215 ? 1 : 0;
        }
    }
    EXPECT_GT(changedBelow, 150 * kWidth / 2) << "most of the stripes lose their edges";
    EXPECT_GT(grey, 150 * kWidth / 2);
    EXPECT_EQ(CountOther(0, 160, kWidth, kHeight, kRed), 0) << "the top camera's card stays sharp";

    volume->SetActive(false);
    Step();
    // Byte for byte the first picture: the blur leaves nothing behind once it is off.
    EXPECT_EQ(Pixels(), sharp);
}

// A thin line blurred fades off smoothly to its side: no texel of the quarter-size target is
// skipped, which would print a grid of bumps.
TEST_F(BlurTest, AThinLineFadesOffWithoutBumps)
{
    ASSERT_TRUE(Ready());
    engine::Camera* lower = MakeCamera("UICamera", 10.0f, ClearMode::Color, {0, 0, 0, 1});
    lower->SetOrthographic(true);
    lower->GetTransform()->SetPosition({-1000, 0, 0});
    auto* below = MakeCanvas("Below", RenderMode::ScreenSpaceCamera, 0, lower);
    // 8 pixels wide: two texels of the quarter-size target.
    MakeImage(*below, "Line", {1, 1, 1, 1}, {112.0f / kWidth, 0}, {120.0f / kWidth, 1});
    engine::Camera* top = MakeCamera("UITopCamera", 20.0f, ClearMode::DepthOnly);
    top->SetOrthographic(true);
    top->GetTransform()->SetPosition({1000, 0, 0});
    // Left empty, so the row measured below shows the blurred line and nothing over it.
    MakeCanvas("Above", RenderMode::ScreenSpaceCamera, 0, top);
    engine::SceneObject::Create("BlurVolume")->AddComponent<engine::BlurVolume>();
    Step();
    ASSERT_TRUE(Renderer().LastFrame().blurred);
    EXPECT_GT(Channel(116, 160, 0), 30) << "the line is still there, spread";
    // x 130 is ten pixels past the line's edge at 120, where a sharp picture would be black.
    EXPECT_GT(Channel(130, 160, 0), 0) << "and reaches out";
    for (int x = 117; x < 170; ++x) {
        // Walking right from the line, a pixel may exceed its left neighbour by one, which allows
        // for rounding to 8 bits.
        EXPECT_LE(Channel(x, 160, 0), Channel(x - 1, 160, 0) + 1) << "a bump at x " << x;
    }
}

} // namespace
