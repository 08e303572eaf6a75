#pragma once

#include "engine/store/KeyValueStore.h"

#include <filesystem>
#include <string_view>

namespace engine {

// The store as game code sees it: static calls on the running engine's KeyValueStore, which closes
// with its engine. Until Open is called, and again after Close, the current store is an empty one
// in memory, so that code and tests that only read and write keys need no file; each new engine
// starts so. With no engine running, reads give the default and writes and Open are refused with a
// log line.
class Store {
public:
    static constexpr const char* kFileName = "store.db";

    static bool HasKey(std::string_view key);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);

    // Makes the store in file current; the store before it is closed first, so reopening the same
    // file is safe.
    static void Open(const std::filesystem::path& file);

    // Open(DataFolder(appName) / kFileName): what a game calls at start-up.
    static void OpenForApp(std::string_view appName);

    // Closes the current store; what follows reads and writes a fresh, empty store in memory.
    static void Close();

    // The running engine's store; only with an engine running.
    static KeyValueStore& Current();
};

} // namespace engine
