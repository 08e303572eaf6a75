/*
 * Decides whether a sticker fits a silhouette and runs the sticking sequence of the pair.
 * CheckShadowIsMatch calls OnMatch on success, and RunMatch marks both pieces, bends the sticker
 * while the two move together, then unbends it. Each update of the unbending goes to OnUnbendStep,
 * which triggers the snap effect and later reports the pair to GamePlayController. The controller
 * gets a callback that switches the sticker off. The written bend angle is the shared signal
 * between the tweens and those steps.
 */
#include "game/pieces/Sticker.h"

#include "game/GamePlayController.h"
#include "game/pieces/Silhouette.h"
#include "game/pieces/Tools.h"

#include "engine/physics/RigidBody.h"
#include "engine/render/BendDeformer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/tween/Tween.h"

#include <cmath>
#include <typeinfo>

// One running sticking sequence, shared by the callbacks of its tweens.
struct Sticker::MatchState {
    engine::Ref<Sticker> sticker;
    engine::Ref<Silhouette> shadow;
    bool bendSnap = false;
    bool bendComplete = false;
};

void Sticker::OnCreate()
{
    ObjBase::OnCreate();
    bend = GetComponent<engine::BendDeformer>();
}

engine::BendDeformer* Sticker::Bend() const
{
    return bend.Get();
}

void Sticker::SetBendAngle(float degrees)
{
    // Stored even without a deformer, because OnUnbendStep reads this value; the sequence
    // therefore also finishes for models that cannot bend.
    m_BendAngle = degrees;
    if (engine::BendDeformer* deformer = bend.Get()) {
        deformer->SetAngle(degrees);
    }
}

bool Sticker::CheckShadowIsMatch(ObjBase* obj)
{
    if (!obj || obj->IsHidden(this)) {
        return false;
    }
    if (typeid(*obj) != typeid(Silhouette)) {
        return false;
    }
    auto* shadow = static_cast<Silhouette*>(obj);
    const float ownScale = GetTransform()->GetLocalScale().x;
    const float otherScale = shadow->GetTransform()->GetLocalScale().x;
    // The difference in single precision, compared in double: 1.0 and 1.1 lie just above 0.1 apart.
    const float difference = std::abs(ownScale - otherScale);
    // Both conditions must hold: a listed identity and x scales at most 0.1 apart. Scales 1.0 and
    // 1.05 fit, 1.0 and 1.2 do not; an empty list fits nothing.
    for (const int id : shadowInstanceIds) {
        if (id == shadow->InstanceId() && static_cast<double>(difference) <= 0.1) {
            OnMatch(shadow);
            return true;
        }
    }
    return false;
}

bool Sticker::CheckIsonMisMatch(const std::vector<ObjBase*>& listObj)
{
    std::vector<engine::Component*> shadows;
    for (ObjBase* piece : listObj) {
        if (piece && typeid(*piece) == typeid(Silhouette)) {
            shadows.push_back(piece);
        }
    }
    auto* highest = static_cast<Silhouette*>(Tools::GetTransformHighest(shadows));
    if (!highest) {
        return false;
    }
    OnMisMatch(highest);
    return true;
}

void Sticker::OnMisMatch(Silhouette* shadow)
{
    // Nothing triggers the mismatch reaction; the slot keeps the base marking only.
    ObjBase::OnMisMatch(shadow);
}

void Sticker::OnMatch(Silhouette* shadow)
{
    RunMatch(shadow);
}

engine::Task Sticker::RunMatch(Silhouette* shadow)
{
    ObjBase::OnMatch(shadow);
    auto state = std::make_shared<MatchState>();
    state->sticker = this;
    state->shadow = shadow;
    if (shadow) {
        // The silhouette is marked and paused as well, so neither piece of the pair goes back to
        // normal physics during the flight.
        shadow->ObjBase::OnMatch(nullptr);
    }

    // The tween callbacks hold a Ref and look the sticker up on each write, so an angle arriving
    // after it is gone is dropped.
    engine::Ref<Sticker> self = this;
    auto writeAngle = [self](float value) {
        if (Sticker* sticker = self.Get()) {
            sticker->SetBendAngle(value);
        }
    };
    engine::Sequence bendUp = engine::Tweens::MakeSequence();
    // The bend takes 0.2 s and the move below 0.5 s, so the sticker reaches 130 degrees in flight,
    // before the unbending starts from the same angle.
    bendUp.Append(engine::Tweens::Value(0.0f, 130.0f, 0.2f, writeAngle).SetOwner(this));
    bendUp.SetOwner(this);

    if (shadow) {
        // Must come before the sticker's own move, which takes its destination from the target set
        // here.
        shadow->MoveToMatchPosition();
    }
    co_await MoveToMatchPosition(shadow);

    engine::Sequence unbend = engine::Tweens::MakeSequence();
    unbend.Append(engine::Tweens::Value(130.0f, 0.0f, 2.0f, writeAngle).SetOwner(this));
    unbend.SetOwner(this);
    unbend.OnUpdate([state] { OnUnbendStep(state); });
    // OutBack is fast at first and runs past its end, so the angle falls below 5 well before the 2
    // seconds are over.
    unbend.SetEase(engine::Ease::OutBack);
}

void Sticker::OnUnbendStep(const std::shared_ptr<MatchState>& state)
{
    Sticker* sticker = state->sticker.Get();
    GamePlayController* game = GamePlayController::instance();
    if (!sticker || !game) {
        return;
    }
    Silhouette* shadow = state->shadow.Get();
    // The flag keeps this to one run, although the angle stays below 5 for many updates. If a
    // single update jumps straight to 0, both blocks still run, snap first.
    if (sticker->m_BendAngle < 5.0f && !state->bendSnap) {
        state->bendSnap = true;
        game->PlayEffect(game->effectOnMatchComplete.Get(), sticker->GetTransform()->GetPosition());
        game->EffectTween(sticker->GetTransform(), shadow ? shadow->GetTransform() : nullptr);
    }
    // Completion waits for exactly 0, the end value of the unbending; 0.01 is not enough. The flag
    // stops later updates at 0 from reporting the pair twice.
    if (sticker->m_BendAngle == 0.0f && !state->bendComplete) {
        state->bendComplete = true;
        engine::Ref<Sticker> ref = sticker;
        GamePlayController::callbackSticker callback = [ref](Silhouette* matched) {
            if (Sticker* owner = ref.Get()) {
                owner->StickerOnMatchComplete(matched);
            }
        };
        game->OnMatchComplete(sticker->GetTransform(), shadow, std::move(callback));
    }
}

engine::Task Sticker::MoveToMatchPosition(Silhouette* shadow)
{
    // Without a silhouette the target is the sticker's own position, so the move still takes its
    // time but goes nowhere.
    const glm::vec3 target = shadow ? shadow->TargetIsMatch() : GetTransform()->GetPosition();
    if (engine::RigidBody* body = rigidbody.Get()) {
        // Lifts the rotation freeze that ObjBase::OnMisMatch sets, before the sticker is turned.
        body->SetConstraints(engine::BodyConstraints::None);
    }
    if (shadow) {
        // Not awaited: the 0.1 s turn runs alongside the 0.5 s move, so the sticker is aligned
        // long before it arrives.
        engine::Tweens::Rotate(GetTransform(), shadow->GetTransform()->GetRotation(), 0.1f);
    }
    co_await engine::Tweens::Move(GetTransform(), target, 0.5f);
}

void Sticker::StickerOnMatchComplete(Silhouette* /*shadow*/)
{
    GetSceneObject()->SetActive(false);
}
