/*
 * Follows matched pairs from the accepted drop to the progress bar's advance, frame by frame on
 * the game clock. Each test starts the real game, lets the pieces settle, then begins a match by
 * dragging, through the sticker's own check, or by calling the controller directly. From there the
 * tests read transforms, bend angle, colliders, effects and caption to see the order and timing of
 * the steps. Two matches may run at once; they share the controller's count and the bar, which is
 * what the overlapping case is about.
 */
#include "tests/game/GameFixture.h"

#include "game/ProgressControl.h"
#include "game/pieces/Silhouette.h"
#include "game/pieces/Sticker.h"

#include "tesk/view/core/Manager.h"

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/BendDeformer.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using game::test::GameFixture;

// Length of one frame at 60 frames a second, used both as the extra awaited frame and as the
// tolerance of the timeline.
constexpr double kFrame = 1.0 / 60.0;

class StickingSequenceTest : public GameFixture {
protected:
    void SetUp() override
    {
        StartGame();
        ASSERT_TRUE(WaitForInput());
        Advance(1.0); // the pieces settle
    }

    double Now() { return Engine().GetTime().gameTime; }
};

// The marked moments of one pair, seen frame by frame at 60 frames a second from the frame of the
// accepted drop.
TEST_F(StickingSequenceTest, OnePairFollowsTheTimeline)
{
    auto* sticker = static_cast<Sticker*>(Stickers().at(0));
    auto* shadow = static_cast<Silhouette*>(PartnerOf(sticker));
    ASSERT_TRUE(shadow);
    // Any piece outside the pair will do; it shows when the pause of the others begins and ends.
    ObjBase* bystander = nullptr;
    for (ObjBase* piece : Pieces()) {
        if (piece != sticker && piece != shadow) {
            bystander = piece;
        }
    }
    ASSERT_TRUE(bystander);
    GamePlayController* game = Game();
    engine::Transform* bar = game->progressControl->GetTransform();

    DragOnto(sticker, shadow);
    ASSERT_EQ(LogLinesWith("Complete By").size(), 1u);
    // DragOnto returns with the drop already accepted, so this is the zero point for all the
    // moments below.
    const double t0 = Now();
    EXPECT_TRUE(sticker->IsOnMatchEffect());
    EXPECT_TRUE(shadow->IsOnMatchEffect());
    EXPECT_TRUE(bystander->Body()->IsKinematic()) << "paused by the press, not resumed by the match";
    EXPECT_FALSE(shadow->PieceCollider()->IsEnabled()) << "the piece that was not held is off at once";
    EXPECT_TRUE(sticker->PieceCollider()->IsEnabled()) << "the held piece keeps its trigger until the next switch";

    std::map<std::string, double> seen;
    // Keeps only the first frame on which a condition holds, since some, such as the full bend,
    // last for many frames and others pass again.
    auto mark = [&](const std::string& what, bool now) {
        if (now && !seen.count(what)) {
            seen[what] = Now() - t0;
        }
    };
    // The sticker's flight ends half a unit above the bar, not on it.
    const glm::vec3 flightEnd = bar->GetPosition() + glm::vec3(0.0f, 0.5f, 0.0f);
    // The last expected moment is 2.24 s plus a frame, about 2.257 s, so 2.6 s leaves room for a
    // late one to be seen and reported as late.
    while (Now() - t0 < 2.6) {
        Step();
        // An exact comparison, so the bend has to land on 130 itself and not merely come near it.
        mark("bend 130", sticker->BendAngle() == 130.0f);
        mark("moves end", sticker->GetTransform()->GetPosition() == shadow->TargetIsMatch());
        // Both must hold on the same frame: the silhouette now hangs on the sticker, and the first
        // burst is playing.
        mark("near flat", shadow->GetTransform()->GetParent() == sticker->GetTransform()
                && game->effectOnMatchComplete->IsPlaying());
        mark("flat", !Pulses().empty());
        mark("flight ends", sticker->GetTransform()->GetPosition() == flightEnd && !bystander->Body()->IsKinematic());
        mark("gone", !sticker->GetSceneObject()->IsActiveInHierarchy() && game->countStickerCurrent == 1
                && game->effectUIOnMatchComplete->IsPlaying());
        mark("bar advance", game->progressControl->m_Text->GetText() == "1/2");
    }
    // The table's moments; from the unbend on, the awaited end of the sticker's move adds a frame.
    const std::map<std::string, double> expected{{"bend 130", 0.2}, {"moves end", 0.5}, {"near flat", 0.99 + kFrame},
        {"flat", 1.24 + kFrame}, {"flight ends", 1.74 + kFrame}, {"gone", 2.04 + kFrame}, {"bar advance", 2.24 + kFrame}};
    for (const auto& [what, at] : expected) {
        // Has to come before the lookup, because operator[] on the map would insert a missing
        // moment as 0.
        ASSERT_TRUE(seen.count(what)) << what << " never happened";
        // One frame either way is allowed: the bar's advance, expected near 2.257 s, passes from
        // 2.24 s to about 2.273 s.
        EXPECT_NEAR(seen[what], at, kFrame + 1e-6) << what;
    }
    EXPECT_EQ(Pulses().size(), 1u);
    EXPECT_EQ(sticker->BendAngle(), 0.0f);
    EXPECT_FALSE(shadow->GetSceneObject()->IsActiveInHierarchy()) << "the silhouette goes with the sticker";
    EXPECT_FALSE(sticker->PieceCollider()->IsEnabled()) << "switched off at the flight's end";
    // The bar fills to 1/2 and completes nothing.
    Advance(0.6);
    EXPECT_FLOAT_EQ(game->progressControl->m_ProgressImage->GetFillAmount(), 0.5f);
    EXPECT_TRUE(LogLinesWith("LevelComplete").empty());
}

// Both bursts come halfway to the camera and play over their points on the screen: the near-flat
// one over a sticker, the last one over the progress bar, inside the view.
TEST_F(StickingSequenceTest, TheBurstsPlayInFrontOfTheirPointsOnTheScreen)
{
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_TRUE(camera);
    // The halfway rule depends on perspective: a point midway between eye and target falls on the
    // same pixel at half the depth, which does not hold for an orthographic view.
    ASSERT_FALSE(camera->IsOrthographic());
    const glm::vec3 eye = camera->GetTransform()->GetPosition();
    struct BurstCase {
        const char* name;
        engine::ParticleEffect* effect;
        glm::vec3 point;
    };
    const BurstCase cases[] = {
        {"near-flat burst", Game()->effectOnMatchComplete.Get(), Stickers().front()->GetTransform()->GetPosition()},
        {"burst at the bar", Game()->effectUIOnMatchComplete.Get(), Game()->progressControl->GetTransform()->GetPosition()},
    };
    for (const BurstCase& burst : cases) {
        SCOPED_TRACE(burst.name);
        ASSERT_TRUE(burst.effect);
        Game()->PlayEffect(burst.effect, burst.point);
        EXPECT_TRUE(burst.effect->IsPlaying());
        const glm::vec3 at = burst.effect->GetTransform()->GetPosition();
        const glm::vec3 onScreen = camera->WorldToScreenPoint(at);
        const glm::vec3 expected = camera->WorldToScreenPoint(burst.point);
        EXPECT_NEAR(onScreen.x, expected.x, 0.5f);
        EXPECT_NEAR(onScreen.y, expected.y, 0.5f);
        EXPECT_NEAR(onScreen.z, 0.5f * expected.z, 1e-3f) << "half the depth";
        EXPECT_GT(onScreen.x, 0.0f);
        EXPECT_LT(onScreen.x, static_cast<float>(Platform().Screen().width));
        EXPECT_GT(onScreen.y, 0.0f);
        EXPECT_LT(onScreen.y, static_cast<float>(Platform().Screen().height));
        // Together with the matching pixel this fixes the place: for a target 8 units from the
        // eye, the burst sits 4 units away on the same line.
        EXPECT_NEAR(glm::length(at - eye), 0.5f * glm::length(burst.point - eye), 1e-3f);
    }
}

TEST_F(StickingSequenceTest, TheBendDeformerOfTheModelFollowsTheAngle)
{
    auto* sticker = static_cast<Sticker*>(Stickers().at(0));
    ASSERT_TRUE(sticker->Bend());
    // Starts the match without a pointer, so the timeline runs from this call.
    ASSERT_TRUE(sticker->CheckShadowIsMatch(PartnerOf(sticker)));
    Advance(0.3);
    EXPECT_EQ(sticker->Bend()->GetAngle(), 130.0f);
    // At 0.8 s the sticker is still unbending. The check for more than 5 degrees makes sure the
    // two angles are compared in motion and not both at rest on 0.
    Advance(0.5);
    EXPECT_EQ(sticker->Bend()->GetAngle(), sticker->BendAngle());
    EXPECT_GT(sticker->Bend()->GetAngle(), 5.0f);
}

TEST_F(StickingSequenceTest, TwoPairsVanishingCloseTogetherShowOneCaptionAndCompleteOnce)
{
    std::vector<ObjBase*> stickers = Stickers();
    ASSERT_EQ(stickers.size(), 2u);
    ObjBase* firstShadow = PartnerOf(stickers[0]);
    ObjBase* secondShadow = PartnerOf(stickers[1]);
    ASSERT_TRUE(firstShadow && secondShadow);
    GamePlayController* game = Game();
    // The first pair's match from its own rule, the second dropped with the pointer 8 frames later.
    ASSERT_TRUE(stickers[0]->CheckShadowIsMatch(firstShadow));
    DragOnto(stickers[1], secondShadow);
    ASSERT_TRUE(secondShadow->IsOnMatchEffect());

    std::vector<std::string> captions;
    std::vector<double> vanished;
    const double start = Engine().GetTime().gameTime;
    int lastCount = 0;
    while (Engine().GetTime().gameTime - start < 4.5) {
        Step();
        const std::string& caption = game->progressControl->m_Text->GetText();
        // Stores a caption only when it changes, so a "1/2" shown for even a single frame would
        // appear in the list.
        if (captions.empty() || captions.back() != caption) {
            captions.push_back(caption);
        }
        if (game->countStickerCurrent != lastCount) {
            lastCount = game->countStickerCurrent;
            vanished.push_back(Engine().GetTime().gameTime);
        }
    }
    ASSERT_EQ(vanished.size(), 2u);
    // A sticker vanishes 0.2 s before its bar advance. Eight frames are about 0.133 s, so the
    // second count comes before the first advance reads it, and both show "2/2".
    EXPECT_LT(vanished[1] - vanished[0], 0.2);
    EXPECT_EQ(captions, (std::vector<std::string>{"0/2", "2/2"})) << "both advances read the count after the second";
    EXPECT_EQ(LogLinesWith("LevelComplete levelCurrent").size(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"level_start 1 0 Level Level", "level_complete 1 0 Level Level"}));
    // The level's own view plus the result, opened once although two advances reached the full
    // count.
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 2);
}

TEST_F(StickingSequenceTest, AMatchWithoutCallbackStillCountsAndLeavesTheStickerAtHalfSize)
{
    auto* sticker = static_cast<Sticker*>(Stickers().at(0));
    auto* shadow = static_cast<Silhouette*>(PartnerOf(sticker));
    GamePlayController* game = Game();
    // The direct call below skips the sticker's own check, so the test puts both pieces into the
    // matched state first.
    shadow->SetIsOnMatchEffect(true);
    sticker->SetIsOnMatchEffect(true);
    const glm::vec3 scale = sticker->GetTransform()->GetLocalScale();
    game->OnMatchComplete(sticker->GetTransform(), shadow, {});
    Advance(1.2);
    EXPECT_EQ(game->countStickerCurrent, 1);
    EXPECT_TRUE(sticker->GetSceneObject()->IsActiveInHierarchy());
    // The scale is read before the match because the effect changes it. With no callback given,
    // nothing hides the sticker, so it stays active at its final size: the starting scale times
    // ratioScale, halved.
    const glm::vec3 expected = scale * game->ratioScale * 0.5f;
    EXPECT_NEAR(sticker->GetTransform()->GetLocalScale().x, expected.x, 1e-5f);
    EXPECT_EQ(game->progressControl->m_Text->GetText(), "1/2");
}

} // namespace
