/*
 * Plays the first screen through the simulated pointer and checks which piece the input holds and
 * what happens to the rest. SetUp brings the game to the point where input is accepted. Pausing
 * shows in the number of kinematic bodies: the board has four pieces, so 4 means all are paused
 * and 0 that all are running. Screen points are computed from the pieces' positions, so they must
 * be read before a press lifts a piece.
 */
#include "tests/game/GameFixture.h"

#include "game/BehaviourController.h"
#include "game/pieces/Sticker.h"

#include "engine/physics/RigidBody.h"

#include <gtest/gtest.h>

namespace {

using game::test::GameFixture;

class PointerInputTest : public GameFixture {
protected:
    void SetUp() override
    {
        StartGame();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs with input still null.
        ASSERT_TRUE(WaitForInput());
        Advance(1.0);
        input = Game()->GetComponent<BehaviourController>();
    }

    int KinematicCount() const
    {
        int count = 0;
        for (ObjBase* piece : Pieces()) {
            count += piece->Body()->IsKinematic();
        }
        return count;
    }

    // A board point away from every piece.
    glm::vec2 EmptyBoardPoint() const { return ScreenPoint({-2.7f, 0.0f, 4.2f}); }

    BehaviourController* input = nullptr;
};

TEST_F(PointerInputTest, APressOnEmptySurfacePicksNothingAndItsReleaseResumesAll)
{
    // The pieces are paused by hand, so the 4 after the press shows that the press resumed
    // nothing, and the 0 at the end that the release did.
    Game()->PlayPhysicsAllObject(false);
    const glm::vec2 empty = EmptyBoardPoint();
    Press(empty.x, empty.y);
    EXPECT_EQ(input->ObjectCurrent(), nullptr);
    EXPECT_EQ(KinematicCount(), 4);
    Release();
    EXPECT_EQ(KinematicCount(), 0);
}

TEST_F(PointerInputTest, AFailedDropResumesEveryPieceAndKeepsTheLift)
{
    ObjBase* sticker = Stickers().front();
    const glm::vec3 start = sticker->GetTransform()->GetPosition();
    const glm::vec2 at = ScreenPoint(start);
    Press(at.x, at.y);
    ASSERT_EQ(input->ObjectCurrent(), sticker);
    EXPECT_EQ(KinematicCount(), 4) << "a press pauses every piece";
    EXPECT_NEAR(sticker->GetTransform()->GetPosition().y, start.y + 0.8f, 1e-3f);
    const glm::vec2 empty = EmptyBoardPoint();
    MoveTo(empty.x, empty.y);
    const glm::vec3 dragged = sticker->GetTransform()->GetPosition();
    EXPECT_NEAR(dragged.y, start.y + 0.8f, 1e-3f) << "it glides at the lifted height";
    // Compared on x and z only, since the height is checked separately above.
    EXPECT_LT(glm::distance(glm::vec2(dragged.x, dragged.z), glm::vec2(-2.7f, 4.2f)), 0.6f);
    Release();
    EXPECT_EQ(input->ObjectCurrent(), nullptr);
    EXPECT_FALSE(sticker->IsSelected());
    EXPECT_FALSE(sticker->IsOnMatchEffect());
    EXPECT_EQ(KinematicCount(), 0);
    // Physics runs again after the release, so the bound is 0.6 and not the full lift of 0.8,
    // which leaves room for the start of a fall.
    EXPECT_GT(sticker->GetTransform()->GetPosition().y, start.y + 0.6f) << "input does not lower it";
    EXPECT_TRUE(LogLinesWith("Complete By").empty());
}

TEST_F(PointerInputTest, OffTheSurfaceThePieceStopsAndFollowsAgainWhenBack)
{
    ObjBase* sticker = Stickers().front();
    const glm::vec2 at = ScreenPoint(sticker->GetTransform()->GetPosition());
    Press(at.x, at.y);
    ASSERT_EQ(input->ObjectCurrent(), sticker);
    const glm::vec3 held = sticker->GetTransform()->GetPosition();
    MoveTo(5.0f, 955.0f); // the sky above the far wall
    // Exact equality: a pointer off the surface must not move the piece at all, not even in
    // height.
    EXPECT_EQ(sticker->GetTransform()->GetPosition(), held);
    const glm::vec2 empty = EmptyBoardPoint();
    MoveTo(empty.x, empty.y);
    EXPECT_NE(sticker->GetTransform()->GetPosition(), held);
    Release();
}

TEST_F(PointerInputTest, APressOnAPieceInItsMatchIsIgnored)
{
    ObjBase* sticker = Stickers().front();
    // The partner has to be looked up before the match starts, because PartnerOf leaves out
    // silhouettes that are already matched.
    ASSERT_TRUE(sticker->CheckShadowIsMatch(PartnerOf(sticker)));
    // Starting a match may itself change bodies, so the count is compared with this one and not
    // with a fixed number.
    const int pausedBefore = KinematicCount();
    Advance(0.6); // both have met at the silhouette's spot
    const glm::vec2 at = ScreenPoint(sticker->GetTransform()->GetPosition());
    Press(at.x, at.y);
    EXPECT_EQ(input->ObjectCurrent(), nullptr);
    EXPECT_EQ(KinematicCount(), pausedBefore);
    Release();
}

TEST_F(PointerInputTest, APressWhileAPieceIsHeldLetsThatOneGoFirst)
{
    std::vector<ObjBase*> stickers = Stickers();
    const glm::vec2 first = ScreenPoint(stickers[0]->GetTransform()->GetPosition());
    const glm::vec2 second = ScreenPoint(stickers[1]->GetTransform()->GetPosition());
    Press(first.x, first.y);
    ASSERT_EQ(input->ObjectCurrent(), stickers[0]);
    // The release is lost: the next thing the game hears is another press.
    Platform().Press(second);
    // The press went straight to the platform, so a frame has to run before the game reacts. In it
    // the first sticker is let go and the second taken.
    Step();
    EXPECT_EQ(input->ObjectCurrent(), stickers[1]);
    EXPECT_FALSE(stickers[0]->IsSelected());
    EXPECT_TRUE(stickers[1]->IsSelected());
    Release();
    EXPECT_FALSE(stickers[1]->IsSelected());
}

TEST_F(PointerInputTest, ASilhouetteDroppedOnItsStickerMatchesToo)
{
    ObjBase* sticker = Stickers().front();
    ObjBase* shadow = PartnerOf(sticker);
    const glm::vec3 dropAt = sticker->GetTransform()->GetPosition();
    // The roles are swapped here: the silhouette is dragged and the sticker waits, so the rule is
    // asked from the silhouette's side.
    DragOnto(shadow, sticker);
    EXPECT_TRUE(sticker->IsOnMatchEffect());
    EXPECT_TRUE(shadow->IsOnMatchEffect());
    // The pair is reported once, not once per piece.
    EXPECT_EQ(LogLinesWith("Complete By").size(), 1u);
    Advance(0.7);
    const glm::vec3 met = shadow->GetTransform()->GetPosition();
    EXPECT_NEAR(met.y, 0.5f, 1e-4f);
    EXPECT_LT(glm::distance(glm::vec2(met.x, met.z), glm::vec2(dropAt.x, dropAt.z)), 0.7f) << "the sticker comes to it";
    // Both pieces must end at exactly the same position, so neither may stop short of the other.
    EXPECT_EQ(sticker->GetTransform()->GetPosition(), met);
}

} // namespace
