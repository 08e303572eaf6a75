#include "engine/store/Store.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/DataFolder.h"

#include <cassert>
#include <memory>

namespace engine {

namespace {

// The run's store; it closes with its engine.
struct StoreModule : EngineModule {
    std::unique_ptr<KeyValueStore> current;
};

std::unique_ptr<KeyValueStore>* Slot()
{
    StoreModule* module = Engine::CurrentModule<StoreModule>();
    return module ? &module->current : nullptr;
}

// The current store, made empty in memory at first use; null with no engine running.
KeyValueStore* Find()
{
    std::unique_ptr<KeyValueStore>* current = Slot();
    if (!current) {
        return nullptr;
    }
    if (!*current) {
        *current = KeyValueStore::InMemory();
    }
    return current->get();
}

} // namespace

KeyValueStore& Store::Current()
{
    KeyValueStore* current = Find();
    assert(current && "the store belongs to an engine: create an engine::Engine first");
    return *current;
}

bool Store::HasKey(std::string_view key)
{
    const KeyValueStore* current = Find();
    return current && current->HasKey(key);
}

int Store::GetInt(std::string_view key, int defaultValue)
{
    const KeyValueStore* current = Find();
    return current ? current->GetInt(key, defaultValue) : defaultValue;
}

void Store::SetInt(std::string_view key, int value)
{
    if (KeyValueStore* current = Find()) {
        current->SetInt(key, value);
    } else {
        Log::Format("Store: \"{0}\" is not written: no engine is running", key);
    }
}

void Store::Open(const std::filesystem::path& file)
{
    std::unique_ptr<KeyValueStore>* current = Slot();
    if (!current) {
        Log::Format("Store: {0} is not opened: no engine is running", file.string());
        return;
    }
    // Released before the new one opens, so that a reopen of the same file reads it after the old
    // connection's closing checkpoint.
    current->reset();
    *current = KeyValueStore::Open(file);
}

void Store::OpenForApp(std::string_view appName)
{
    Open(DataFolder(appName) / kFileName);
}

void Store::Close()
{
    if (std::unique_ptr<KeyValueStore>* current = Slot()) {
        current->reset();
    }
}

} // namespace engine
