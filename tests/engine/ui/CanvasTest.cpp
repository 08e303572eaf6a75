/*
 * Checks how a canvas sizes and places itself for a given screen, scaler and camera, and where the
 * elements under it end up. A test sets the screen first, builds canvases and cameras, then
 * compares unit sizes, poses and screen rectangles with worked numbers. Many reads follow a setter
 * with no frame between them, so layout has to be current on reading; other tests call Step to
 * exercise the frame's layout pass. The last test feeds in empty or degenerate views, which must
 * still give finite values and the expected pointer hits.
 */
#include "engine/ui/Canvas.h"

#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using engine::Camera;
using engine::Canvas;
using engine::CanvasScaler;
using engine::LayoutRect;
using engine::Rect;
using engine::RenderMode;
using engine::SceneObject;

// One infinite or not-a-number component fails the whole vector, so a division by zero on a single
// axis is enough to be noticed.
bool Finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class CanvasTest : public tesk::test::EngineFixture {
protected:
    // Runs a frame after the change, so canvases made afterwards start from the new size. Call it
    // before building the scene of a test.
    void SetScreen(int width, int height)
    {
        Platform().SetScreen(width, height, 160.0f);
        Step();
    }

    // The yaw is in degrees about the vertical axis. Projection, viewport and size keep the
    // component's defaults until the test sets them.
    Camera* MakeCamera(glm::vec3 position, float yaw = 0.0f)
    {
        SceneObject* object = SceneObject::Create("Camera");
        object->GetTransform()->SetPosition(position);
        object->GetTransform()->SetEulerAngles({0.0f, yaw, 0.0f});
        return object->AddComponent<Camera>();
    }

    // The screen points of the canvas's lower-left and upper-right corners, through its camera.
    std::array<glm::vec3, 2> CornersOnScreen(Canvas* canvas)
    {
        std::array<glm::vec3, 4> corners;
        canvas->GetLayoutRect()->GetWorldCorners(corners);
        const Camera* camera = canvas->GetCamera();
        // The z of a screen point is its depth in front of the camera, which lets a caller check
        // the plane distance as well as the position.
        return {camera->WorldToScreenPoint(corners[0]), camera->WorldToScreenPoint(corners[2])};
    }
};

// A scaler picks a factor of pixels per unit, and the canvas size is the screen size divided by
// it. With match 1 the heights decide: 1920 / 1136 = 1.690, and 1080 / 1.690 = 639 units of width.
// With match 0 the widths decide: 1080 / 640 = 1.6875, and 2340 / 1.6875 = 1386.667 units of
// height.
TEST_F(CanvasTest, ScalerMatchGivesTheCanvasItsUnits)
{
    struct Case {
        int width;
        int height;
        bool scaler;
        glm::vec2 reference;
        // Weighs the two axes: 0 follows the width ratio, 1 the height ratio, and values between
        // blend the logarithms of both.
        float match;
        glm::vec2 units;
    };
    const Case cases[] = {
        {1080, 1920, false, {0.0f, 0.0f}, 0.0f, {1080.0f, 1920.0f}},
        {1080, 1920, true, {640.0f, 1136.0f}, 1.0f, {639.0f, 1136.0f}},
        {1080, 2340, true, {640.0f, 1136.0f}, 0.0f, {640.0f, 1386.667f}},
        {1536, 2048, true, {640.0f, 1136.0f}, 1.0f, {852.0f, 1136.0f}},
        // Half-way in log space: the factor is the geometric mean of 2 and 1.
        {1000, 500, true, {500.0f, 500.0f}, 0.5f, {707.107f, 353.553f}},
    };
    for (const Case& c : cases) {
        SetScreen(c.width, c.height);
        Canvas* canvas = tesk::test::MakeCanvas("Canvas");
        // Without a scaler one unit is one pixel, so the first case expects the screen size
        // itself.
        if (c.scaler) {
            auto* scaler = canvas->GetSceneObject()->AddComponent<CanvasScaler>();
            scaler->SetReferenceResolution(c.reference);
            scaler->SetMatchWidthOrHeight(c.match);
        }
        // No Step comes between setting the scaler and this read, so the new factor has to take
        // effect at once.
        const glm::vec2 units = canvas->GetLayoutRect()->GetSizeDelta();
        EXPECT_NEAR(units.x, c.units.x, 0.01f) << c.width << "x" << c.height << " match " << c.match;
        EXPECT_NEAR(units.y, c.units.y, 0.01f) << c.width << "x" << c.height << " match " << c.match;
        // An overlay canvas's world units are pixels: its corners are the screen's.
        Rect onScreen;
        ASSERT_TRUE(canvas->GetLayoutRect()->GetScreenRect(onScreen));
        EXPECT_NEAR(onScreen.width, static_cast<float>(c.width), 0.01f);
        EXPECT_NEAR(onScreen.height, static_cast<float>(c.height), 0.01f);
        // The SetScreen call of the next case runs a frame after this, before the next canvas is
        // made.
        SceneObject::Destroy(canvas->GetSceneObject());
    }
}

// Three unlike cameras must each have their view filled exactly: an off-centre orthographic one, a
// perspective one turned by 90 degrees, and one that draws to the left half of the screen. The
// canvas corners are projected back through the camera and compared with its pixel rectangle.
TEST_F(CanvasTest, CameraSpaceCanvasFillsItsCamerasView)
{
    SetScreen(1080, 1920);
    Camera* ortho = MakeCamera({3.0f, 1.0f, -10.0f});
    ortho->SetOrthographic(true);
    ortho->SetOrthographicSize(5.0f);
    Camera* perspective = MakeCamera({0.0f, 0.0f, 0.0f}, 90.0f);
    perspective->SetFieldOfView(60.0f);
    Camera* half = MakeCamera({0.0f, 0.0f, 0.0f});
    // Half the width at full height: 540 x 1920 pixels of the 1080 x 1920 screen. A canvas sized
    // from the screen instead of the camera's view would come out twice too wide here.
    half->SetViewport(Rect{0.0f, 0.0f, 0.5f, 1.0f});

    for (Camera* camera : {ortho, perspective, half}) {
        Canvas* canvas = tesk::test::MakeCanvas("Canvas");
        auto* scaler = canvas->GetSceneObject()->AddComponent<CanvasScaler>();
        scaler->SetReferenceResolution({640.0f, 1136.0f});
        scaler->SetMatchWidthOrHeight(1.0f);
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetCamera(camera);
        canvas->SetPlaneDistance(50.0f);

        const Rect view = camera->PixelRect();
        const std::array<glm::vec3, 2> corners = CornersOnScreen(canvas);
        EXPECT_NEAR(corners[0].x, view.x, 0.05f);
        EXPECT_NEAR(corners[0].y, view.y, 0.05f);
        EXPECT_NEAR(corners[1].x, view.x + view.width, 0.05f);
        EXPECT_NEAR(corners[1].y, view.y + view.height, 0.05f);
        // Both projections must put the canvas at the plane distance, measured along the camera's
        // view and not along a world axis.
        EXPECT_NEAR(corners[0].z, 50.0f, 1e-3f);
        // Match 1 ties the height to the reference, and all three views are 1920 pixels high, so
        // the height is 1136 units for each camera.
        EXPECT_NEAR(canvas->GetLayoutRect()->GetSizeDelta().y, 1136.0f, 0.01f);
        // It faces the way its camera looks.
        const glm::vec3 forward = canvas->GetTransform()->Forward();
        const glm::vec3 cameraForward = camera->GetTransform()->Forward();
        // The dot product of two unit vectors is 1 when they point the same way, so this holds for
        // the turned camera too.
        EXPECT_NEAR(glm::dot(forward, cameraForward), 1.0f, 1e-5f);
    }

    // The orthographic case in numbers: the view is 10 world units high and 1136 units tall.
    Canvas* canvas = tesk::test::MakeCanvas("Numbers");
    canvas->GetSceneObject()->AddComponent<CanvasScaler>()->SetReferenceResolution({640.0f, 1136.0f});
    canvas->GetSceneObject()->GetComponent<CanvasScaler>()->SetMatchWidthOrHeight(1.0f);
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetCamera(ortho);
    // The canvas centre lies on the camera's axis, hence x 3 and y 1. No plane distance was set,
    // so the default of 100 applies: -10 + 100 = 90.
    const glm::vec3 position = canvas->GetTransform()->GetPosition();
    EXPECT_NEAR(position.x, 3.0f, 1e-4f);
    EXPECT_NEAR(position.y, 1.0f, 1e-4f);
    EXPECT_NEAR(position.z, 90.0f, 1e-4f);
    // Orthographic size 5 is half the view's height, so 10 world units are shared among 1136
    // canvas units, about 0.0088 each.
    EXPECT_NEAR(canvas->GetTransform()->GetLossyScale().y, 10.0f / 1136.0f, 1e-7f);
}

// Follows one element from layout units to pixels. Its pivot is at its upper-right, 10 and 5 units
// inside the canvas corner, which is 20 and 10 pixels at a factor of 2. Its 40 x 20 units become
// 80 x 40 pixels, so it spans 900 to 980 across and 450 to 490 up.
TEST_F(CanvasTest, ElementsSitWhereTheirLayoutPutsThemOnScreen)
{
    SetScreen(1000, 500);
    Camera* camera = MakeCamera({0.0f, 0.0f, -10.0f});
    camera->SetOrthographic(true);
    Canvas* canvas = tesk::test::MakeCanvas("Canvas");
    // Screen and reference have the same shape, so both axes give a factor of 2 and the match
    // value makes no difference.
    canvas->GetSceneObject()->AddComponent<CanvasScaler>()->SetReferenceResolution({500.0f, 250.0f}); // 2 px a unit
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetCamera(camera);
    LayoutRect* corner = tesk::test::MakeRect(canvas->GetSceneObject(), "Corner",
        tesk::test::RectSpec{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {-10.0f, -5.0f}, {40.0f, 20.0f}});
    Rect onScreen;
    ASSERT_TRUE(corner->GetScreenRect(onScreen));
    EXPECT_NEAR(onScreen.x, 1000.0f - 20.0f - 80.0f, 0.05f);
    EXPECT_NEAR(onScreen.y, 500.0f - 10.0f - 40.0f, 0.05f);
    EXPECT_NEAR(onScreen.width, 80.0f, 0.05f);
    EXPECT_NEAR(onScreen.height, 40.0f, 0.05f);
}

TEST_F(CanvasTest, ALaterSwitchToCameraSpacePlacesTheCanvasAtOnce)
{
    SetScreen(1080, 1920);
    Canvas* canvas = tesk::test::MakeCanvas("Canvas");
    // An overlay canvas stands at the screen's centre in pixels: half of 1080 and half of 1920.
    EXPECT_EQ(canvas->GetTransform()->GetPosition(), glm::vec3(540.0f, 960.0f, 0.0f));
    Camera* camera = MakeCamera({0.0f, 0.0f, -5.0f});
    camera->SetOrthographic(true);
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetCamera(camera);
    // Read without a Step, so the setters alone must have moved the canvas: -5 plus the default
    // plane distance of 100.
    EXPECT_NEAR(canvas->GetTransform()->GetPosition().z, 95.0f, 1e-4f);
    // A world-space canvas keeps whatever pose and size the scene gave it.
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->GetTransform()->SetPosition({7.0f, 8.0f, 9.0f});
    canvas->GetLayoutRect()->SetSizeDelta({3.0f, 2.0f});
    // Gives the frame's layout pass the chance to overwrite the pose, which it must not do in
    // world space.
    Step();
    EXPECT_EQ(canvas->GetTransform()->GetPosition(), glm::vec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(canvas->GetLayoutRect()->GetSizeDelta(), glm::vec2(3.0f, 2.0f));
}

// Canvas and camera are siblings under one template, and the canvas refers to the camera. Copying
// the template must redirect that reference to the camera inside the copy; otherwise copies would
// follow the template's camera.
TEST_F(CanvasTest, ACopiedScreenUsesItsOwnCopiedCamera)
{
    SetScreen(1000, 500);
    SceneObject* screen = SceneObject::CreateTemplate("Screen");
    SceneObject* eye = SceneObject::CreateTemplate("Camera");
    eye->GetTransform()->SetParent(screen->GetTransform());
    eye->GetTransform()->SetLocalPosition({0.0f, 0.0f, -10.0f});
    auto* camera = eye->AddComponent<Camera>();
    camera->SetOrthographic(true);
    SceneObject* view = SceneObject::CreateTemplate("View");
    view->GetTransform()->SetParent(screen->GetTransform());
    auto* canvas = view->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetCamera(camera);

    SceneObject* copy = SceneObject::Instantiate(screen);
    // Moves the copy's camera away from the template's, which stays at x 0. A canvas still tied to
    // the template's camera would then stand at x 0, not 50.
    copy->GetTransform()->SetPosition({50.0f, 0.0f, 0.0f});
    auto* copiedCanvas = copy->GetTransform()->Find("View")->GetSceneObject()->GetComponent<Canvas>();
    auto* copiedCamera = copy->GetTransform()->Find("Camera")->GetSceneObject()->GetComponent<Camera>();
    EXPECT_EQ(copiedCanvas->GetCamera(), copiedCamera);
    Step();
    EXPECT_NEAR(copiedCanvas->GetTransform()->GetPosition().x, 50.0f, 1e-4f);
}

TEST_F(CanvasTest, TheFramesLayoutPassFollowsAScreenChange)
{
    SetScreen(1000, 500);
    Canvas* canvas = tesk::test::MakeCanvas("Canvas");
    LayoutRect* badge = tesk::test::MakeRect(canvas->GetSceneObject(), "Badge",
        tesk::test::RectSpec{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {10.0f, 10.0f}});
    // Anchor and pivot are both the upper-right corner with no offset, so the badge's position is
    // the screen's size in pixels.
    EXPECT_EQ(badge->GetPosition(), glm::vec3(1000.0f, 500.0f, 0.0f));
    Platform().SetScreen(800, 600, 160.0f);
    Step();
    // Read through the plain transform, as a caller that knows nothing of layout does.
    EXPECT_EQ(badge->GetSceneObject()->GetTransform()->GetPosition(), glm::vec3(800.0f, 600.0f, 0.0f));
}

// Runs overlay and camera-space canvases through sizes of zero and bad references. Each case must
// keep position, scale and size finite, and must hit the full image either at all three points or
// at none.
TEST_F(CanvasTest, ZeroSizedViewsStayFiniteAndHitNothing)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool scaler;
        glm::vec2 reference;
        bool cameraSpace;
        bool orthographic;
        float orthographicSize;
        Rect viewport;
        float planeDistance;
        bool hit; // whether the full-canvas image is still hit (a bad reference falls back to pixels)
    };
    const Rect full{0.0f, 0.0f, 1.0f, 1.0f};
    const Case cases[] = {
        {"empty screen", 0, 0, false, {}, false, true, 5.0f, full, 100.0f, false},
        {"empty screen with a scaler", 0, 0, true, {640.0f, 1136.0f}, false, true, 5.0f, full, 100.0f, false},
        {"zero reference resolution", 1080, 1920, true, {0.0f, 0.0f}, false, true, 5.0f, full, 100.0f, true},
        {"negative reference resolution", 1080, 1920, true, {-640.0f, 1136.0f}, false, true, 5.0f, full, 100.0f, true},
        {"camera with a zero viewport", 1080, 1920, true, {640.0f, 1136.0f}, true, true, 5.0f, {0.5f, 0.5f, 0.0f, 0.0f}, 100.0f, false},
        {"camera with a zero-height viewport", 1080, 1920, false, {}, true, false, 5.0f, {0.0f, 0.5f, 1.0f, 0.0f}, 100.0f, false},
        {"orthographic size zero", 1080, 1920, false, {}, true, true, 0.0f, full, 100.0f, false},
        {"perspective at plane distance zero", 1080, 1920, false, {}, true, false, 5.0f, full, 0.0f, false},
    };
    // One event system serves all the cases, so canvases and cameras are torn down at the end of
    // each round while this stays.
    engine::EventSystem* events = tesk::test::MakeEventSystem();
    for (const Case& c : cases) {
        SetScreen(c.width, c.height);
        Camera* camera = MakeCamera({0.0f, 0.0f, -10.0f});
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(c.orthographicSize);
        camera->SetViewport(c.viewport);
        Canvas* canvas = tesk::test::MakeCanvas(c.name);
        if (c.scaler) {
            canvas->GetSceneObject()->AddComponent<CanvasScaler>()->SetReferenceResolution(c.reference);
        }
        if (c.cameraSpace) {
            canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
            canvas->SetCamera(camera);
            canvas->SetPlaneDistance(c.planeDistance);
        }
        tesk::test::MakeImage(canvas->GetSceneObject(), "Full", tesk::test::Full());
        Step(); // the frame's layout pass runs too

        const engine::Transform* transform = canvas->GetTransform();
        EXPECT_TRUE(Finite(transform->GetPosition())) << c.name;
        EXPECT_TRUE(Finite(transform->GetLossyScale())) << c.name;
        const glm::vec2 units = canvas->GetLayoutRect()->GetSizeDelta();
        EXPECT_TRUE(std::isfinite(units.x) && std::isfinite(units.y)) << c.name;
        Rect onScreen;
        // Either answer is accepted for a degenerate view, but a rectangle that is reported must
        // hold finite numbers.
        if (canvas->GetLayoutRect()->GetScreenRect(onScreen)) {
            EXPECT_TRUE(std::isfinite(onScreen.x) && std::isfinite(onScreen.y) && std::isfinite(onScreen.width)
                && std::isfinite(onScreen.height))
                << c.name;
        }
        std::vector<engine::UiHit> hits;
        engine::PointerEvent pointer;
        for (glm::vec2 point : {glm::vec2(0.0f), glm::vec2(540.0f, 960.0f), glm::vec2(1.0f, 1919.0f)}) {
            pointer.position = point;
            // The same vector goes to three calls, so a count of 1 at each point also requires
            // that earlier hits are replaced and not added to.
            events->RaycastAll(pointer, hits);
            EXPECT_EQ(hits.size(), c.hit ? 1u : 0u) << c.name << " at " << point.x << ", " << point.y;
        }
        SceneObject::Destroy(canvas->GetSceneObject());
        SceneObject::Destroy(camera->GetSceneObject());
        // Lets the destruction finish before the next case, whose hit counts would otherwise
        // include the old image.
        Step();
    }
}

} // namespace
