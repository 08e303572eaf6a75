#pragma once

#include "game/GamePlayController.h"
#include "game/GameSetup.h"
#include "game/pieces/ObjBase.h"

#include "tests/support/EngineFixture.h"

#include "engine/core/Engine.h"

#include <string>
#include <vector>

namespace game::test {

// A headless engine with the game's scenes, a fresh in-memory store, recorded analytics events and
// vibration pulses, a portrait phone screen and fixed random seeds.
class GameFixture : public tesk::test::EngineFixture {
protected:
    GameFixture();
    ~GameFixture() override;

    // Registers the scenes (with the options) and loads "GamePlay" as the first screen.
    void StartGame(const GameSceneOptions& options = {});
    // Runs frames until the start sequence has turned pointer input on (at most `seconds`).
    bool WaitForInput(double seconds = 3.0);

    GamePlayController* Game() const { return GamePlayController::instance(); }
    // Live pieces of the current level by exact class.
    std::vector<ObjBase*> Pieces() const;
    std::vector<ObjBase*> Stickers() const;
    std::vector<ObjBase*> Silhouettes() const;
    // The first silhouette that the sticker fits and that has not been matched.
    ObjBase* PartnerOf(ObjBase* sticker) const;
    // Every unmatched silhouette that the sticker fits.
    std::vector<ObjBase*> PartnersOf(ObjBase* sticker) const;

    // The pixel where the main camera sees a world point.
    glm::vec2 ScreenPoint(const glm::vec3& world) const;
    // Presses on the piece, drags in steps to the target piece's screen point, releases.
    void DragOnto(ObjBase* piece, ObjBase* target, int steps = 6);

    // Names of the analytics events with their level and attempt: "level_start 1 0".
    std::vector<std::string> events;
    std::vector<float> Pulses() const;

private:
    int m_Listener = 0;
};

} // namespace game::test
