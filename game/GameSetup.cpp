/*
 * Tells the engine which component types the game uses and how to build its two scenes.
 */
#include "game/GameSetup.h"

#include "game/scenes/GameScenes.h"

#include "engine/anim/AnimationComponentTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsComponentTypes.h"
#include "engine/render/RenderComponentTypes.h"

void RegisterGameTypes()
{
    engine::RegisterRenderComponentTypes();
    engine::RegisterAnimationComponentTypes();
    engine::RegisterPhysicsComponentTypes();
}

void RegisterGameScenes(const GameSceneOptions& options)
{
    RegisterGameTypes();
    // The options are captured by value because the builder runs later, when the caller's object
    // may be gone. The name must match GamePlayController::GAMEPLAY_SCENE_NAME.
    engine::SceneManager::RegisterScene("GamePlay", [options](engine::Scene scene) { BuildGamePlayScene(scene, options); });
    engine::SceneManager::RegisterScene("Result", [](engine::Scene scene) { BuildResultScene(scene); });
}
