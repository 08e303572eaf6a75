#pragma once

#include <optional>
#include <string>

// What an application (or a test) asks of the game's scenes.
struct GameSceneOptions {
    // The test level: when set, "GamePlay" plays this level asset instead of the stored one.
    std::optional<std::string> levelTestPath;
};

// Lets JSON piece templates carry meshes, bend deformers, particle effects, animators, bodies and
// colliders. Call once at start-up, before any template loads; calling again changes nothing.
void RegisterGameTypes();

// Registers the scene builders "GamePlay" and "Result" with the current engine (and the types
// above).
void RegisterGameScenes(const GameSceneOptions& options = {});
