#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// The folder that holds the user's files of appName (the store, the event log). In order of
// precedence: the override set with SetDataFolderOverride (the --data-dir flag); the environment
// variable TESK_DATA_DIR when set and not empty (tests); "$XDG_DATA_HOME/<app>" when XDG_DATA_HOME
// is an absolute path; "$HOME/.local/share/<app>". The folder is not created here: whoever opens a
// file in it creates it.
std::filesystem::path DataFolder(std::string_view appName);

// Makes DataFolder return folder, whatever the environment says. An empty path removes the override.
void SetDataFolderOverride(std::filesystem::path folder);

} // namespace engine
