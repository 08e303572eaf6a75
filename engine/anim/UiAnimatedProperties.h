#pragma once

namespace engine {

// Makes the UI layer's values animatable by clips (see AnimatedProperties):
//   "anchoredPosition.x", "anchoredPosition.y"   the layout rectangle's anchored position
//   "groupAlpha"                                 the group alpha's alpha (kept within 0 to 1)
//   "imageColor.r", ".g", ".b", ".a"             the image's colour
// Call in each engine at start-up, before clips that use them are built or loaded; calling again
// changes nothing. In the library engine_anim_ui, for programs that have both modules.
void RegisterUiAnimatedProperties();

} // namespace engine
