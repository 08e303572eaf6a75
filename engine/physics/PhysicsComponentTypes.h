#pragma once

namespace engine {

// Lets JSON templates carry bodies and colliders (Resources::RegisterComponentType):
//   { "type": "RigidBody", "kinematic": false, "mass": 1, "constraints": ["FreezeRotationX"] }
//   { "type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0, 0], "trigger": false }
//   { "type": "ConvexHullCollider", "points": [[x, y, z], ...] } or { "outline": [[x, y], ...], "depth": d }
// Call once at start-up, before templates that use them load.
void RegisterPhysicsComponentTypes();

} // namespace engine
