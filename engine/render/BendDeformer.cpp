#include "engine/render/BendDeformer.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Below this the arc's radius would overflow; such a bend is drawn flat.
constexpr float kFlatAngle = 1e-4f;

struct AxisFrame {
    int length; // coordinate that runs along the bend
    int curl;   // coordinate the ends move along
    float side; // +1 when the ends move towards +curl at a positive angle
};

AxisFrame FrameOf(BendAxis axis)
{
    switch (axis) {
    case BendAxis::X:
        return {1, 2, -1.0f};
    case BendAxis::Z:
        return {0, 1, 1.0f};
    case BendAxis::Y:
    default:
        return {0, 2, -1.0f};
    }
}

} // namespace

std::optional<BendAxis> ParseBendAxis(std::string_view name)
{
    if (name == "x") {
        return BendAxis::X;
    }
    if (name == "y") {
        return BendAxis::Y;
    }
    if (name == "z") {
        return BendAxis::Z;
    }
    return std::nullopt;
}

BendDeformer::BendDeformer(const BendDeformer& other)
    : Cloneable<BendDeformer>(other)
    , m_Angle(other.m_Angle)
    , m_Axis(other.m_Axis)
{
}

void BendDeformer::SetAngle(float degrees)
{
    if (!std::isfinite(degrees)) {
        Log::Format("BendDeformer on \"{0}\": angle {1} refused, keeping {2}",
            GetSceneObject() ? GetSceneObject()->GetName() : std::string("(none)"), degrees, m_Angle);
        return;
    }
    m_Angle = std::clamp(degrees, -kMaxAngle, kMaxAngle);
}

namespace {

// The per-vertex work, with the axis's coordinates fixed at compile time: indexed at run time,
// glm vectors go through memory and the loop runs at half speed.
template <int Length, int Curl, int Kept>
void BendVertices(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals, const glm::vec3& centre,
    float radius, float perLength, float side, std::span<glm::vec3> outPositions, std::span<glm::vec3> outNormals)
{
    const float centreAlong = centre[Length];
    const float centreCurl = centre[Curl];
    for (size_t i = 0; i < positions.size(); ++i) {
        const glm::vec3 p = positions[i];
        const float along = p[Length] - centreAlong;
        const float height = (p[Curl] - centreCurl) * side;
        const float phi = along * perLength;
        const float s = std::sin(phi);
        const float c = std::cos(phi);
        // Distance from the centre of curvature, signed like the radius.
        const float r = radius - height;
        // Written straight into place: a vec3 built on the stack and copied out stalls on the copy.
        glm::vec3& q = outPositions[i];
        q[Length] = centreAlong + r * s;
        q[Curl] = centreCurl + (radius - r * c) * side;
        q[Kept] = p[Kept];

        // The map is a turn by phi after a stretch of r / radius along the bend, so normals take
        // the inverse stretch, then the turn.
        const glm::vec3 n = i < normals.size() ? normals[i] : glm::vec3(0.0f);
        float nAlong = n[Length];
        const float nHeight = n[Curl] * side;
        if (std::abs(r) > 1e-6f * std::abs(radius)) {
            nAlong *= radius / r;
        }
        const float turnedAlong = c * nAlong - s * nHeight;
        const float turnedCurl = (s * nAlong + c * nHeight) * side;
        const float kept = n[Kept];
        const float length = std::sqrt(turnedAlong * turnedAlong + turnedCurl * turnedCurl + kept * kept);
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        glm::vec3& m = outNormals[i];
        m[Length] = turnedAlong * scale;
        m[Curl] = turnedCurl * scale;
        m[Kept] = kept * scale;
    }
}

} // namespace

void BendDeformer::Bend(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals, const Bounds& bounds,
    float degrees, BendAxis axis, std::span<glm::vec3> outPositions, std::span<glm::vec3> outNormals)
{
    const AxisFrame frame = FrameOf(axis);
    const float flatLength = bounds.max[frame.length] - bounds.min[frame.length];
    if (std::abs(degrees) < kFlatAngle || flatLength <= 0.0f) {
        for (size_t i = 0; i < positions.size(); ++i) {
            outPositions[i] = positions[i];
            outNormals[i] = i < normals.size() ? normals[i] : glm::vec3(0.0f);
        }
        return;
    }
    // The arc of the centre line: length flatLength, angle theta. A negative radius puts the
    // centre of curvature on the other side, which is the bend the other way.
    const float theta = glm::radians(degrees);
    const float radius = flatLength / theta;
    const float perLength = theta / flatLength;
    const glm::vec3 centre = bounds.Center();
    switch (axis) {
    case BendAxis::X:
        BendVertices<1, 2, 0>(positions, normals, centre, radius, perLength, frame.side, outPositions, outNormals);
        break;
    case BendAxis::Z:
        BendVertices<0, 1, 2>(positions, normals, centre, radius, perLength, frame.side, outPositions, outNormals);
        break;
    case BendAxis::Y:
    default:
        BendVertices<0, 2, 1>(positions, normals, centre, radius, perLength, frame.side, outPositions, outNormals);
        break;
    }
}

bool BendDeformer::Refresh()
{
    MeshRenderer* renderer = m_Renderer.Get();
    if (!renderer) {
        renderer = GetComponent<MeshRenderer>();
        m_Renderer = renderer;
        m_Applied = false;
    }
    if (!renderer || !renderer->GetMesh()) {
        return false;
    }
    if (m_Applied && m_AppliedAngle == m_Angle && m_AppliedAxis == m_Axis
        && m_AppliedVersion == renderer->DrawnVersion()) {
        return false;
    }
    if (std::abs(m_Angle) < kFlatAngle) {
        renderer->EndDeform();
    } else {
        const MeshData& mesh = *renderer->GetMesh();
        const MeshRenderer::DeformTarget target = renderer->BeginDeform();
        Bend(mesh.positions, mesh.normals, ComputeBounds(mesh.positions), m_Angle, m_Axis, target.positions,
            target.normals);
    }
    m_Applied = true;
    m_AppliedAngle = m_Angle;
    m_AppliedAxis = m_Axis;
    m_AppliedVersion = renderer->DrawnVersion();
    return true;
}

void BendDeformer::Release()
{
    if (m_Applied) {
        if (MeshRenderer* renderer = m_Renderer.Get()) {
            renderer->EndDeform();
        }
        m_Applied = false;
    }
}

void BendDeformer::OnCreate()
{
    Engine::Get().GetModule<BendModule>().Add(this);
}

void BendDeformer::OnDestroy()
{
    Release();
}

BendModule::BendModule()
    : m_Engine(&Engine::Get())
{
    m_SystemId = m_Engine->AddSystem(Phase::Derived, [this] { Step(); }, "bend deformers");
}

BendModule::~BendModule()
{
    m_Engine->RemoveSystem(m_SystemId);
}

void BendModule::Add(BendDeformer* deformer)
{
    m_Deformers.emplace_back(deformer);
}

void BendModule::Step()
{
    std::erase_if(m_Deformers, [](const Ref<BendDeformer>& ref) { return !ref; });
    for (const Ref<BendDeformer>& ref : m_Deformers) {
        BendDeformer* deformer = ref.Get();
        if (deformer->IsActiveAndEnabled()) {
            deformer->Refresh();
        } else if (!deformer->IsEnabled()) {
            deformer->Release();
        }
    }
}

} // namespace engine
