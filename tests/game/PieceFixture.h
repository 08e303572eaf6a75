#pragma once

#include "game/pieces/ObjBase.h"
#include "game/pieces/Silhouette.h"
#include "game/pieces/Sticker.h"

#include "tests/support/EngineFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"

#include <vector>

namespace game::test {

// Pieces laid out by hand in an empty scene: flat boxes turned like the game's models (their
// local z points down), so that the five probe points spread over the board's plane.
class PieceFixture : public tesk::test::EngineFixture {
protected:
    PieceFixture()
    {
        LoadScene("Pieces", [](engine::Scene) {});
        Step();
    }

    static engine::SceneObject* MakeModel(const glm::vec3& position, float scale, bool withBody)
    {
        engine::SceneObject* object = engine::SceneObject::Create("Piece");
        engine::Transform* transform = object->GetTransform();
        transform->SetPosition(position);
        transform->SetEulerAngles({90.0f, 0.0f, 0.0f});
        transform->SetLocalScale(glm::vec3(scale));
        object->AddComponent<engine::BoxCollider>()->SetSize({1.0f, 1.0f, 0.05f});
        if (withBody) {
            object->AddComponent<engine::RigidBody>()->SetKinematic(true);
        }
        return object;
    }

    static Sticker* MakeSticker(const glm::vec3& position, std::vector<int> ids, float scale = 1.0f)
    {
        auto* sticker = MakeModel(position, scale, true)->AddComponent<Sticker>();
        sticker->ShadowInstanceIds(std::move(ids));
        return sticker;
    }

    template <class T = Silhouette>
    static T* MakeSilhouette(const glm::vec3& position, int id, float scale = 1.0f)
    {
        auto* shadow = MakeModel(position, scale, true)->AddComponent<T>();
        shadow->SetInstanceId(id);
        return shadow;
    }

    // A static box above the board; with a piece component when asked.
    static engine::SceneObject* MakeBlocker(const glm::vec3& center, const glm::vec3& size, bool asPiece)
    {
        engine::SceneObject* object = engine::SceneObject::Create("Blocker");
        object->GetTransform()->SetPosition(center);
        object->AddComponent<engine::BoxCollider>()->SetSize(size);
        if (asPiece) {
            object->AddComponent<Silhouette>()->SetInstanceId(-1);
        }
        return object;
    }
};

} // namespace game::test
