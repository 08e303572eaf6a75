#include "engine/store/Store.h"

#include "engine/store/DataFolder.h"

#include <memory>

namespace engine {

namespace {

std::unique_ptr<KeyValueStore>& Slot()
{
    static std::unique_ptr<KeyValueStore> current;
    return current;
}

} // namespace

KeyValueStore& Store::Current()
{
    std::unique_ptr<KeyValueStore>& current = Slot();
    if (!current) {
        current = KeyValueStore::InMemory();
    }
    return *current;
}

bool Store::HasKey(std::string_view key)
{
    return Current().HasKey(key);
}

int Store::GetInt(std::string_view key, int defaultValue)
{
    return Current().GetInt(key, defaultValue);
}

void Store::SetInt(std::string_view key, int value)
{
    Current().SetInt(key, value);
}

void Store::Open(const std::filesystem::path& file)
{
    // Released before the new one opens, so that a reopen of the same file reads it after the old
    // connection's closing checkpoint.
    Slot().reset();
    Slot() = KeyValueStore::Open(file);
}

void Store::OpenForApp(std::string_view appName)
{
    Open(DataFolder(appName) / kFileName);
}

void Store::Close()
{
    Slot().reset();
}

} // namespace engine
