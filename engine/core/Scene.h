#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

enum class LoadSceneMode {
    Single,   // every object not kept across scene changes goes first
    Additive, // the scene joins those already loaded
};

// A handle to a loaded scene. It stays valid to hold after the scene is gone: it then reads as
// not loaded, with an empty name and no root objects.
struct Scene {
    int handle = 0;

    bool IsValid() const;
    bool IsLoaded() const;
    const std::string& GetName() const;
    // The root objects in their order.
    const std::vector<SceneObject*>& GetRootObjects() const;
    // The first root object named name, or null.
    SceneObject* FindRoot(std::string_view name) const;

    bool operator==(const Scene& other) const { return handle == other.handle; }
};

// Builds a scene's objects, the way a designer lays them out in an editor: objects created while
// it runs belong to the scene being built.
using SceneBuilder = std::function<void(Scene scene)>;

} // namespace engine
