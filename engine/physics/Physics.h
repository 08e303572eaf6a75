#pragma once

#include "engine/core/Ray.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <vector>

namespace engine {

class Collider;
class RigidBody;
class Transform;

// One collider met by a cast. The pointers are good until the end of the frame (destruction is
// deferred to then); keep a Ref to hold on to one longer.
struct CastHit {
    glm::vec3 point{0.0f};  // world space, on the collider's surface
    glm::vec3 normal{0.0f}; // world space, unit length, the surface's outward normal at the point
    float distance = 0.0f;  // from the cast's origin along its direction, world units
    Collider* collider = nullptr;
    // The body the collider belongs to, or null for a static collider.
    RigidBody* body = nullptr;
    // The transform of the body's object, or the collider's own when it belongs to no body.
    Transform* transform = nullptr;
};

// Casts against the physics world of the current engine. Every cast: the default layer set (all
// colliders; there are no other layers), unlimited distance, trigger colliders reported, disabled
// ones not. It sees every transform as it is at the moment of the call. A zero or non-finite
// direction, or any non-finite argument, gives no hits.
class Physics {
public:
    // The nearest collider along the ray. A collider that contains the origin is not met. Rays meet
    // every shape exactly.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, CastHit& hit);
    static bool Raycast(const Ray& ray, CastHit& hit) { return Raycast(ray.origin, ray.direction, hit); }

    // Every collider along the ray, once each, in the world's own order (not sorted by distance).
    // Replaces the contents of out and returns the count; allocates nothing when out has the
    // capacity.
    static size_t RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<CastHit>& out);
    static size_t RaycastAll(const Ray& ray, std::vector<CastHit>& out) { return RaycastAll(ray.origin, ray.direction, out); }

    // Every collider met by a box (centre, half extents, orientation in world space) swept along
    // direction, once each, in the world's own order. A hit's point is where the box first touches
    // the collider. Colliders the box overlaps where it starts are included, with distance 0, the
    // normal opposite to the direction and the box's centre as the point. Boxes and hulls are met
    // exactly; spheres to within about a centimetre. Replaces the contents of out and returns the
    // count.
    static size_t BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
        const glm::quat& orientation, std::vector<CastHit>& out);

    // Brings the world up to date with every transform now. Casts and fixed steps do it themselves.
    static void SyncTransforms();

    // World units per second squared; default (0, -9.81, 0).
    static glm::vec3 GetGravity();
    static void SetGravity(const glm::vec3& gravity);
};

} // namespace engine
