/*
 * Forwards static calls to the current engine's PhysicsWorld. Casts and SyncTransforms use Find
 * and cope with a null world; the gravity calls use Get, whose reference leaves no such case.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

// A world that does not exist yet has nothing to hit; a cast does not make one.

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, CastHit& hit)
{
    PhysicsWorld* world = PhysicsWorld::Find();
    if (!world) {
        // The world clears the hit itself, but is not reached here: a reused hit would keep its
        // old pointers.
        hit = CastHit{};
        return false;
    }
    return world->Raycast(origin, direction, hit);
}

size_t Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<CastHit>& out)
{
    PhysicsWorld* world = PhysicsWorld::Find();
    if (!world) {
        // Clearing keeps the vector's capacity for later casts.
        out.clear();
        return 0;
    }
    return world->RaycastAll(origin, direction, out);
}

size_t Physics::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
    const glm::quat& orientation, std::vector<CastHit>& out)
{
    PhysicsWorld* world = PhysicsWorld::Find();
    if (!world) {
        out.clear();
        return 0;
    }
    return world->BoxCastAll(center, halfExtents, direction, orientation, out);
}

void Physics::SyncTransforms()
{
    if (PhysicsWorld* world = PhysicsWorld::Find()) {
        world->SyncTransforms();
    }
}

glm::vec3 Physics::GetGravity()
{
    return PhysicsWorld::Get().GetGravity();
}

void Physics::SetGravity(const glm::vec3& gravity)
{
    // A non-finite vector is logged and ignored there; otherwise sleeping dynamic bodies are
    // woken.
    PhysicsWorld::Get().SetGravity(gravity);
}

} // namespace engine
