#pragma once

#include "game/data/LevelData.h"

#include "tesk/view/core/Controller.h"

#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class ParticleEffect;
class StateAnimator;
class Transform;
} // namespace engine

class ObjBase;
class ProgressControl;
class Silhouette;

// The gameplay screen and the hub of one level's life: the level choice and the stored progress,
// the level build and start sequence, the all-pieces physics switch, the match-end steps and the
// level completion.
class GamePlayController : public engine::Cloneable<GamePlayController, Tesk::View::Controller> {
public:
    static constexpr const char* GAMEPLAY_SCENE_NAME = "GamePlay";
    static constexpr const char* LEVEL = "Level";
    static constexpr const char* ATTEMP_NUM = "attemptNum";
    static constexpr const char* COUNTCOMPLETELEVEL = "countCompleteLevel";
    static constexpr float hightFloor = 0.5f;

    using callbackSticker = std::function<void(Silhouette*)>;

    // One piece to spawn.
    struct dataObj {
        engine::Ref<engine::SceneObject> object3D;
        bool isSticker = false;
        std::vector<int> shadowInstanceIds;
        int thisShadowInstanceId = 0;
        float ratioScale = 1.0f;
    };

    GamePlayController();
    GamePlayController(const GamePlayController& other) = default;

    // The running engine's single live gameplay controller, or null.
    static GamePlayController* instance();

    std::string SceneName() const override { return GAMEPLAY_SCENE_NAME; }
    // The start sequence: level choice, build, intro and physics; after 1000 ms the bar, input and
    // the level-start event.
    void OnActive(const std::any& data) override;

    // Level choice and progress -------------------------------------------------------------------
    bool IsOnlyLevelTestPlaying() const { return levelTest != nullptr; }
    std::shared_ptr<const Level> LoadLevel();
    void Vaskel_Analytics();
    // Runs once per gameplay screen: event, keys, bar out, 1000 ms, the result screen.
    engine::Task LevelComplete();
    void PlayPhysicsAllObject(bool isPlay);

    // Level build ---------------------------------------------------------------------------------
    // Returns a finished task; false in BuildFailed() when the level could not be built.
    engine::Task Setup(std::shared_ptr<const Level> level);
    void InstantiateObject(const dataObj& data, const glm::vec3& instantiatePosition);
    void ShowSticker();
    bool BuildFailed() const { return m_BuildFailed; }

    // Match end -----------------------------------------------------------------------------------
    void EffectTween(engine::Transform* sticker, engine::Transform* shadow);
    engine::Task OnMatchComplete(engine::Transform* sticker, Silhouette* shadow, callbackSticker callback);
    void PlayEffect(engine::ParticleEffect* eff, const glm::vec3& position);
    void PlayEffectOnMatch(const glm::vec3& position);
    engine::Task ProgressInCrease();

    void RemapRefs(const engine::RefRemap& remap) override;

    // Scene-supplied fields -----------------------------------------------------------------------
    std::vector<engine::Ref<engine::Transform>> listTransformInstantiate;
    std::shared_ptr<const Level> levelTest;
    engine::Ref<engine::ParticleEffect> effectOnMatchComplete;
    engine::Ref<engine::ParticleEffect> effectUIOnMatchComplete;
    engine::Ref<ProgressControl> progressControl;
    std::vector<engine::Ref<engine::StateAnimator>> animsStartGame;
    engine::Ref<engine::Transform> m_Content;
    engine::Ease easeTween = engine::Ease::OutSine;
    float ratioScale = 1.05f;

    // Runtime fields --------------------------------------------------------------------------------
    std::vector<dataObj> listData;
    std::vector<engine::Ref<ObjBase>> listObjectController;
    int levelCurrent = 0;
    int countSticker = 0;
    int countStickerCurrent = 0;
    int currentAttemp = 0;
    int countCompleteLevel = 0;

protected:
    // Runs when the controller is created with its scene: takes over as the live instance, or
    // removes itself when another live controller holds it.
    void OnCreate() override;

private:
    engine::Task StartSequence(std::any data);
    // One log line naming the asset; the build stops.
    void FailBuild(const std::string& message);

    bool m_BuildFailed = false;
    bool m_LevelCompleted = false;
};

// A component of the game with no behaviour; scenes may carry it.
class GameController : public engine::Cloneable<GameController> {
};
