// Seeded random runs of everything a player and the screens can do to the stack, each left idle
// afterwards: the stack must always come to rest in a consistent state.

#include "tests/tesk/view/ScreenFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using Tesk::View::Controller;
using Tesk::View::Manager;
using Tesk::View::ManagerObject;

class RandomOperationsTest : public tesk::test::ScreenFixture {
protected:
    void SetUp() override
    {
        RegisterScreen({"GamePlay"});
        RegisterScreen({"Popup"});
        RegisterScreen({"Full", true});
        RegisterScreen({"Instant", false, tesk::test::Transition::Base});
        Platform().SetScreen(1080, 1920, 480);
    }

    void Swipe(std::mt19937& random)
    {
        const float startX = 300.0f;
        const float distance = std::uniform_real_distribution<float>(50.0f, 800.0f)(random);
        const int frames = std::uniform_int_distribution<int>(2, 30)(random);
        Press(startX, 960.0f);
        for (int i = 1; i <= frames; ++i) {
            MoveTo(startX + distance * static_cast<float>(i) / static_cast<float>(frames), 960.0f);
        }
        Release();
    }

    void ExpectAtRest(uint32_t seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ASSERT_TRUE(Manager::Object());
        EXPECT_EQ(Object().GetState(), ManagerObject::State::SHIELD_OFF);

        // The stack holds exactly the screens whose scenes are loaded.
        std::set<const Controller*> live;
        std::vector<engine::Scene> scenes;
        Engine().LoadedScenes(scenes);
        for (const engine::Scene& scene : scenes) {
            for (engine::SceneObject* root : scene.GetRootObjects()) {
                if (const auto* controller = root->GetComponent<Controller>()) {
                    live.insert(controller);
                }
            }
        }
        std::set<const Controller*> stacked;
        const int count = Manager::stackCount();
        int previousOrder = 0;
        for (int i = 0; i < count; ++i) {
            const Controller* controller = Manager::StackedController(i);
            ASSERT_TRUE(controller) << "entry " << i << " names a screen that is gone";
            stacked.insert(controller);
            // Orders are given once, at registration, as 2n - 2: a CloseTwice whose close is ignored
            // (the top still showing) leaves a gap, and a later screen may then share an order with
            // the one below it. The drawing order still holds: below the top, equal orders draw the
            // later-made canvas in front, and the top has a camera of its own.
            const int order = controller->Canvas()->GetSortingOrder();
            EXPECT_EQ(order % 2, 0) << "entry " << i;
            if (i == 0) {
                EXPECT_EQ(order, 0);
            } else {
                EXPECT_GE(order, previousOrder) << "entry " << i;
            }
            previousOrder = order;
            EXPECT_EQ(controller->Canvas()->GetCamera(), i == count - 1 ? Object().UITopCamera() : Object().UICamera())
                << "entry " << i;
            if (controller->Animation) {
                EXPECT_FALSE(controller->Animation->IsLocked()) << "entry " << i;
            }
        }
        EXPECT_EQ(stacked, live);
        EXPECT_GE(count, 1);
    }
};

TEST_F(RandomOperationsTest, EverySequenceComesToRest)
{
    StartWith("GamePlay");
    Advance(1.2);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        for (int step = 0; step < 250; ++step) {
            switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
            case 1:
                Manager::Add("Popup", std::string("p"));
                break;
            case 2:
                Manager::Add("Full");
                break;
            case 3:
                Manager::Add("Instant");
                break;
            case 4:
                Manager::Close();
                break;
            case 5:
                Manager::CloseTwice();
                break;
            case 6:
                if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
                    Manager::Load("GamePlay");
                }
                break;
            case 7:
                Key(engine::Key::Escape);
                break;
            case 8:
                Swipe(random);
                break;
            default:
                break;
            }
            Step(std::uniform_int_distribution<int>(0, 25)(random));
        }
        Advance(2.0);
        ExpectAtRest(seed);
        if (HasFatalFailure() || HasFailure()) {
            return;
        }
        TakeCalls();
    }
}

} // namespace
