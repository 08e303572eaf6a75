#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Triangle mesh data in an object's local space. Every triangle is wound so that
// cross(b - a, c - a) points along its outward normal. Shared between copies of a template as
// std::shared_ptr<const MeshData>; a deformer writes its own copy of the positions.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; // one per position
    std::vector<glm::vec2> uvs;     // empty, or one per position
    std::vector<uint32_t> indices;  // three per triangle

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }
};

// The smallest box around a set of points; both corners 0 for none.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 Size() const { return max - min; }
    glm::vec3 Center() const { return (min + max) * 0.5f; }
};
Bounds ComputeBounds(std::span<const glm::vec3> points);

// A box centred on the origin; flat normals, each face's uvs spanning 0 to 1.
MeshData MakeBox(const glm::vec3& size);

// A rectangle in the x-y plane centred on the origin, facing -z (towards a camera at -z looking
// along +z), uvs 0 to 1 from its lower-left corner.
MeshData MakePlane(const glm::vec2& size);

// Why an outline cannot be extruded (fewer than three points, a point that is not finite, two
// edges that touch or cross, no area), or nothing when it can. Either winding is accepted.
std::optional<std::string> OutlineProblem(std::span<const glm::vec2> outline);

// A simple polygon in the x-y plane extruded along z, centred on z = 0: a front cap facing -z at
// z = -depth / 2, a back cap facing +z, and side walls with their own flat normals. Caps are
// triangulated by ear clipping. The whole mesh is cut across its x extent into `segments` slices
// of equal width, so a bend along x has vertices to curve. Cap uvs map the outline's bounds onto
// 0 to 1; wall uvs run along the perimeter (u, in outline units) and the depth (v, 0 to 1).
//
// A degenerate outline, a depth that is not positive and finite, or fewer than one segment is
// refused: the result is empty and `error` receives the reason; without `error`, the reason goes
// to the log in one line that names the outline's point count.
std::optional<MeshData> MakeExtrudedOutline(std::span<const glm::vec2> outline, float depth, int segments,
    std::string* error = nullptr);

// Ear clipping of a simple polygon (either winding): index triples into `outline`, wound
// counter-clockwise in the x-y plane. Empty for a degenerate outline.
std::vector<uint32_t> TriangulatePolygon(std::span<const glm::vec2> outline);

} // namespace engine
