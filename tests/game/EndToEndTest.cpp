#include "tests/game/GameFixture.h"

#include "game/BehaviourController.h"
#include "game/ResultController.h"
#include "game/pieces/Sticker.h"

#include "tesk/view/core/Manager.h"

#include "engine/core/Rect.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/store/Store.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

namespace {

using game::test::GameFixture;

class EndToEndTest : public GameFixture {
protected:
    // Drags every sticker of the level onto a silhouette it fits, through the pointer, then waits
    // for the result screen. Returns it, or null.
    ResultController* PlayLevel(int expectedStickers)
    {
        EXPECT_TRUE(WaitForInput());
        Advance(1.0); // the pieces settle
        EXPECT_EQ(static_cast<int>(Stickers().size()), expectedStickers);
        for (int guard = 0; guard < expectedStickers && !Stickers().empty(); ++guard) {
            ObjBase* sticker = Stickers().front();
            ObjBase* shadow = PartnerOf(sticker);
            if (!shadow) {
                ADD_FAILURE() << "no free silhouette for " << sticker->GetSceneObject()->GetName();
                return nullptr;
            }
            DragOnto(sticker, shadow);
            EXPECT_TRUE(sticker->IsOnMatchEffect()) << sticker->GetSceneObject()->GetName();
            Advance(0.1);
        }
        Advance(4.5); // the last pair flies, the bar fills, 1000 ms, the screen slides in
        return dynamic_cast<ResultController*>(Tesk::View::Manager::TopController());
    }

    // Presses the result screen's next button where it is on the screen.
    void PressNext(ResultController* result)
    {
        Advance(2.0); // the picture pops and the button fades in
        EXPECT_EQ(result->m_ButtonNext->GetAlpha(), 1.0f);
        auto* rect = dynamic_cast<engine::LayoutRect*>(result->m_ButtonNext->GetTransform());
        ASSERT_TRUE(rect);
        engine::Rect screen;
        ASSERT_TRUE(rect->GetScreenRect(screen));
        const glm::vec2 centre = screen.Center();
        Press(centre.x, centre.y);
        Release();
    }
};

TEST_F(EndToEndTest, PlaysLevelsOneAndTwoThroughThePointer)
{
    StartGame();
    ResultController* result = PlayLevel(2);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->m_TextLevel->GetText(), "Level 1");
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 2);
    EXPECT_EQ(engine::Store::GetInt("Level"), 1);
    EXPECT_EQ(engine::Store::GetInt("countCompleteLevel"), 1);
    EXPECT_EQ(result->m_ImageComplete->GetLocalScale(), glm::vec3(0.2f)) << "the picture waits 1000 ms";

    // By identity, as the new controller may take the old one's freed memory.
    const int first = Game()->GetInstanceID();
    PressNext(result);
    Advance(1.5); // the fade-out and the new scene
    GamePlayController* second = Game();
    ASSERT_TRUE(second);
    EXPECT_NE(second->GetInstanceID(), first);
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 1);
    EXPECT_EQ(Tesk::View::Manager::TopController(), second);

    result = PlayLevel(3);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->m_TextLevel->GetText(), "Level 2");
    PressNext(result);
    Advance(1.5);
    ASSERT_TRUE(WaitForInput());
    EXPECT_EQ(Game()->countSticker, 4) << "level 3 is playing";

    EXPECT_EQ(engine::Store::GetInt("Level"), 2);
    EXPECT_EQ(engine::Store::GetInt("attemptNum"), 0);
    EXPECT_EQ(engine::Store::GetInt("countCompleteLevel"), 1);

    std::vector<std::string> progress;
    for (const std::string& line : LogLines()) {
        if (line.rfind("Level", 0) == 0 || line.rfind("curretnLevelName", 0) == 0) {
            progress.push_back(line);
        }
    }
    EXPECT_EQ(progress, (std::vector<std::string>{"Level stored 0", "curretnLevelName Level1",
                            "Level Start levelCurrent 1, currentAttemp 0", "LevelComplete levelCurrent 1, currentAttemp 0",
                            "Level stored 1", "curretnLevelName Level2", "Level Start levelCurrent 2, currentAttemp 0",
                            "LevelComplete levelCurrent 2, currentAttemp 0", "Level stored 2", "curretnLevelName Level3",
                            "Level Start levelCurrent 3, currentAttemp 0"}));
    EXPECT_EQ(LogLinesWith("Complete By ").size(), 5u);
    EXPECT_EQ(events, (std::vector<std::string>{"level_start 1 0 Level Level", "level_complete 1 0 Level Level",
                          "level_start 2 0 Level Level", "level_complete 2 0 Level Level", "level_start 3 0 Level Level"}));
    EXPECT_EQ(Pulses().size(), 5u);
}

TEST_F(EndToEndTest, TheBackKeyClosesTheResultAndLeavesTheFinishedBoard)
{
    StartGame();
    ResultController* result = PlayLevel(2);
    ASSERT_TRUE(result);
    Advance(0.5);
    Key(engine::Key::Escape);
    Advance(1.0);
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 1);
    EXPECT_EQ(Tesk::View::Manager::TopController(), Game());
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(engine::Store::GetInt("Level"), 1);
}

// The result screen stacks over the board without stopping its input: a piece on the finished board
// is still picked up by a press and follows the pointer.
TEST_F(EndToEndTest, PiecesUnderTheResultScreenStillTakeThePointer)
{
    StartGame();
    ASSERT_TRUE(WaitForInput());
    Advance(1.0);
    const glm::vec3 spot = Stickers().front()->GetTransform()->GetPosition();
    ResultController* result = PlayLevel(2);
    ASSERT_TRUE(result);
    Advance(2.0); // the screen is up, the next button faded in
    ASSERT_TRUE(Pieces().empty());

    // A piece where the first sticker lay, turned like the game's models.
    engine::SceneObject* object = engine::SceneObject::Create("Left");
    object->GetTransform()->SetPosition(spot);
    object->GetTransform()->SetEulerAngles({90.0f, 0.0f, 0.0f});
    object->AddComponent<engine::BoxCollider>()->SetSize({0.6f, 0.6f, 0.05f});
    object->AddComponent<engine::RigidBody>()->SetKinematic(true);
    auto* left = object->AddComponent<Sticker>();
    Step();

    const glm::vec2 at = ScreenPoint(spot);
    Press(at.x, at.y);
    const auto* input = Game()->GetComponent<BehaviourController>();
    EXPECT_EQ(input->ObjectCurrent(), left);
    MoveTo(at.x + 60.0f, at.y);
    Advance(0.5);
    EXPECT_GT(left->GetTransform()->GetPosition().x - spot.x, 0.01f) << "the piece follows the pointer";
    Release();
    EXPECT_EQ(input->ObjectCurrent(), nullptr);
    EXPECT_EQ(Tesk::View::Manager::TopController(), result) << "the result screen stays on top";
}

} // namespace

namespace {

// Every shipped level can be finished by dragging stickers with the pointer.
class EveryLevelTest : public EndToEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelTest, CanBeFinishedWithThePointer)
{
    const int number = GetParam();
    engine::Store::SetInt("Level", number - 1);
    StartGame();
    ASSERT_TRUE(WaitForInput());
    Advance(1.5);
    const int total = Game()->countSticker;
    for (int tries = 0; tries < 3 * total && !Stickers().empty(); ++tries) {
        // A sticker and a partner that no other piece covers, as a player would pick them.
        ObjBase* chosen = nullptr;
        ObjBase* partner = nullptr;
        for (ObjBase* sticker : Stickers()) {
            for (ObjBase* shadow : PartnersOf(sticker)) {
                if (!chosen && !shadow->IsHidden(sticker) && !sticker->IsHidden(shadow)) {
                    chosen = sticker;
                    partner = shadow;
                }
            }
        }
        if (!chosen) {
            Advance(0.5);
            continue;
        }
        DragOnto(chosen, partner);
        EXPECT_TRUE(chosen->IsOnMatchEffect()) << chosen->GetSceneObject()->GetName();
        Advance(0.2);
    }
    Advance(5.0);
    auto* result = dynamic_cast<ResultController*>(Tesk::View::Manager::TopController());
    ASSERT_TRUE(result) << "level " << number << ": " << Game()->countStickerCurrent << " of " << total << " placed";
    EXPECT_EQ(result->m_TextLevel->GetText(), "Level " + std::to_string(number));
    EXPECT_EQ(engine::Store::GetInt("Level"), number);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevelTest, ::testing::Range(1, 11));

} // namespace
