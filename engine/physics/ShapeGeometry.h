#pragma once

#include "engine/physics/Collider.h"

#include <glm/glm.hpp>

#include <vector>

// Internal to the physics module: exact cast geometry of collider shapes, without Bullet.

namespace engine::physics_detail {

// A collider's shape as it describes itself, in its own frame with its scale applied. Casts meet
// this shape exactly: Bullet's convex casts stop within about a centimetre of the surface and its
// margins round the corners of hulls.
struct ConvexGeometry {
    ShapeDescription::Kind kind = ShapeDescription::Kind::Box;
    bool valid = false; // false for a hull without area
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.0f}; // box
    float radius = 0.0f;         // sphere
    // Box and hull: outward face planes (normal, offset: n . x = w), corners, edge directions.
    std::vector<glm::vec4> planes;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> edges;
};

ConvexGeometry BoxGeometry(const glm::vec3& center, const glm::vec3& halfExtents);
ConvexGeometry SphereGeometry(const glm::vec3& center, float radius);

// Where a ray (unit direction) enters the shape: its distance and the outward normal there. False
// when it misses or starts inside.
bool RayEnters(const ConvexGeometry& shape, const glm::vec3& origin, const glm::vec3& direction, float& distance,
    glm::vec3& normal);

// A box moving in a straight line, in the space of the shape it is swept against.
struct BoxSweep {
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f}; // unit columns
    glm::vec3 halfExtents{0.0f};
    glm::vec3 direction{0.0f}; // unit
    float length = 0.0f;
};

enum class SweepContact { None, AtStart, Along };

// A swept separating-axis test of a box against a box or hull shape: exact for convex polyhedra.
// Along: distance travelled to first touch, the shape's outward normal there and a point where they
// touch. Spheres and hulls without area are not handled (None).
SweepContact SweepBox(const ConvexGeometry& shape, const BoxSweep& box, float& distance, glm::vec3& normal,
    glm::vec3& point);

} // namespace engine::physics_detail
