// The screen template: an empty screen with every default of the framework.

#include "tests/demo/SampleFixture.h"

#include "demo/SampleUi.h"
#include "demo/TemplateController.h"

#include <gtest/gtest.h>

namespace {

using Tesk::View::Manager;

class TemplateTest : public tesk::test::SampleFixture {};

// The README's example screen, word for word: a screen that is only ever a main screen, with no
// transition.
class ShopController : public engine::Cloneable<ShopController, Tesk::View::Controller> {
public:
    static constexpr const char* SCENE_NAME = "Shop";
    std::string SceneName() const override { return SCENE_NAME; }
    void OnActive(const std::any& /*data*/) override { engine::Log::Write("Shop OnActive"); }
    void OnBuyTap() {}
};

void BuildShop(engine::Scene)
{
    engine::SceneObject* root = engine::SceneObject::Create(ShopController::SCENE_NAME);
    auto* shop = root->AddComponent<ShopController>(); // first root object: the screen
    engine::Canvas* canvas = demo::AddCanvas(root);    // camera-space, 1080 x 1920 units
    engine::SceneObject* view = demo::AddView(*canvas); // what the transition moves
    demo::AddPanel(view, "Background", demo::Full(), {0.2f, 0.2f, 0.25f, 1.0f});
    demo::AddButton(view, "BuyButton", demo::Centred({640, 150}), "Buy",
        demo::Bind(shop, &ShopController::OnBuyTap));
}

TEST_F(TemplateTest, AFirstScreenWithoutATransitionIsTheStacksMainScreen)
{
    engine::SceneManager::RegisterScene(ShopController::SCENE_NAME, BuildShop);
    EXPECT_FALSE(Manager::IsInitialized());
    Engine().LoadScene(ShopController::SCENE_NAME, engine::LoadSceneMode::Single);
    Step();
    auto* shop = Find<ShopController>();
    ASSERT_TRUE(shop);
    EXPECT_EQ(Manager::stackCount(), 1);
    EXPECT_EQ(Manager::TopController(), shop);
    EXPECT_EQ(Manager::MainController(), shop);
    EXPECT_EQ(TakeRoad(), (std::vector<std::string>{"Shop OnActive"}));
    // The view fades in over it, and then takes input.
    EXPECT_TRUE(Manager::IsActiveShield());
    Advance(1.2);
    EXPECT_FALSE(Manager::IsActiveShield());
}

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
