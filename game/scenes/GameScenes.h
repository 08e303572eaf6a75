#pragma once

#include "game/GameSetup.h"

#include "engine/core/Scene.h"

// The board's size in world units: x across, z away from the player; its surface is at y = 0.
inline constexpr float kBoardWidth = 6.0f;
inline constexpr float kBoardDepth = 9.0f;

void BuildGamePlayScene(engine::Scene scene, const GameSceneOptions& options);
void BuildResultScene(engine::Scene scene);
