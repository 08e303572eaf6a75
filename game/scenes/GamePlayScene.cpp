// The scene "GamePlay": the board under a perspective main camera (the screen's own camera), walls
// that keep pieces in view, spawn points, the content parent, the intro animator, the two bursts
// and the progress bar, which stands in the playing world so that the pairs fly to where the
// player sees it.

#include "game/scenes/GameScenes.h"

#include "game/BehaviourController.h"
#include "game/GamePlayController.h"
#include "game/KeepWidthInView.h"
#include "game/ProgressControl.h"

#include "tesk/view/core/Markers.h"

#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateAnimator.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"

#include <memory>

namespace {

engine::SceneObject* MakeChild(const char* name, engine::SceneObject* parent)
{
    engine::SceneObject* object = engine::SceneObject::Create(name);
    if (parent) {
        object->GetTransform()->SetParent(parent->GetTransform(), false);
    }
    return object;
}

// A static box: a collider with a drawn box of the same size.
engine::SceneObject* MakeBlock(const char* name, const glm::vec3& center, const glm::vec3& size, const glm::vec4& color,
    engine::SceneObject* parent)
{
    engine::SceneObject* object = MakeChild(name, parent);
    object->GetTransform()->SetPosition(center);
    object->AddComponent<engine::BoxCollider>()->SetSize(size);
    object->AddComponent<engine::MeshRenderer>(std::make_shared<const engine::MeshData>(engine::MakeBox(size)),
        engine::Material{color, {}});
    return object;
}

engine::LayoutRect* Stretch(engine::SceneObject* object)
{
    engine::LayoutRect* rect = engine::LayoutRect::Ensure(*object);
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetSizeDelta({0.0f, 0.0f});
    return rect;
}

engine::ParticleEffect* MakeBurst(const char* name, const glm::vec4& color)
{
    engine::ParticleSettings settings;
    settings.count = 24;
    settings.lifetime = 0.6f;
    settings.speed = 2.0f;
    settings.size = 0.08f;
    settings.colorStart = color;
    settings.colorEnd = glm::vec4(color.r, color.g, color.b, 0.0f);
    return engine::SceneObject::Create(name)->AddComponent<engine::ParticleEffect>(settings);
}

} // namespace

void BuildGamePlayScene(engine::Scene /*scene*/, const GameSceneOptions& options)
{
    engine::SceneObject* root = engine::SceneObject::Create("GamePlay");
    auto* controller = root->AddComponent<GamePlayController>();
    root->AddComponent<BehaviourController>();
    if (options.levelTestPath) {
        controller->levelTest = engine::Resources::Load<Level>(*options.levelTestPath);
        if (!controller->levelTest) {
            engine::Log::Format("GamePlay: the test level \"{0}\" could not be loaded; the stored level is played",
                *options.levelTestPath);
        }
    }

    // The main camera looks down on the board from the player's side.
    engine::SceneObject* cameraObject = MakeChild("Main Camera", root);
    cameraObject->SetTag(engine::Camera::kMainCameraTag);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    // Framed at 60 degrees on a 9:16 view; taller phones widen the view instead of cutting the
    // walls off. The component sets the camera's field of view every frame.
    cameraObject->AddComponent<KeepWidthInView>()->fieldOfView = 60.0f;
    camera->SetClearColor({0.93f, 0.89f, 0.80f, 1.0f});
    cameraObject->GetTransform()->SetPosition({0.0f, 11.0f, -5.0f});
    cameraObject->GetTransform()->LookAt({0.0f, 0.0f, 0.3f});
    controller->SetCamera(camera);

    // The playing surface and the walls around it.
    // A mid-toned felt, so that the dark silhouettes and the stickers' light borders both read on it.
    engine::SceneObject* board = MakeBlock("Board", {0.0f, -0.5f, 0.0f}, {kBoardWidth, 1.0f, kBoardDepth},
        {0.45f, 0.66f, 0.62f, 1.0f}, nullptr);
    board->SetTag(BehaviourController::BACKGROUND);
    const glm::vec4 wallColor{0.55f, 0.42f, 0.32f, 1.0f};
    // Low enough that the camera sees over the far one, high enough to stop sliding pieces.
    const float wallHeight = 1.5f;
    const float halfW = kBoardWidth * 0.5f;
    const float halfD = kBoardDepth * 0.5f;
    MakeBlock("WallLeft", {-halfW - 0.25f, wallHeight * 0.5f - 0.5f, 0.0f}, {0.5f, wallHeight, kBoardDepth + 1.0f}, wallColor, nullptr);
    MakeBlock("WallRight", {halfW + 0.25f, wallHeight * 0.5f - 0.5f, 0.0f}, {0.5f, wallHeight, kBoardDepth + 1.0f}, wallColor, nullptr);
    MakeBlock("WallNear", {0.0f, wallHeight * 0.5f - 0.5f, -halfD - 0.25f}, {kBoardWidth, wallHeight, 0.5f}, wallColor, nullptr);
    MakeBlock("WallFar", {0.0f, wallHeight * 0.5f - 0.5f, halfD + 0.25f}, {kBoardWidth, wallHeight, 0.5f}, wallColor, nullptr);

    // Spawn points: a grid over the board, a little above it.
    engine::SceneObject* spawns = engine::SceneObject::Create("SpawnPoints");
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            engine::SceneObject* point = MakeChild("Spawn", spawns);
            point->GetTransform()->SetPosition({-1.8f + 1.8f * static_cast<float>(column), 1.0f, -3.0f + 2.0f * static_cast<float>(row)});
            controller->listTransformInstantiate.push_back(point->GetTransform());
        }
    }
    controller->m_Content = engine::SceneObject::Create("Content")->GetTransform();

    // The intro: the board's frame rises into place.
    engine::SceneObject* frame = engine::SceneObject::Create("Frame");
    frame->AddComponent<engine::MeshRenderer>(
        std::make_shared<const engine::MeshData>(engine::MakeBox({kBoardWidth + 1.0f, 0.1f, kBoardDepth + 1.0f})),
        engine::Material{{0.40f, 0.30f, 0.22f, 1.0f}, {}});
    frame->GetTransform()->SetPosition({0.0f, -1.05f, 0.0f});
    if (auto intro = engine::Resources::Load<engine::AnimatorController>("Anim/GameIntro")) {
        auto* animator = frame->AddComponent<engine::StateAnimator>();
        animator->SetController(intro);
        controller->animsStartGame.push_back(animator);
    }

    controller->effectOnMatchComplete = MakeBurst("EffectOnMatch", {1.0f, 0.85f, 0.3f, 1.0f});
    controller->effectUIOnMatchComplete = MakeBurst("EffectUIOnMatch", {0.4f, 0.9f, 1.0f, 1.0f});

    // The progress bar: a canvas in the world floating over the board's far end, turned like the
    // camera so that it faces the player; the framework leaves its camera alone.
    engine::SceneObject* barCanvasObject = engine::SceneObject::Create("ProgressCanvas");
    barCanvasObject->AddComponent<DontChangeCanvasCamera>();
    auto* barCanvas = barCanvasObject->AddComponent<engine::Canvas>();
    barCanvas->SetRenderMode(engine::RenderMode::WorldSpace);
    barCanvas->SetCamera(camera);
    engine::LayoutRect* barCanvasRect = engine::LayoutRect::Ensure(*barCanvasObject);
    barCanvasRect->SetSizeDelta({300.0f, 60.0f});
    barCanvasRect->SetPosition({0.0f, 2.5f, 3.8f});
    barCanvasRect->SetRotation(cameraObject->GetTransform()->GetRotation());
    barCanvasRect->SetLocalScale(glm::vec3(0.01f));

    engine::SceneObject* bar = MakeChild("Progress", barCanvasObject);
    Stretch(bar);
    auto* group = bar->AddComponent<engine::GroupAlpha>();
    group->SetAlpha(0.0f);
    auto* progress = bar->AddComponent<ProgressControl>();

    engine::SceneObject* back = MakeChild("Back", bar);
    Stretch(back);
    back->AddComponent<engine::Image>()->SetColor({0.2f, 0.2f, 0.25f, 0.8f});

    engine::SceneObject* fill = MakeChild("Fill", bar);
    Stretch(fill);
    auto* fillImage = fill->AddComponent<engine::Image>();
    fillImage->SetType(engine::ImageType::Filled);
    fillImage->SetFillOrigin(engine::FillOrigin::Left);
    fillImage->SetFillAmount(0.0f);
    fillImage->SetColor({0.35f, 0.85f, 0.45f, 1.0f});
    progress->m_ProgressImage = fillImage;

    engine::SceneObject* caption = MakeChild("Caption", bar);
    Stretch(caption);
    auto* text = caption->AddComponent<engine::TextLabel>();
    text->SetText("0/0");
    text->SetFontSize(36);
    text->SetAlignment(engine::TextAlignment::MiddleCenter);
    progress->m_Text = text;

    controller->progressControl = progress;
}
