/*
 * Checks the touch helpers with hand-worked numbers: when a movement becomes a drag, how distance
 * and duration sort a gesture, which samples are kept for a swipe, and how far a drag turns an
 * object. Tests that depend on pixel distances set the screen density first, because the
 * thresholds scale with it. The sampling test advances engine time frame by frame instead, and the
 * rotation test builds a small scene with a camera and a cube.
 */
#include "tesk/touch/TouchUtils.h"

#include "tests/support/EngineFixture.h"

#include "engine/render/Camera.h"

#include <gtest/gtest.h>

namespace {

using Tesk::Touch::TouchInfo;
using Tesk::Touch::TouchUtils;
using Behavior = TouchUtils::FingerBehavior;

class TouchUtilsTest : public tesk::test::EngineFixture {
protected:
    // The size stays at 1080 by 1920, so only the density differs between cases; the rotation test
    // also counts on the height of 1920.
    void SetDpi(float dpi)
    {
        Platform().SetScreen(1080, 1920, dpi);
        Step();
    }
};

TEST_F(TouchUtilsTest, DragThresholdIsTwentyPixelsAtTwoHundredDpi)
{
    struct Case {
        float dpi;
        float distance;
        bool dragging;
    };
    // The limit grows with density: 20 * 400 / 200 = 40 pixels. A distance equal to the limit is
    // not yet a drag.
    const Case cases[] = {
        {200.0f, 20.0f, false},
        {200.0f, 20.01f, true},
        {400.0f, 40.0f, false},
        {400.0f, 40.1f, true},
        {0.0f, 20.0f, false}, // no dpi reported: pixels count as they are
        {0.0f, 20.5f, true},
    };
    for (const Case& c : cases) {
        SetDpi(c.dpi);
        EXPECT_EQ(TouchUtils::IsDragging({100, 100}, {100 + c.distance, 100}), c.dragging) << c.dpi << " dpi, " << c.distance << " px";
    }
}

TEST_F(TouchUtilsTest, FingerBehaviorSplitsAtTheTapThreshold)
{
    // At this density 5 pixels is below the drag limit of 20 and 50 is above it. A duration of
    // exactly 0.2 still counts as short.
    SetDpi(200.0f);
    EXPECT_EQ(TouchUtils::GetFingerBehavior({0, 0}, {5, 0}, 0.2f), Behavior::Tap);
    EXPECT_EQ(TouchUtils::GetFingerBehavior({0, 0}, {50, 0}, 0.2f), Behavior::Swipe);
    EXPECT_EQ(TouchUtils::GetFingerBehavior({0, 0}, {5, 0}, 0.21f), Behavior::Hold);
    EXPECT_EQ(TouchUtils::GetFingerBehavior({0, 0}, {50, 0}, 0.21f), Behavior::Drag);
}

TEST_F(TouchUtilsTest, TheSampleListSpansAtMostTheTapThreshold)
{
    Platform().SetFrameStep(0.2); // 0.2, 0.4 as floats differ by exactly 0.2f
    std::vector<TouchInfo> touches;
    Step();
    TouchUtils::AddCurrentTouchToList(touches); // t = 0
    Step();
    TouchUtils::AddCurrentTouchToList(touches); // t = 0.2: the first is exactly 0.2 older and stays
    ASSERT_EQ(touches.size(), 2u);
    Step();
    TouchUtils::AddCurrentTouchToList(touches); // t = 0.4: the first is older still and goes
    // One sample leaves as another enters, so the size cannot show which went; the time of the
    // front sample does.
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_FLOAT_EQ(touches.front().time, 0.2f);
}

TEST_F(TouchUtilsTest, SwipeRightNeedsSpeedDistanceAndDirection)
{
    SetDpi(200.0f);
    struct Case {
        const char* what;
        std::vector<TouchInfo> touches;
        bool swipe;
    };
    // The accepted flick moves 50 pixels right and 10 across, about 11 degrees, in 0.1 seconds.
    // The short one covers only 15 pixels, and the steep one runs at 45 degrees.
    const Case cases[] = {
        {"empty", {}, false},
        {"one sample", {TouchInfo(0.0f, {10, 10})}, false},
        {"quick flick right", {TouchInfo(0.0f, {10, 10}), TouchInfo(0.1f, {60, 20})}, true},
        {"too slow", {TouchInfo(0.0f, {10, 10}), TouchInfo(0.3f, {60, 10})}, false},
        {"too short", {TouchInfo(0.0f, {10, 10}), TouchInfo(0.1f, {25, 10})}, false},
        {"leftward", {TouchInfo(0.0f, {60, 10}), TouchInfo(0.1f, {10, 10})}, false},
        {"steeper than 30 degrees", {TouchInfo(0.0f, {0, 0}), TouchInfo(0.1f, {50, 50})}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TouchUtils::IsSwipeRight(c.touches), c.swipe) << c.what;
    }
}

TEST_F(TouchUtilsTest, AngleFromRightCoversBothSides)
{
    EXPECT_NEAR(TouchUtils::AngleFromRight({1, 0}), 0.0f, 1e-4f);
    EXPECT_NEAR(TouchUtils::AngleFromRight({0, 5}), 90.0f, 1e-4f);
    EXPECT_NEAR(TouchUtils::AngleFromRight({-3, 0}), 180.0f, 1e-4f);
    // The angle has no sign, so a vector on the other side of the axis gives 45, not -45.
    EXPECT_NEAR(TouchUtils::AngleFromRight({1, -1}), 45.0f, 1e-4f);
    EXPECT_EQ(TouchUtils::AngleFromRight({0, 0}), 0.0f);
}

TEST_F(TouchUtilsTest, RotateByDraggingTurnsSixtyDegreesPerWorldUnit)
{
    SetDpi(200.0f);
    auto* cameraObject = engine::SceneObject::Create("Camera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f); // 10 world units across 1920 pixels
    cameraObject->GetTransform()->SetPosition({0, 0, -10});
    auto* cube = engine::SceneObject::Create("Cube")->GetTransform();

    // The same point twice: nothing turns.
    TouchUtils::RotateByDragging(cube, {540, 960, 0}, {540, 960, 0}, camera);
    // A quaternion and its negative are the same rotation, so the sign of w is dropped.
    EXPECT_FLOAT_EQ(std::abs(cube->GetRotation().w), 1.0f);

    // A rightward drag of 192 pixels is one world unit: 60 degrees about the axis (toward camera) x right.
    TouchUtils::RotateByDragging(cube, {540, 960, 0}, {732, 960, 0}, camera);
    // The cross product is (0, -1, 0), so the expected turn is about the negative y axis.
    const glm::quat expected = glm::angleAxis(glm::radians(60.0f), glm::cross(glm::vec3(0, 0, -1), glm::vec3(1, 0, 0)));
    EXPECT_NEAR(std::abs(glm::dot(cube->GetRotation(), expected)), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(cube->GetPosition()), 0.0f, 1e-5f); // about its own position
}

} // namespace
