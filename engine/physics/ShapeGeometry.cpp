/*
 * Computes exact ray and box casts against convex shapes held as face planes, corners and edge
 * directions, or as a centre and radius for spheres. The builders fill a ConvexGeometry, which
 * RayEnters and SweepBox then only read. Both casts narrow a span between the latest entry and the
 * earliest exit, and miss when it becomes empty. Distances are in units of the direction's length,
 * so directions must be unit vectors.
 */
#include "engine/physics/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics_detail {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

const glm::vec3 kAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

void Project(const ConvexGeometry& shape, const glm::vec3& axis, float& min, float& max)
{
    if (shape.kind == ShapeDescription::Kind::Box) {
        const float c = glm::dot(shape.center, axis);
        // The box's reach along the axis, without visiting corners: half extents (1, 2, 3) on axis
        // (0.6, 0.8, 0) give 0.6 + 1.6 = 2.2.
        const float r = glm::dot(shape.halfExtents, glm::abs(axis));
        min = c - r;
        max = c + r;
        return;
    }
    min = kInfinity;
    max = -kInfinity;
    for (const glm::vec3& v : shape.vertices) {
        const float d = glm::dot(v, axis);
        min = std::min(min, d);
        max = std::max(max, d);
    }
}

// Slack moves each face outward by that distance. A shape without planes, such as a sphere, would
// count as containing every point.
bool Inside(const ConvexGeometry& shape, const glm::vec3& p, float slack)
{
    return std::all_of(shape.planes.begin(), shape.planes.end(),
        [&](const glm::vec4& plane) { return glm::dot(glm::vec3(plane), p) <= plane.w + slack; });
}

} // namespace

ConvexGeometry BoxGeometry(const glm::vec3& center, const glm::vec3& halfExtents)
{
    ConvexGeometry box;
    box.kind = ShapeDescription::Kind::Box;
    box.valid = true;
    box.center = center;
    // A negative extent would swap opposite faces and leave no inside.
    box.halfExtents = glm::abs(halfExtents);
    for (int axis = 0; axis < 3; ++axis) {
        box.planes.emplace_back(kAxes[axis], center[axis] + box.halfExtents[axis]);
        // The offset is measured along the outward normal, hence the sign change: centre 5 and
        // half extent 2 put this face at x = 3, stored as normal -x with offset -3.
        box.planes.emplace_back(-kAxes[axis], -(center[axis] - box.halfExtents[axis]));
        box.edges.push_back(kAxes[axis]);
    }
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of the index picks a side on one axis: corner 5 is +x, -y, +z.
        const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        box.vertices.push_back(center + sign * box.halfExtents);
    }
    return box;
}

ConvexGeometry SphereGeometry(const glm::vec3& center, float radius)
{
    ConvexGeometry sphere;
    sphere.kind = ShapeDescription::Kind::Sphere;
    sphere.valid = true;
    sphere.center = center;
    sphere.radius = std::abs(radius);
    return sphere;
}

bool RayEnters(const ConvexGeometry& shape, const glm::vec3& origin, const glm::vec3& direction, float& distance,
    glm::vec3& normal)
{
    if (!shape.valid) {
        return false;
    }
    float enter = -kInfinity;
    float exit = kInfinity;
    if (shape.kind == ShapeDescription::Kind::Sphere) {
        const glm::vec3 m = origin - shape.center;
        const float b = glm::dot(m, direction);
        const float c = glm::dot(m, m) - shape.radius * shape.radius;
        // Solves t² + 2bt + c = 0 for a unit direction. From (0, 0, -5) along +z to a unit sphere
        // at the origin, b = -5, c = 24 and disc = 1, so the ray enters at 4.
        const float disc = b * b - c;
        // A c of zero or less means the ray starts inside or on the surface.
        if (c <= 0.0f || disc < 0.0f) {
            return false;
        }
        enter = -b - std::sqrt(disc);
        exit = enter;
        // A zero radius can still be hit dead centre, where dividing would fail, so the normal
        // faces back along the ray.
        normal = shape.radius > 0.0f ? (m + direction * enter) / shape.radius : -direction;
    } else {
        for (const glm::vec4& plane : shape.planes) {
            const glm::vec3 n(plane);
            const float facing = glm::dot(n, direction);
            const float gap = plane.w - glm::dot(n, origin);
            // A ray parallel to a face never crosses it: it misses if it starts outside and is
            // otherwise not limited by this face.
            if (facing == 0.0f) {
                if (gap < 0.0f) {
                    return false;
                }
                continue;
            }
            const float t = gap / facing;
            // Faces turned towards the ray give entries, the others exits. For a box from -1 to 1
            // and a ray from x = -5 along +x, enter is 4 and exit is 6.
            if (facing < 0.0f) {
                if (t > enter) {
                    enter = t;
                    normal = n;
                }
            } else {
                exit = std::min(exit, t);
            }
        }
    }
    // Also refuses shapes behind the origin, and NaN through the negated test. The normal may
    // already have been overwritten on a miss; distance is written only on a hit.
    if (!(enter > 0.0f) || enter > exit) {
        return false;
    }
    distance = enter;
    return true;
}

// Normal and point are written only for Along; AtStart sets distance to 0 and None writes nothing.
SweepContact SweepBox(const ConvexGeometry& shape, const BoxSweep& box, float& distance, glm::vec3& normal, glm::vec3& point)
{
    if (!shape.valid || shape.kind == ShapeDescription::Kind::Sphere) {
        return SweepContact::None;
    }
    // On every axis that could separate them, the time span in which their projections overlap;
    // they touch where all spans meet.
    float enter = -kInfinity;
    float exit = kInfinity;
    glm::vec3 enterNormal(0.0f);
    // Returns false once this axis proves that the box cannot touch the shape within the sweep, so
    // the caller can stop at once.
    auto axis = [&](glm::vec3 n) {
        const float length2 = glm::dot(n, n);
        if (length2 < 1e-12f) {
            return true; // parallel edges: no axis
        }
        n /= std::sqrt(length2);
        const float c = glm::dot(box.center, n);
        const float r = box.halfExtents.x * std::abs(glm::dot(box.axes[0], n)) + box.halfExtents.y * std::abs(glm::dot(box.axes[1], n))
            + box.halfExtents.z * std::abs(glm::dot(box.axes[2], n));
        float min = 0.0f;
        float max = 0.0f;
        Project(shape, n, min, max);
        const float speed = glm::dot(box.direction, n);
        // Without movement along the axis the projections keep their places, so they overlap for
        // the whole sweep or not at all.
        if (std::abs(speed) < 1e-9f) {
            return c - r <= max && c + r >= min;
        }
        // With the shape spanning -1 to 1 and a box of reach 1 at -5 moving at speed 1, t0 is 3
        // and t1 is 7. Negative speed yields them in reverse order, hence the swap.
        float t0 = (min - (c + r)) / speed;
        float t1 = (max - (c - r)) / speed;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        if (t0 > enter) {
            enter = t0;
            // Chosen against the motion, so it points out of the shape towards the box.
            enterNormal = speed > 0.0f ? -n : n;
        }
        exit = std::min(exit, t1);
        return enter <= exit && enter <= box.length && exit >= 0.0f;
    };
    for (int i = 0; i < 3; ++i) {
        if (!axis(box.axes[i])) {
            return SweepContact::None;
        }
    }
    for (const glm::vec4& plane : shape.planes) {
        if (!axis(glm::vec3(plane))) {
            return SweepContact::None;
        }
    }
    // Crossed edge directions catch edge-to-edge gaps that no face normal separates.
    for (int i = 0; i < 3; ++i) {
        for (const glm::vec3& edge : shape.edges) {
            if (!axis(glm::cross(box.axes[i], edge))) {
                return SweepContact::None;
            }
        }
    }
    if (enter <= 0.0f) {
        distance = 0.0f;
        return SweepContact::AtStart;
    }
    distance = enter;
    normal = enterNormal;

    // A point where they touch: the middle of the box's touching feature when it lies on the shape,
    // else the middle of the shape's touching feature.
    const glm::vec3 centerThen = box.center + box.direction * enter;
    const float scale = std::max({box.halfExtents.x, box.halfExtents.y, box.halfExtents.z, 1e-3f});
    // Tolerance grows with the box, so corners of one face still tie after rounding; the 1e-3
    // floor keeps it above zero for tiny boxes.
    const float slack = 1e-4f * scale;
    glm::vec3 sum(0.0f);
    int count = 0;
    float best = kInfinity;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 v = centerThen + box.axes[0] * ((corner & 1) ? box.halfExtents.x : -box.halfExtents.x)
            + box.axes[1] * ((corner & 2) ? box.halfExtents.y : -box.halfExtents.y)
            + box.axes[2] * ((corner & 4) ? box.halfExtents.z : -box.halfExtents.z);
        const float d = glm::dot(v, normal);
        // The lowest corners along the normal touch first. A clearly lower one restarts the sum
        // and ties join it, so the average is a corner, an edge's middle or a face's middle.
        if (d < best - slack) {
            best = d;
            sum = v;
            count = 1;
        } else if (d <= best + slack) {
            sum += v;
            ++count;
        }
    }
    point = sum / static_cast<float>(count);
    // The middle of a large box's face can lie beside a small shape, in which case the shape's own
    // farthest corners are averaged instead.
    if (Inside(shape, point, 10.0f * slack)) {
        return SweepContact::Along;
    }
    sum = glm::vec3(0.0f);
    count = 0;
    best = -kInfinity;
    for (const glm::vec3& v : shape.vertices) {
        const float d = glm::dot(v, normal);
        if (d > best + slack) {
            best = d;
            sum = v;
            count = 1;
        } else if (d >= best - slack) {
            sum += v;
            ++count;
        }
    }
    point = sum / static_cast<float>(count);
    return SweepContact::Along;
}

} // namespace engine::physics_detail
