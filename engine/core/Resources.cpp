/*
 * Turns resource paths into JSON trees, typed assets and template objects, and remembers the
 * results in the engine's cache. A file goes through Locate, which checks the path, then ReadFile
 * and the parser; LoadJson keeps the tree, and LoadTyped and LoadTemplate build on it. A load that
 * fails with a caught error is remembered as null, so asking again neither retries nor logs. For
 * that reason the folder, the template builders and the component types have to be registered
 * before the first load that needs them.
 */
#include "engine/core/Resources.h"

#include "engine/core/Log.h"
#include "engine/core/ResourceCache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TESK_RESOURCES_DIR
#define TESK_RESOURCES_DIR "resources"
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

// The folder and the template builders belong to one run, so an application's own templates and
// a test's folder go with their engine.
struct RunRegistry : EngineModule {
    std::optional<fs::path> root;
    std::map<std::string, Resources::TemplateBuilder, std::less<>> templates;
};

RunRegistry* Registry()
{
    return Engine::CurrentModule<RunRegistry>();
}

// Component types are code, the same for every engine, so they are registered once for the
// process.
std::map<std::string, Resources::ComponentFactory, std::less<>>& ComponentTypes()
{
    // Built on the first call, so a registration made while another file's static objects are
    // being initialised already finds the map.
    static std::map<std::string, Resources::ComponentFactory, std::less<>> types;
    return types;
}

bool LeavesFolder(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\') {
        return true;
    }
    // Any ".." segment is refused outright, even one that would come back inside.
    size_t start = 0;
    // Whole segments are compared: "a/../b" is refused at its second segment, while "a..b" is a
    // single segment and passes. The test includes equality because a path ending in a slash
    // leaves start at size(), where substr still gives a valid empty segment.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Supplies the name of a template root: "ui/Popup" gives "Popup", and a path without a slash is
// returned whole.
std::string LastSegment(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DisplayName(std::string_view path, std::string_view extension)
{
    return std::string(path) + std::string(extension);
}

// The fields and components of one template object, not its children.
void ReadObject(const JsonReader& node, SceneObject* object)
{
    object->SetTag(node.String("tag", "Untagged"));
    object->SetActive(node.Bool("active", true));
    Transform* transform = object->GetTransform();
    transform->SetLocalPosition(node.Vec3("position", glm::vec3(0.0f)));
    transform->SetLocalEulerAngles(node.Vec3("rotation", glm::vec3(0.0f)));
    const glm::vec3 scale = node.Vec3("scale", glm::vec3(1.0f));
    // One zero or negative axis is enough to refuse the template. Fail throws, so the bad scale
    // never reaches the transform.
    if (!(scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f)) {
        node.Fail("scale", Format("every number must be above 0, got [{0}, {1}, {2}]", scale.x, scale.y, scale.z));
    }
    transform->SetLocalScale(scale);
    if (node.Has("components")) {
        for (const JsonReader& component : node.Array("components")) {
            const std::string type = component.String("type");
            const auto& types = ComponentTypes();
            const auto factory = types.find(type);
            if (factory == types.end()) {
                component.Fail("type", "unknown component type \"" + type + "\"");
            }
            // Factories run in file order and receive the whole component node, from which they
            // read their own fields.
            factory->second(*object, component);
        }
    }
}

// Builds a template tree in file order, depth first, with a list of its own in place of recursion.
// `root` is set as soon as the root exists, so a failure further down can remove what was built.
void BuildTemplate(const JsonReader& top, std::string_view rootName, SceneObject*& root)
{
    // A JsonReader only points at its node, so the caller must keep the JSON tree alive until the
    // build ends.
    struct Pending {
        JsonReader node;
        SceneObject* parent;
    };
    std::vector<Pending> pending{{top, nullptr}};
    while (!pending.empty()) {
        // Taken out of the list by value, because pushing the children below may reallocate the
        // vector.
        Pending next = std::move(pending.back());
        pending.pop_back();
        next.node.RequireObject();
        SceneObject* object = SceneObject::CreateTemplate(next.node.String("name", std::string(next.parent ? "Object" : rootName)));
        // Attached before its fields are read, so a component factory can already reach the
        // parent, whose own fields and components are complete by then.
        if (next.parent) {
            object->GetTransform()->SetParent(next.parent->GetTransform(), false);
        } else {
            root = object;
        }
        ReadObject(next.node, object);
        if (next.node.Has("children")) {
            std::vector<JsonReader> children = next.node.Array("children");
            // Last child first onto the list, so the first is built first.
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                // For a root with children A and B, where A has a child A1, the list holds B, A; A
                // is taken and A1 pushed; then A1 and B follow. The build order is root, A, A1, B.
                pending.push_back({std::move(*child), object});
            }
        }
    }
}

} // namespace

fs::path Resources::Root()
{
    // Worked out anew at each call: the folder given to SetRoot wins, then a non-empty environment
    // variable, then the folder compiled in.
    if (const RunRegistry* registry = Registry(); registry && registry->root) {
        return *registry->root;
    }
    if (const char* env = std::getenv("TESK_RESOURCES"); env && *env) {
        return fs::path(env);
    }
    return fs::path(TESK_RESOURCES_DIR);
}

// The caches are not cleared, so a path loaded earlier keeps its result from the previous folder,
// a remembered failure included.
void Resources::SetRoot(fs::path root)
{
    if (RunRegistry* registry = Registry()) {
        registry->root = std::move(root);
    } else {
        Log::Format("Resources: the folder {0} is not set: no engine is running", root.string());
    }
}

Resources::Location Resources::Locate(std::string_view path, std::string_view extension)
{
    Location location;
    if (LeavesFolder(path)) {
        Log::Format("Resources: refused \"{0}\": the path leaves the resources folder", path);
        location.status = Location::Status::Refused;
        return location;
    }
    const fs::path root = Root();
    const fs::path file = root / (std::string(path) + std::string(extension));
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        // Nothing is logged for a missing file; the location goes back with the status it was made
        // with.
        return location;
    }
    // A link inside the folder may still point out of it.
    const fs::path realRoot = fs::weakly_canonical(root, error);
    const fs::path realFile = fs::weakly_canonical(file, error);
    if (error) {
        return location;
    }
    // Compares path components, not characters. With the root /data/res, the file
    // /data/res2/a.json differs at the second name, so rootEnd stops short of the end and the file
    // is refused; a plain text prefix test would have let it through.
    const auto [rootEnd, fileIt] = std::mismatch(realRoot.begin(), realRoot.end(), realFile.begin(), realFile.end());
    // Holds for both checks below, and is replaced only once they have passed.
    location.status = Location::Status::Refused;
    if (rootEnd != realRoot.end()) {
        Log::Format("Resources: refused \"{0}\": it links outside the resources folder", path);
        return location;
    }
    // The status was read through links, so this judges the target of a link and not the link
    // itself.
    if (!fs::is_regular_file(status)) {
        Log::Format("{0}: refused: not a regular file", DisplayName(path, extension));
        return location;
    }
    location.status = Location::Status::Found;
    location.file = file;
    return location;
}

std::optional<std::string> Resources::ReadFile(const fs::path& file, std::string_view name)
{
    // Without blocking: whatever took the file's place since it was located (a FIFO) must not hang.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Log::Format("{0}: can't be read: {1}", name, std::strerror(errno));
        return std::nullopt;
    }
    const std::string tooLarge = Format("larger than {0} bytes, the limit of a resource", kMaxFileBytes);
    std::string text;
    std::string refusal;
    int failure = 0;
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer is about the very file that will
    // be read. A FIFO opens at once in non-blocking mode and is turned down here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        refusal = "not a regular file";
    } else if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
        refusal = tooLarge;
    } else {
        text.reserve(static_cast<size_t>(info.st_size));
        // To the end, in case the file grew since, but never past the limit.
        char chunk[1 << 16];
        // Ends at the end of the file, at the limit or on a read error; a read interrupted by a
        // signal (EINTR) changes nothing and is tried again.
        while (refusal.empty() && !failure) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0) {
                text.append(chunk, static_cast<size_t>(got));
                // A file of exactly kMaxFileBytes passes. The text can exceed the limit by at most
                // one chunk, 65536 bytes, before the loop stops.
                if (text.size() > kMaxFileBytes) {
                    refusal = tooLarge;
                }
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                // Saved now, because the close below may overwrite errno before the message is
                // written.
                failure = errno;
            }
        }
    }
    ::close(fd);
    if (!refusal.empty()) {
        Log::Format("{0}: refused: {1}", name, refusal);
        return std::nullopt;
    }
    if (failure) {
        Log::Format("{0}: can't be read: {1}", name, std::strerror(failure));
        return std::nullopt;
    }
    return text;
}

std::shared_ptr<const nlohmann::json> Resources::LoadJson(std::string_view path)
{
    auto& cache = Engine::Get().Cache().json;
    // A hit may be null, which stands for an earlier failure.
    if (const auto it = cache.find(path); it != cache.end()) {
        return it->second;
    }
    std::shared_ptr<const nlohmann::json> result;
    if (const Location located = Locate(path, ".json")) {
        const std::string name = DisplayName(path, ".json");
        if (const auto text = ReadFile(*located, name)) {
            try {
                result = std::make_shared<const nlohmann::json>(ParseJson(*text, name));
            } catch (const AssetError& error) {
                Log::Write(error.what());
            }
        }
    }
    cache.emplace(std::string(path), result);
    return result;
}

std::shared_ptr<const void> Resources::LoadTyped(const std::type_info& type, std::string_view path, const Loader& loader)
{
    auto& assets = Engine::Get().Cache().assets;
    // The type is part of the key, so one path can be cached as several asset types, all built
    // from the one tree that LoadJson keeps.
    std::string key = std::string(type.name()) + "|" + std::string(path);
    if (const auto it = assets.find(key); it != assets.end()) {
        return it->second;
    }
    std::shared_ptr<const void> result;
    // This pointer keeps the tree alive while the loader reads it. A result that holds on to the
    // reader does not, so it must copy what it needs: a later unload may drop the tree.
    if (const auto json = LoadJson(path)) {
        try {
            result = loader(JsonReader(*json, DisplayName(path, ".json")));
        } catch (const AssetError& error) {
            Log::Write(error.what());
        } catch (const std::exception& error) {
            // A reader that went to the JSON node directly: still one line naming the file.
            Log::Format("{0}: {1}", DisplayName(path, ".json"), error.what());
        }
    }
    assets.emplace(std::move(key), result);
    return result;
}

SceneObject* Resources::LoadTemplate(std::string_view path)
{
    auto& templates = Engine::Get().Cache().templates;
    if (const auto it = templates.find(path); it != templates.end()) {
        // The cache holds a weak reference. Once a template has been destroyed this gives null,
        // and the path is not built again because its entry remains.
        return it->second.Get();
    }
    SceneObject* result = nullptr;
    const auto& builders = Engine::Get().GetModule<RunRegistry>().templates;
    // A registered builder takes precedence over a file of the same path, and the file is not
    // tried even when the builder fails.
    if (const auto builder = builders.find(path); builder != builders.end()) {
        result = SceneObject::CreateTemplate(LastSegment(path));
        try {
            builder->second(*result);
        } catch (const std::exception& error) {
            Log::Format("{0}: the template's builder failed: {1}", path, error.what());
            // The object exists before the builder runs, so a half-built one has to be removed
            // here.
            Engine::Get().DestroyObjectNow(result);
            result = nullptr;
        }
    } else if (const auto json = LoadJson(path)) {
        SceneObject* root = nullptr;
        try {
            BuildTemplate(JsonReader(*json, DisplayName(path, ".json")), LastSegment(path), root);
            result = root;
        } catch (const std::exception& error) {
            // AssetError names the file and the field; anything else (a factory that read the JSON
            // node itself) gets the file's name in front.
            if (dynamic_cast<const AssetError*>(&error)) {
                Log::Write(error.what());
            } else {
                Log::Format("{0}: {1}", DisplayName(path, ".json"), error.what());
            }
            // Whatever was built before the error goes; templates have no hooks to run.
            if (root) {
                Engine::Get().DestroyObjectNow(root);
            }
            result = nullptr;
        }
    }
    templates.emplace(std::string(path), Ref<SceneObject>(result));
    return result;
}

// Replaces a builder already registered for the path, but has no effect on a path that
// LoadTemplate has loaded or failed to load, since the cache is looked up first.
void Resources::RegisterTemplate(std::string path, TemplateBuilder builder)
{
    if (RunRegistry* registry = Registry()) {
        registry->templates[std::move(path)] = std::move(builder);
    } else {
        Log::Format("Resources: the template \"{0}\" is not registered: no engine is running", path);
    }
}

bool Resources::HasRegisteredTemplate(std::string_view path)
{
    const RunRegistry* registry = Registry();
    return registry && registry->templates.find(path) != registry->templates.end();
}

// Needs no running engine, and the registration outlasts each engine. A second factory for the
// same type replaces the first.
void Resources::RegisterComponentType(std::string type, ComponentFactory factory)
{
    ComponentTypes()[std::move(type)] = std::move(factory);
}

namespace {

// A use count of 1 means that only the cache still holds the entry. Null entries are kept, so a
// failed load stays remembered. An asset held only by another asset may survive until the next
// call, if it was visited before its holder was dropped.
void DropUnused(Engine::ResourceCache& cache)
{
    // Templates stay: their identity is the identity of the file for the whole run.
    std::erase_if(cache.assets, [](const auto& entry) { return entry.second && entry.second.use_count() == 1; });
    // Comes after the assets, so a tree shared only by an asset just dropped is down to a count of
    // 1 and goes in the same call.
    std::erase_if(cache.json, [](const auto& entry) { return entry.second && entry.second.use_count() == 1; });
}

} // namespace

void Resources::UnloadUnusedAssets()
{
    Engine::ResourceCache& cache = Engine::Get().Cache();
    // Counts calls, whether or not anything is dropped.
    ++cache.unloadCount;
    DropUnused(cache);
}

int Resources::UnloadUnusedAssetsCount()
{
    return Engine::Get().Cache().unloadCount;
}

// Drops the same entries as UnloadUnusedAssets; only the counter differs, so the two kinds of call
// can be told apart.
void Memory::CollectGarbage()
{
    Engine::ResourceCache& cache = Engine::Get().Cache();
    ++cache.collectCount;
    DropUnused(cache);
}

int Memory::CollectGarbageCount()
{
    return Engine::Get().Cache().collectCount;
}

} // namespace engine
