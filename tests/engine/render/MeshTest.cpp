/*
 * Checks the mesh builders by measuring what they return. Boxes, planes and extruded outlines are
 * judged by volume, surface area and summed area vectors, against values worked out by hand or
 * computed from the outline in double precision. Further tests check that slices cut the
 * triangles, that triangulation handles concave outlines of either winding, and that bad outlines
 * are refused with a reason. Helpers at the top supply the reference values and a structural check
 * that runs before a mesh is measured; the outline constants are shared between tests.
 */
#include "engine/render/Mesh.h"

#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::MeshData;
using tesk::test::AreaVectorSum;
using tesk::test::EnclosedVolume;
using tesk::test::MisfacingTriangles;
using tesk::test::SurfaceArea;

// Shoelace formula: the cross products of neighbouring points add up to twice the signed area,
// negative for a clockwise outline, hence the absolute value. The index wraps so that the last
// point joins the first. The unit square sums to 2 and gives 1.
double OutlineArea(const std::vector<glm::vec2>& outline)
{
    double twice = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const glm::dvec2 a = outline[i];
        const glm::dvec2 b = outline[(i + 1) % outline.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) * 0.5;
}

double Perimeter(const std::vector<glm::vec2>& outline)
{
    double sum = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        sum += glm::length(glm::dvec2(outline[(i + 1) % outline.size()]) - glm::dvec2(outline[i]));
    }
    return sum;
}

// Area of the triangles whose normal is the given one (a cap).
double AreaFacing(const MeshData& mesh, const glm::vec3& normal)
{
    double area = 0.0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        // The first vertex speaks for the triangle, as the vertices of a flat cap share one
        // normal; the exact comparison leaves the walls out.
        if (mesh.normals[mesh.indices[t]] == normal) {
            const glm::dvec3 a = mesh.positions[mesh.indices[t]];
            const glm::dvec3 b = mesh.positions[mesh.indices[t + 1]];
            const glm::dvec3 c = mesh.positions[mesh.indices[t + 2]];
            area += glm::length(glm::cross(b - a, c - a)) * 0.5;
        }
    }
    return area;
}

// A failed ASSERT leaves this helper but not the test that called it. The index range is checked
// before MisfacingTriangles is handed the indices.
void ExpectWellFormed(const MeshData& mesh, const std::string& name)
{
    ASSERT_FALSE(mesh.positions.empty()) << name;
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size()) << name;
    ASSERT_TRUE(mesh.uvs.empty() || mesh.uvs.size() == mesh.positions.size()) << name;
    ASSERT_EQ(mesh.indices.size() % 3, 0u) << name;
    for (uint32_t index : mesh.indices) {
        ASSERT_LT(index, mesh.positions.size()) << name;
    }
    for (const glm::vec3& n : mesh.normals) {
        ASSERT_NEAR(glm::length(n), 1.0f, 1e-5f) << name;
    }
    EXPECT_EQ(MisfacingTriangles(mesh.positions, mesh.normals, mesh.indices), 0) << name;
}

// Concave, clockwise, with straight runs: the outlines that trip ear clipping up.
const std::vector<glm::vec2> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<glm::vec2> kClockwiseL = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
// Ten points 36 degrees apart, alternating between radius 1 and 0.4, so that the five inner
// corners are concave. The turn of 0.3 radians leaves a single tip at each end in x.
const std::vector<glm::vec2> kStar = [] {
    std::vector<glm::vec2> points;
    for (int i = 0; i < 10; ++i) {
        const float radius = i % 2 == 0 ? 1.0f : 0.4f;
        const float angle = 0.3f + static_cast<float>(i) * 3.14159265f / 5.0f;
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}();
// The midpoints at x = 0 lie on straight edges, so their corners enclose no area; such points must
// be accepted as long as the outline as a whole has area.
const std::vector<glm::vec2> kRectangleWithMidpoints = {{-2, -0.5f}, {0, -0.5f}, {2, -0.5f}, {2, 0.5f}, {0, 0.5f}, {-2, 0.5f}};
const std::vector<glm::vec2> kComb = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

TEST(MeshTest, BoxAndPlaneAreClosedOrFlatWithOutwardWindings)
{
    const MeshData box = engine::MakeBox({2.0f, 1.0f, 0.5f});
    ExpectWellFormed(box, "box");
    EXPECT_NEAR(EnclosedVolume(box.positions, box.indices), 1.0, 1e-6);
    EXPECT_NEAR(glm::length(AreaVectorSum(box.positions, box.indices)), 0.0, 1e-6);
    EXPECT_NEAR(SurfaceArea(box.positions, box.indices), 2 * (2.0 + 1.0 + 0.5), 1e-6);
    const engine::Bounds bounds = engine::ComputeBounds(box.positions);
    EXPECT_EQ(bounds.min, glm::vec3(-1.0f, -0.5f, -0.25f));
    EXPECT_EQ(bounds.max, glm::vec3(1.0f, 0.5f, 0.25f));

    const MeshData plane = engine::MakePlane({3.0f, 2.0f});
    ExpectWellFormed(plane, "plane");
    EXPECT_NEAR(AreaFacing(plane, {0, 0, -1}), 6.0, 1e-6);
    // An open sheet's area vectors do not cancel: they add up to the area times the normal, here 6
    // along -z.
    const glm::dvec3 facing = AreaVectorSum(plane.positions, plane.indices);
    EXPECT_NEAR(facing.z, -6.0, 1e-6) << "the plane faces -z, towards a camera looking along +z";
    // uv (0, 0) at the lower-left corner.
    for (size_t i = 0; i < plane.positions.size(); ++i) {
        EXPECT_EQ(plane.uvs[i], glm::vec2(plane.positions[i].x > 0 ? 1 : 0, plane.positions[i].y > 0 ? 1 : 0));
    }
}

TEST(MeshTest, ExtrudedOutlinesAreClosedSolidsOfTheOutlineTimesTheDepth)
{
    struct Case {
        const char* name;
        std::vector<glm::vec2> outline;
        int segments;
    };
    const Case cases[] = {
        {"square", kSquare, 1},
        {"square in slices", kSquare, 7},
        {"clockwise L", kClockwiseL, 5},
        {"star", kStar, 12},
        {"straight runs", kRectangleWithMidpoints, 3},
        {"comb", kComb, 9},
    };
    const float depth = 0.3f;
    for (const Case& c : cases) {
        std::string error;
        const std::optional<MeshData> mesh = engine::MakeExtrudedOutline(c.outline, depth, c.segments, &error);
        ASSERT_TRUE(mesh.has_value()) << c.name << ": " << error;
        ExpectWellFormed(*mesh, c.name);
        const double area = OutlineArea(c.outline);
        EXPECT_NEAR(AreaFacing(*mesh, {0, 0, -1}), area, 1e-4 * area) << c.name << ": front cap";
        EXPECT_NEAR(AreaFacing(*mesh, {0, 0, 1}), area, 1e-4 * area) << c.name << ": back cap";
        // What is left after both caps is the walls, a band as long as the perimeter and as high
        // as the depth: for the unit square 4 * 0.3 = 1.2, whatever the number of slices.
        const double walls = SurfaceArea(mesh->positions, mesh->indices) - 2 * area;
        EXPECT_NEAR(walls, Perimeter(c.outline) * depth, 1e-4) << c.name << ": walls";
        EXPECT_NEAR(EnclosedVolume(mesh->positions, mesh->indices), area * depth, 1e-4 * area) << c.name;
        EXPECT_NEAR(glm::length(AreaVectorSum(mesh->positions, mesh->indices)), 0.0, 1e-5) << c.name;
        const engine::Bounds bounds = engine::ComputeBounds(mesh->positions);
        EXPECT_FLOAT_EQ(bounds.min.z, -depth / 2) << c.name;
        EXPECT_FLOAT_EQ(bounds.max.z, depth / 2) << c.name;
    }
}

TEST(MeshTest, SlicesCutEveryTriangleAtTheSliceLinesAcrossTheLength)
{
    const int segments = 8;
    const std::optional<MeshData> mesh = engine::MakeExtrudedOutline(kStar, 0.1f, segments);
    ASSERT_TRUE(mesh.has_value());
    const engine::Bounds bounds = engine::ComputeBounds(mesh->positions);
    const float width = bounds.Size().x / segments;
    const auto sliceOf = [&](float x) { return (x - bounds.min.x) / width; };
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        // The lowest and highest slice position of the triangle. One from 2.0 to 3.0 passes, as
        // 2.9999 and 2.0001 both round down to 2; one from 2.5 to 3.5 gives 3 against 2 and fails.
        // The 1e-4 margins absorb rounding at the lines.
        float lo = INFINITY;
        float hi = -INFINITY;
        for (size_t k = 0; k < 3; ++k) {
            const float s = sliceOf(mesh->positions[mesh->indices[t + k]].x);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        // Within one slice: no triangle straddles a line, which is what lets a bend curve it.
        ASSERT_LE(std::floor(hi - 1e-4f), std::floor(lo + 1e-4f)) << "triangle " << t / 3;
    }
    for (int k = 0; k <= segments; ++k) {
        const float line = bounds.min.x + width * static_cast<float>(k);
        int onLine = 0;
        for (const glm::vec3& p : mesh->positions) {
            onLine += std::abs(p.x - line) < 1e-5f ? 1 : 0;
        }
        // Four is the least even at a pointed end: front and back each need a cap vertex and a
        // wall vertex there, because their normals differ.
        EXPECT_GE(onLine, 4) << "no vertices on slice line " << k;
    }
}

TEST(MeshTest, TriangulationCoversConcaveOutlinesOfEitherWinding)
{
    for (const auto* outline : {&kClockwiseL, &kComb, &kStar}) {
        const std::vector<uint32_t> triangles = engine::TriangulatePolygon(*outline);
        // A polygon of n points gives n - 2 triangles: 4 for the L with its 6 points, 10 for the
        // comb with its 12.
        ASSERT_EQ(triangles.size(), (outline->size() - 2) * 3);
        double area = 0.0;
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const glm::dvec2 a = (*outline)[triangles[t]];
            const glm::dvec2 b = (*outline)[triangles[t + 1]];
            const glm::dvec2 c = (*outline)[triangles[t + 2]];
            const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            EXPECT_GT(twice, 0.0) << "triangles come counter-clockwise";
            area += twice * 0.5;
        }
        EXPECT_NEAR(area, OutlineArea(*outline), 1e-5);
    }
}

// Built on the engine fixture, unlike the plain tests above, because the log lines are read as
// well.
class MeshOutlineRefusalTest : public tesk::test::EngineFixture {};

TEST_F(MeshOutlineRefusalTest, DegenerateOutlinesAndSizesAreRefusedWithTheirReason)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<glm::vec2> outline;
        float depth;
        int segments;
        const char* reason;
    };
    // The bow tie's signed area is not 0, so the crossing is what gets it refused: edge 0 runs
    // from (0, 0) to (2, 2) and edge 2 from (2, 0) to (0, 1), and they meet at x = 2/3.
    const Case cases[] = {
        {"empty", {}, 1.0f, 1, "at least 3 points, got 0"},
        {"two points", {{0, 0}, {1, 0}}, 1.0f, 1, "at least 3 points, got 2"},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, 1.0f, 1, "no area"},
        {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 1}}, 1.0f, 1, "edges 0 and 2 cross"},
        {"vertex on an edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, 1.0f, 1, "cross"},
        {"doubles back", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, 1.0f, 1, "overlap"},
        {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, 1.0f, 1, "points 1 and 2 coincide"},
        {"not finite", {{0, 0}, {1, nan}, {0, 1}}, 1.0f, 1, "point 1 is not finite"},
        {"flat depth", kSquare, 0.0f, 1, "depth must be positive"},
        {"no segments", kSquare, 1.0f, 0, "segments must be 1 to"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::MakeExtrudedOutline(c.outline, c.depth, c.segments, &error).has_value()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // The last two cases have a good outline, so their refusal comes from the depth or the
        // segment count; for the others the triangulation must come back empty too.
        EXPECT_TRUE(engine::TriangulatePolygon(c.outline).empty() || c.depth <= 0.0f || c.segments < 1) << c.name;
    }
    EXPECT_TRUE(LogLines().empty()) << "with an error string the builder does not log";

    // Without one, the refusal is one log line naming what it was given.
    EXPECT_FALSE(engine::MakeExtrudedOutline(cases[3].outline, 1.0f, 4).has_value());
    // Index 3 in the table is the bow tie, so its place there matters. One line in total also
    // relies on the loop above having logged nothing.
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("outline of 4 points refused: edges 0 and 2 cross"), std::string::npos) << LogLines()[0];
}

} // namespace
