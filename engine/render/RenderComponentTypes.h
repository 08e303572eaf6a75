#pragma once

namespace engine {

// Lets JSON templates carry meshes, bend deformers and particle effects
// (Resources::RegisterComponentType); call once at start-up, before templates that use them load.
// Calling again changes nothing.
//   { "type": "MeshRenderer",
//     "mesh": { "type": "box", "size": [1, 0.2, 0.6] }
//           | { "type": "plane", "size": [2, 1] }
//           | { "type": "extrudedOutline", "points": [[0, 0], [1, 0], [0, 1]], "depth": 0.05, "segments": 16 },
//     "material": { "color": [1, 1, 1, 1], "texture": "Sprites/Star" } }      material and its fields optional
//   { "type": "BendDeformer", "angle": 0, "axis": "y" }                      both optional
//   { "type": "ParticleEffect", "count": 20, "lifetime": 0.8, "speed": 2, "size": 0.1,
//     "colorStart": [1, 1, 1, 1], "colorEnd": [1, 1, 1, 0] }                  colours optional
// A bad field (a degenerate outline included) fails the template's load with one log line naming
// the file and the field.
void RegisterRenderComponentTypes();

} // namespace engine
