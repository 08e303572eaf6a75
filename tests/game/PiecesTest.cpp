/*
 * Tests the rules that pieces carry themselves, in a bare scene without a game or pointer:
 * matching, being covered, switching physics, lifting and falling. Tables drive the first three,
 * and each row builds its own pieces through PieceFixture. The helpers in Tools and the
 * CanvasLookAt component follow at the end. CheckShadowIsMatch is more than a question, since a
 * pass starts the match on both pieces, so the order of calls within a test matters.
 */
#include "tests/game/PieceFixture.h"

#include "game/BehaviourController.h"
#include "game/pieces/Tools.h"

#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using game::test::PieceFixture;

// Drops a sticker and a silhouette apart from each other, then asks the held piece's rule.
struct MatchCase {
    std::string name;
    // Chooses which piece's rule is asked: true asks the sticker about the silhouette, false the
    // reverse.
    bool holdSticker;
    // The identities the sticker accepts; the silhouette has just the one in shadowId.
    std::vector<int> stickerIds;
    int shadowId;
    float stickerScale;
    float shadowScale;
    bool matches;
};
void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchingRulesTest : public PieceFixture, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchingRulesTest, HeldPieceAgainstCandidate)
{
    const MatchCase& c = GetParam();
    Sticker* sticker = MakeSticker({0.0f, 0.0f, 0.0f}, c.stickerIds, c.stickerScale);
    // Three units apart, the two boxes do not overlap even at scale 2, so neither covers the other
    // and only identity and scale decide.
    Silhouette* shadow = MakeSilhouette({3.0f, 0.0f, 0.0f}, c.shadowId, c.shadowScale);

    const bool result = c.holdSticker ? sticker->CheckShadowIsMatch(shadow) : shadow->CheckShadowIsMatch(sticker);
    EXPECT_EQ(result, c.matches);
    // A passed rule has started the pair's match; a failed one has touched neither piece.
    EXPECT_EQ(sticker->IsOnMatchEffect(), c.matches);
    EXPECT_EQ(shadow->IsOnMatchEffect(), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Table, MatchingRulesTest,
    ::testing::Values(
        MatchCase{"HeldSticker", true, {7}, 7, 1.0f, 1.0f, true},
        MatchCase{"HeldSilhouette", false, {7}, 7, 1.0f, 1.0f, true},
        MatchCase{"OtherIdentity", true, {7}, 8, 1.0f, 1.0f, false},
        MatchCase{"SecondIdentityFits", false, {8, 7}, 7, 1.0f, 1.0f, true},
        MatchCase{"EmptyList", true, {}, 7, 1.0f, 1.0f, false},
        MatchCase{"Scales1And1_08Fit", true, {7}, 7, 1.0f, 1.08f, true},
        MatchCase{"Scales1And1_1DoNotFit", true, {7}, 7, 1.0f, 1.1f, false},
        MatchCase{"Scales1_1And1DoNotFitHeldSilhouette", false, {7}, 7, 1.1f, 1.0f, false},
        MatchCase{"Scales2And2_1Fit", true, {7}, 7, 2.0f, 2.1f, true},
        MatchCase{"Difference0_15ListedTwice", true, {7, 7}, 7, 1.0f, 1.15f, false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

// A silhouette of a class derived from Silhouette: the exact-class rule refuses it.
class TintedSilhouette : public Silhouette {
public:
    // Copies as the derived class, so that a clone does not lose the type that sets it apart.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TintedSilhouette>(*this); }
};

using ExactClassTest = PieceFixture;

// All five pieces share identity 5 and scale 1 and stand 2 units apart, which leaves the class as
// the only ground for refusal. The calls can follow one another on the same pieces because a
// refusal changes nothing, and the loop at the end confirms that.
TEST_F(ExactClassTest, OnlyAStickerAndASilhouetteOfTheExactClassesMatch)
{
    Sticker* a = MakeSticker({0.0f, 0.0f, 0.0f}, {5});
    Sticker* b = MakeSticker({2.0f, 0.0f, 0.0f}, {5});
    Silhouette* c = MakeSilhouette({4.0f, 0.0f, 0.0f}, 5);
    Silhouette* d = MakeSilhouette({6.0f, 0.0f, 0.0f}, 5);
    auto* derived = MakeSilhouette<TintedSilhouette>({8.0f, 0.0f, 0.0f}, 5);

    EXPECT_FALSE(a->CheckShadowIsMatch(b)) << "two stickers";
    EXPECT_FALSE(c->CheckShadowIsMatch(d)) << "two silhouettes";
    EXPECT_FALSE(a->CheckShadowIsMatch(a)) << "a sticker and itself";
    EXPECT_FALSE(c->CheckShadowIsMatch(c)) << "a silhouette and itself";
    EXPECT_FALSE(a->CheckShadowIsMatch(derived)) << "a subclass of Silhouette";
    EXPECT_FALSE(derived->CheckShadowIsMatch(a)) << "held subclass of Silhouette";
    for (ObjBase* piece : std::initializer_list<ObjBase*>{a, b, c, d, derived}) {
        EXPECT_FALSE(piece->IsOnMatchEffect());
    }
}

// The candidate at the origin, turned so that its probes lie 3 mm apart on the board's plane:
// (0, 0), (+x), (-x), (+z), (-z). Each blocker covers exactly one of them from above.
struct CoverCase {
    std::string name;
    int blockers;    // how many of the +x, -x, +z blockers stand
    bool asPieces;   // blockers carry a piece component
    bool hidden;
};
void PrintTo(const CoverCase& c, std::ostream* os)
{
    *os << c.name;
}

class CoverTest : public PieceFixture, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoverTest, CountsProbesCoveredByOtherPieces)
{
    const CoverCase& c = GetParam();
    Silhouette* candidate = MakeSilhouette({0.0f, 0.0f, 0.0f}, 1);
    // The held sticker stands 5 units away, so it covers no probe itself, and it accepts identity
    // 1, so only cover can stop the match.
    Sticker* held = MakeSticker({5.0f, 0.0f, 0.0f}, {1});
    // A blocker is 1 wide, so the first one spans x from 0.0015 to 1.0015: it is over the probe at
    // 0.003 but not the one at 0. The other two do the same for -x and +z. Their heights differ by
    // 0.2 with a thickness of 0.1, so they do not touch where they overlap.
    const glm::vec3 blockerCenters[] = {{0.5015f, 1.0f, 0.0f}, {-0.5015f, 1.2f, 0.0f}, {0.0f, 1.4f, 0.5015f}};
    for (int i = 0; i < c.blockers; ++i) {
        MakeBlocker(blockerCenters[i], {1.0f, 0.1f, 1.0f}, c.asPieces);
    }
    // Asked before the match, because a successful match changes the state of both pieces.
    EXPECT_EQ(candidate->IsHidden(held), c.hidden);
    EXPECT_EQ(held->CheckShadowIsMatch(candidate), !c.hidden);
}

// Of five probes, 2 covered leave the candidate visible and 3 hide it. The last row has three
// colliders in the same places but no piece on them, and they do not count.
INSTANTIATE_TEST_SUITE_P(Table, CoverTest,
    ::testing::Values(CoverCase{"Free", 0, true, false}, CoverCase{"CoveredAt2", 2, true, false},
        CoverCase{"CoveredAt3", 3, true, true}, CoverCase{"ThreeCollidersWithoutPiece", 3, false, false}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return info.param.name; });

// A plain test on the parameterized fixture: it belongs to no table row, so GetParam must not be
// called here.
TEST_F(CoverTest, OnlyTheNearestHitOfAProbeCounts)
{
    Silhouette* candidate = MakeSilhouette({0.0f, 0.0f, 0.0f}, 1);
    // The held sticker right above covers every probe first; a third piece above it is not seen.
    Sticker* held = MakeSticker({0.0f, 0.8f, 0.0f}, {1});
    MakeBlocker({0.0f, 2.0f, 0.0f}, {3.0f, 0.1f, 3.0f}, true);
    // Each probe meets the held sticker at height 0.8 first. That hit is discounted, and the probe
    // does not go on to the blocker at 2.0, so none counts as covered.
    EXPECT_FALSE(candidate->IsHidden(held));
    // Asked for another piece, the held sticker itself counts as cover.
    Sticker* other = MakeSticker({5.0f, 0.0f, 0.0f}, {1});
    // With another piece named as held, the same five hits count, which is above the 3 needed.
    EXPECT_TRUE(candidate->IsHidden(other));
}

// PlayPhysics in each state of a piece.
struct PhysicsCase {
    std::string name;
    bool held;
    bool matched;
    // The argument of the call under test; the three fields after it are the state expected
    // afterwards.
    bool isPlay;
    bool kinematic;
    bool trigger;
    bool colliderEnabled;
};
void PrintTo(const PhysicsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlayPhysicsTest : public PieceFixture, public ::testing::WithParamInterface<PhysicsCase> {};

TEST_P(PlayPhysicsTest, SwitchesByState)
{
    const PhysicsCase& c = GetParam();
    Silhouette* piece = MakeSilhouette({0.0f, 0.0f, 0.0f}, 1);
    piece->PlayPhysics(true); // dynamic, solid, as after the start sequence
    if (c.held) {
        // Follows the order of a real press, which pauses the pieces and then selects one.
        piece->PlayPhysics(false);
        piece->OnSelected();
    }
    if (c.matched) {
        // Setting the flag directly gives the matched state without needing a partner.
        piece->SetIsOnMatchEffect(true);
    }
    piece->PlayPhysics(c.isPlay);
    EXPECT_EQ(piece->Body()->IsKinematic(), c.kinematic);
    EXPECT_EQ(piece->PieceCollider()->IsTrigger(), c.trigger);
    EXPECT_EQ(piece->PieceCollider()->IsEnabled(), c.colliderEnabled);
}

// Being held outranks being matched: the held rows stay kinematic triggers with the collider on,
// even when asked to run. A matched piece that is not held ends with its collider disabled and its
// body kinematic, whichever way it is asked. Only a free piece follows the argument.
INSTANTIATE_TEST_SUITE_P(Table, PlayPhysicsTest,
    ::testing::Values(PhysicsCase{"FreeRun", false, false, true, false, false, true},
        PhysicsCase{"FreePause", false, false, false, true, true, true},
        PhysicsCase{"HeldIgnoresRun", true, false, true, true, true, true},
        PhysicsCase{"HeldAndMatchedIgnoresRun", true, true, true, true, true, true},
        PhysicsCase{"MatchedRunDisables", false, true, true, true, false, false},
        PhysicsCase{"MatchedPauseDisables", false, true, false, true, false, false}),
    [](const ::testing::TestParamInfo<PhysicsCase>& info) { return info.param.name; });

using PieceTest = PieceFixture;

TEST_F(PieceTest, SelectLiftsAndDeselectKeepsTheHeight)
{
    Silhouette* piece = MakeSilhouette({1.0f, 0.2f, 2.0f}, 1);
    piece->OnSelected();
    EXPECT_TRUE(piece->IsSelected());
    // The start height 0.2 plus a lift of 0.8 gives 1.0.
    EXPECT_NEAR(piece->GetTransform()->GetPosition().y, 1.0f, 1e-5f);
    piece->OnDeselected();
    EXPECT_FALSE(piece->IsSelected());
    EXPECT_NEAR(piece->GetTransform()->GetPosition().y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(piece->GetTransform()->GetPosition().x, 1.0f);
}

// The limit is strict: -0.65 stays and -0.66 is put back to height 0 with x and z kept. The held
// piece is far below the limit and still left alone. The fixture's bodies are kinematic, so
// gravity adds no movement during the step.
TEST_F(PieceTest, FallResetBelowTheLimitOnly)
{
    Silhouette* atLimit = MakeSilhouette({0.0f, -0.65f, 0.0f}, 1);
    Silhouette* below = MakeSilhouette({2.0f, -0.66f, 1.0f}, 1);
    Silhouette* held = MakeSilhouette({4.0f, -3.0f, 0.0f}, 1);
    held->OnSelected(); // lifted to -2.2, still below the limit
    below->Body()->SetAngularVelocity({0.0f, 1.5f, 0.0f});
    Step();
    EXPECT_FLOAT_EQ(atLimit->GetTransform()->GetPosition().y, -0.65f);
    EXPECT_EQ(below->GetTransform()->GetPosition(), glm::vec3(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(below->Body()->GetLinearVelocity(), glm::vec3(0.0f));
    EXPECT_NEAR(held->GetTransform()->GetPosition().y, -2.2f, 1e-5f);
}

TEST_F(PieceTest, DownwardTryFindsTheFittingPieceBelow)
{
    Silhouette* shadow = MakeSilhouette({0.0f, 0.0f, 0.0f}, 3);
    Sticker* other = MakeSticker({0.0f, 0.4f, 3.0f}, {3});
    // Shifted by 0.1 on x and z, the sticker is still above the silhouette's box, which is 1 wide,
    // so exact alignment is not needed.
    Sticker* sticker = MakeSticker({0.1f, 0.8f, 0.1f}, {3});
    EXPECT_TRUE(sticker->CheckObjectCanMatch());
    EXPECT_TRUE(shadow->IsOnMatchEffect());
    EXPECT_FALSE(other->IsOnMatchEffect());
    EXPECT_FALSE(other->CheckObjectCanMatch()) << "no silhouette lies below it";
}

TEST_F(PieceTest, ToolsPickTheFirstOfTheHighest)
{
    Silhouette* low = MakeSilhouette({0.0f, 0.0f, 0.0f}, 1);
    Silhouette* high = MakeSilhouette({1.0f, 1.0f, 0.0f}, 1);
    Silhouette* alsoHigh = MakeSilhouette({2.0f, 1.0f, 0.0f}, 1);
    std::vector<engine::Component*> list{low, high, alsoHigh};
    // Two pieces share the greatest height of 1.0, and the one earlier in the list wins, so the
    // order of the list matters.
    EXPECT_EQ(Tools::GetTransformHighest(list), high);
    EXPECT_EQ(Tools::GetTransformHighest({}), nullptr);

    std::vector<engine::CastHit> hits(3);
    // The points are set by hand and need not agree with where the pieces are. The highest hit, at
    // 2, belongs to the collider passed as excluded, which leaves two hits at 1, and the first of
    // them is taken.
    hits[0].point = {0, 2, 0};
    hits[0].collider = low->PieceCollider();
    hits[1].point = {0, 1, 0};
    hits[1].collider = high->PieceCollider();
    hits[2].point = {0, 1, 0};
    hits[2].collider = alsoHigh->PieceCollider();
    const auto best = Tools::GetHitHighest(hits, low->PieceCollider());
    ASSERT_TRUE(best);
    EXPECT_EQ(best->collider, high->PieceCollider());
    // The shortened span holds nothing but the excluded collider, so there is no result.
    EXPECT_FALSE(Tools::GetHitHighest(std::span(hits).first(1), low->PieceCollider()));
}

TEST_F(PieceTest, CanvasLookAtFacesALiveTargetOnly)
{
    engine::SceneObject* target = engine::SceneObject::Create("Target");
    target->GetTransform()->SetPosition({0.0f, 0.0f, -5.0f});
    engine::SceneObject* sign = engine::SceneObject::Create("Sign");
    auto* look = sign->AddComponent<CanvasLookAt>();
    Step();
    EXPECT_EQ(sign->GetTransform()->GetRotation(), glm::quat(1, 0, 0, 0)) << "no target: unchanged";
    look->target = target->GetTransform();
    Step();
    EXPECT_NEAR(sign->GetTransform()->Forward().z, -1.0f, 1e-5f);
    // The target moves to +x and is destroyed before the next step. The sign still turns to it in
    // that step, and the step after must leave the rotation as it is.
    target->GetTransform()->SetPosition({5.0f, 0.0f, 0.0f});
    engine::SceneObject::Destroy(target);
    Step();
    const glm::quat before = sign->GetTransform()->GetRotation();
    Step();
    EXPECT_EQ(sign->GetTransform()->GetRotation(), before);
    EXPECT_NEAR(sign->GetTransform()->Forward().x, 1.0f, 1e-5f) << "faced it in the frame it was destroyed";
}

} // namespace
