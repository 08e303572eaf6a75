#pragma once

#include "engine/core/Engine.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// The axis a mesh bends around, and with it the extent that curls and the side it curls to at a
// positive angle:
//   Y (default): the x extent curls into an arc in the x-z plane, its ends towards -z (the side
//                an extruded outline's front cap faces);
//   X:           the y extent curls in the y-z plane, its ends towards -z;
//   Z:           the x extent curls in the x-y plane, its ends towards +y.
enum class BendAxis { X, Y, Z };

std::optional<BendAxis> ParseBendAxis(std::string_view name);

// Bends the mesh of the MeshRenderer on its own object by an angle in degrees (0 = flat): the
// mesh's extent along the bend becomes an arc of that angle whose centre line (through the middle
// of the mesh's bounds) keeps its flat length, with the middle of the extent staying in place.
// Negative angles curl the other way; angles are limited to one full turn either way.
//
// The deformed copy follows the angle in the frame's late step (after tweens and deferred
// destruction, before rendering), so an angle written by a tween is drawn in the same frame. It
// is recomputed only when the angle, the axis or the renderer's mesh changed, into buffers that
// are reused; at 0 the renderer draws its mesh itself.
class BendDeformer : public Cloneable<BendDeformer> {
public:
    static constexpr float kMaxAngle = 360.0f;

    BendDeformer() = default;
    // A copy (template instantiation) bends its own object's renderer from scratch.
    BendDeformer(const BendDeformer& other);
    BendDeformer& operator=(const BendDeformer&) = delete;

    float GetAngle() const { return m_Angle; }
    // Degrees; clamped to [-kMaxAngle, kMaxAngle]. A value that is not finite is refused with a
    // log line and the angle stays.
    void SetAngle(float degrees);
    BendAxis GetAxis() const { return m_Axis; }
    void SetAxis(BendAxis axis) { m_Axis = axis; }

    // Brings the renderer's drawn mesh up to the angle now, if anything changed since the last
    // time; returns whether it recomputed. The late step calls it every frame.
    bool Refresh();

    // Runs when the deformer is added or its scene is built: lists it for the late step.
    void OnCreate() override;
    // Runs when the deformer goes: its renderer draws the flat mesh again.
    void OnDestroy() override;

    // The bend itself, for any arrays: out arrays are as long as positions. normals may be
    // shorter (missing ones read as zero). bounds are the flat mesh's.
    static void Bend(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals, const Bounds& bounds,
        float degrees, BendAxis axis, std::span<glm::vec3> outPositions, std::span<glm::vec3> outNormals);

private:
    friend class BendModule;
    // Gives the renderer its flat mesh back (a disabled deformer).
    void Release();

    float m_Angle = 0.0f;
    BendAxis m_Axis = BendAxis::Y;

    // What the renderer shows, as of the last Refresh.
    Ref<MeshRenderer> m_Renderer;
    bool m_Applied = false;
    float m_AppliedAngle = 0.0f;
    BendAxis m_AppliedAxis = BendAxis::Y;
    uint64_t m_AppliedVersion = 0;
};

// The late step of one engine's deformers, in creation order.
class BendModule : public EngineModule {
public:
    BendModule();
    ~BendModule() override;

    void Add(BendDeformer* deformer);
    // The engine runs it at Phase::Derived, after the animators have posed the frame.
    void Step();

private:
    Engine* m_Engine;
    int m_SystemId = 0;
    // Weak: destroyed deformers read as null and are dropped at the next step.
    std::vector<Ref<BendDeformer>> m_Deformers;
};

} // namespace engine
