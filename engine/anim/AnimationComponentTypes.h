#pragma once

namespace engine {

// Lets JSON templates carry the players (Resources::RegisterComponentType); call once at start-up,
// before templates that use them load. Calling again changes nothing.
//   { "type": "ClipPlayer", "clips": [ "Anim/ShieldShow", { "name": "Pulse", ...inline clip } ] }
//   { "type": "StateAnimator", "controller": "Anim/Intro", "speed": 1 }
// "controller" is a controller asset's path or a controller written inline.
void RegisterAnimationComponentTypes();

} // namespace engine
