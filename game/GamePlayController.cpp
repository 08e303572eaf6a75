/*
 * Drives one level from activation to the result screen. Activation starts a coroutine that picks
 * the level, turns its entries into a shuffled list of sticker and silhouette records, spawns them
 * over the scene's points, switches physics on and, after a wait, opens input. Each finished match
 * then runs a chain of tweens whose end raises the match count and advances the bar, and the bar's
 * callback ends the level. The chain links meet through the counters countSticker and
 * countStickerCurrent and the flags m_BuildFailed and m_LevelCompleted. The level index must be
 * loaded before the attempt bookkeeping, which reads it.
 */
#include "game/GamePlayController.h"

#include "game/BehaviourController.h"
#include "game/ProgressControl.h"
#include "game/pieces/ObjBase.h"
#include "game/pieces/Silhouette.h"
#include "game/pieces/Sticker.h"

#include "tesk/view/core/Manager.h"

#include "engine/anim/StateAnimator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/Analytics.h"
#include "engine/device/Vibration.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/store/Store.h"
#include "engine/tween/Tween.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// The run's live controller. Weak, so a controller that went with its scene is no longer the
// instance.
struct LiveInstance : engine::EngineModule {
    engine::Ref<GamePlayController> instance;
};

// Sorts items by one key drawn per item, in order; stable, so equal keys keep their order.
template <class T>
std::vector<T> ShuffledByKeys(const std::vector<T>& items, engine::Prng& prng)
{
    // The index beside each key finds the item after the sort, so the items are copied only once.
    // Keys 7, -2, 7 for A, B, C give B, A, C.
    std::vector<std::pair<int32_t, size_t>> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        keys.emplace_back(prng.Next(), i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys) {
        sorted.push_back(items[key.second]);
    }
    return sorted;
}

} // namespace

GamePlayController::GamePlayController()
{
    easeTween = engine::Ease::OutSine;
    ratioScale = 1.05f;
}

// Looks the module up without creating it, so asking before any controller has registered gives
// null.
GamePlayController* GamePlayController::instance()
{
    const LiveInstance* live = engine::Engine::CurrentModule<LiveInstance>();
    return live ? live->instance.Get() : nullptr;
}

// The first live controller keeps the role and a later one destroys itself. A reference to a
// destroyed controller reads as null, so the next scene's controller can take over with no
// explicit release.
void GamePlayController::OnCreate()
{
    Controller::OnCreate();
    engine::Ref<GamePlayController>& current = engine::Engine::Get().GetModule<LiveInstance>().instance;
    if (current.Get() && current.Get() != this) {
        engine::SceneObject::Destroy(this);
        return;
    }
    current = this;
}

// Scene references held by the controller pass through the remap when it is cloned. A new
// scene-supplied Ref field needs its own line here, or a copy would go on pointing at the
// original's objects.
void GamePlayController::RemapRefs(const engine::RefRemap& remap)
{
    Controller::RemapRefs(remap);
    for (auto& point : listTransformInstantiate) {
        remap.Remap(point);
    }
    remap.Remap(effectOnMatchComplete);
    remap.Remap(effectUIOnMatchComplete);
    remap.Remap(progressControl);
    for (auto& animator : animsStartGame) {
        remap.Remap(animator);
    }
    remap.Remap(m_Content);
}

// Level choice and progress ---------------------------------------------------------------------

std::shared_ptr<const Level> GamePlayController::LoadLevel()
{
    if (!engine::Store::HasKey(LEVEL)) {
        engine::Store::SetInt(LEVEL, 0);
    }
    // The stored index counts from 0 and the asset names from 1, so a stored 4 loads "Level5".
    levelCurrent = engine::Store::GetInt(LEVEL, 0);
    engine::Log::Format("Level stored {0}", levelCurrent);
    // A huge stored index would overflow the level number; it names no level either way.
    const long long number = static_cast<long long>(levelCurrent) + 1;
    const std::string name = "Level" + std::to_string(number);
    engine::Log::Write("curretnLevelName " + name);
    std::shared_ptr<const Level> level;
    // A stored -1 gives number 0 and the largest int gives 2147483648; both skip the load and take
    // the same way out as a level that does not exist.
    if (number >= 1 && number <= 1000000) {
        level = engine::Resources::Load<Level>("Level/" + name);
    }
    if (level) {
        return level;
    }
    // Running past the last level ends up here: the index wraps to the first level and is stored
    // at once. The result is still null if that first level cannot be loaded, which the caller
    // checks.
    levelCurrent = 0;
    engine::Store::SetInt(LEVEL, 0);
    return engine::Resources::Load<Level>("Level/Level1");
}

void GamePlayController::Vaskel_Analytics()
{
    if (!engine::Store::HasKey(ATTEMP_NUM)) {
        engine::Store::SetInt(ATTEMP_NUM, 0);
    }
    if (!engine::Store::HasKey(COUNTCOMPLETELEVEL)) {
        engine::Store::SetInt(COUNTCOMPLETELEVEL, 0);
    }
    const int completed = engine::Store::GetInt(COUNTCOMPLETELEVEL, 0);
    currentAttemp = engine::Store::GetInt(ATTEMP_NUM, 0);
    // Being at the first level with a completion on record counts as a new attempt. Clearing the
    // completion count keeps a second start of that level from raising the number again before
    // another completion.
    if (completed >= 1 && levelCurrent == 0) {
        engine::Store::SetInt(COUNTCOMPLETELEVEL, 0);
        // A count at the top of the range stays there rather than wrapping.
        if (currentAttemp < std::numeric_limits<int>::max()) {
            currentAttemp += 1;
        }
        engine::Store::SetInt(ATTEMP_NUM, currentAttemp);
    }
    engine::Log::Format("Level Start levelCurrent {0}, currentAttemp {1}", levelCurrent + 1, currentAttemp);
    engine::Analytics::LevelStart(levelCurrent + 1, currentAttemp, "Level", "Level");
}

// Progress is stored before the wait, so leaving during that second does not lose it. After the
// wait only a local value is used.
engine::Task GamePlayController::LevelComplete()
{
    // Two last advances can both end full; the level completes once per screen.
    if (m_LevelCompleted) {
        co_return;
    }
    m_LevelCompleted = true;
    engine::Log::Format("LevelComplete levelCurrent {0}, currentAttemp {1}", levelCurrent + 1, currentAttemp);
    engine::Analytics::LevelComplete(levelCurrent + 1, currentAttemp, "Level", "Level");
    countCompleteLevel += 1;
    engine::Store::SetInt(COUNTCOMPLETELEVEL, countCompleteLevel);
    // Taken before the index moves on: with levelCurrent 4 the result screen gets 5, although
    // levelCurrent is 5 by then as well and would give 6 if read afterwards.
    const int completedNumber = levelCurrent + 1;
    // A test level leaves the stored level index where it was.
    if (!IsOnlyLevelTestPlaying()) {
        levelCurrent += 1;
        engine::Store::SetInt(LEVEL, levelCurrent);
    }
    if (ProgressControl* bar = progressControl.Get()) {
        engine::Tweens::Fade(bar->canvasGroup.Get(), 0.0f, 0.25f);
    }
    co_await engine::Delay(1000);
    Tesk::View::Manager::Add("Result", completedNumber);
}

void GamePlayController::PlayPhysicsAllObject(bool isPlay)
{
    for (size_t i = 0; i < listObjectController.size(); ++i) {
        // Pieces destroyed during play stay in the list as dead references and are skipped here.
        if (ObjBase* piece = listObjectController[i].Get()) {
            piece->PlayPhysics(isPlay);
        }
    }
}

// Start sequence and level build ------------------------------------------------------------------

void GamePlayController::OnActive(const std::any& data)
{
    StartSequence(data);
}

// The data is taken by value, so the coroutine keeps its own copy across the waits. Input opens
// only after the full build and the 1000 ms wait, so no piece can be picked up while the intro
// starts.
engine::Task GamePlayController::StartSequence(std::any data)
{
    Controller::OnActive(data);
    std::shared_ptr<const Level> level = IsOnlyLevelTestPlaying() ? levelTest : LoadLevel();
    if (!level) {
        co_return;
    }
    co_await Setup(level);
    // The task itself carries no result, so the flag is the only sign of a failed build. Stopping
    // here leaves the bar, input and the level-start event untouched.
    if (m_BuildFailed) {
        co_return;
    }
    for (const auto& animator : animsStartGame) {
        if (engine::StateAnimator* intro = animator.Get()) {
            intro->Play("Start");
        }
    }
    ShowSticker();
    co_await engine::Delay(1000);
    if (ProgressControl* bar = progressControl.Get()) {
        engine::Tweens::Fade(bar->canvasGroup.Get(), 1.0f, 0.25f);
    }
    if (BehaviourController* input = GetComponent<BehaviourController>()) {
        input->StartControl = true;
    }
    Vaskel_Analytics();
}

// Only records the failure and logs it. It does not stop the build, so each caller must return
// right after it.
void GamePlayController::FailBuild(const std::string& message)
{
    m_BuildFailed = true;
    engine::Log::Write(message);
}

// Works in two passes: entries are first checked and expanded into listData, then everything is
// spawned. A bad entry therefore ends the build before a single piece exists in the scene.
engine::Task GamePlayController::Setup(std::shared_ptr<const Level> level)
{
    for (size_t e = 0; e < level->datas.size(); ++e) {
        const ObjectInGame& entry = level->datas[e];
        // Counts pairs, not pieces, because it is the total that matches are measured against: an
        // entry with countObject 3 adds 3 here but six records to listData.
        countSticker += entry.countObject;
        if (entry.countObject < 1) {
            continue;
        }
        const StickerObjectData* sticker = entry.stickerObjectData.get();
        const std::string where = level->name + ": datas[" + std::to_string(e) + "]";
        if (!sticker || !sticker->Object3D.Get()) {
            FailBuild(where + ".stickerObjectData: the sticker has no model; the level cannot be built");
            co_return;
        }
        if (sticker->shadowItemData.empty()) {
            FailBuild(entry.stickerPath + ".json: shadowItemData: the sticker lists no silhouettes; " + level->name
                + " cannot be built");
            co_return;
        }
        std::vector<int> identities;
        identities.reserve(sticker->shadowItemData.size());
        for (const auto& shadow : sticker->shadowItemData) {
            if (!shadow || !shadow->Object3D.Get()) {
                FailBuild(entry.stickerPath + ".json: shadowItemData: a silhouette has no model; " + level->name
                    + " cannot be built");
                co_return;
            }
            // Every sticker copy carries the ids of all its silhouettes, while each silhouette
            // carries just its own, so any silhouette drawn below has its id in its sticker's
            // list.
            identities.push_back(shadow->TemplateId());
        }
        for (int copy = 0; copy < entry.countObject; ++copy) {
            dataObj stickerRecord;
            stickerRecord.object3D = sticker->Object3D;
            stickerRecord.isSticker = true;
            stickerRecord.ratioScale = entry.ratioScaleInGame;
            stickerRecord.shadowInstanceIds = identities;
            listData.push_back(std::move(stickerRecord));

            // The result is used directly as an index, so the integer range has to exclude its
            // upper bound.
            const int r = engine::Random::Range(0, static_cast<int>(sticker->shadowItemData.size()));
            const ShadowObjectData& shadow = *sticker->shadowItemData[static_cast<size_t>(r)];
            dataObj shadowRecord;
            shadowRecord.object3D = shadow.Object3D;
            shadowRecord.isSticker = false;
            shadowRecord.ratioScale = entry.ratioScaleInGame;
            shadowRecord.thisShadowInstanceId = shadow.TemplateId();
            listData.push_back(std::move(shadowRecord));
        }
    }

    if (ProgressControl* bar = progressControl.Get()) {
        if (engine::TextLabel* text = bar->m_Text.Get()) {
            text->SetText("0/" + std::to_string(countSticker));
        }
    }

    engine::Prng prng;
    listData = ShuffledByKeys(listData, prng);
    const std::vector<engine::Ref<engine::Transform>> points = ShuffledByKeys(listTransformInstantiate, prng);
    // With no points the wrap below would reset the index to 0 and still read past the end of the
    // empty list.
    if (!listData.empty() && points.empty()) {
        FailBuild(level->name + ": the gameplay scene has no spawn points; the level cannot be built");
        co_return;
    }

    // Points are filled in turn, and each full round lifts the next layer by hightFloor. With 4
    // points and 10 pieces, pieces 0 to 3 spawn at the points' height, 4 to 7 at +0.5 and 8 and 9
    // at +1.0.
    size_t a = 0;
    float h = 0.0f;
    for (const dataObj& record : listData) {
        if (a == points.size()) {
            a = 0;
            h += hightFloor;
        }
        engine::Transform* point = points[a].Get();
        // A point that no longer exists counts as the world origin, so its piece is still spawned
        // and the pair stays complete.
        const glm::vec3 p = point ? point->GetPosition() : glm::vec3(0.0f);
        const float dx = engine::Random::Range(-0.5f, 0.5f);
        const float dz = engine::Random::Range(-0.5f, 0.5f);
        InstantiateObject(record, glm::vec3(p.x + dx, p.y + h, p.z + dz));
        a += 1;
    }
}

void GamePlayController::InstantiateObject(const dataObj& data, const glm::vec3& instantiatePosition)
{
    engine::SceneObject* model = data.object3D.Get();
    if (!model) {
        return;
    }
    engine::SceneObject* copy = engine::SceneObject::Instantiate(model);
    engine::Transform* transform = copy->GetTransform();
    transform->SetPosition(instantiatePosition);
    glm::vec3 angles = transform->GetEulerAngles();
    angles.y += engine::Random::Range(0.0f, 360.0f);
    transform->SetEulerAngles(angles);
    // Multiplies the model's own scale rather than replacing it: a model at 0.8 with ratio 1.5
    // ends at 1.2.
    transform->SetLocalScale(transform->GetLocalScale() * data.ratioScale);

    engine::RigidBody* body = copy->GetComponent<engine::RigidBody>();
    // The constraints go only on a body made here; a model that brings its own body keeps its own
    // settings.
    if (!body) {
        body = copy->AddComponent<engine::RigidBody>();
        body->SetConstraints(engine::BodyConstraints::FreezePositionZ | engine::BodyConstraints::FreezeRotationX
            | engine::BodyConstraints::FreezeRotationY);
    }
    // Pieces stay kinematic while the rest are being spawned; ShowSticker switches physics for all
    // of them together afterwards.
    body->SetKinematic(true);

    ObjBase* piece = nullptr;
    if (data.isSticker) {
        auto* sticker = copy->AddComponent<Sticker>();
        sticker->ShadowInstanceIds(data.shadowInstanceIds);
        piece = sticker;
    } else {
        auto* shadow = copy->AddComponent<Silhouette>();
        shadow->SetInstanceId(data.thisShadowInstanceId);
        piece = shadow;
    }
    listObjectController.push_back(piece);
    transform->SetParent(m_Content.Get(), true);
}

void GamePlayController::ShowSticker()
{
    PlayPhysicsAllObject(true);
}

// Match end ----------------------------------------------------------------------------------------

void GamePlayController::EffectTween(engine::Transform* sticker, engine::Transform* shadow)
{
    if (!sticker) {
        return;
    }
    // Parented before the tween starts, so the silhouette grows and shrinks with the sticker.
    if (shadow) {
        shadow->SetParent(sticker, true);
    }
    const glm::vec3 s = sticker->GetLocalScale();
    // Both targets come from the scale at the start, not from the swollen one: with ratioScale
    // 1.05, a scale of 2 goes to 2.1 and settles at 2.01.
    const glm::vec3 valueScale2 = s * 1.005f;
    engine::Ref<engine::Transform> ref = sticker;
    engine::Tweens::Scale(sticker, s * ratioScale, 0.25f).SetEase(easeTween).OnComplete([ref, valueScale2] {
        engine::Tweens::Scale(ref.Get(), valueScale2, 0.5f);
    });
}

// The turn and the flight start together, and the swell, shrink, effect, callback and count follow
// through completion handlers. Only the flight is awaited, so the count has not yet risen when
// this task ends.
engine::Task GamePlayController::OnMatchComplete(engine::Transform* sticker, Silhouette* shadow, callbackSticker callback)
{
    engine::Vibration::Pulse();
    if (!sticker) {
        co_return;
    }
    ProgressControl* bar = progressControl.Get();
    const glm::vec3 p = bar ? bar->GetTransform()->GetPosition() : sticker->GetPosition();
    engine::Tweens::RotateEuler(sticker, glm::vec3(-90.0f, 180.0f, 0.0f), 0.25f);

    // The handlers run later, when the controller or the sticker may be gone, so they hold
    // references and check them. If either has died the chain stops there and the match is not
    // counted.
    engine::Ref<GamePlayController> self = this;
    engine::Ref<engine::Transform> stickerRef = sticker;
    engine::Ref<Silhouette> shadowRef = shadow;
    auto shrinkEnded = [self, stickerRef, shadowRef, callback] {
        GamePlayController* game = self.Get();
        engine::Transform* transform = stickerRef.Get();
        if (!game || !transform) {
            return;
        }
        game->PlayEffect(game->effectUIOnMatchComplete.Get(), transform->GetPosition());
        if (callback) {
            callback(shadowRef.Get());
        }
        // Must rise before the progress step, which reads the counter after its own delay.
        game->countStickerCurrent += 1;
        game->ProgressInCrease();
    };
    auto flightEnded = [self, stickerRef, shrinkEnded] {
        GamePlayController* game = self.Get();
        engine::Transform* transform = stickerRef.Get();
        if (!game || !transform) {
            return;
        }
        // A sticker at scale 2 swells to 2.1 and then shrinks to 1.05, half of the swollen size.
        const glm::vec3 valueScale = transform->GetLocalScale() * game->ratioScale;
        engine::Tweens::Scale(transform, valueScale, 0.2f).SetEase(game->easeTween).OnComplete([stickerRef, valueScale, shrinkEnded] {
            engine::Tweens::Scale(stickerRef.Get(), valueScale * 0.5f, 0.1f).OnComplete(shrinkEnded);
        });
        game->PlayPhysicsAllObject(true);
    };
    co_await engine::Tweens::Move(sticker, p + glm::vec3(0.0f, 0.5f, 0.0f), 0.5f).OnComplete(flightEnded);
}

void GamePlayController::PlayEffect(engine::ParticleEffect* eff, const glm::vec3& position)
{
    if (!eff) {
        return;
    }
    // One effect object serves every match, so a burst still playing is cut off and restarted at
    // the new place.
    if (eff->IsPlaying()) {
        eff->Stop();
    }
    engine::Transform* effectTransform = eff->GetTransform();
    engine::Camera* camera = engine::Camera::Main();
    if (engine::Transform* cameraTransform = camera ? camera->GetTransform() : nullptr) {
        // Half the depth, on the same line of sight, so the burst plays in front of the point and
        // over it on the screen. Under a perspective camera that line runs through the camera:
        // halving the depth alone would double the burst's distance from the view's centre.
        glm::vec3 local = cameraTransform->InverseTransformPoint(position);
        // For a camera-space point (2, 1, 10) an orthographic camera gives (2, 1, 5) and a
        // perspective one (1, 0.5, 5).
        if (camera->IsOrthographic()) {
            local.z *= 0.5f;
        } else {
            local *= 0.5f;
        }
        effectTransform->SetPosition(cameraTransform->TransformPoint(local));
        effectTransform->LookAt(cameraTransform->GetPosition());
    } else {
        effectTransform->SetPosition(position);
    }
    eff->Play();
}

void GamePlayController::PlayEffectOnMatch(const glm::vec3& position)
{
    PlayEffect(effectOnMatchComplete.Get(), position);
}

engine::Task GamePlayController::ProgressInCrease()
{
    co_await engine::Delay(200);
    // Read after the delay, so two matches counted within 200 ms can both show the later number:
    // counts 4 and 5 of 8 would each give "5/8" and 0.625.
    const int k = countStickerCurrent;
    const int n = countSticker;
    const std::string caption = std::to_string(k) + "/" + std::to_string(n);
    const float fraction = static_cast<float>(k) / static_cast<float>(n);
    if (ProgressControl* bar = progressControl.Get()) {
        engine::Ref<GamePlayController> self = this;
        // The completion callback goes along with every advance; whether the bar is full is not
        // decided here.
        bar->OnProcess(caption, fraction, [self] {
            if (GamePlayController* game = self.Get()) {
                game->LevelComplete();
            }
        });
    }
}
