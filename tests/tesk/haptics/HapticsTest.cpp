/*
 * Checks when a vibration pulse is given and where the hand cursor is placed, both on the headless
 * engine. The vibration tests write the "VIBRATION" setting, call the gate and count the recorded
 * pulses. The cursor tests load a hand beside a running screen, script the pointer and send
 * "RefreshHandPosition" by name. They then project the hand's world position back through a
 * camera, so the result can be compared with the pointer in pixels.
 */
#include "tesk/haptics/HandCursor.h"
#include "tesk/haptics/HapticManager.h"

#include "tests/tesk/view/ScreenFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/device/Vibration.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class HapticManagerTest : public tesk::test::EngineFixture {
protected:
    void SetUp() override { Step(); }
};

TEST_F(HapticManagerTest, OnlyTheValueOneOrNoValueAtAllGivesAPulse)
{
    // The values 2 and -1 tell a comparison with exactly 1 from a test for non-zero, and nullopt
    // stands for a key that was not written.
    const struct {
        std::optional<int> stored;
        size_t pulses;
    } cases[] = {{std::nullopt, 1}, {1, 1}, {0, 0}, {2, 0}, {-1, 0}};
    for (const auto& c : cases) {
        engine::Store::Close();
        if (c.stored) {
            engine::Store::SetInt("VIBRATION", *c.stored);
        }
        // Without this the pulses of earlier cases would add up, and the size below would no
        // longer belong to one case.
        engine::Vibration::ClearRecorded();
        HapticManager::Vibrate();
        EXPECT_EQ(engine::Vibration::Recorded().size(), c.pulses) << (c.stored ? std::to_string(*c.stored) : "absent");
        // This can fail only in the absent case; with a stored value the left operand is false and
        // the check passes.
        EXPECT_FALSE(!c.stored && engine::Store::HasKey("VIBRATION")) << "the gate only reads the setting";
    }
}

TEST_F(HapticManagerTest, EachCallReadsTheSettingAnew)
{
    // With no value stored the first call pulses, the 0 silences the second and the 1 lets the
    // third through, which makes 2. A setting cached at the first call would give 3.
    HapticManager::Vibrate();
    engine::Store::SetInt("VIBRATION", 0);
    HapticManager::Vibrate();
    engine::Store::SetInt("VIBRATION", 1);
    HapticManager::Vibrate();
    EXPECT_EQ(engine::Vibration::Recorded().size(), 2u);
}

// A hand under a parent that sits off the camera's plane, with its picture saved visible.
class HandCursorTest : public tesk::test::ScreenFixture {
protected:
    void SetUp() override
    {
        RegisterScreen({"Main", false, tesk::test::Transition::Base});
        StartWith("Main");
        // The scene is loaded additively so that the "Main" screen and its cameras stay in place
        // for the cursor to use.
        LoadScene("Hand", [](engine::Scene) {
            engine::SceneObject* parent = engine::SceneObject::Create("HandParent");
            // The parent is offset on all three axes and the hand starts at local depth 4, so a
            // mix-up of local and world coordinates, or a depth left as it was, shows in the
            // results.
            parent->GetTransform()->SetPosition({3.0f, -2.0f, 7.0f});
            engine::SceneObject* hand = engine::SceneObject::Create("Hand");
            hand->GetTransform()->SetParent(parent->GetTransform(), false);
            hand->GetTransform()->SetLocalPosition({0.0f, 0.0f, 4.0f});
            engine::SceneObject* picture = engine::SceneObject::Create("Picture");
            picture->GetTransform()->SetParent(hand->GetTransform(), false);
            auto* cursor = hand->AddComponent<HandCursor>();
            cursor->SetHandImage(picture->AddComponent<engine::Image>());
            cursor->SetSprites("Sprites/Hand", "Sprites/HandPressed");
        }, engine::LoadSceneMode::Additive);
        // The load completes in this frame; the lookup has to come after it.
        Step();
        m_Hand = Engine().FindObject("Hand");
    }

    // Where the hand lands for a pointer at (x, y), as the camera sees it.
    glm::vec3 HandOnScreen(const engine::Camera& camera) const
    {
        return camera.WorldToScreenPoint(m_Hand->GetTransform()->GetPosition());
    }

    engine::SceneObject* m_Hand = nullptr;
};

TEST_F(HandCursorTest, ThePictureSavedVisibleIsHiddenAtStart)
{
    ASSERT_TRUE(m_Hand);
    ASSERT_EQ(m_Hand->Children().size(), 1u);
    engine::SceneObject* picture = m_Hand->Children().front();
    EXPECT_EQ(picture->GetName(), "Picture");
    EXPECT_FALSE(picture->IsActiveSelf());
    // Only the child with the image is switched off; the object that carries HandCursor stays
    // active.
    EXPECT_TRUE(m_Hand->IsActiveSelf());
}

TEST_F(HandCursorTest, TheHandGoesUnderThePointerOnTheTopCamerasPlaneWithLocalDepthZero)
{
    engine::Camera* top = Object().UITopCamera();
    ASSERT_TRUE(top);
    // In an orthographic view a shift along the view axis does not move the picture, so the hand
    // can have local depth 0 and still appear at the pointer's pixel.
    ASSERT_TRUE(top->IsOrthographic());
    MoveTo(300, 500);
    // The result is checked here so that a message nobody handles fails at once and not as a wrong
    // position.
    EXPECT_TRUE(m_Hand->SendMessage("RefreshHandPosition"));
    EXPECT_FLOAT_EQ(m_Hand->GetTransform()->GetLocalPosition().z, 0.0f);
    const glm::vec3 screen = HandOnScreen(*top);
    EXPECT_NEAR(screen.x, 300.0f, 0.01f);
    EXPECT_NEAR(screen.y, 500.0f, 0.01f);
}

TEST_F(HandCursorTest, TheCameraIsKeptWhileItLivesAndTakenAgainOnceItIsGone)
{
    engine::Camera* first = Object().UITopCamera();
    ASSERT_TRUE(first);
    MoveTo(200, 400);
    m_Hand->SendMessage("RefreshHandPosition");

    // A second camera, far to the side, that the manager object now names.
    auto makeCamera = [](float x) {
        engine::SceneObject* object = engine::SceneObject::Create("OtherTopCamera");
        object->GetTransform()->SetPosition({x, 0.0f, -10.0f});
        auto* camera = object->AddComponent<engine::Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        return camera;
    };
    // Hands back the current parts with only the top camera exchanged, so nothing else can explain
    // a change in the hand's position.
    auto parts = [this](engine::Camera* top) {
        Tesk::View::ManagerObject::Parts p;
        p.uiCamera = Object().UICamera();
        p.uiTopCamera = top;
        p.blurVolume = Object().BlurVolume();
        return p;
    };
    engine::Camera* second = makeCamera(500.0f);
    Object().SetParts(parts(second));
    m_Hand->SendMessage("RefreshHandPosition");
    EXPECT_NEAR(HandOnScreen(*first).x, 200.0f, 0.01f) << "the kept camera is still used";

    // The frame after Destroy lets the removal take effect, and the next refresh then finds its
    // kept camera gone.
    engine::SceneObject::Destroy(first->GetSceneObject());
    Step();
    m_Hand->SendMessage("RefreshHandPosition");
    const glm::vec3 onSecond = HandOnScreen(*second);
    EXPECT_NEAR(onSecond.x, 200.0f, 0.01f);
    EXPECT_NEAR(onSecond.y, 400.0f, 0.01f);
    // The second camera stands at x = 500, so a world position beyond 400 confirms that the hand
    // itself moved over to that camera's view.
    EXPECT_GT(m_Hand->GetTransform()->GetPosition().x, 400.0f);
}

} // namespace
