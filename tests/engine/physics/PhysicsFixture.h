#pragma once

#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConvexHullCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/EngineFixture.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>

namespace engine::test {

// A headless engine with helpers that build physics scenes the way the game does: objects made in
// code, components added with their settings.
class PhysicsTest : public tesk::test::EngineFixture {
protected:
    static constexpr float kDt = 0.02f;
    static constexpr float kG = 9.81f;

    static SceneObject* Make(const std::string& name, const glm::vec3& position)
    {
        SceneObject* object = SceneObject::Create(name);
        object->GetTransform()->SetPosition(position);
        return object;
    }

    static BoxCollider* AddBox(SceneObject* object, const glm::vec3& size = glm::vec3(1.0f),
        const glm::vec3& center = glm::vec3(0.0f))
    {
        auto* box = object->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetCenter(center);
        return box;
    }

    static SceneObject* StaticBox(const std::string& name, const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f))
    {
        SceneObject* object = Make(name, position);
        AddBox(object, size);
        return object;
    }

    static SceneObject* DynamicBox(const std::string& name, const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f))
    {
        SceneObject* object = StaticBox(name, position, size);
        object->AddComponent<RigidBody>();
        return object;
    }

    // A wide static slab whose top face is at y = 0.
    static SceneObject* Floor() { return StaticBox("Floor", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}); }

    static RigidBody* Body(SceneObject* object) { return object->GetComponent<RigidBody>(); }
    static Collider* ColliderOf(SceneObject* object) { return object->GetComponent<Collider>(); }
    static glm::vec3 Pos(SceneObject* object) { return object->GetTransform()->GetPosition(); }
    static void Place(SceneObject* object, const glm::vec3& position) { object->GetTransform()->SetPosition(position); }

    // Fixed steps run so far.
    int FixedSteps() { return static_cast<int>(std::lround(Engine().GetTime().fixedTime / Engine().GetTime().fixedDelta)); }

    // The nearest hit straight down from high above (x, z), or a hit with no collider.
    static CastHit Down(float x, float z)
    {
        CastHit hit;
        Physics::Raycast({x, 50.0f, z}, {0.0f, -1.0f, 0.0f}, hit);
        return hit;
    }
};

} // namespace engine::test
