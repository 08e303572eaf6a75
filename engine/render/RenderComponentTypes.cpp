/*
 * Registers three factories that turn a JSON entry into a mesh renderer, a bend deformer or a
 * particle effect on a scene object. Each factory reads and checks its fields first and calls
 * AddComponent only after that. The helper readers hand the file name and a dotted or indexed
 * field path down with the JSON node, which lets Fail name the exact spot. The checks rely on Fail
 * not returning, since the code after them uses the value as good.
 */
#include "engine/render/RenderComponentTypes.h"

#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/render/BendDeformer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace {

// Reads a node that is itself the pair, such as one entry of an outline's points. The index is
// added to the field path, so a bad second number is reported under path[1].
glm::vec2 ReadVec2(const JsonReader& node)
{
    const nlohmann::json& value = node.Node();
    if (!value.is_array() || value.size() != 2) {
        node.Fail({}, "expected an array of 2 numbers");
    }
    return {JsonReader(value[0], node.File(), node.Field() + "[0]").AsFloat(),
        JsonReader(value[1], node.File(), node.Field() + "[1]").AsFloat()};
}

glm::vec2 ReadVec2(const JsonReader& parent, std::string_view key)
{
    if (!parent.Has(key)) {
        parent.Fail(key, "missing");
    }
    // The path is built by hand so errors keep the full route: key "size" under field "mesh" gives
    // "mesh.size", while an empty parent field gives just "size".
    const std::string field = parent.Field().empty() ? std::string(key) : parent.Field() + "." + std::string(key);
    return ReadVec2(JsonReader(parent.Node().at(std::string(key)), parent.File(), field));
}

template <int N>
void RequirePositive(const JsonReader& node, std::string_view key, const glm::vec<N, float>& size)
{
    for (int i = 0; i < N; ++i) {
        // The isfinite test is needed as well: NaN <= 0 is false and infinity is above zero, so
        // the second test alone would let both through.
        if (!std::isfinite(size[i]) || size[i] <= 0.0f) {
            node.Fail(key, "every side must be positive");
        }
    }
}

MeshData ReadMesh(const JsonReader& node)
{
    node.RequireObject();
    const std::string type = node.String("type");
    if (type == "box") {
        const glm::vec3 size = node.Vec3("size");
        RequirePositive<3>(node, "size", size);
        return MakeBox(size);
    }
    if (type == "plane") {
        const glm::vec2 size = ReadVec2(node, "size");
        RequirePositive<2>(node, "size", size);
        return MakePlane(size);
    }
    if (type == "extrudedOutline") {
        std::vector<glm::vec2> points;
        for (const JsonReader& point : node.Array("points")) {
            points.push_back(ReadVec2(point));
        }
        // The outline is checked on its own first, so a bad shape is blamed on "points" and
        // whatever MakeExtrudedOutline still refuses is blamed on "segments".
        if (const auto problem = OutlineProblem(points)) {
            node.Fail("points", "degenerate outline: " + *problem);
        }
        const float depth = node.Float("depth");
        if (!std::isfinite(depth) || depth <= 0.0f) {
            node.Fail("depth", "must be positive");
        }
        const int segments = node.Int("segments", 1);
        std::string error;
        std::optional<MeshData> mesh = MakeExtrudedOutline(points, depth, segments, &error);
        if (!mesh) {
            node.Fail("segments", error);
        }
        return std::move(*mesh);
    }
    node.Fail("type", "unknown mesh type \"" + type + "\" (box, plane or extrudedOutline)");
}

Material ReadMaterial(const JsonReader& node)
{
    node.RequireObject();
    Material material;
    material.color = node.Vec4("color", glm::vec4(1.0f));
    material.outlineWidth = node.Float("outlineWidth", 0.0f);
    // Written as a negated >= so that NaN fails too, since any comparison with NaN is false.
    if (!(material.outlineWidth >= 0.0f) || material.outlineWidth > 1.0f) {
        node.Fail("outlineWidth", "expected a number from 0 to 1");
    }
    material.outlineColor = node.Vec4("outlineColor", glm::vec4(1.0f));
    if (node.Has("texture")) {
        material.texture = node.String("texture");
        if (material.texture.empty()) {
            node.Fail("texture", "empty path");
        }
    }
    return material;
}

} // namespace

void RegisterRenderComponentTypes()
{
    Resources::RegisterComponentType("MeshRenderer", [](SceneObject& object, const JsonReader& fields) {
        // Read whole before the component exists, so a broken entry leaves nothing half-made.
        auto mesh = std::make_shared<const MeshData>(ReadMesh(fields.Object("mesh")));
        Material material = fields.Has("material") ? ReadMaterial(fields.Object("material")) : Material{};
        object.AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    });
    Resources::RegisterComponentType("BendDeformer", [](SceneObject& object, const JsonReader& fields) {
        const float angle = fields.Float("angle", 0.0f);
        if (!std::isfinite(angle) || std::abs(angle) > BendDeformer::kMaxAngle) {
            fields.Fail("angle", "must be -360 to 360 degrees");
        }
        const std::string axisName = fields.String("axis", "y");
        const std::optional<BendAxis> axis = ParseBendAxis(axisName);
        if (!axis) {
            fields.Fail("axis", "expected \"x\", \"y\" or \"z\", got \"" + axisName + "\"");
        }
        BendDeformer* deformer = object.AddComponent<BendDeformer>();
        deformer->SetAngle(angle);
        deformer->SetAxis(*axis);
    });
    Resources::RegisterComponentType("ParticleEffect", [](SceneObject& object, const JsonReader& fields) {
        // No fallback is passed for count, lifetime, speed and size, while the two colours fall
        // back on what a fresh ParticleSettings holds. Ranges are left to ParticleSettingsProblem,
        // which also names the field at fault.
        ParticleSettings settings;
        settings.count = fields.Int("count");
        settings.lifetime = fields.Float("lifetime");
        settings.speed = fields.Float("speed");
        settings.size = fields.Float("size");
        settings.colorStart = fields.Vec4("colorStart", settings.colorStart);
        settings.colorEnd = fields.Vec4("colorEnd", settings.colorEnd);
        if (const auto problem = ParticleSettingsProblem(settings)) {
            fields.Fail(problem->field, problem->message);
        }
        object.AddComponent<ParticleEffect>(settings);
    });
}

} // namespace engine
