#pragma once

namespace Tesk::View {

// Registers the framework's own templates, "ManagerObject" and "Shield", unless the application
// has registered its own under those names first. The screen stack calls it when it starts.
void RegisterDefaultTemplates();

} // namespace Tesk::View
