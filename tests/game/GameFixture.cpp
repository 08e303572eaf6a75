/*
 * Plays the game without a player: it loads the opening scene, runs frames until pointer input is
 * on, finds pieces that belong together and drags one onto the other in screen coordinates. A test
 * calls StartGame first, since the piece lists stay empty while there is no GamePlayController,
 * and then WaitForInput. The lists are built afresh on each call from the controller's own list,
 * so a result describes the board at that moment and goes stale as frames run.
 */
#include "tests/game/GameFixture.h"

#include "game/BehaviourController.h"
#include "game/pieces/Silhouette.h"
#include "game/pieces/Sticker.h"

#include "engine/core/Random.h"
#include "engine/device/Analytics.h"
#include "engine/device/Vibration.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <typeinfo>

namespace game::test {

GameFixture::GameFixture()
{
    // Both generators get a fixed seed before a test body runs, so that random choices repeat from
    // run to run.
    engine::Random::InitState(1234);
    engine::Prng::SetTestSeed(99);
    Platform().SetScreen(540, 960, 160.0f);
    // The callback captures this and appends to a member, hence the stored handle and the removal
    // in the destructor.
    m_Listener = engine::Analytics::AddListener([this](const engine::AnalyticsEvent& event) {
        events.push_back(event.name + " " + std::to_string(event.level) + " " + std::to_string(event.attempt) + " "
            + event.missionType + " " + event.missionName);
    });
}

GameFixture::~GameFixture()
{
    // Before the engine ends, as the list it fills goes first.
    engine::Analytics::RemoveListener(m_Listener);
}

void GameFixture::StartGame(const GameSceneOptions& options)
{
    RegisterGameScenes(options);
    Engine().LoadScene("GamePlay", engine::LoadSceneMode::Single);
    Step();
}

// Looks before it steps, so no frame runs if input is already on. The controller is fetched again
// on each turn, because a scene change can replace it.
bool GameFixture::WaitForInput(double seconds)
{
    const double end = Platform().Now() + seconds;
    while (Platform().Now() < end) {
        GamePlayController* game = Game();
        BehaviourController* input = game ? game->GetComponent<BehaviourController>() : nullptr;
        if (input && input->StartControl) {
            return true;
        }
        Step();
    }
    return false;
}

std::vector<ObjBase*> GameFixture::Pieces() const
{
    std::vector<ObjBase*> pieces;
    if (GamePlayController* game = Game()) {
        for (const auto& ref : game->listObjectController) {
            // Skips an entry whose piece is gone, and a piece switched off by itself or through a
            // parent.
            if (ObjBase* piece = ref.Get(); piece && piece->GetSceneObject()->IsActiveInHierarchy()) {
                pieces.push_back(piece);
            }
        }
    }
    return pieces;
}

std::vector<ObjBase*> GameFixture::Stickers() const
{
    std::vector<ObjBase*> out;
    for (ObjBase* piece : Pieces()) {
        // typeid takes the exact class, where dynamic_cast would also let a derived one in.
        if (typeid(*piece) == typeid(Sticker) && !piece->IsOnMatchEffect()) {
            out.push_back(piece);
        }
    }
    return out;
}

std::vector<ObjBase*> GameFixture::Silhouettes() const
{
    std::vector<ObjBase*> out;
    for (ObjBase* piece : Pieces()) {
        if (typeid(*piece) == typeid(Silhouette) && !piece->IsOnMatchEffect()) {
            out.push_back(piece);
        }
    }
    return out;
}

ObjBase* GameFixture::PartnerOf(ObjBase* piece) const
{
    const std::vector<ObjBase*> partners = PartnersOf(piece);
    return partners.empty() ? nullptr : partners.front();
}

std::vector<ObjBase*> GameFixture::PartnersOf(ObjBase* piece) const
{
    std::vector<ObjBase*> partners;
    auto* sticker = dynamic_cast<Sticker*>(piece);
    if (!sticker) {
        return partners;
    }
    for (ObjBase* candidate : Silhouettes()) {
        // The cast holds because Silhouettes() admits this exact class alone.
        auto* shadow = static_cast<Silhouette*>(candidate);
        const auto ids = sticker->GetShadowInstanceIds();
        const bool fits = std::find(ids.begin(), ids.end(), shadow->InstanceId()) != ids.end();
        // The sizes must nearly agree as well: scales 1.0 and 1.05 pair up, 1.0 and 1.2 don't.
        const float difference = std::abs(sticker->GetTransform()->GetLocalScale().x - shadow->GetTransform()->GetLocalScale().x);
        if (fits && difference <= 0.1f) {
            partners.push_back(shadow);
        }
    }
    return partners;
}

glm::vec2 GameFixture::ScreenPoint(const glm::vec3& world) const
{
    engine::Camera* camera = engine::Camera::Main();
    const glm::vec3 screen = camera->WorldToScreenPoint(world);
    return {screen.x, screen.y};
}

void GameFixture::DragOnto(ObjBase* piece, ObjBase* target, int steps)
{
    // Both ends are measured before the press, so a target that moves during the drag is not
    // followed.
    const glm::vec2 from = ScreenPoint(piece->GetTransform()->GetPosition());
    const glm::vec2 to = ScreenPoint(target->GetTransform()->GetPosition());
    Press(from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
        // i ends at steps, so the last move lands on the target itself; with 6 steps the first
        // covers a sixth of the way.
        const glm::vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
        MoveTo(p.x, p.y);
    }
    Release();
}

std::vector<float> GameFixture::Pulses() const
{
    return engine::Vibration::Recorded();
}

} // namespace game::test
