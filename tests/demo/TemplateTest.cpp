// The screen template: an empty screen with every default of the framework.

#include "tests/demo/SampleFixture.h"

#include "demo/TemplateController.h"

#include <gtest/gtest.h>

namespace {

using Tesk::View::Manager;

class TemplateTest : public tesk::test::SampleFixture {};

TEST_F(TemplateTest, OnTopOfAnotherScreenTheBackKeyClosesIt)
{
    StartAtTop();
    Click(Find<DTopController>(), "TemplateButton");
    Advance(0.5);
    ASSERT_TRUE(dynamic_cast<TemplateController*>(Manager::TopController()));
    EXPECT_EQ(Manager::TopController()->SceneName(), "Template");
    Key(engine::Key::Escape);
    Advance(0.5);
    // The template logs no callbacks of its own, so the only trace of its opening and closing is
    // the top screen getting its focus back.
    EXPECT_EQ(TakeRoad(), (std::vector<std::string>{"DTop OnReFocus"}));
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Find<TemplateController>(), nullptr);
}

TEST_F(TemplateTest, AloneTheBackKeyDoesNothing)
{
    Engine().LoadScene(TemplateController::TEMPLATE_SCENE_NAME, engine::LoadSceneMode::Single);
    // Long enough for the opening fade. The shield check below has to hold first: a key swallowed
    // by the shield would also leave the screen open and prove nothing about the rule.
    Advance(1.2);
    auto* screen = Find<TemplateController>();
    ASSERT_TRUE(screen);
    ASSERT_FALSE(Manager::IsActiveShield());
    Key(engine::Key::Escape);
    Advance(0.5);
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Manager::TopController(), screen);
    // The same object as before, so the screen was not closed and loaded again.
    EXPECT_EQ(Find<TemplateController>(), screen);
}

} // namespace
