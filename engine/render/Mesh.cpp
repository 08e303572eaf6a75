/*
 * Builds mesh data for boxes, planes and extruded outlines, along with the geometric tests they
 * need. An extrusion first passes OutlineProblem, is then put in counter-clockwise order and is
 * split into triangles by TriangulatePolygon. Those triangles are clipped against lines of
 * constant x to form the caps, and the outline's edges are cut at the same lines to form the
 * walls. Orientation tests run in doubles while stored points stay floats, and cuts go through one
 * helper so that separately built pieces meet at equal coordinates.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace engine {

namespace {

// Twice the signed area; positive for a counter-clockwise outline. Doubles, so that the
// degeneracy tests below do not hinge on float rounding.
double SignedArea2(std::span<const glm::vec2> outline)
{
    double sum = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const glm::dvec2 a = outline[i];
        const glm::dvec2 b = outline[(i + 1) % outline.size()];
        // Shoelace sum; the modulo above closes the outline. The square (0,0), (1,0), (1,1), (0,1)
        // adds 0, 1, 1 and 0, giving 2.
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Twice the signed area of triangle o, a, b: positive when b lies left of the direction from o to
// a, negative when right, 0 when the three are in line.
double Cross(const glm::dvec2& o, const glm::dvec2& a, const glm::dvec2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

int Sign(double value)
{
    return (value > 0.0) - (value < 0.0);
}

// Just a bounding-box test, so r must already be known to lie on the line through p and q;
// SegmentsMeet calls it after a zero cross product.
bool OnSegment(const glm::dvec2& p, const glm::dvec2& q, const glm::dvec2& r)
{
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y
        && r.y <= std::max(p.y, q.y);
}

// Whether segments ab and cd share any point, touching included.
bool SegmentsMeet(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c, const glm::dvec2& d)
{
    const int o1 = Sign(Cross(a, b, c));
    const int o2 = Sign(Cross(a, b, d));
    const int o3 = Sign(Cross(c, d, a));
    const int o4 = Sign(Cross(c, d, b));
    // Differing signs include a 0, so an end resting on the other segment is mostly caught here.
    // When all four points are in line, the signs are all 0 and the box tests below decide.
    if (o1 != o2 && o3 != o4) {
        return true;
    }
    return (o1 == 0 && OnSegment(a, b, c)) || (o2 == 0 && OnSegment(a, b, d)) || (o3 == 0 && OnSegment(c, d, a))
        || (o4 == 0 && OnSegment(c, d, b));
}

// Inside or on the edge of triangle abc (counter-clockwise).
bool InTriangle(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c, const glm::dvec2& p)
{
    // Zero counts as inside, so a ring vertex lying on the edge of a candidate ear blocks that ear
    // too.
    return Cross(a, b, p) >= 0.0 && Cross(b, c, p) >= 0.0 && Cross(c, a, p) >= 0.0;
}

// The point of segment pq at x. Endpoints are put in one order first, so the two triangles on
// either side of an edge compute the very same point and the cut mesh has no cracks.
glm::vec2 CutAtX(glm::vec2 p, glm::vec2 q, float x)
{
    if (q.x < p.x || (q.x == p.x && q.y < p.y)) {
        std::swap(p, q);
    }
    // p.x and q.x must differ or this divides by zero; callers cut edges that strictly cross x.
    // The returned x is the argument itself, so a cut point compares equal to its line.
    const double t = (static_cast<double>(x) - p.x) / (static_cast<double>(q.x) - p.x);
    return {x, static_cast<float>(p.y + t * (static_cast<double>(q.y) - p.y))};
}

// Keeps the part of a convex polygon with x >= bound (keepAbove) or x <= bound.
void ClipAtX(const std::vector<glm::vec2>& in, std::vector<glm::vec2>& out, float bound, bool keepAbove)
{
    // The output is cleared before the input is read, so in and out must be different vectors; the
    // caller swaps them after a cut.
    out.clear();
    const auto inside = [&](const glm::vec2& p) { return keepAbove ? p.x >= bound : p.x <= bound; };
    for (size_t i = 0; i < in.size(); ++i) {
        const glm::vec2& current = in[i];
        const glm::vec2& next = in[(i + 1) % in.size()];
        const bool currentIn = inside(current);
        const bool nextIn = inside(next);
        if (currentIn) {
            out.push_back(current);
        }
        // Only a strict crossing makes a new point; points on the line count as inside.
        if (currentIn != nextIn && current.x != bound && next.x != bound) {
            // With bound 1 and keepAbove, the edge from (0,0) to (2,2) adds (1,1) here, and (2,2)
            // follows on its own turn.
            out.push_back(CutAtX(current, next, bound));
        }
    }
}

// Needs at least one segment. From 0 to 10 with 4 segments the lines are 0, 2.5, 5, 7.5 and 10.
std::vector<float> SliceLines(float minX, float maxX, int segments)
{
    std::vector<float> lines(static_cast<size_t>(segments) + 1);
    for (int k = 0; k <= segments; ++k) {
        lines[static_cast<size_t>(k)] = minX + (maxX - minX) * static_cast<float>(k) / static_cast<float>(segments);
    }
    // Rounding could leave the computed ends slightly off; exact ends keep the outermost slices
    // from clipping the mesh at its own bounds.
    lines.front() = minX;
    lines.back() = maxX;
    return lines;
}

// Key order for the cap point map. Points are one key when both coordinates compare equal, with no
// tolerance; NaN would break the ordering, so coordinates must be finite.
struct PointLess {
    bool operator()(const glm::vec2& a, const glm::vec2& b) const { return a.x < b.x || (a.x == b.x && a.y < b.y); }
};

} // namespace

Bounds ComputeBounds(std::span<const glm::vec3> points)
{
    Bounds bounds;
    if (points.empty()) {
        return bounds;
    }
    // Starting from a real point instead of the zero defaults keeps the origin from being pulled
    // into the box.
    bounds.min = bounds.max = points.front();
    for (const glm::vec3& p : points) {
        bounds.min = glm::min(bounds.min, p);
        bounds.max = glm::max(bounds.max, p);
    }
    return bounds;
}

MeshData MakeBox(const glm::vec3& size)
{
    // Each face: its normal and two edge directions with cross(u, v) = normal.
    struct Face {
        glm::vec3 n, u, v;
    };
    static constexpr Face kFaces[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const glm::vec3 half = size * 0.5f;
    MeshData mesh;
    for (const Face& face : kFaces) {
        // Faces share no vertices because their normals differ: 6 faces give 24 vertices and 36
        // indices.
        const auto base = static_cast<uint32_t>(mesh.positions.size());
        const glm::vec3 n = face.n * half;
        const glm::vec3 u = face.u * half;
        const glm::vec3 v = face.v * half;
        mesh.positions.insert(mesh.positions.end(), {n - u - v, n + u - v, n + u + v, n - u + v});
        mesh.normals.insert(mesh.normals.end(), 4, face.n);
        mesh.uvs.insert(mesh.uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return mesh;
}

MeshData MakePlane(const glm::vec2& size)
{
    const glm::vec2 half = size * 0.5f;
    MeshData mesh;
    mesh.positions = {{-half.x, -half.y, 0}, {half.x, -half.y, 0}, {half.x, half.y, 0}, {-half.x, half.y, 0}};
    mesh.normals.assign(4, glm::vec3(0, 0, -1));
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The corners are listed counter-clockwise in x-y, which would face +z, so the indices run the
    // other way round to agree with the -z normal.
    mesh.indices = {0, 2, 1, 0, 3, 2};
    return mesh;
}

// The checks build on one another: the count makes outline[0] valid, finite coordinates make the
// comparisons meaningful, and distinct neighbours give every edge a direction. The first problem
// found is the one reported.
std::optional<std::string> OutlineProblem(std::span<const glm::vec2> outline)
{
    const size_t n = outline.size();
    if (n < 3) {
        return Format("needs at least 3 points, got {0}", n);
    }
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(outline[i].x) || !std::isfinite(outline[i].y)) {
            return Format("point {0} is not finite", i);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        // The comparison wraps, so an outline that repeats its first point at the end is refused:
        // four corners plus the start again report points 4 and 0.
        if (outline[i] == outline[(i + 1) % n]) {
            return Format("points {0} and {1} coincide", i, (i + 1) % n);
        }
    }
    glm::dvec2 lo = outline[0];
    glm::dvec2 hi = outline[0];
    for (const glm::vec2& p : outline) {
        lo = glm::min(lo, glm::dvec2(p));
        hi = glm::max(hi, glm::dvec2(p));
    }
    const double extent = std::max(hi.x - lo.x, hi.y - lo.y);
    // The limit grows with the square of the extent, so the verdict does not depend on the units:
    // an outline 10 across needs a doubled area above 1e-7.
    if (std::abs(SignedArea2(outline)) <= 1e-9 * extent * extent) {
        return std::string("encloses no area");
    }
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2 a = outline[i];
        const glm::dvec2 b = outline[(i + 1) % n];
        for (size_t j = i + 1; j < n; ++j) {
            const glm::dvec2 c = outline[j];
            const glm::dvec2 d = outline[(j + 1) % n];
            const bool follows = j == i + 1;
            // Edge n - 1 ends at point 0, where edge 0 starts, so these two are neighbours as
            // well; their shared point is a instead of b.
            const bool wraps = i == 0 && j == n - 1;
            if (follows || wraps) {
                // Neighbours share a point; they are at fault only when they double back on
                // each other.
                const glm::dvec2 shared = follows ? b : a;
                const glm::dvec2 first = follows ? a : b;
                const glm::dvec2 second = follows ? d : c;
                const glm::dvec2 u = first - shared;
                const glm::dvec2 v = second - shared;
                // A zero cross product puts both edges in line, and a positive dot product puts
                // them on the same side of the shared point. From (0,0) to (2,0) and back to (1,0)
                // gives a dot of 2 and is refused; going on to (3,0) gives -2 and passes as a
                // straight run.
                if (u.x * v.y - u.y * v.x == 0.0 && u.x * v.x + u.y * v.y > 0.0) {
                    return Format("edges {0} and {1} overlap", i, j);
                }
                continue;
            }
            if (SegmentsMeet(a, b, c, d)) {
                return Format("edges {0} and {1} cross", i, j);
            }
        }
    }
    return std::nullopt;
}

// Repeatedly cuts off a corner whose triangle holds no other ring vertex, until three corners
// remain; n points give at most n - 2 triangles.
std::vector<uint32_t> TriangulatePolygon(std::span<const glm::vec2> outline)
{
    std::vector<uint32_t> triangles;
    if (OutlineProblem(outline)) {
        return triangles;
    }
    std::vector<uint32_t> ring(outline.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i] = static_cast<uint32_t>(i);
    }
    // Reversing the indices instead of the points lets the corner tests assume counter-clockwise
    // order while the result still refers to the caller's outline.
    if (SignedArea2(outline) < 0.0) {
        std::reverse(ring.begin(), ring.end());
    }
    const auto at = [&](uint32_t index) { return glm::dvec2(outline[index]); };
    triangles.reserve((outline.size() - 2) * 3);
    while (ring.size() > 3) {
        const size_t count = ring.size();
        bool clipped = false;
        for (size_t i = 0; i < count && !clipped; ++i) {
            const uint32_t ia = ring[(i + count - 1) % count];
            const uint32_t ib = ring[i];
            const uint32_t ic = ring[(i + 1) % count];
            const glm::dvec2 a = at(ia);
            const glm::dvec2 b = at(ib);
            const glm::dvec2 c = at(ic);
            if (Cross(a, b, c) <= 0.0) {
                continue; // reflex or straight: not an ear
            }
            bool blocked = false;
            for (uint32_t other : ring) {
                if (other == ia || other == ib || other == ic) {
                    continue;
                }
                const glm::dvec2 p = at(other);
                if (p != a && p != b && p != c && InTriangle(a, b, c, p)) {
                    blocked = true;
                    break;
                }
            }
            if (!blocked) {
                triangles.insert(triangles.end(), {ia, ib, ic});
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                // Ends the scan, because count and the positions in ring are stale after the
                // erase.
                clipped = true;
            }
        }
        if (!clipped) {
            // Only rounding gets here (a valid outline always has an ear): drop the straightest
            // corner, which loses no area worth drawing.
            size_t straightest = 0;
            double best = INFINITY;
            for (size_t i = 0; i < count; ++i) {
                const double turn = std::abs(Cross(at(ring[(i + count - 1) % count]), at(ring[i]), at(ring[(i + 1) % count])));
                if (turn < best) {
                    best = turn;
                    straightest = i;
                }
            }
            // Removing a corner without emitting a triangle still shortens the ring, which is what
            // guarantees that the outer loop ends.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(straightest));
        }
    }
    // The last three corners can be in line; a triangle without area is left out.
    if (Cross(at(ring[0]), at(ring[1]), at(ring[2])) > 0.0) {
        triangles.insert(triangles.end(), {ring[0], ring[1], ring[2]});
    }
    return triangles;
}

std::optional<MeshData> MakeExtrudedOutline(std::span<const glm::vec2> outline, float depth, int segments, std::string* error)
{
    std::optional<std::string> problem = OutlineProblem(outline);
    // Later checks are skipped once a problem is known, so the outline is reported before the
    // depth, and the depth before the segments.
    if (!problem && !(std::isfinite(depth) && depth > 0.0f)) {
        problem = Format("depth must be positive, got {0}", depth);
    }
    constexpr int kMaxSegments = 4096;
    if (!problem && (segments < 1 || segments > kMaxSegments)) {
        problem = Format("segments must be 1 to {0}, got {1}", kMaxSegments, segments);
    }
    if (problem) {
        if (error) {
            *error = *problem;
        } else {
            Log::Format("Extruded outline of {0} points refused: {1}", outline.size(), *problem);
        }
        return std::nullopt;
    }

    // Counter-clockwise from here on, so wall normals and cap windings have one rule.
    std::vector<glm::vec2> ring(outline.begin(), outline.end());
    if (SignedArea2(ring) < 0.0) {
        std::reverse(ring.begin(), ring.end());
    }
    // These triples index ring, not outline, whose order may be the reverse.
    const std::vector<uint32_t> triangles = TriangulatePolygon(ring);

    glm::vec2 lo = ring[0];
    glm::vec2 hi = ring[0];
    for (const glm::vec2& p : ring) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const glm::vec2 extent = hi - lo;
    const std::vector<float> lines = SliceLines(lo.x, hi.x, segments);

    // Cap outline: each triangle cut into its pieces per slice, pieces fanned into triangles,
    // points shared through an exact-position map.
    std::vector<glm::vec2> capPoints;
    std::vector<uint32_t> capTriangles;
    std::map<glm::vec2, uint32_t, PointLess> capIndex;
    const auto capPoint = [&](const glm::vec2& p) {
        // The next free index is offered as the value; if the point is already in the map its old
        // index stays, so neighbouring pieces share the vertex.
        const auto [it, added] = capIndex.try_emplace(p, static_cast<uint32_t>(capPoints.size()));
        if (added) {
            capPoints.push_back(p);
        }
        return it->second;
    };
    std::vector<glm::vec2> piece;
    std::vector<glm::vec2> scratch;
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const glm::vec2 tri[3] = {ring[triangles[t]], ring[triangles[t + 1]], ring[triangles[t + 2]]};
        const float triMin = std::min({tri[0].x, tri[1].x, tri[2].x});
        const float triMax = std::max({tri[0].x, tri[1].x, tri[2].x});
        for (int k = 0; k < segments; ++k) {
            const float left = lines[static_cast<size_t>(k)];
            const float right = lines[static_cast<size_t>(k) + 1];
            // A triangle that merely touches the border of a slice has no area inside it.
            if (triMax <= left || triMin >= right) {
                continue;
            }
            piece.assign(tri, tri + 3);
            if (triMin < left) {
                ClipAtX(piece, scratch, left, true);
                piece.swap(scratch);
            }
            if (triMax > right) {
                ClipAtX(piece, scratch, right, false);
                piece.swap(scratch);
            }
            // A vertex on a cut line can come out twice.
            piece.erase(std::unique(piece.begin(), piece.end()), piece.end());
            // std::unique compares successive points, not the last with the first, so the
            // wrap-around is handled here.
            while (piece.size() > 1 && piece.front() == piece.back()) {
                piece.pop_back();
            }
            // A fan from piece[0] is enough because a triangle clipped by straight lines stays
            // convex.
            for (size_t i = 1; i + 1 < piece.size(); ++i) {
                if (Cross(piece[0], piece[i], piece[i + 1]) <= 0.0) {
                    continue; // straight run along a cut: no area
                }
                capTriangles.insert(capTriangles.end(), {capPoint(piece[0]), capPoint(piece[i]), capPoint(piece[i + 1])});
            }
        }
    }

    MeshData mesh;
    const float front = -depth * 0.5f;
    const float back = depth * 0.5f;
    const auto capUv = [&](const glm::vec2& p) {
        return glm::vec2(extent.x > 0 ? (p.x - lo.x) / extent.x : 0.0f, extent.y > 0 ? (p.y - lo.y) / extent.y : 0.0f);
    };
    const auto capCount = static_cast<uint32_t>(capPoints.size());
    // All front vertices go in first, then the back ones in the same order, so the back twin of
    // vertex a is capCount + a.
    for (const float z : {front, back}) {
        for (const glm::vec2& p : capPoints) {
            mesh.positions.emplace_back(p.x, p.y, z);
            mesh.normals.emplace_back(0.0f, 0.0f, z < 0 ? -1.0f : 1.0f);
            mesh.uvs.push_back(capUv(p));
        }
    }
    for (size_t t = 0; t < capTriangles.size(); t += 3) {
        const uint32_t a = capTriangles[t];
        const uint32_t b = capTriangles[t + 1];
        const uint32_t c = capTriangles[t + 2];
        // Counter-clockwise in x-y faces +z: the back cap as it is, the front cap reversed.
        mesh.indices.insert(mesh.indices.end(), {a, c, b});
        mesh.indices.insert(mesh.indices.end(), {capCount + a, capCount + b, capCount + c});
    }

    // Walls: each outline edge cut at the slice lines it crosses, one strip of quads per edge
    // with the edge's own normal.
    float perimeter = 0.0f;
    std::vector<glm::vec2> stops;
    for (size_t i = 0; i < ring.size(); ++i) {
        const glm::vec2 p = ring[i];
        const glm::vec2 q = ring[(i + 1) % ring.size()];
        stops.assign({p});
        const float edgeMin = std::min(p.x, q.x);
        const float edgeMax = std::max(p.x, q.x);
        // Stops must follow the walk from p to q, so the lines are taken upward when x rises and
        // downward when it falls.
        if (p.x < q.x) {
            for (size_t k = 1; k + 1 < lines.size(); ++k) {
                if (lines[k] > edgeMin && lines[k] < edgeMax) {
                    stops.push_back(CutAtX(p, q, lines[k]));
                }
            }
        } else {
            // At least one segment means at least two lines, so the unsigned start cannot wrap. An
            // edge of constant x also comes here and gets no cuts, since no line lies strictly
            // between equal bounds.
            for (size_t k = lines.size() - 2; k >= 1; --k) {
                if (lines[k] > edgeMin && lines[k] < edgeMax) {
                    stops.push_back(CutAtX(p, q, lines[k]));
                }
            }
        }
        stops.push_back(q);
        // OutlineProblem has refused coinciding neighbours, so q - p has a length to normalize.
        const glm::vec2 direction = glm::normalize(q - p);
        // The direction turned clockwise, which points outward on a counter-clockwise ring: (1,0)
        // along the bottom gives (0,-1).
        const glm::vec3 normal(direction.y, -direction.x, 0.0f);
        const auto base = static_cast<uint32_t>(mesh.positions.size());
        for (size_t s = 0; s < stops.size(); ++s) {
            const float u = perimeter + glm::length(stops[s] - p);
            mesh.positions.emplace_back(stops[s].x, stops[s].y, front);
            mesh.positions.emplace_back(stops[s].x, stops[s].y, back);
            mesh.normals.insert(mesh.normals.end(), 2, normal);
            mesh.uvs.emplace_back(u, 0.0f);
            mesh.uvs.emplace_back(u, 1.0f);
        }
        for (uint32_t s = 0; s + 1 < stops.size(); ++s) {
            // Stops are stored as front and back pairs, so the next stop begins two vertices on; 5
            // stops make 10 vertices and 4 quads.
            const uint32_t startFront = base + 2 * s;
            const uint32_t startBack = startFront + 1;
            const uint32_t endFront = startFront + 2;
            const uint32_t endBack = startFront + 3;
            mesh.indices.insert(mesh.indices.end(), {startFront, endFront, endBack, startFront, endBack, startBack});
        }
        // Carries u on to the next wall: for a square of side 10 the walls start at 0, 10, 20 and
        // 30.
        perimeter += glm::length(q - p);
    }
    return mesh;
}

} // namespace engine
