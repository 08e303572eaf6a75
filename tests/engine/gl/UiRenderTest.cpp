/*
 * Draws canvases through the fixture and checks where their pixels land and in what colour, from
 * fills, canvas order and render modes to group alpha, masks, text, sprites and the saved
 * screenshot. Anchors are fractions of the 240 × 320 view that fall on whole pixels, which lets
 * regions be compared exactly. Where a black image named Back lies at the bottom, whatever is not
 * black was drawn by the content under test; the text tests measure that ink. The sprite tests
 * read files written to a temporary folder of their own. A missing font or sprite must give one
 * log line, however many frames run, and a fallback picture.
 */
#include "tests/engine/gl/GlFixture.h"

#include "engine/core/Resources.h"
#include "engine/render/BlurVolume.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Mask.h"
#include "engine/ui/TextLabel.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using engine::ClearMode;
using engine::RenderMode;

constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kRed = 0xFF0000;
constexpr unsigned kGreen = 0x00FF00;
constexpr unsigned kBlue = 0x0000FF;

class UiRenderTest : public tesk::test::GlFixture {};

TEST_F(UiRenderTest, NothingCanBeReadBeforeTheFirstFrameAndTheBlackFullViewImageCoversEverything)
{
    ASSERT_TRUE(Ready());
    MakeCamera("Background", -100.0f, ClearMode::Color, {0, 0, 1, 1});
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 100);
    Step();
    EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, kBlue), 0) << "the background camera clears the whole view";
    MakeImage(*canvas, "Shield", {0, 0, 0, 1});
    Step();
    EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, kBlack), 0);
}

TEST_F(UiRenderTest, FilledImageAtHalfCoversHalfItsRectangleFromItsOrigin)
{
    // lit and dark are x ranges, end excluded, of the white and the black half of the bar.
    struct Case {
        engine::FillOrigin origin;
        int litX0, litX1, darkX0, darkX1;
    };
    // The image is 120 × 80 pixels in the middle of the view: x 60 to 180, y 120 to 200.
    const Case cases[] = {
        {engine::FillOrigin::Left, 60, 120, 120, 180},
        {engine::FillOrigin::Right, 120, 180, 60, 120},
    };
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 0, 1});
    engine::Image* bar = MakeImage(*canvas, "Bar", {1, 1, 1, 1}, {0.25f, 0.375f}, {0.75f, 0.625f});
    bar->SetType(engine::ImageType::Filled);
    bar->SetFillAmount(0.5f);
    // The one bar is reused, so this also shows that a new origin takes effect in the next frame.
    // Half of the 120 pixels is 60: from the left x 60 to 120 is white, from the right 120 to 180.
    for (const Case& c : cases) {
        bar->SetFillOrigin(c.origin);
        Step();
        EXPECT_EQ(CountOther(c.litX0, 120, c.litX1, 200, kWhite), 0) << static_cast<int>(c.origin);
        EXPECT_EQ(CountOther(c.darkX0, 120, c.darkX1, 200, kBlack), 0) << static_cast<int>(c.origin);
        EXPECT_EQ(CountOther(0, 0, kWidth, 120, kBlack), 0);
        EXPECT_EQ(CountOther(0, 200, kWidth, kHeight, kBlack), 0);
    }
}

TEST_F(UiRenderTest, CanvasOfHigherSortingOrderCoversOneOfLowerOrderWhicheverWasMadeFirst)
{
    struct Case {
        RenderMode mode;
        bool higherFirst;
    };
    const Case cases[] = {
        {RenderMode::ScreenSpaceOverlay, true},
        {RenderMode::ScreenSpaceOverlay, false},
        {RenderMode::ScreenSpaceCamera, true},
        {RenderMode::ScreenSpaceCamera, false},
    };
    ASSERT_TRUE(Ready());
    engine::Camera* camera = MakeCamera("UICamera", 0.0f, ClearMode::Color, {0, 0, 1, 1});
    camera->SetOrthographic(true);
    int round = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(round++);
        engine::Camera* byCamera = c.mode == RenderMode::ScreenSpaceCamera ? camera : nullptr;
        engine::Canvas* first = MakeCanvas("First", c.mode, c.higherFirst ? 5 : 1, byCamera);
        engine::Canvas* second = MakeCanvas("Second", c.mode, c.higherFirst ? 1 : 5, byCamera);
        // Red goes to whichever canvas has order 5, so red is the answer in all four cases; green
        // would mean that creation order won, and blue that neither canvas covered the view.
        MakeImage(*first, "Fill", c.higherFirst ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1));
        MakeImage(*second, "Fill", c.higherFirst ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0, 0, 1));
        Step();
        EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, kRed), 0) << "case " << tag;
        // Both canvases go before the next round, where they would otherwise take part in the
        // sorting.
        engine::SceneObject::Destroy(first->GetSceneObject());
        engine::SceneObject::Destroy(second->GetSceneObject());
    }
}

TEST_F(UiRenderTest, CameraSpaceCanvasFillsItsCameraViewAndNothingElse)
{
    ASSERT_TRUE(Ready());
    MakeCamera("Background", -1.0f, ClearMode::Color, {0, 0, 1, 1});
    engine::Camera* right = MakeCamera("Right", 0.0f, ClearMode::DepthOnly);
    right->SetOrthographic(true);
    // Left, bottom, width and height as fractions: x 120 to 240, y 80 to 240. The camera clears
    // depth alone, so blue remains wherever its canvas does not draw.
    right->SetViewport({0.5f, 0.25f, 0.5f, 0.5f});
    right->GetTransform()->SetPosition({500.0f, 0.0f, 0.0f});
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceCamera, 0, right);
    MakeImage(*canvas, "Fill", {0, 1, 0, 1});
    Step();
    EXPECT_EQ(CountOther(120, 80, 240, 240, kGreen), 0);
    EXPECT_EQ(CountOther(0, 0, 120, kHeight, kBlue), 0);
    EXPECT_EQ(CountOther(120, 0, 240, 80, kBlue), 0);
    EXPECT_EQ(CountOther(120, 240, 240, kHeight, kBlue), 0);

    // A perspective camera sees it just the same: it is scaled to the view at its distance.
    right->SetOrthographic(false);
    Step();
    // Kept one pixel off the edges, where the perspective scaling may round either way.
    EXPECT_EQ(CountOther(121, 81, 239, 239, kGreen), 0);
    EXPECT_EQ(CountOther(0, 0, 119, kHeight, kBlue), 0);

    // Without a camera it is drawn as an overlay, over the whole screen.
    canvas->SetCamera(nullptr);
    Step();
    EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, kGreen), 0);
}

TEST_F(UiRenderTest, WorldSpaceCanvasIsSeenByItsCameraAndHiddenWithIt)
{
    ASSERT_TRUE(Ready());
    engine::Camera* camera = MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 1, 1});
    camera->GetTransform()->SetPosition({0, 0, -10});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(8.0f); // 16 units tall: 20 pixels a unit
    auto* canvas = MakeCanvas("Canvas", RenderMode::WorldSpace, 0, camera);
    auto* rect = static_cast<engine::LayoutRect*>(canvas->GetTransform());
    rect->SetSizeDelta({200, 100});
    rect->SetLocalScale({0.02f, 0.02f, 0.02f}); // 4 × 2 units: 80 × 40 pixels
    rect->SetPosition({0, 0, 0});
    MakeImage(*canvas, "Fill", {0, 1, 0, 1});
    Step();
    // Centred on the camera's axis at (120, 160), the 80 × 40 pixels span x 80 to 160 and y 140 to
    // 180. The checks leave out the pixels next to that edge.
    EXPECT_EQ(CountOther(81, 141, 159, 179, kGreen), 0);
    EXPECT_EQ(CountOther(0, 0, kWidth, 139, kBlue), 0);
    EXPECT_EQ(CountOther(0, 181, kWidth, kHeight, kBlue), 0);
    EXPECT_EQ(CountOther(0, 0, 79, kHeight, kBlue), 0);
    // Turning off the camera's object takes its blue clear away as well, so the view is black, not
    // blue.
    camera->GetSceneObject()->SetActive(false);
    Step();
    EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, kBlack), 0) << "no camera, nothing seen";
}

TEST_F(UiRenderTest, GroupAlphaMultipliesThroughTheHierarchyWithTheColourAlpha)
{
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 0, 1});
    engine::SceneObject* group = MakeChild(*canvas, "Group", {0, 0}, {1, 1});
    auto* alpha = group->AddComponent<engine::GroupAlpha>();
    alpha->SetAlpha(0.5f);
    engine::SceneObject* inner = MakeChild(*group->GetTransform(), "Inner", {0, 0}, {1, 1});
    inner->AddComponent<engine::GroupAlpha>()->SetAlpha(0.5f);
    MakeImage(*inner->GetTransform(), "White", {1, 1, 1, 0.5f});
    Step();
    // 0.5 × 0.5 × 0.5 of white over black.
    EXPECT_NEAR(Channel(120, 160, 0), 32, 2);
    // The outer half drops out: 0.5 × 0.5 × 255 is 64.
    alpha->SetEnabled(false);
    Step();
    EXPECT_NEAR(Channel(120, 160, 0), 64, 2) << "a disabled group no longer counts";
}

TEST_F(UiRenderTest, MaskClipsItsSubtreeAndNestedMasksClipToTheirOverlap)
{
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 0, 1});
    // The mask covers x 0 to 120, y 0 to 160; its graphic is not shown.
    engine::Image* window = MakeImage(*canvas, "Window", {0, 0, 1, 1}, {0, 0}, {0.5f, 0.5f});
    auto* mask = window->GetSceneObject()->AddComponent<engine::Mask>();
    // The image's shape still clips; its blue is just not painted, so the window shows the red
    // content alone.
    mask->SetShowGraphic(false);
    // Anchors of -1 and 2 stretch the content to x -120 to 240 and y -160 to 320, enough to cover
    // the view, so black outside the window is the mask's doing.
    engine::Image* content = MakeImage(*window, "Content", {1, 0, 0, 1}, {-1, -1}, {2, 2});
    Step();
    EXPECT_EQ(CountOther(0, 0, 120, 160, kRed), 0);
    EXPECT_EQ(CountOther(120, 0, kWidth, kHeight, kBlack), 0);
    EXPECT_EQ(CountOther(0, 160, 120, kHeight, kBlack), 0);

    // A second mask inside, over x 60 to 180 (beyond the first), leaves only the overlap.
    engine::SceneObject* inner = MakeChild(*window, "Inner", {0.5f, 0}, {1.5f, 1});
    inner->AddComponent<engine::Mask>();
    // The content now hangs under both masks. Its anchors count from the inner rectangle, x 60 to
    // 180, so it spans x -60 to 300 and still covers the view.
    content->GetTransform()->SetParent(inner->GetTransform(), false);
    Step();
    EXPECT_EQ(CountOther(60, 0, 120, 160, kRed), 0);
    EXPECT_EQ(CountOther(0, 0, 60, kHeight, kBlack), 0);
    EXPECT_EQ(CountOther(120, 0, kWidth, kHeight, kBlack), 0);

    // Siblings after a mask are not clipped by it: the stencil is back where it was.
    MakeImage(*canvas, "After", {0, 1, 0, 1}, {0.5f, 0.5f}, {1, 1});
    Step();
    // This quarter lies outside the area the masks left open, so a clip left over from them would
    // hide it.
    EXPECT_EQ(CountOther(120, 160, kWidth, kHeight, kGreen), 0);
    mask->SetEnabled(false);
    inner->SetActive(false);
    Step();
    EXPECT_EQ(Pixel(230, 10), kBlack) << "the inactive subtree is not drawn";
}

// Ink (pixels not black) inside and outside a rectangle, and its bounding box.
struct Ink {
    int inside = 0, outside = 0;
    // The start values lie beyond the view, so the first inked pixel sets all four. Without ink
    // the maximum stays below the minimum, and a height taken from them is negative.
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

class TextRenderTest : public UiRenderTest {
protected:
    // Scans the whole view, not just the rectangle, so that stray ink is found. The rectangle
    // leaves out x1 and y1, while the bounding box includes its last pixels. Soft glyph edges
    // count, since whatever is not exactly black is ink; the scene therefore needs a black
    // background.
    Ink Measure(int x0, int y0, int x1, int y1) const
    {
        Ink ink;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (Pixel(x, y) == kBlack) {
                    continue;
                }
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                (in ? ink.inside : ink.outside)++;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
        return ink;
    }
};

TEST_F(TextRenderTest, TextIsDrawnInsideItsRectangleWhereItsAlignmentPutsIt)
{
    struct Case {
        engine::TextAlignment alignment;
        int column; // 0 left, 1 centre, 2 right
        int row;    // 0 upper, 1 middle, 2 lower
    };
    const Case cases[] = {
        {engine::TextAlignment::UpperLeft, 0, 0},
        {engine::TextAlignment::MiddleCenter, 1, 1},
        {engine::TextAlignment::LowerRight, 2, 2},
    };
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 0, 1});
    // The rectangle: x 24 to 216, y 96 to 224.
    engine::SceneObject* object = MakeChild(*canvas, "Caption", {0.1f, 0.3f}, {0.9f, 0.7f});
    auto* label = object->AddComponent<engine::TextLabel>();
    label->SetText("Level 12");
    label->SetFontSize(24);
    label->SetColor({1, 1, 1, 1});
    for (const Case& c : cases) {
        label->SetAlignment(c.alignment);
        Step();
        const Ink ink = Measure(24, 96, 216, 224);
        EXPECT_GT(ink.inside, 100) << "case " << c.column << c.row;
        EXPECT_EQ(ink.outside, 0);
        // A line of 24-unit text is well under half the rectangle's width and height.
        const float centreX = (ink.minX + ink.maxX) * 0.5f;
        const float centreY = (ink.minY + ink.maxY) * 0.5f;
        // column and row index these two tables. Rows run downwards while y runs upwards, so row 0
        // is near 224. The vertical ranges, 200 to 220, 150 to 170 and 100 to 120, do not meet, so
        // a wrong row fails; left (up to 104) and right (from 136) are apart as well.
        const float expectX[] = {24 + 40, 120, 216 - 40};
        const float expectY[] = {224 - 14, 160, 96 + 14};
        EXPECT_NEAR(centreX, expectX[c.column], 40) << "case " << c.column << c.row;
        EXPECT_NEAR(centreY, expectY[c.row], 10) << "case " << c.column << c.row;
    }
}

TEST_F(TextRenderTest, LongTextWrapsAtSpacesToStayInItsRectangle)
{
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 0, 1});
    engine::SceneObject* object = MakeChild(*canvas, "Caption", {0.25f, 0.25f}, {0.75f, 0.75f});
    auto* label = object->AddComponent<engine::TextLabel>();
    // Too long for the 120-pixel width at this size, so without a break ink would fall outside.
    label->SetText("one two three four five six");
    label->SetFontSize(16);
    label->SetAlignment(engine::TextAlignment::UpperLeft);
    Step();
    const Ink ink = Measure(60, 80, 180, 240);
    EXPECT_GT(ink.inside, 100);
    EXPECT_EQ(ink.outside, 0);
    // One line of 16-unit text is under 17 pixels of ink from top to bottom.
    EXPECT_GT(ink.maxY - ink.minY, 24) << "more than one line";
}

// The text ends inside a sequence, where a decoder that went by the lead byte alone would read
// past the end. The checks ask for some ink and for none outside the rectangle, not for what the
// replacements look like.
TEST_F(TextRenderTest, BrokenUtf8DrawsReplacementsAndStaysInItsRectangle)
{
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 0, 1});
    auto* label = MakeChild(*canvas, "Caption", {0.25f, 0.25f}, {0.75f, 0.75f})->AddComponent<engine::TextLabel>();
    // A stray continuation byte, a cut-off three-byte sequence at the very end.
    label->SetText(std::string("ok \x80 \xC3\xA9 \xE2\x82"));
    label->SetFontSize(20);
    Step();
    const Ink ink = Measure(60, 80, 180, 240);
    EXPECT_GT(ink.inside, 50);
    EXPECT_EQ(ink.outside, 0);
}

TEST_F(TextRenderTest, GlyphsBeyondTheAtlasAppearOnceItHasGrown)
{
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 0, 1});
    auto* label = MakeChild(*canvas, "Caption", {0, 0}, {1, 1})->AddComponent<engine::TextLabel>();
    // Far more glyphs of 200 pixels than one 1024-pixel atlas holds. Aligned right, the view shows
    // the last ones: those that did not fit.
    label->SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    label->SetFontSize(200);
    label->SetAlignment(engine::TextAlignment::MiddleRight);
    // Growing may take more than one frame; four give it time, and the picture is then expected to
    // hold still.
    Step(4);
    const std::vector<uint8_t> settled = Pixels();
    Step();
    EXPECT_EQ(Pixels(), settled) << "every glyph has a place: nothing flickers";
    // An unchanging empty picture would pass the comparison, so ink is required too.
    EXPECT_GT(Measure(0, 0, kWidth, kHeight).inside, 1000);
}

TEST_F(TextRenderTest, MissingFontIsOneLogLineAndTheDefaultFontDrawsInstead)
{
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 0, 1});
    auto* label = MakeChild(*canvas, "Caption", {0, 0}, {1, 1})->AddComponent<engine::TextLabel>();
    label->SetText("Next");
    label->SetFontSize(30);
    label->SetFontPath("Fonts/NoSuchFont");
    Step(3);
    EXPECT_EQ(LogLinesWith("Fonts/NoSuchFont.ttf").size(), 1u);
    EXPECT_GT(Measure(0, 0, kWidth, kHeight).inside, 50);
}

class SpriteTest : public UiRenderTest {
protected:
    // Runs after the fixture's constructor, so the engine is already up when the resource root
    // moves to this folder. The process id in the name keeps test programs running side by side
    // apart.
    SpriteTest()
        : m_Folder(std::filesystem::temp_directory_path() / ("gl-sprites-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_Folder / "Sprites");
        engine::Resources::SetRoot(m_Folder);
        // 2 × 2: red on the top row, green on the bottom row.
        const unsigned char pixels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
        stbi_write_png((m_Folder / "Sprites/Split.png").string().c_str(), 2, 2, 4, pixels, 8);
        std::ofstream(m_Folder / "Sprites/Broken.png") << "not a picture";
        // The signature and a header that declares 24000 x 24000 grey pixels (2.3 GB as RGBA), no data.
        const unsigned char huge[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
            0, 0, 0x5d, 0xc0, 0, 0, 0x5d, 0xc0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
        // Binary mode and an explicit size, because the data holds zero bytes and line-end
        // characters that must reach the file unchanged.
        std::ofstream(m_Folder / "Sprites/Huge.png", std::ios::binary).write(reinterpret_cast<const char*>(huge), sizeof huge);
        // A folder with a picture's name: the path exists, but there is no file to read.
        std::filesystem::create_directories(m_Folder / "Sprites/Folder.png");
    }
    ~SpriteTest() override { std::filesystem::remove_all(m_Folder); }

    std::filesystem::path m_Folder;
};

TEST_F(SpriteTest, SpriteIsDrawnUprightAndTintedByTheColour)
{
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    engine::Image* image = MakeImage(*canvas, "Picture", {1, 1, 1, 1});
    image->SetSpritePath("Sprites/Split");
    Step();
    // Stretched over the view, the top row of the sprite fills y 160 to 320. The samples lie far
    // from the middle, where the two rows may blend.
    EXPECT_EQ(Pixel(120, 300), kRed);
    EXPECT_EQ(Pixel(120, 20), kGreen);
    image->SetColor({0, 0, 1, 1});
    Step();
    EXPECT_EQ(Pixel(120, 300), kBlack) << "red times blue";
}

TEST_F(SpriteTest, MissingOrBrokenSpriteIsOneLogLineAndAPlainColourRectangle)
{
    struct Case {
        // path is what the image is given; file is the text its log line must contain.
        const char* path;
        const char* file;
    };
    const Case cases[] = {{"Sprites/Absent", "Sprites/Absent.png"}, {"Sprites/Broken", "Sprites/Broken.png"},
        {"Sprites/Huge", "Sprites/Huge.png: sprite: 24000 x 24000 pixels, more than 4096 on a side"}, {"Sprites/Folder", "Sprites/Folder.png"},
        {"../Sprites/Split", "../Sprites/Split"}};
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    engine::Image* image = MakeImage(*canvas, "Picture", {0, 1, 0, 1});
    // The log is not cleared between cases, so a path added here must not occur in another case's
    // line.
    for (const Case& c : cases) {
        image->SetSpritePath(c.path);
        Step(3);
        EXPECT_EQ(LogLinesWith(c.file).size(), 1u) << c.file;
        // path is contained in file, so this also counts lines that name the sprite in other
        // words.
        EXPECT_EQ(LogLinesWith(c.path).size(), 1u) << "one line in all for " << c.file;
        EXPECT_EQ(CountOther(0, 0, kWidth, kHeight, kGreen), 0) << c.file;
    }
}

TEST_F(UiRenderTest, ScreenshotIsTheLastFrameTopRowFirst)
{
    ASSERT_TRUE(Ready());
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Back", {0, 0, 1, 1});
    MakeImage(*canvas, "Top", {1, 0, 0, 1}, {0, 0.9f}, {1, 1});
    Step();
    const auto file = std::filesystem::temp_directory_path() / ("gl-shot-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(Renderer().SavePng(file));
    int width = 0, height = 0, channels = 0;
    // The 4 asks for RGBA whatever the file holds, so the offsets below can count four bytes a
    // pixel.
    unsigned char* png = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(png[0], 255) << "the red band is at the top";
    EXPECT_EQ(png[2], 0);
    // The lower-right pixel: (320 × 240 - 1) × 4 = 307196.
    const size_t last = (static_cast<size_t>(height) * static_cast<size_t>(width) - 1) * 4;
    EXPECT_EQ(png[last], 0);
    EXPECT_EQ(png[last + 2], 255);
    EXPECT_EQ(png[last + 3], 255) << "opaque";
    stbi_image_free(png);
    std::filesystem::remove(file);

    // SavePng does not make the folder; it returns false and logs. The first file's name has the
    // process id before .png, so it cannot match the search for shot.png.
    EXPECT_FALSE(Renderer().SavePng(std::filesystem::temp_directory_path() / "gl-no-such-folder" / "shot.png"));
    EXPECT_EQ(LogLinesWith("shot.png").size(), 1u);
}

} // namespace
