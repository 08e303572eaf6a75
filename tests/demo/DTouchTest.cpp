// The drag-rotation sample: a cube in front of an orthographic main camera on a 1000-pixel square
// screen, so that 100 pixels of drag are one world unit at the cube.

#include "demo/DTouch.h"

#include "tests/support/EngineFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace {

class DTouchTest : public tesk::test::EngineFixture {
protected:
    DTouchTest()
    {
        Platform().SetScreen(1000, 1000, 200.0f);
        LoadScene("Turn", [](engine::Scene) {
            engine::SceneObject* eye = engine::SceneObject::Create("Main Camera");
            eye->SetTag(engine::Camera::kMainCameraTag);
            auto* camera = eye->AddComponent<engine::Camera>();
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(5.0f);
            engine::SceneObject* cube = engine::SceneObject::Create("Cube");
            cube->GetTransform()->SetPosition({0.0f, 0.0f, 10.0f});
            engine::SceneObject::Create("DTouch")->AddComponent<DTouch>()->SetCube(cube->GetTransform());
        });
        Step();
        cube = engine::SceneManager::GetActiveScene().FindRoot("Cube")->GetTransform();
    }

    // The turn of the cube so far, in degrees.
    float TurnedDegrees() const { return glm::degrees(glm::angle(cube->GetRotation())); }

    // Belongs to the scene, not to the fixture. It starts unrotated, so the angle of its rotation
    // is the whole turn so far, with no word about the axis.
    engine::Transform* cube = nullptr;
};

TEST_F(DTouchTest, ThePressFrameTurnsNothingHoweverFarTheLastDragEnded)
{
    Press(100.0f, 100.0f);
    Release();
    // Measured from the old release point, this jump would be 8 units each way, about 11.3 units
    // or 679 degrees of turn.
    Press(900.0f, 900.0f);
    EXPECT_NEAR(TurnedDegrees(), 0.0f, 1e-3f);
}

TEST_F(DTouchTest, AStillPointerTurnsNothing)
{
    Press(500.0f, 500.0f);
    Step(10);
    MoveTo(500.0f, 500.0f);
    EXPECT_NEAR(TurnedDegrees(), 0.0f, 1e-3f);
}

TEST_F(DTouchTest, ADragTurnsSixtyDegreesPerWorldUnitAcrossTheDragAndTheLineToTheCamera)
{
    struct Case {
        glm::vec2 to;
        float degrees;
        glm::vec3 axis; // the object-to-camera direction (0, 0, -1) crossed with the drag's
    };
    // At 100 pixels per unit, the second case drags 1.5 units up: 1.5 * 60 = 90 degrees about (0,
    // 0, -1) x (0, 1, 0) = (1, 0, 0). Dragging left instead of right flips the axis, and the angle
    // stays positive.
    const Case cases[] = {
        {{600.0f, 500.0f}, 60.0f, {0.0f, -1.0f, 0.0f}},
        {{500.0f, 650.0f}, 90.0f, {1.0f, 0.0f, 0.0f}},
        {{450.0f, 500.0f}, 30.0f, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // Each case measures from no rotation; otherwise the turns would add up.
        cube->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        Press(500.0f, 500.0f);
        MoveTo(c.to.x, c.to.y);
        Release();
        engine::Transform* reference = engine::SceneObject::Create("Reference")->GetTransform();
        reference->RotateAround(glm::vec3(0.0f), c.axis, c.degrees);
        EXPECT_NEAR(TurnedDegrees(), c.degrees, 0.05f);
        // A quaternion and its negative are the same rotation, so 1 and -1 both mean a match. This
        // checks the axis, which the angle alone leaves open.
        EXPECT_NEAR(std::abs(glm::dot(cube->GetRotation(), reference->GetRotation())), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(cube->GetPosition(), glm::vec3(0.0f, 0.0f, 10.0f)), 0.0f, 1e-4f);
    }
}

TEST_F(DTouchTest, EachHeldFrameTurnsByTheMovementSinceTheFrameBeforeAndTheReleaseEndsIt)
{
    Press(500.0f, 500.0f);
    // Each move is a quarter unit, so 15 degrees, and four make 60. Measuring from the press point
    // every frame would give 15 + 30 + 45 + 60 = 150.
    for (int i = 1; i <= 4; ++i) {
        MoveTo(500.0f + 25.0f * static_cast<float>(i), 500.0f);
    }
    EXPECT_NEAR(TurnedDegrees(), 60.0f, 0.05f);
    Release();
    MoveTo(900.0f, 500.0f);
    EXPECT_NEAR(TurnedDegrees(), 60.0f, 0.05f);
}

TEST_F(DTouchTest, AGoneCubeOrCameraIsSkippedQuietly)
{
    // The step below lets the destruction take effect before the drag begins. The fixture's cube
    // pointer must not be used after it.
    engine::SceneObject::Destroy(cube->GetSceneObject());
    engine::SceneObject::Destroy(engine::SceneManager::GetActiveScene().FindRoot("Main Camera"));
    Step();
    Press(500.0f, 500.0f);
    MoveTo(700.0f, 500.0f);
    Release();
    EXPECT_TRUE(LogLines().empty());
}

} // namespace
