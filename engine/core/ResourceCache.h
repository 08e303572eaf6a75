#pragma once

// The engine's per-run caches behind Resources; only the core's own files include this.

#include "engine/core/Engine.h"

#include <map>
#include <memory>
#include <string>

namespace engine {

struct Engine::ResourceCache {
    // Key: type name + '|' + path. A null entry is a load that failed and was logged once.
    std::map<std::string, std::shared_ptr<const void>, std::less<>> assets;
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> json;
    std::map<std::string, Ref<SceneObject>, std::less<>> templates;
    int unloadCount = 0;
    int collectCount = 0;
};

} // namespace engine
