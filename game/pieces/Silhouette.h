#pragma once

#include "game/pieces/ObjBase.h"

#include "engine/tasks/Task.h"

// The outline a sticker is dropped onto (or dropped onto a sticker).
class Silhouette : public engine::Cloneable<Silhouette, ObjBase> {
public:
    static constexpr float positionShadowMatch = 0.5f;

    int InstanceId() const { return m_InstanceId; }
    void SetInstanceId(int id) { m_InstanceId = id; }
    const glm::vec3& TargetIsMatch() const { return m_TargetIsMatch; }

    bool CheckShadowIsMatch(ObjBase* obj) override;
    bool CheckIsonMisMatch(const std::vector<ObjBase*>& listObj) override;

    // Sets the meeting point above where the silhouette lies and moves there in 0.5 s.
    engine::Task MoveToMatchPosition();

private:
    int m_InstanceId = 0;
    glm::vec3 m_TargetIsMatch{0.0f};
};
