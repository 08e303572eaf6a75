/*
 * Builds physics components from JSON fields. Each registered lambda reads and checks its input
 * first, then adds the component to the object and passes the values to its setters. The checks
 * count on Fail not returning, since the code after them uses the value as if it were good.
 */
#include "engine/physics/PhysicsComponentTypes.h"

#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConvexHullCollider.h"
#include "engine/physics/RigidBody.h"

#include <cmath>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Merges the listed names into one set of flags by exact, case-sensitive comparison with the
// table. Order does not matter, and an empty list gives None. For example, FreezeRotationX and
// FreezeRotationZ together leave only the turn about y free.
BodyConstraints ReadConstraints(const JsonReader& fields)
{
    static constexpr std::pair<const char*, BodyConstraints> kNames[] = {
        {"FreezePositionX", BodyConstraints::FreezePositionX},
        {"FreezePositionY", BodyConstraints::FreezePositionY},
        {"FreezePositionZ", BodyConstraints::FreezePositionZ},
        {"FreezeRotationX", BodyConstraints::FreezeRotationX},
        {"FreezeRotationY", BodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", BodyConstraints::FreezeRotationZ},
    };
    BodyConstraints result = BodyConstraints::None;
    const std::vector<JsonReader> names = fields.Array("constraints");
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
            // Fails on the entry's own reader, not on the whole list, and quotes the name that
            // matched nothing.
            names[i].Fail({}, "unknown constraint \"" + name + "\"");
        }
    }
    return result;
}

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void RegisterPhysicsComponentTypes()
{
    //   { "type": "RigidBody", "kinematic": false, "mass": 1, "constraints": ["FreezeRotationX"] }
    Resources::RegisterComponentType("RigidBody", [](SceneObject& object, const JsonReader& fields) {
        const bool kinematic = fields.Bool("kinematic", false);
        const float mass = fields.Float("mass", 1.0f);
        // The finite test is needed beside the comparison: NaN <= 0 is false, and infinity is
        // above 0, so both would pass without it.
        if (!std::isfinite(mass) || mass <= 0.0f) {
            fields.Fail("mass", "must be a finite number above 0");
        }
        const BodyConstraints constraints = fields.Has("constraints") ? ReadConstraints(fields) : BodyConstraints::None;
        // Added only after every check, so that refused fields leave no half-configured body on
        // the object.
        auto* body = object.AddComponent<RigidBody>();
        body->SetKinematic(kinematic);
        body->SetMass(mass);
        body->SetConstraints(constraints);
    });
    //   { "type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0, 0], "trigger": false }
    Resources::RegisterComponentType("BoxCollider", [](SceneObject& object, const JsonReader& fields) {
        const glm::vec3 size = fields.Vec3("size", glm::vec3(1.0f));
        const glm::vec3 center = fields.Vec3("center", glm::vec3(0.0f));
        // Only finiteness is checked. A negative size passes, and the world takes the absolute
        // half extents when it builds the Bullet box.
        if (!IsFinite(size) || !IsFinite(center)) {
            fields.Fail("size", "must be finite");
        }
        const bool trigger = fields.Bool("trigger", false);
        auto* box = object.AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetCenter(center);
        box->SetTrigger(trigger);
    });
    //   { "type": "ConvexHullCollider", "points": [[x, y, z], ...] }
    //   { "type": "ConvexHullCollider", "outline": [[x, y], ...], "depth": 0.05 }   the outline extruded along z
    Resources::RegisterComponentType("ConvexHullCollider", [](SceneObject& object, const JsonReader& fields) {
        std::vector<glm::vec3> points;
        // An outline wins when both forms are given: "points" is then not read.
        if (fields.Has("outline")) {
            const float depth = fields.Float("depth");
            if (!std::isfinite(depth) || depth <= 0.0f) {
                fields.Fail("depth", "must be a finite number above 0");
            }
            const std::vector<JsonReader> outline = fields.Array("outline");
            // Three outline points are the least that enclose an area; extruded, they give six
            // hull points, a prism.
            if (outline.size() < 3) {
                fields.Fail("outline", "needs at least 3 points");
            }
            for (const JsonReader& point : outline) {
                const nlohmann::json& node = point.Node();
                // The order matters: the size must be known to be 2 before elements 0 and 1 are
                // touched, because indexing a const JSON array past its end is undefined.
                if (!node.is_array() || node.size() != 2 || !node[0].is_number() || !node[1].is_number()) {
                    point.Fail({}, "expected an array of 2 numbers");
                }
                const float x = node[0].get<float>();
                const float y = node[1].get<float>();
                // Checked after the conversion, since a number like 1e39 is finite as a double but
                // too large for a float.
                if (!std::isfinite(x) || !std::isfinite(y)) {
                    point.Fail({}, "must be finite");
                }
                // Two copies of each point, centred on z = 0: with depth 0.05, [1, 2] becomes (1,
                // 2, -0.025) and (1, 2, 0.025). The winding of the outline is irrelevant, and
                // dents in it are filled, because only the convex hull is used.
                points.emplace_back(x, y, -depth * 0.5f);
                points.emplace_back(x, y, depth * 0.5f);
            }
        } else {
            const std::vector<JsonReader> list = fields.Array("points");
            // Four is the least that can span a volume, but only the count is tested: points on
            // one plane still pass and make a flat hull.
            if (list.size() < 4) {
                fields.Fail("points", "needs at least 4 points");
            }
            for (const JsonReader& point : list) {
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
        auto* hull = object.AddComponent<ConvexHullCollider>();
        // Each point was found finite above, so SetPoints cannot refuse the list and leave the new
        // collider empty.
        hull->SetPoints(std::move(points));
        hull->SetTrigger(trigger);
    });
}

} // namespace engine
