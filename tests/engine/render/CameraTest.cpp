/*
 * Checks a camera's mapping between screen pixels and world points in both directions, and how
 * cameras are found and ordered. The fixture fixes the screen at 1000 by 500 pixels, so expected
 * values can be worked out by hand. Screen points carry the distance along the view axis as z,
 * with pixels counted from the lower-left corner. The tests cover orthographic and perspective
 * views, partial viewports, settings that leave no usable view, the choice of the main camera and
 * the draw order.
 */
#include "engine/render/Camera.h"

#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::Camera;
using engine::Rect;
using engine::SceneObject;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool Finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class CameraTest : public tesk::test::EngineFixture {
protected:
    CameraTest()
    {
        // 2:1, so an aspect slip between width and height shows.
        Platform().SetScreen(1000, 500, 160.0f);
        Step();
    }

    // Leaves the tag alone, so a camera made here can become the main one only after a test tags
    // its object. The yaw is in degrees about y.
    Camera* MakeCamera(const std::string& name, glm::vec3 position = glm::vec3(0.0f), float yaw = 0.0f)
    {
        SceneObject* object = SceneObject::Create(name);
        object->GetTransform()->SetPosition(position);
        object->GetTransform()->SetEulerAngles({0.0f, yaw, 0.0f});
        return object->AddComponent<Camera>();
    }

    std::vector<std::string> Names(const std::vector<Camera*>& cameras)
    {
        std::vector<std::string> names;
        for (const Camera* camera : cameras) {
            names.push_back(camera->GetSceneObject()->GetName());
        }
        return names;
    }
};

TEST_F(CameraTest, OrthographicViewSpansTwiceItsSizeUpAndTheAspectAcross)
{
    Camera* camera = MakeCamera("Ortho", {1.0f, 2.0f, -10.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    // Half extents are (10, 5): the screen's corners sit 10 across and 5 up from the axis.
    ExpectNear(camera->ScreenToWorldPoint({500.0f, 250.0f, 10.0f}), {1.0f, 2.0f, 0.0f});
    // The top right corner: 1 + 10 across, 2 + 5 up, and 3 ahead of a camera at z = -10 gives -7.
    ExpectNear(camera->ScreenToWorldPoint({1000.0f, 500.0f, 3.0f}), {11.0f, 7.0f, -7.0f});
    // Depth 0 lies in the camera's own plane, which an orthographic view can still map.
    ExpectNear(camera->ScreenToWorldPoint({0.0f, 0.0f, 0.0f}), {-9.0f, -3.0f, -10.0f});
    ExpectNear(camera->WorldToScreenPoint({11.0f, 7.0f, -7.0f}), {1000.0f, 500.0f, 3.0f});

    const engine::Ray ray = camera->ScreenPointToRay({750.0f, 250.0f});
    // Pixel 750 is halfway from the centre to the right edge, so 5 of the 10 units: x = 1 + 5 = 6.
    // The ray starts on the near plane, not at the camera.
    ExpectNear(ray.origin, {6.0f, 2.0f, -10.0f + camera->GetNearClipPlane()});
    ExpectNear(ray.direction, {0.0f, 0.0f, 1.0f});
}

TEST_F(CameraTest, ATurnedCameraLooksAlongItsOwnForwardWithRightOnScreenRight)
{
    // Left-handed, y up: a quarter turn about y looks along +x, and the screen's right is world -z.
    Camera* camera = MakeCamera("Turned", {1.0f, 2.0f, -10.0f}, 90.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    // The right edge is 10 units along world -z, so z = -10 - 10 = -20, and depth 4 moves x from 1
    // to 5.
    ExpectNear(camera->ScreenToWorldPoint({1000.0f, 250.0f, 4.0f}), {5.0f, 2.0f, -20.0f});
    ExpectNear(camera->WorldToScreenPoint({5.0f, 2.0f, -20.0f}), {1000.0f, 250.0f, 4.0f});
    ExpectNear(camera->ScreenPointToRay({500.0f, 250.0f}).direction, {1.0f, 0.0f, 0.0f});
}

TEST_F(CameraTest, PerspectiveViewWidensWithDepth)
{
    Camera* camera = MakeCamera("Perspective");
    camera->SetFieldOfView(90.0f); // half height = depth
    // The field of view is vertical: at depth 3 the half height is 3 and the half width twice
    // that, 6.
    ExpectNear(camera->ScreenToWorldPoint({1000.0f, 500.0f, 3.0f}), {6.0f, 3.0f, 3.0f});
    ExpectNear(camera->ScreenToWorldPoint({500.0f, 250.0f, 7.0f}), {0.0f, 0.0f, 7.0f});
    ExpectNear(camera->WorldToScreenPoint({-6.0f, 3.0f, 3.0f}), {0.0f, 500.0f, 3.0f});
    // A point behind the camera keeps its negative depth, so a caller can tell.
    EXPECT_LT(camera->WorldToScreenPoint({0.0f, 0.0f, -2.0f}).z, 0.0f);

    const engine::Ray corner = camera->ScreenPointToRay({1000.0f, 500.0f});
    ExpectNear(corner.direction, glm::normalize(glm::vec3(2.0f, 1.0f, 1.0f)));
    // Scaling by the near distance puts the origin at the corner of the near plane, as (2, 1, 1)
    // has depth 1.
    ExpectNear(corner.origin, glm::vec3(2.0f, 1.0f, 1.0f) * camera->GetNearClipPlane());
}

TEST_F(CameraTest, ViewportMapsOnlyItsPartOfTheScreen)
{
    Camera* camera = MakeCamera("Right half");
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetViewport(Rect{0.5f, 0.0f, 0.5f, 1.0f});
    // The viewport is given in fractions of the screen: half of 1000 wide and the whole 500 high,
    // a square with its centre at pixel x = 750.
    EXPECT_EQ(camera->PixelRect(), (Rect{500.0f, 0.0f, 500.0f, 500.0f}));
    EXPECT_FLOAT_EQ(camera->Aspect(), 1.0f);
    ExpectNear(camera->ScreenToWorldPoint({750.0f, 250.0f, 1.0f}), {0.0f, 0.0f, 1.0f});
    ExpectNear(camera->ScreenToWorldPoint({1000.0f, 500.0f, 1.0f}), {5.0f, 5.0f, 1.0f});
    ExpectNear(camera->WorldToScreenPoint({-5.0f, -5.0f, 1.0f}), {500.0f, 0.0f, 1.0f});

    // A viewport hanging off the screen keeps only what is still on screen.
    camera->SetViewport(Rect{0.75f, -0.5f, 0.5f, 1.0f});
    // The rectangle spans 0.75 to 1.25 across and -0.5 to 0.5 up; clipped to the screen, 0.75 to 1
    // and 0 to 0.5 remain.
    EXPECT_EQ(camera->PixelRect(), (Rect{750.0f, 0.0f, 250.0f, 250.0f}));
}

TEST_F(CameraTest, DegenerateCamerasGiveFiniteValues)
{
    struct Case {
        const char* name;
        bool orthographic;
        float size;
        float fieldOfView;
        Rect viewport;
    };
    const Case cases[] = {
        {"zero-width viewport", true, 5.0f, 60.0f, {0.2f, 0.0f, 0.0f, 1.0f}},
        {"zero-height viewport, perspective", false, 5.0f, 60.0f, {0.0f, 0.3f, 1.0f, 0.0f}},
        {"negative viewport", false, 5.0f, 60.0f, {0.5f, 0.5f, -0.5f, -0.5f}},
        {"orthographic size 0", true, 0.0f, 60.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {"field of view 0", false, 5.0f, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {"field of view 180", false, 5.0f, 180.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Camera* camera = MakeCamera(c.name, {1.0f, 2.0f, 3.0f}, 30.0f);
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(c.size);
        camera->SetFieldOfView(c.fieldOfView);
        camera->SetViewport(c.viewport);
        EXPECT_TRUE(std::isfinite(camera->Aspect())) << c.name;
        EXPECT_TRUE(Finite(camera->ScreenToWorldPoint({300.0f, 200.0f, 5.0f}))) << c.name;
        EXPECT_TRUE(Finite(camera->WorldToScreenPoint({4.0f, -2.0f, 9.0f}))) << c.name;
        // On a perspective camera's own plane a point has no finite projection: it must still come
        // back finite.
        EXPECT_TRUE(Finite(camera->WorldToScreenPoint(camera->GetTransform()->GetPosition() + camera->GetTransform()->Right())))
            << c.name;
        const engine::Ray ray = camera->ScreenPointToRay({300.0f, 200.0f});
        EXPECT_TRUE(Finite(ray.origin) && Finite(ray.direction)) << c.name;
        // A length of 1 also rules out a zero direction, which would pass as finite.
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-4f) << c.name;
        // However wide or narrow the view, the screen's right never ends up on the camera's left.
        const engine::Transform* eye = camera->GetTransform();
        const glm::vec3 right = camera->ScreenToWorldPoint({1000.0f, 250.0f, 5.0f}) - eye->GetPosition();
        // Zero is allowed, because a view with no width folds the right edge onto the axis.
        EXPECT_GE(glm::dot(right, eye->Right()), 0.0f) << c.name;
    }

    // A camera that covers no pixels puts every screen point on its axis.
    Camera* empty = MakeCamera("Empty", {1.0f, 2.0f, 3.0f});
    empty->SetViewport(Rect{0.5f, 0.5f, 0.0f, 0.0f});
    ExpectNear(empty->ScreenToWorldPoint({900.0f, 10.0f, 4.0f}), {1.0f, 2.0f, 7.0f});
}

TEST_F(CameraTest, MainIsTheFirstLiveTaggedCamera)
{
    Camera* plain = MakeCamera("Plain");
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    first->GetSceneObject()->SetTag(Camera::kMainCameraTag);
    second->GetSceneObject()->SetTag(Camera::kMainCameraTag);
    EXPECT_EQ(Camera::Main(), first);

    // An inactive object and a disabled component are tried in turn; either one passes the role to
    // the next tagged camera.
    first->GetSceneObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), second);
    first->GetSceneObject()->SetActive(true);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);

    SceneObject::Destroy(second->GetSceneObject());
    EXPECT_EQ(Camera::Main(), second); // destruction waits for the end of the frame
    Step();
    // First is still disabled and Second is gone; Plain is live but untagged, so it does not stand
    // in.
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_NE(plain, nullptr);
}

TEST_F(CameraTest, AllCamerasComeInDrawOrder)
{
    MakeCamera("A")->SetDepth(1.0f);
    MakeCamera("B")->SetDepth(-1.0f);
    MakeCamera("C")->SetDepth(1.0f);
    MakeCamera("Off")->SetEnabled(false);
    std::vector<Camera*> cameras;
    Camera::AllCameras(cameras);
    // Lowest depth first; A and C tie at 1 and keep their order of creation, and the disabled
    // camera is left out.
    EXPECT_EQ(Names(cameras), (std::vector<std::string>{"B", "A", "C"}));
}

} // namespace
