/*
 * Checks how a level's pieces are built, how the start sequence is timed and how the camera frames
 * the board. The build tests call Setup directly on a hand-made controller and inspect
 * listObjectController once it returns. The timing test runs the whole start through StartGame and
 * follows bodies, intro, input and progress bar along the platform's clock. Bodies are kinematic
 * after a bare Setup but released after StartGame, so the two groups expect opposite states. The
 * framing tests set the screen size first, then project the board's corners.
 */
#include "tests/game/GameFixture.h"

#include "game/BehaviourController.h"
#include "game/scenes/GameScenes.h"
#include "game/ProgressControl.h"
#include "game/pieces/Silhouette.h"
#include "game/pieces/Sticker.h"

#include "engine/anim/StateAnimator.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <typeinfo>

namespace {

using game::test::GameFixture;

// A bare gameplay controller in a scene of the test's own: three spawn points 5 apart at height 1,
// a content parent and a bar caption; the level is made in code. The controller sits below a plain
// root, so the screen stack does not take it as a screen and start the stored level: the test
// builds its own.
class LevelBuildTest : public GameFixture {
protected:
    LevelBuildTest()
    {
        RegisterGameTypes();
        // This template has a collider but no rigid body, so the build has to add one; its scale
        // of 2 shows whether the entry's ratio multiplies the template's scale or replaces it.
        engine::Resources::RegisterTemplate("Test/BareSticker", [](engine::SceneObject& root) {
            root.GetTransform()->SetLocalScale(glm::vec3(2.0f));
            root.AddComponent<engine::BoxCollider>();
        });
        LoadScene("Build", [this](engine::Scene) {
            engine::SceneObject* gamePlay = engine::SceneObject::Create("GamePlay");
            gamePlay->GetTransform()->SetParent(engine::SceneObject::Create("Holder")->GetTransform());
            controller = gamePlay->AddComponent<GamePlayController>();
            for (int i = 0; i < 3; ++i) {
                engine::SceneObject* point = engine::SceneObject::Create("Spawn");
                point->GetTransform()->SetPosition({-5.0f + 5.0f * static_cast<float>(i), 1.0f, 0.0f});
                controller->listTransformInstantiate.push_back(point->GetTransform());
            }
            controller->m_Content = engine::SceneObject::Create("Content")->GetTransform();
            engine::SceneObject* bar = engine::SceneObject::Create("Bar");
            bar->AddComponent<engine::GroupAlpha>();
            auto* progress = bar->AddComponent<ProgressControl>();
            progress->m_Text = bar->AddComponent<engine::TextLabel>();
            controller->progressControl = progress;
        });
        Step();
    }

    static ObjectInGame Entry(const std::string& stickerPath, int count, float scale = 1.0f)
    {
        ObjectInGame entry;
        entry.stickerPath = stickerPath;
        entry.stickerObjectData = engine::Resources::Load<StickerObjectData>(stickerPath);
        entry.countObject = count;
        entry.ratioScaleInGame = scale;
        return entry;
    }

    GamePlayController* controller = nullptr;
};

// Counts 2, 2 and 0 make four copies, each a sticker plus one silhouette: eight pieces. Three
// spawn points take them in passes of 3, 3 and 2, each pass 0.5 higher, so pieces 0 to 2 lie at
// height 1.0, 3 to 5 at 1.5 and 6 to 7 at 2.0.
TEST_F(LevelBuildTest, TwoEntriesOfTwoCopiesMakeEightPiecesInThreePasses)
{
    auto level = std::make_shared<Level>();
    level->name = "Test";
    level->datas = {Entry("Sticker/Heart", 2), Entry("Sticker/Star", 2), Entry("Sticker/Moon", 0)};
    const std::vector<engine::Ref<engine::Transform>> pointsBefore = controller->listTransformInstantiate;

    engine::Task build = controller->Setup(level);
    // Setup finishes within the call, so the list can be read at once with no step in between.
    EXPECT_EQ(build.Status(), engine::TaskStatus::Succeeded) << "the build has no waits";
    EXPECT_EQ(controller->countSticker, 4);
    EXPECT_EQ(controller->progressControl->m_Text->GetText(), "0/4");
    ASSERT_EQ(controller->listObjectController.size(), 8u);
    EXPECT_EQ(controller->listTransformInstantiate, pointsBefore) << "the field keeps its order";

    const auto heart = engine::Resources::Load<StickerObjectData>("Sticker/Heart");
    int stickers = 0;
    for (size_t i = 0; i < 8; ++i) {
        ObjBase* piece = controller->listObjectController[i].Get();
        ASSERT_TRUE(piece);
        const glm::vec3 p = piece->GetTransform()->GetPosition();
        const float pass = static_cast<float>(i / 3);
        EXPECT_NEAR(p.y, 1.0f + 0.5f * pass, 1e-4f) << "piece " << i;
        bool nearAPoint = false;
        for (const auto& point : pointsBefore) {
            const glm::vec3 q = point->GetPosition();
            // Pieces may be shifted by up to 0.5 on x and z. The points are 5 apart, so a piece
            // can match one point at most.
            nearAPoint |= std::abs(p.x - q.x) <= 0.5f && std::abs(p.z - q.z) <= 0.5f;
        }
        EXPECT_TRUE(nearAPoint) << "piece " << i;
        EXPECT_TRUE(piece->Body()->IsKinematic());
        EXPECT_EQ(piece->GetTransform()->GetParent(), controller->m_Content.Get());
        // The exact type is compared, and whatever is not a Sticker is cast to Silhouette without
        // a check, so a further piece type in the list would need its own branch.
        if (typeid(*piece) == typeid(Sticker)) {
            ++stickers;
        } else {
            // The heart lists one silhouette, so its copies always get that one.
            auto* shadow = static_cast<Silhouette*>(piece);
            const auto star = engine::Resources::Load<StickerObjectData>("Sticker/Star");
            const bool ofHeart = shadow->InstanceId() == heart->shadowItemData[0]->TemplateId();
            const bool ofStar = shadow->InstanceId() == star->shadowItemData[0]->TemplateId()
                || shadow->InstanceId() == star->shadowItemData[1]->TemplateId();
            EXPECT_TRUE(ofHeart || ofStar);
        }
        // The template's own body keeps its constraints.
        EXPECT_EQ(piece->Body()->GetConstraints(), engine::BodyConstraints::FreezeRotationX | engine::BodyConstraints::FreezeRotationZ);
    }
    EXPECT_EQ(stickers, 4);
}

// The sticker's scale is the template's 2 times the entry's 1.5, so 3; the silhouette ends at 1.5.
// The added body freezes position z and rotation x and y, unlike the templates' own bodies, which
// keep rotation x and z frozen. The count is left at its default, which gives one copy and so two
// pieces.
TEST_F(LevelBuildTest, ABareTemplateGetsABodyWithThreeFrozenAxesAndTheEntryScale)
{
    auto shadow = std::make_shared<ShadowObjectData>();
    shadow->Object3D = engine::Resources::LoadTemplate("Pieces/HeartShadow");
    auto sticker = std::make_shared<StickerObjectData>();
    sticker->Object3D = engine::Resources::LoadTemplate("Test/BareSticker");
    // The same silhouette is listed twice on purpose: the sticker must keep both ids, duplicates
    // included, though one silhouette piece is made.
    sticker->shadowItemData = {shadow, shadow};
    auto level = std::make_shared<Level>();
    ObjectInGame entry;
    entry.stickerObjectData = sticker;
    entry.ratioScaleInGame = 1.5f;
    level->datas = {entry};

    controller->Setup(level);
    ASSERT_EQ(controller->listObjectController.size(), 2u);
    for (const auto& ref : controller->listObjectController) {
        ObjBase* piece = ref.Get();
        if (auto* built = dynamic_cast<Sticker*>(piece)) {
            EXPECT_EQ(built->Body()->GetConstraints(), engine::BodyConstraints::FreezePositionZ
                    | engine::BodyConstraints::FreezeRotationX | engine::BodyConstraints::FreezeRotationY);
            EXPECT_EQ(built->GetTransform()->GetLocalScale(), glm::vec3(3.0f));
            const std::vector<int> twice{shadow->TemplateId(), shadow->TemplateId()};
            EXPECT_EQ(std::vector<int>(built->GetShadowInstanceIds().begin(), built->GetShadowInstanceIds().end()), twice);
        } else {
            EXPECT_EQ(piece->GetTransform()->GetLocalScale(), glm::vec3(1.5f));
        }
    }
}

// The level's name opens the expected log line, so it is set here by hand; no piece may be left in
// the list after the failure.
TEST_F(LevelBuildTest, NoSpawnPointsStopsTheBuildWithOneLine)
{
    controller->listTransformInstantiate.clear();
    auto level = std::make_shared<Level>();
    level->name = "Level/Level7.json";
    level->datas = {Entry("Sticker/Heart", 1)};
    controller->Setup(level);
    EXPECT_TRUE(controller->BuildFailed());
    EXPECT_TRUE(controller->listObjectController.empty());
    EXPECT_EQ(LogLinesWith("Level/Level7.json: the gameplay scene has no spawn points").size(), 1u);
}

using StartSequenceTest = GameFixture;

// The bodies are checked before any step of the test's own, so physics must be on as soon as
// StartGame returns. Input, the start event and the bar's alpha have to wait for the full second.
TEST_F(StartSequenceTest, PiecesFallAtOnceAndInputWaitsOneSecond)
{
    StartGame();
    GamePlayController* game = Game();
    ASSERT_TRUE(game);
    auto* input = game->GetComponent<BehaviourController>();
    ASSERT_EQ(game->listObjectController.size(), 4u);
    ASSERT_FALSE(game->animsStartGame.empty());
    engine::Transform* frame = game->animsStartGame[0]->GetTransform();
    float lowest = frame->GetLocalPosition().y;
    for (const auto& piece : game->listObjectController) {
        EXPECT_FALSE(piece->Body()->IsKinematic()) << "physics is on when OnActive returns";
    }
    auto* group = game->progressControl->canvasGroup.Get();
    EXPECT_EQ(game->progressControl->m_Text->GetText(), "0/2");
    const double start = Platform().Now();
    // The bound lies just under 1 s so that the last step does not reach the moment input opens;
    // the 0.05 s advance further down then crosses it.
    while (Platform().Now() - start < 0.98) {
        EXPECT_FALSE(input->StartControl);
        EXPECT_EQ(group->GetAlpha(), 0.0f);
        Step();
        // The intro ends at -1.05, so its final place alone would not show that it moved; the
        // lowest height seen on the way does.
        lowest = std::min(lowest, frame->GetLocalPosition().y);
    }
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(game->animsStartGame.size(), 1u);
    engine::StateAnimator* intro = game->animsStartGame[0].Get();
    EXPECT_EQ(intro->CurrentState().name, "Start");
    EXPECT_LT(lowest, -1.5f) << "the intro rises from below";
    EXPECT_NEAR(intro->GetTransform()->GetLocalPosition().y, -1.05f, 1e-4f) << "the intro has ended in place";
    Advance(0.05);
    EXPECT_TRUE(input->StartControl);
    EXPECT_EQ(events, std::vector<std::string>{"level_start 1 0 Level Level"});
    // The bar is still at alpha 0 when the wait ends, and 0.3 s is enough for it to become fully
    // visible.
    Advance(0.3);
    EXPECT_EQ(group->GetAlpha(), 1.0f);
}

} // namespace

namespace {

// The board was framed on a 9:16 view. On taller views the camera widens its view so that the
// board's whole width (its near corners, where the side walls come closest to the view's edges)
// stays in it; on the framed shape and wider ones the view is the framed 60 degrees.
struct ViewShape {
    int width;
    int height;
};

// GoogleTest finds this by the argument's type and prints, say, 450x1000 for a failing shape
// instead of raw bytes.
void PrintTo(const ViewShape& shape, std::ostream* out)
{
    *out << shape.width << "x" << shape.height;
}

class BoardFramingTest : public game::test::GameFixture, public ::testing::WithParamInterface<ViewShape> {};

TEST_P(BoardFramingTest, TheBoardsWidthStaysInView)
{
    Platform().SetScreen(GetParam().width, GetParam().height, 160.0f);
    StartGame();
    Step(2);
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_TRUE(camera);
    const float aspect = static_cast<float>(GetParam().width) / static_cast<float>(GetParam().height);
    // 540x960 is exactly 9:16, or 0.5625, and the small tolerance keeps rounding from moving it to
    // the other branch. 768x1024 gives 0.75 and keeps 60 degrees too; 450x1000 and 1080x2400 both
    // give 0.45 and need a wider view.
    if (aspect >= 9.0f / 16.0f - 1e-4f) {
        EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 60.0f);
    } else {
        EXPECT_GT(camera->GetFieldOfView(), 60.0f);
    }
    // The board's near corners, where the walls come closest to the view's sides.
    for (const float side : {-1.0f, 1.0f}) {
        // The board is centred on the origin, so its near corners lie half a width to each side
        // and half a depth towards negative z.
        const glm::vec3 corner(side * kBoardWidth * 0.5f, 0.0f, -kBoardDepth * 0.5f);
        const glm::vec3 screen = camera->WorldToScreenPoint(corner);
        EXPECT_GE(screen.x, 0.0f) << side;
        EXPECT_LE(screen.x, static_cast<float>(GetParam().width)) << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, BoardFramingTest,
    ::testing::Values(ViewShape{540, 960}, ViewShape{450, 1000}, ViewShape{1080, 2400}, ViewShape{768, 1024}));

} // namespace
