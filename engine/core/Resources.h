#pragma once

#include "engine/core/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace engine {

class SceneObject;

// Data the game loads by path under the resources folder: "Level/Level1" is
// resources/Level/Level1.json. Loads are cached for the engine's life; an absent file gives
// nothing, quietly; a path that would leave the folder, or that names something other than a
// regular file, is refused with a log line; a broken file gives one log line naming the file and
// the field, and nothing.
//
// The folder set by SetRoot and the templates registered by code belong to the running engine, as
// the caches do: a new engine starts with neither. With no engine running, Root gives the default
// folder, and SetRoot and RegisterTemplate are refused with a log line; loads need an engine.
class Resources {
public:
    // Largest file read, in bytes: far above any asset, and a bound on what a bad file costs.
    static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

    // Where a resource path leads.
    struct Location {
        enum class Status { Found, Absent, Refused };
        Status status = Status::Absent;
        std::filesystem::path file; // when found

        explicit operator bool() const { return status == Status::Found; }
        const std::filesystem::path& operator*() const { return file; }
        const std::filesystem::path* operator->() const { return &file; }
        // Nothing is there: the caller decides whether that is worth a line. A refusal has had its line.
        bool Absent() const { return status == Status::Absent; }
    };

    // The folder: the one SetRoot gave this engine, else TESK_RESOURCES when set, else the source
    // tree's resources folder.
    static std::filesystem::path Root();
    static void SetRoot(std::filesystem::path root);

    // The regular file for path + extension inside the folder. Refused, with one log line: a path
    // that leaves the folder or a link out of it, and a folder, FIFO or device in the file's place.
    static Location Locate(std::string_view path, std::string_view extension);
    // The whole of a located file, read without ever blocking. Nothing, with one log line naming
    // `name`, when it is no longer a regular file, is larger than kMaxFileBytes or can't be read.
    static std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string_view name);

    static std::shared_ptr<const nlohmann::json> LoadJson(std::string_view path);

    // A data asset: T has `static T FromJson(const JsonReader& root)` that throws AssetError.
    template <class T>
    static std::shared_ptr<const T> Load(std::string_view path);

    // A template object: one registered by code under that name, or else a JSON template file.
    // The same path gives the same template object, with the same identity, for the engine's life.
    static SceneObject* LoadTemplate(std::string_view path);
    // Registers a template built by code for this engine; an application may replace one by
    // registering again before its first load.
    using TemplateBuilder = std::function<void(SceneObject& root)>;
    static void RegisterTemplate(std::string path, TemplateBuilder builder);
    // Whether code has registered a template under that path.
    static bool HasRegisteredTemplate(std::string_view path);

    // Component types that JSON templates may name: "components": [{"type": "Name", ...}]. Code,
    // so registered once for the process and known to every engine.
    using ComponentFactory = std::function<void(SceneObject& object, const JsonReader& fields)>;
    static void RegisterComponentType(std::string type, ComponentFactory factory);

    // Memory housekeeping: drops cached data assets that nothing else holds. Counted for tests.
    static void UnloadUnusedAssets();
    static int UnloadUnusedAssetsCount();

private:
    using Loader = std::function<std::shared_ptr<const void>(const JsonReader&)>;
    static std::shared_ptr<const void> LoadTyped(const std::type_info& type, std::string_view path, const Loader& loader);
};

// The nearest real thing to a garbage collector's collection here: it counts the request and drops
// unused assets.
class Memory {
public:
    static void CollectGarbage();
    static int CollectGarbageCount();
};

template <class T>
std::shared_ptr<const T> Resources::Load(std::string_view path)
{
    auto loaded = LoadTyped(typeid(T), path, [](const JsonReader& root) -> std::shared_ptr<const void> {
        return std::make_shared<const T>(T::FromJson(root));
    });
    return std::static_pointer_cast<const T>(loaded);
}

} // namespace engine
