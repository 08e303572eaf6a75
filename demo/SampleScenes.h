#pragma once

namespace demo {

// The sample's start scene: DMain with its loading bar. A build that starts the sample opens it
// first; a build that starts the game never registers it.
constexpr const char* kStartSceneName = "DStart";

// Registers the sample's scene builders with the current engine: the start scene, "DTop",
// "DSelect", "DGame", "DPopup", "DLegacy", "DLoading" and the screen template "Template". Makes the
// UI values animatable first, since the clip transition's clips curve over them.
void RegisterSampleScenes();

} // namespace demo
