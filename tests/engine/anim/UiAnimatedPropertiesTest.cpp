/*
 * Checks that animation clips can drive UI values: group alpha, anchored position and image
 * colour. The fixture registers these property names, then each test adds curves to a clip, gives
 * it to a ClipPlayer and steps the engine. One test reads the sampled values back from the
 * components; the other looks for the log line written when the target component is absent.
 */
#include "engine/anim/ClipPlayer.h"
#include "engine/anim/UiAnimatedProperties.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::AnimationCurve;
using engine::SceneObject;

class UiAnimatedPropertiesTest : public tesk::test::EngineFixture {
protected:
    // Runs ahead of each test body, so the property names are known before any curve is added.
    // GoogleTest builds a new fixture for every test, so this is called repeatedly within one
    // process.
    UiAnimatedPropertiesTest() { engine::RegisterUiAnimatedProperties(); }
};

TEST_F(UiAnimatedPropertiesTest, ClipsMoveFadeAndTintUiElements)
{
    // A popup: its own group alpha, and a panel with an image that slides in.
    SceneObject* popup = SceneObject::Create("Popup");
    engine::GroupAlpha* group = popup->AddComponent<engine::GroupAlpha>();
    SceneObject* panel = SceneObject::Create("Panel");
    // The layout rectangle serves as the panel's transform, which the cast further down relies on.
    panel->AddComponent<engine::LayoutRect>();
    panel->GetTransform()->SetParent(popup->GetTransform(), false);
    engine::Image* image = panel->AddComponent<engine::Image>();
    image->SetColor({0.2f, 0.4f, 0.6f, 1.0f});

    engine::AnimationClip clip("Show");
    ASSERT_TRUE(clip.AddCurve("", "groupAlpha", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)));
    ASSERT_TRUE(clip.AddCurve("Panel", "anchoredPosition.x", AnimationCurve::Linear(0.0f, -400.0f, 1.0f, 0.0f)));
    ASSERT_TRUE(clip.AddCurve("Panel", "imageColor.a", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.5f)));
    engine::ClipPlayer* player = popup->AddComponent<engine::ClipPlayer>();
    engine::ClipState* state = player->AddClip(std::make_shared<const engine::AnimationClip>(std::move(clip)));
    // The state is placed and enabled by hand instead of through Play, so the first frame samples
    // exactly 0.25.
    state->SetNormalizedTime(0.25f);
    state->SetEnabled(true);
    Step();

    auto* rect = dynamic_cast<engine::LayoutRect*>(panel->GetTransform());
    ASSERT_NE(rect, nullptr);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.25f);
    // A quarter of the way from -400 to 0.
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().x, -300.0f);
    EXPECT_EQ(rect->GetAnchoredPosition().y, 0.0f);
    // Only the alpha has a curve, a quarter of the way to 0.5, so red, green and blue keep the
    // values set above.
    EXPECT_EQ(image->GetColor(), glm::vec4(0.2f, 0.4f, 0.6f, 0.125f));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(UiAnimatedPropertiesTest, AnObjectWithoutTheUiComponentIsReportedAndLeftAlone)
{
    // A plain transform is no layout rectangle: the curve finds nothing to animate.
    SceneObject* plain = SceneObject::Create("Plain");
    engine::AnimationClip clip("Slide");
    clip.AddCurve("", "anchoredPosition.y", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f));
    engine::ClipPlayer* player = plain->AddComponent<engine::ClipPlayer>();
    player->AddClip(std::make_shared<const engine::AnimationClip>(std::move(clip)));
    player->Play("Slide");
    Step(3);
    EXPECT_EQ(plain->GetTransform()->GetLocalPosition(), glm::vec3(0.0f));
    // Three frames ran but one line was written: the report is not repeated every frame.
    EXPECT_EQ(LogLinesWith("has no component that holds anchoredPosition").size(), 1u);
}

} // namespace
