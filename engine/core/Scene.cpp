/*
 * Answers questions about a scene by looking its handle up in the current engine on each call, so
 * a handle holds no pointer that could dangle. Without an engine or a match, the answers fall back
 * to false, empty or null.
 */
#include "engine/core/Scene.h"

#include "engine/core/Engine.h"

namespace engine {

namespace {

const Engine::SceneData* Data(int handle)
{
    const Engine* engine = Engine::Current();
    return engine ? engine->FindScene(handle) : nullptr;
}

} // namespace

bool Scene::IsValid() const
{
    return Data(handle) != nullptr;
}

bool Scene::IsLoaded() const
{
    const Engine::SceneData* data = Data(handle);
    return data && data->loaded;
}

const std::string& Scene::GetName() const
{
    // Static because the returned reference has to outlive the call.
    static const std::string kNone;
    const Engine::SceneData* data = Data(handle);
    return data ? data->name : kNone;
}

const std::vector<SceneObject*>& Scene::GetRootObjects() const
{
    static const std::vector<SceneObject*> kNone;
    const Engine::SceneData* data = Data(handle);
    return data ? data->roots : kNone;
}

SceneObject* Scene::FindRoot(std::string_view name) const
{
    for (SceneObject* root : GetRootObjects()) {
        if (root->GetName() == name) {
            return root;
        }
    }
    return nullptr;
}

} // namespace engine
