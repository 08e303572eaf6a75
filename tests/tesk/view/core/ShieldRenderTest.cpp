/*
 * Renders frames through GL and reads pixels back, to show that the shield's fades really cover a
 * screen drawn on an overlay canvas. The manager object's state tells the test when to sample the
 * centre of the picture: green is the screen, near black is the shield.
 */
#include "tests/engine/gl/GlFixture.h"

#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"
#include "tesk/view/core/ManagerObject.h"

#include <chrono>
#include <functional>

namespace {

using Tesk::View::Manager;
using State = Tesk::View::ManagerObject::State;

// A main screen whose canvas is an overlay, as a scene that loads after start-up keeps it.
class OverlayScreen : public engine::Cloneable<OverlayScreen, Tesk::View::Controller> {
public:
    static constexpr const char* SCENE_NAME = "Overlay";
    std::string SceneName() const override { return SCENE_NAME; }
};

class ShieldRenderTest : public tesk::test::GlFixture {
protected:
    // Frames until done, or until five seconds have passed: the fades run on real time.
    bool StepUntil(const std::function<bool()>& done)
    {
        // A steady clock keeps the deadline unaffected by changes to the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Step();
        }
        // Asked once more, so a condition met by the last frame still counts.
        return done();
    }
    int CentreGreen() const { return Channel(kWidth / 2, kHeight / 2, 1); }
};

TEST_F(ShieldRenderTest, TheFadesCoverAScreenWhoseCanvasIsAnOverlay)
{
    ASSERT_TRUE(Ready());
    Tesk::View::ManagerObject* object = Manager::Object();
    // The canvas must be made after this pass, which would otherwise move it to the camera and
    // defeat the test.
    Step(3); // the start-up pass is over
    Engine().RegisterScene(OverlayScreen::SCENE_NAME, [this](engine::Scene) {
        engine::SceneObject* root = engine::SceneObject::Create(OverlayScreen::SCENE_NAME);
        root->AddComponent<OverlayScreen>();
        auto* canvas = root->AddComponent<engine::Canvas>();
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
        MakeImage(*canvas, "Green", {0, 1, 0, 1});
    });
    Engine().LoadScene(OverlayScreen::SCENE_NAME, engine::LoadSceneMode::Single);
    Step(2);
    ASSERT_EQ(object->GetState(), State::SHIELD_FADE_IN);
    // The uncovered image would read 255; below 8 leaves room for the little the fade has
    // progressed in two frames.
    EXPECT_LT(CentreGreen(), 8) << "the fade-in starts from the opaque shield";

    ASSERT_TRUE(StepUntil([&] { return object->GetState() == State::SHIELD_OFF; }));
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0x00FF00u) << "the screen itself once the view has faded in";

    Manager::Load(OverlayScreen::SCENE_NAME);
    // This state follows the fade-out, so the shield is at its densest here.
    ASSERT_TRUE(StepUntil([&] { return object->GetState() == State::SCENE_LOADING; }));
    EXPECT_LT(CentreGreen(), 8) << "the fade-out ends at the opaque shield";
}

} // namespace
