/*
 * Checks that bending a flat extruded strip yields a true arc: same length, turned by the given
 * angle, still closed, with matching normals. The scene tests build an object with a mesh renderer
 * and a bend deformer, step the engine so that the deformer does its work, then read the mesh the
 * renderer draws. Rebuilding the centre line from that mesh lets it be compared with circle
 * formulas. Others cover when the bend is recomputed, buffer reuse, copies of a template,
 * switching the deformer off and angle limits. The static bend function is also called directly on
 * plain arrays.
 */
#include "engine/render/BendDeformer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using engine::BendAxis;
using engine::BendDeformer;
using engine::MeshData;
using engine::MeshRenderer;
using engine::SceneObject;

constexpr float kPi = 3.14159265358979f;
// Must match the outline in Strip(), which runs from x = -2 to 2; the expected radii are worked
// out from it.
constexpr float kLength = 4.0f;
constexpr float kDepth = 0.1f;
// 64 slices put 65 points on the lower edge, and the even count puts one of them, index 32, at x =
// 0.
constexpr int kSegments = 64;

std::shared_ptr<const MeshData> Strip()
{
    const std::vector<glm::vec2> outline = {{-2.0f, -0.25f}, {2.0f, -0.25f}, {2.0f, 0.25f}, {-2.0f, 0.25f}};
    return std::make_shared<const MeshData>(*engine::MakeExtrudedOutline(outline, kDepth, kSegments));
}

// The strip's centre line as drawn, from its lower-left end to its lower-right end: midpoints of
// the front and back cap vertices along the lower edge. A bend keeps radial lines straight, so
// the midpoint is the centre line's point.
std::vector<glm::vec3> CentreLine(const MeshData& flat, const engine::MeshView& drawn)
{
    struct Pair {
        float x;
        size_t front;
        size_t back;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < flat.positions.size(); ++i) {
        const glm::vec3 p = flat.positions[i];
        // Exact comparison works because these are the unbent positions, and -0.25 has an exact
        // float value. The normal picks the front cap, since wall vertices lie at the same
        // positions.
        if (p.y != -0.25f || flat.normals[i] != glm::vec3(0, 0, -1)) {
            continue;
        }
        for (size_t j = 0; j < flat.positions.size(); ++j) {
            if (flat.normals[j] == glm::vec3(0, 0, 1) && flat.positions[j] == glm::vec3(p.x, p.y, -p.z)) {
                pairs.push_back({p.x, i, j});
                break;
            }
        }
    }
    // Sorted by the flat x, as the drawn x no longer rises steadily along the strip once it is
    // bent past 180 degrees.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.x < b.x; });
    std::vector<glm::vec3> line;
    for (const Pair& pair : pairs) {
        line.push_back((drawn.positions[pair.front] + drawn.positions[pair.back]) * 0.5f);
    }
    return line;
}

float PolylineLength(const std::vector<glm::vec3>& line)
{
    float length = 0.0f;
    for (size_t i = 1; i < line.size(); ++i) {
        length += glm::length(line[i] - line[i - 1]);
    }
    return length;
}

class BendDeformerTest : public tesk::test::EngineFixture {
protected:
    BendDeformerTest() { Step(); }

    // The bend shows after the caller's next Step(). The name "Sticker" is part of the log text
    // that the angle limit test searches for.
    SceneObject* MakeStrip(float angle)
    {
        SceneObject* object = SceneObject::Create("Sticker");
        object->AddComponent<MeshRenderer>(m_Strip, engine::Material{});
        object->AddComponent<BendDeformer>()->SetAngle(angle);
        return object;
    }

    std::shared_ptr<const MeshData> m_Strip = Strip();
};

TEST_F(BendDeformerTest, AtZeroTheDrawnMeshIsTheFlatMeshItself)
{
    SceneObject* object = MakeStrip(0.0f);
    Step();
    const MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
    EXPECT_FALSE(renderer->IsDeformed());
    // Same address, not just same values: at angle 0 the view points into the shared mesh.
    EXPECT_EQ(renderer->Drawn().positions.data(), m_Strip->positions.data());

    // Back to 0 after a bend: the very same positions again, not a near copy.
    object->GetComponent<BendDeformer>()->SetAngle(90.0f);
    Step();
    EXPECT_TRUE(renderer->IsDeformed());
    object->GetComponent<BendDeformer>()->SetAngle(0.0f);
    Step();
    const engine::MeshView drawn = renderer->Drawn();
    ASSERT_EQ(drawn.positions.size(), m_Strip->positions.size());
    EXPECT_TRUE(std::equal(drawn.positions.begin(), drawn.positions.end(), m_Strip->positions.begin()));
    EXPECT_TRUE(std::equal(drawn.normals.begin(), drawn.normals.end(), m_Strip->normals.begin()));
}

TEST_F(BendDeformerTest, TheCentreLineBecomesAnArcOfTheAngleWithTheFlatLength)
{
    for (const float angle : {30.0f, 90.0f, 180.0f, 270.0f, -90.0f, -180.0f}) {
        SCOPED_TRACE(angle);
        SceneObject* object = MakeStrip(angle);
        Step();
        const engine::MeshView drawn = object->GetComponent<MeshRenderer>()->Drawn();
        const std::vector<glm::vec3> line = CentreLine(*m_Strip, drawn);
        ASSERT_EQ(line.size(), static_cast<size_t>(kSegments) + 1);

        // Chords of a 64-piece arc fall short of it by under 0.03 % here.
        EXPECT_NEAR(PolylineLength(line), kLength, 1e-3f * kLength);
        // For 90 degrees theta is 1.571 and the radius 4 / 1.571 = 2.546, so the centre lies at z
        // = -2.546; for -90 the radius is negative and the centre lies at z = 2.546.
        const float theta = glm::radians(angle);
        const float radius = kLength / theta; // signed: the side of the centre of curvature
        const glm::vec2 centre(0.0f, -radius);  // x-z; a positive bend curls the ends towards -z
        for (const glm::vec3& p : line) {
            ASSERT_NEAR(glm::length(glm::vec2(p.x, p.z) - centre), std::abs(radius), 1e-4f);
            ASSERT_FLOAT_EQ(p.y, -0.25f) << "bending around y leaves y alone";
        }
        EXPECT_NEAR(line[kSegments / 2].x, 0.0f, 1e-5f) << "the middle stays in place";
        EXPECT_NEAR(line[kSegments / 2].z, 0.0f, 1e-5f);
        EXPECT_LT(line.front().z * angle, 0.0f) << "ends go to -z for positive angles, +z for negative";
        EXPECT_LT(line.back().z * angle, 0.0f);

        // The ends' directions along the strip turn by the angle (less one slice of chord).
        const glm::vec3 first = line[1] - line[0];
        const glm::vec3 last = line[kSegments] - line[kSegments - 1];
        // Each end's heading stays within half a turn of the x axis, even at 270 degrees (about
        // 133 either side), so atan2 does not wrap. At 90 the headings are -44.3 and 44.3, a turn
        // of 88.6 = 90 * 63 / 64.
        const float turn = std::atan2(-last.z, last.x) - std::atan2(-first.z, first.x);
        EXPECT_NEAR(glm::degrees(turn), angle * (1.0f - 1.0f / kSegments), 0.01f);

        // Still a closed solid with normals that agree with its faces.
        EXPECT_NEAR(glm::length(tesk::test::AreaVectorSum(drawn.positions, drawn.indices)), 0.0, 1e-4);
        EXPECT_EQ(tesk::test::MisfacingTriangles(drawn.positions, drawn.normals, drawn.indices), 0);
        // Destruction takes effect at the end of a frame, so the step clears this strip away
        // before the next angle.
        SceneObject::Destroy(object);
        Step();
    }
}

TEST_F(BendDeformerTest, AtHalfATurnTheEndsMeetTheHalfCircleFacingOppositeWays)
{
    SceneObject* object = MakeStrip(180.0f);
    Step();
    const std::vector<glm::vec3> line = CentreLine(*m_Strip, object->GetComponent<MeshRenderer>()->Drawn());
    // The radius is 4 / pi = 1.273, so the ends sit at x = -1.273 and 1.273, one radius behind the
    // middle in z.
    const float radius = kLength / kPi;
    EXPECT_NEAR(line.front().x, -radius, 1e-4f);
    EXPECT_NEAR(line.back().x, radius, 1e-4f);
    EXPECT_NEAR(line.front().z, -radius, 1e-4f);
    EXPECT_NEAR(line.back().z, -radius, 1e-4f);
    const glm::vec3 first = glm::normalize(line[1] - line[0]);
    const glm::vec3 last = glm::normalize(line[kSegments] - line[kSegments - 1]);
    // Opposite, but for the half slice by which each end chord leans in.
    EXPECT_NEAR(glm::dot(first, last), -std::cos(kPi / kSegments), 1e-5f);
    EXPECT_NEAR(first.z, 1.0f, 2e-3f) << "the start runs back from -z towards the middle";
}

TEST_F(BendDeformerTest, EachAxisCurlsItsOwnExtentToItsOwnSide)
{
    // The integers index vector components (0 is x, 1 is y, 2 is z): the one the box extends
    // along, the one its ends move along, and the one the bend must leave alone. The side is the
    // sign of that movement.
    struct Case {
        BendAxis axis;
        int length;
        int curl;
        float side;
        int kept;
    };
    const Case cases[] = {
        {BendAxis::Y, 0, 2, -1.0f, 1},
        {BendAxis::X, 1, 2, -1.0f, 0},
        {BendAxis::Z, 0, 1, 1.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.axis));
        glm::vec3 size(0.2f);
        size[c.length] = 4.0f;
        // A box has no vertices inside its length, so only its ends move: enough to see the side.
        MeshData box = engine::MakeBox(size);
        std::vector<glm::vec3> out(box.positions.size());
        std::vector<glm::vec3> normals(box.positions.size());
        const engine::Bounds bounds = engine::ComputeBounds(box.positions);
        BendDeformer::Bend(box.positions, box.normals, bounds, 90.0f, c.axis, out, normals);
        // Worked for 90 degrees: the radius is 2.546 and the ends shift by 2.546 * (1 - cos 45) =
        // 0.746, give or take 0.071 for the half thickness, so by at least 0.675. Along the length
        // they come in from 2 to between 1.73 and 1.87.
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i][c.kept], box.positions[i][c.kept]);
            ASSERT_GT(out[i][c.curl] * c.side, 0.5f) << "the ends move towards the curl side";
            ASSERT_LT(std::abs(out[i][c.length]), 2.0f) << "and in along the length";
        }
    }
}

TEST_F(BendDeformerTest, TheDrawnMeshFollowsTheAngleInTheSameFrameAndOnlyWhenItChanges)
{
    SceneObject* object = MakeStrip(90.0f);
    // Made after the deformer, so a deformer that worked in the per-frame step would lag a frame.
    struct AngleWriter : engine::Cloneable<AngleWriter> {
        float value = 0.0f;
        // Sets the angle in each frame, changed or not, so the version check below also shows that
        // an equal angle causes no new bend.
        void OnUpdate() override { GetComponent<BendDeformer>()->SetAngle(value); }
    };
    AngleWriter* writer = object->AddComponent<AngleWriter>();
    writer->value = 90.0f;
    Step();
    const MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
    const uint64_t version = renderer->DrawnVersion();
    const glm::vec3* buffer = renderer->Drawn().positions.data();
    Step(3);
    EXPECT_EQ(renderer->DrawnVersion(), version) << "recomputed with no change";

    writer->value = 45.0f;
    Step();
    EXPECT_NE(renderer->DrawnVersion(), version);
    EXPECT_EQ(renderer->Drawn().positions.data(), buffer) << "the buffers are reused";
    // Computed by the same static function from the same input, so the drawn positions can be
    // compared exactly, with no tolerance.
    std::vector<glm::vec3> expected(m_Strip->positions.size());
    std::vector<glm::vec3> normals(m_Strip->positions.size());
    BendDeformer::Bend(m_Strip->positions, m_Strip->normals, engine::ComputeBounds(m_Strip->positions), 45.0f, BendAxis::Y,
        expected, normals);
    const engine::MeshView drawn = renderer->Drawn();
    EXPECT_TRUE(std::equal(drawn.positions.begin(), drawn.positions.end(), expected.begin()));
}

TEST_F(BendDeformerTest, CopiesShareTheMeshAndBendOnTheirOwn)
{
    SceneObject* original = SceneObject::CreateTemplate("Sticker");
    original->AddComponent<MeshRenderer>(m_Strip, engine::Material{{1, 0, 0, 1}, "Sprites/Star"});
    original->AddComponent<BendDeformer>()->SetAngle(90.0f);
    // Both copies take 90 degrees from the template; setting b to 180 afterwards must not reach a
    // or the shared mesh.
    SceneObject* a = SceneObject::Instantiate(original);
    SceneObject* b = SceneObject::Instantiate(original);
    b->GetComponent<BendDeformer>()->SetAngle(180.0f);
    Step();
    EXPECT_FALSE(original->GetComponent<MeshRenderer>()->IsDeformed()) << "a template is only copied";
    const MeshRenderer* ra = a->GetComponent<MeshRenderer>();
    const MeshRenderer* rb = b->GetComponent<MeshRenderer>();
    EXPECT_EQ(ra->GetMesh().get(), m_Strip.get());
    EXPECT_EQ(rb->GetMesh().get(), m_Strip.get());
    EXPECT_EQ(rb->GetMaterial().texture, "Sprites/Star");
    EXPECT_NEAR(PolylineLength(CentreLine(*m_Strip, ra->Drawn())), kLength, 1e-3f * kLength);
    const std::vector<glm::vec3> lineA = CentreLine(*m_Strip, ra->Drawn());
    const std::vector<glm::vec3> lineB = CentreLine(*m_Strip, rb->Drawn());
    // An end drops by radius * (1 - cos(half the angle)). For a that is 2.546 * (1 - 0.707) =
    // 0.746; for b the cosine of 90 degrees is 0, which leaves the radius, 1.273.
    EXPECT_NEAR(lineA.back().z, -(kLength / (kPi / 2)) * (1.0f - std::cos(kPi / 4)), 1e-4f);
    EXPECT_NEAR(lineB.back().z, -kLength / kPi, 1e-4f);
}

TEST_F(BendDeformerTest, ADisabledOrRemovedDeformerLeavesTheFlatMesh)
{
    SceneObject* object = MakeStrip(120.0f);
    Step();
    MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
    BendDeformer* deformer = object->GetComponent<BendDeformer>();
    ASSERT_TRUE(renderer->IsDeformed());
    deformer->SetEnabled(false);
    Step();
    EXPECT_FALSE(renderer->IsDeformed());
    deformer->SetEnabled(true);
    Step();
    EXPECT_TRUE(renderer->IsDeformed());

    // A new mesh is bent anew.
    auto box = std::make_shared<const MeshData>(engine::MakeBox({2, 1, 1}));
    renderer->SetMesh(box);
    Step();
    ASSERT_TRUE(renderer->IsDeformed());
    EXPECT_EQ(renderer->Drawn().positions.size(), box->positions.size());

    SceneObject::Destroy(deformer);
    Step();
    EXPECT_FALSE(renderer->IsDeformed());
    // With the deformer gone the view must point at the new box's own data, not at the strip or a
    // left-over bend buffer.
    EXPECT_EQ(renderer->Drawn().positions.data(), box->positions.data());
}

TEST_F(BendDeformerTest, AnglesThatAreNotFiniteAreRefusedAndLargeOnesLimited)
{
    SceneObject* object = MakeStrip(40.0f);
    BendDeformer* deformer = object->GetComponent<BendDeformer>();
    ClearLog();
    deformer->SetAngle(std::numeric_limits<float>::quiet_NaN());
    deformer->SetAngle(std::numeric_limits<float>::infinity());
    // A refused angle leaves the last good one in place, whereas a finite one out of range is cut
    // to 360 or -360.
    EXPECT_EQ(deformer->GetAngle(), 40.0f);
    EXPECT_EQ(LogLinesWith("BendDeformer on \"Sticker\": angle").size(), 2u);
    deformer->SetAngle(1000.0f);
    EXPECT_EQ(deformer->GetAngle(), 360.0f);
    deformer->SetAngle(-1000.0f);
    EXPECT_EQ(deformer->GetAngle(), -360.0f);
}

} // namespace
