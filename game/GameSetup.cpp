#include "game/GameSetup.h"

#include "game/scenes/GameScenes.h"

#include "engine/anim/AnimationComponentTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConvexHullCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderComponentTypes.h"

#include <cmath>

namespace {

engine::BodyConstraints ReadConstraints(const engine::JsonReader& fields)
{
    static constexpr std::pair<const char*, engine::BodyConstraints> kNames[] = {
        {"FreezePositionX", engine::BodyConstraints::FreezePositionX},
        {"FreezePositionY", engine::BodyConstraints::FreezePositionY},
        {"FreezePositionZ", engine::BodyConstraints::FreezePositionZ},
        {"FreezeRotationX", engine::BodyConstraints::FreezeRotationX},
        {"FreezeRotationY", engine::BodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", engine::BodyConstraints::FreezeRotationZ},
    };
    engine::BodyConstraints result = engine::BodyConstraints::None;
    const std::vector<engine::JsonReader> names = fields.Array("constraints");
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = names[i].AsString();
        bool known = false;
        for (const auto& [text, value] : kNames) {
            if (name == text) {
                result = result | value;
                known = true;
            }
        }
        if (!known) {
            names[i].Fail({}, "unknown constraint \"" + name + "\"");
        }
    }
    return result;
}

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void RegisterPhysicsTypes()
{
    //   { "type": "RigidBody", "kinematic": false, "mass": 1, "constraints": ["FreezeRotationX"] }
    engine::Resources::RegisterComponentType("RigidBody", [](engine::SceneObject& object, const engine::JsonReader& fields) {
        const bool kinematic = fields.Bool("kinematic", false);
        const float mass = fields.Float("mass", 1.0f);
        if (!std::isfinite(mass) || mass <= 0.0f) {
            fields.Fail("mass", "must be a finite number above 0");
        }
        const engine::BodyConstraints constraints = fields.Has("constraints") ? ReadConstraints(fields) : engine::BodyConstraints::None;
        auto* body = object.AddComponent<engine::RigidBody>();
        body->SetKinematic(kinematic);
        body->SetMass(mass);
        body->SetConstraints(constraints);
    });
    //   { "type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0, 0], "trigger": false }
    engine::Resources::RegisterComponentType("BoxCollider", [](engine::SceneObject& object, const engine::JsonReader& fields) {
        const glm::vec3 size = fields.Vec3("size", glm::vec3(1.0f));
        const glm::vec3 center = fields.Vec3("center", glm::vec3(0.0f));
        if (!IsFinite(size) || !IsFinite(center)) {
            fields.Fail("size", "must be finite");
        }
        const bool trigger = fields.Bool("trigger", false);
        auto* box = object.AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetCenter(center);
        box->SetTrigger(trigger);
    });
    //   { "type": "ConvexHullCollider", "points": [[x, y, z], ...] }
    //   { "type": "ConvexHullCollider", "outline": [[x, y], ...], "depth": 0.05 }   the outline extruded along z
    engine::Resources::RegisterComponentType("ConvexHullCollider", [](engine::SceneObject& object, const engine::JsonReader& fields) {
        std::vector<glm::vec3> points;
        if (fields.Has("outline")) {
            const float depth = fields.Float("depth");
            if (!std::isfinite(depth) || depth <= 0.0f) {
                fields.Fail("depth", "must be a finite number above 0");
            }
            const std::vector<engine::JsonReader> outline = fields.Array("outline");
            if (outline.size() < 3) {
                fields.Fail("outline", "needs at least 3 points");
            }
            for (const engine::JsonReader& point : outline) {
                const nlohmann::json& node = point.Node();
                if (!node.is_array() || node.size() != 2 || !node[0].is_number() || !node[1].is_number()) {
                    point.Fail({}, "expected an array of 2 numbers");
                }
                const float x = node[0].get<float>();
                const float y = node[1].get<float>();
                if (!std::isfinite(x) || !std::isfinite(y)) {
                    point.Fail({}, "must be finite");
                }
                points.emplace_back(x, y, -depth * 0.5f);
                points.emplace_back(x, y, depth * 0.5f);
            }
        } else {
            const std::vector<engine::JsonReader> list = fields.Array("points");
            if (list.size() < 4) {
                fields.Fail("points", "needs at least 4 points");
            }
            for (const engine::JsonReader& point : list) {
                const nlohmann::json& node = point.Node();
                if (!node.is_array() || node.size() != 3 || !node[0].is_number() || !node[1].is_number() || !node[2].is_number()) {
                    point.Fail({}, "expected an array of 3 numbers");
                }
                const glm::vec3 p(node[0].get<float>(), node[1].get<float>(), node[2].get<float>());
                if (!IsFinite(p)) {
                    point.Fail({}, "must be finite");
                }
                points.push_back(p);
            }
        }
        const bool trigger = fields.Bool("trigger", false);
        auto* hull = object.AddComponent<engine::ConvexHullCollider>();
        hull->SetPoints(std::move(points));
        hull->SetTrigger(trigger);
    });
}

} // namespace

void RegisterGameTypes()
{
    engine::RegisterRenderComponentTypes();
    engine::RegisterAnimationComponentTypes();
    RegisterPhysicsTypes();
}

void RegisterGameScenes(const GameSceneOptions& options)
{
    RegisterGameTypes();
    engine::SceneManager::RegisterScene("GamePlay", [options](engine::Scene scene) { BuildGamePlayScene(scene, options); });
    engine::SceneManager::RegisterScene("Result", [](engine::Scene scene) { BuildResultScene(scene); });
}
