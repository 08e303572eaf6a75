#pragma once

#include "game/pieces/ObjBase.h"

#include "engine/tasks/Task.h"

#include <memory>
#include <span>
#include <vector>

namespace engine {
class BendDeformer;
}

// A sticker: the piece that fits the silhouettes whose template identities it lists.
class Sticker : public engine::Cloneable<Sticker, ObjBase> {
public:
    static constexpr float kMatchScaleTolerance = 0.1f;

    void ShadowInstanceIds(std::vector<int> ids) { shadowInstanceIds = std::move(ids); }
    std::span<const int> GetShadowInstanceIds() const { return shadowInstanceIds; }

    bool CheckShadowIsMatch(ObjBase* obj) override;
    bool CheckIsonMisMatch(const std::vector<ObjBase*>& listObj) override;
    // Starts the sticking sequence of the pair.
    void OnMatch(Silhouette* shadow) override;
    void OnMisMatch(Silhouette* shadow) override;

    engine::Task MoveToMatchPosition(Silhouette* shadow);
    // The end of the pair's flight: the sticker (with the silhouette inside it) goes.
    void StickerOnMatchComplete(Silhouette* shadow);

    engine::BendDeformer* Bend() const;
    // The bend angle the sticking sequence last wrote (also without a deformer on the model).
    float BendAngle() const { return m_BendAngle; }

protected:
    // Runs when added: the base look-ups, then the bend deformer on the same object.
    void OnCreate() override;

private:
    struct MatchState;
    engine::Task RunMatch(Silhouette* shadow);
    void SetBendAngle(float degrees);
    static void OnUnbendStep(const std::shared_ptr<MatchState>& state);

    std::vector<int> shadowInstanceIds;
    engine::Ref<engine::BendDeformer> bend;
    float m_BendAngle = 0.0f;
};
