/*
 * Runs the frame and keeps the scenes, objects, routines and systems that it walks. Scene changes
 * and destructions are queued by LoadScene, UnloadScene and RequestDestroy and carried out at
 * fixed points of Step. Hooks can change the lists while these are being walked, so the walks go
 * by index, and entries removed from the component, routine and system lists are blanked first and
 * erased later. m_Objects owns the objects, which own their components; m_Components and the
 * scenes' root lists hold plain pointers, which must be cleared before what they point to is
 * freed.
 */
#include "engine/core/Engine.h"

#include "engine/core/Log.h"
#include "engine/core/ResourceCache.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace engine {

namespace {

// Engines nest: a new one remembers the engine that was current and its destructor puts that one
// back, so they must be destroyed in reverse order of creation.
Engine* g_Current = nullptr;

// Game time compares against waits with a little slack: sixty steps of 1/60 s add up to a hair
// under one second in floating point.
constexpr double kTimeSlack = 1e-6;

// The first active object named name in object's subtree, depth first. An inactive object that
// comes first does not hide an active one of the same name further on.
SceneObject* FindActive(SceneObject* object, std::string_view name)
{
    // An inactive object ends the search of its whole subtree, as nothing below it can be active
    // in the hierarchy.
    if (!object->IsActiveInHierarchy()) {
        return nullptr;
    }
    if (object->GetName() == name) {
        return object;
    }
    for (SceneObject* child : object->Children()) {
        if (SceneObject* found = FindActive(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

Engine::Engine(std::unique_ptr<Platform> platform, EngineSettings settings)
    : m_Platform(std::move(platform))
    , m_Settings(settings)
    , m_Cache(std::make_unique<ResourceCache>())
    , m_Previous(g_Current)
{
    g_Current = this;
    m_Time.fixedDelta = settings.fixedDeltaTime;
    // This scene stands outside normal loading: UnloadScene ignores it, a Single load spares it,
    // and LoadedScenes lists it only while it has root objects.
    m_PersistentScene = NewScene("DontDestroyOnLoad");
    FindScene(m_PersistentScene)->loaded = true;
}

Engine::~Engine()
{
    // Routines end before the destruction hooks run. The hooks may start new ones, so the list is
    // emptied a second time after them.
    for (RoutineEntry& entry : m_Routines) {
        if (entry.handle) {
            entry.handle.destroy();
        }
    }
    m_Routines.clear();

    // The end of the application: every live object's destruction hooks run, scene by scene.
    for (size_t i = 0; i < m_Scenes.size(); ++i) {
        // A copy, because hooks may add or remove roots while this loop runs.
        const std::vector<SceneObject*> roots = m_Scenes[i]->roots;
        for (SceneObject* root : roots) {
            RunDestroyHooks(root);
        }
    }
    for (RoutineEntry& entry : m_Routines) {
        if (entry.handle) {
            entry.handle.destroy();
        }
    }
    m_Routines.clear();
    m_Components.clear();
    // Objects go before the modules, systems and cache, so their destructors still find those in
    // place. g_Current is put back last, so Engine::Get works throughout.
    m_Objects.clear();
    while (!m_Modules.empty()) {
        // Unlisted before it goes, so that nothing it frees finds it half destroyed.
        std::unique_ptr<EngineModule> module = std::move(m_Modules.back().module);
        m_ModuleSlots[m_Modules.back().slot] = nullptr;
        m_Modules.pop_back();
        module.reset();
    }
    m_Systems.clear();
    m_Cache.reset();
    g_Current = m_Previous;
}

// Hands out the next number from a counter shared by the whole process, so a slot means the same
// in every engine. The counter is atomic, so two threads never get the same slot.
size_t detail::NewModuleSlot()
{
    static std::atomic<size_t> next{0};
    return next++;
}

Engine* Engine::Current()
{
    return g_Current;
}

// The caller must know that an engine exists: with NDEBUG defined the assertion is gone and
// nothing checks the pointer. Current returns null in that case.
Engine& Engine::Get()
{
    assert(g_Current && "no engine is running: create an engine::Engine first");
    return *g_Current;
}

// The frame ---------------------------------------------------------------------------------------

void Engine::Step()
{
    StepClocks();
    // Scenes are built ahead of the start step, so the active, enabled components of a new scene
    // get OnStart and their first OnUpdate in the same frame.
    StepSceneRequests();
    StepFixed();
    StepStarts();
    StepUpdates();
    StepRoutines();
    RunSystems(Phase::Tweens);
    RunSystems(Phase::Tasks);
    // What the steps above asked to destroy is gone before the late, derived and render systems
    // look at the scene. A request made by those systems waits for the next frame's flush.
    FlushDestroyed();
    RunSystems(Phase::LateFrame);
    RunSystems(Phase::Derived);
    RunSystems(Phase::Render);
    m_Platform->Render();
}

void Engine::StepClocks()
{
    m_Input.BeginFrame();
    m_Platform->BeginFrame(m_Input, m_Screen);
    const double now = m_Platform->Now();
    // The first frame has no earlier reading to subtract, so its delta is 0. A clock that runs
    // backwards also gives 0, never a negative delta.
    m_Time.unscaledDelta = m_FirstFrame ? 0.0 : std::max(0.0, now - m_Time.unscaledTime);
    m_FirstFrame = false;
    m_Time.realtime = now;
    m_Time.unscaledTime = now;
    // The cap applies before the time scale: with a maximum of 0.1 s and a scale of 2, a stall of
    // 0.5 s advances the game by 0.2 s.
    m_Time.gameDelta = std::min(m_Time.unscaledDelta, m_Settings.maximumDeltaTime) * m_Time.timeScale;
    m_Time.gameTime += m_Time.gameDelta;
    ++m_Time.frameCount;
}

void Engine::StepFixed()
{
    // Runs as many whole steps as game time has room for and leaves the rest for later frames.
    // With a step of 0.02 s and game time moving from 0 to 0.05 s, it runs at 0.02 and 0.04.
    // fixedDelta must be above zero, or the loop would not end.
    while (m_Time.fixedTime + m_Time.fixedDelta <= m_Time.gameTime + kTimeSlack) {
        m_Time.fixedTime += m_Time.fixedDelta;
        RunSystems(Phase::FixedStep);
    }
}

void Engine::StepStarts()
{
    // The list is compacted in place while it is walked. Say A, B and C wait, A starts and its
    // hook adds D, B is inactive and C is gone: B moves to index 0, D follows from index 3 to
    // index 1, and the size becomes 2.
    const size_t count = m_PendingStart.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        // Copied out of the list, because a start hook may add components and so reallocate it.
        const Ref<Component> ref = m_PendingStart[i];
        Component* component = ref.Get();
        if (!component || component->m_Started) {
            continue;
        }
        if (!component->m_Created || !component->IsActiveAndEnabled()) {
            // Inactive or disabled components stay in the list and are checked again each frame
            // until they can start.
            m_PendingStart[kept++] = ref;
            continue;
        }
        component->m_Started = true;
        component->RunHook(&Component::OnStart, "OnStart");
    }
    // Components added by start hooks wait behind the ones kept, for the next frame.
    const size_t added = m_PendingStart.size() - count;
    // Copying forwards is correct although the ranges may overlap, since kept is never greater
    // than count.
    for (size_t k = 0; k < added; ++k) {
        m_PendingStart[kept + k] = m_PendingStart[count + k];
    }
    m_PendingStart.resize(kept + added);
}

void Engine::StepUpdates()
{
    // Components added during the walk have not started and are skipped until they have.
    const size_t count = m_Components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* component = m_Components[i];
        // An entry is null where a scene destroyed earlier in the frame took its component with
        // it; the list is compacted later, in FlushDestroyed.
        if (component && component->m_Started && component->m_Enabled && component->m_Object->m_ActiveInHierarchy) {
            component->RunHook(&Component::OnUpdate, "OnUpdate");
        }
    }
}

void Engine::StepRoutines()
{
    // Routines started during this walk have already run to their first wait in AddRoutine, so
    // they are first looked at in the next frame.
    const size_t count = m_Routines.size();
    for (size_t i = 0; i < count; ++i) {
        const Routine::Handle handle = m_Routines[i].handle;
        if (!handle) {
            continue;
        }
        const Component* owner = m_Routines[i].owner.Get();
        // The object's activity decides, not the component's enabled flag: a disabled component's
        // routines go on. Once the object is found inactive here the routine ends for good, and
        // activating the object again does not bring it back.
        if (!owner || !owner->m_Object->m_ActiveInHierarchy || m_Routines[i].cancelled) {
            handle.destroy();
            m_Routines[i].handle = {};
            continue;
        }
        const Routine::promise_type& wait = handle.promise();
        // Both conditions must hold, so a wait whose time has come still waits for its wakeFrame.
        // With the slack, a wakeTime of 1.0 is due at a game time of 0.9999999.
        const bool due = m_Time.frameCount >= wait.wakeFrame
            && (!wait.waitsForTime || m_Time.gameTime + kTimeSlack >= wait.wakeTime);
        if (!due) {
            continue;
        }
        // Saved and restored rather than cleared, because a routine may start another one, which
        // AddRoutine resumes inside this one.
        const Routine::Handle previous = m_Resuming;
        m_Resuming = handle;
        handle.resume();
        m_Resuming = previous;
        // The vector may have grown while the routine ran: index again.
        if (handle.done() || m_Routines[i].cancelled) {
            handle.destroy();
            m_Routines[i].handle = {};
        }
    }
    // Blanked entries are erased only after the walk, so that the indices held here and in
    // AddRoutine stay valid while routines run.
    std::erase_if(m_Routines, [](const RoutineEntry& entry) { return !entry.handle; });
}

void Engine::RunSystems(Phase phase)
{
    // A system may add or remove systems while it runs (a module made at first use): new ones
    // wait for the next walk, removed ones are marked and go after it, and the running step is a
    // copy, so the list may grow under it.
    const SystemWalk walk(*this);
    const size_t count = m_Systems.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_Systems[i].id != 0 && m_Systems[i].phase == phase) {
            try {
                const std::function<void()> step = m_Systems[i].step;
                step();
            } catch (...) {
                Log::WriteCaught(Format("System '{0}' failed", m_Systems[i].name));
            }
        }
    }
}

// Counts the walks in progress, nested ones included. As a scope object it lowers the count even
// when an exception leaves the walk.
Engine::SystemWalk::SystemWalk(Engine& engine)
    : m_Engine(engine)
{
    ++m_Engine.m_SystemWalks;
}

Engine::SystemWalk::~SystemWalk()
{
    if (--m_Engine.m_SystemWalks == 0) {
        // Marked entries are erased when the outermost walk ends; erasing in an inner one would
        // shift the entries under the outer one's index.
        std::erase_if(m_Engine.m_Systems, [](const SystemEntry& entry) { return entry.id == 0; });
    }
}

int Engine::AddSystem(Phase phase, std::function<void()> step, std::string_view name)
{
    // Id 0 marks a removed entry, so no system may be given it. Systems of one phase run in the
    // order in which they were added.
    const int id = m_NextSystemId++;
    m_Systems.push_back({id, phase, std::move(step), name});
    return id;
}

void Engine::RemoveSystem(int id)
{
    for (SystemEntry& entry : m_Systems) {
        if (entry.id == id) {
            // During a walk the mark alone keeps the system from running again. An unknown id
            // matches nothing.
            entry.id = 0;
        }
    }
    if (m_SystemWalks == 0) {
        std::erase_if(m_Systems, [](const SystemEntry& entry) { return entry.id == 0; });
    }
}

// Scenes ---------------------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, SceneBuilder builder)
{
    // Registering a name a second time replaces its builder.
    m_Builders[std::move(name)] = std::move(builder);
}

bool Engine::CanLoadScene(std::string_view name) const
{
    return m_Builders.find(name) != m_Builders.end();
}

void Engine::LoadScene(std::string_view name, LoadSceneMode mode)
{
    if (!CanLoadScene(name)) {
        Log::Format("Scene '{0}' couldn't be loaded: it is not in the build's scene list", name);
        return;
    }
    // Nothing is built or destroyed yet: StepSceneRequests takes the requests in order, so the
    // caller's own scene lives on until then.
    m_SceneRequests.push_back({false, std::string(name), mode, 0});
}

void Engine::UnloadScene(Scene scene)
{
    const SceneData* data = FindScene(scene.handle);
    if (!data || scene.handle == m_PersistentScene) {
        return;
    }
    m_SceneRequests.push_back({true, {}, LoadSceneMode::Single, scene.handle});
}

void Engine::StepSceneRequests()
{
    if (m_SceneRequests.empty()) {
        return;
    }
    // Requests made while these complete wait for the next frame.
    std::swap(m_SceneRequests, m_SceneRequestsInWork);
    for (size_t i = 0; i < m_SceneRequestsInWork.size(); ++i) {
        const SceneRequest request = m_SceneRequestsInWork[i];
        if (request.unload) {
            // An earlier request, such as a Single load, may already have destroyed the scene;
            // then no unloaded event is raised.
            if (FindScene(request.handle)) {
                DestroyScene(request.handle);
                m_SceneUnloaded.Raise(Scene{request.handle});
            }
            continue;
        }
        auto builder = m_Builders.find(request.name);
        if (builder == m_Builders.end()) {
            continue;
        }
        if (request.mode == LoadSceneMode::Single) {
            // The handles are collected first because DestroyScene erases from m_Scenes, which
            // would break a loop over it. Scenes replaced this way raise no unloaded event.
            std::vector<int> doomed;
            for (const auto& scene : m_Scenes) {
                if (scene->handle != m_PersistentScene) {
                    doomed.push_back(scene->handle);
                }
            }
            for (int handle : doomed) {
                DestroyScene(handle);
            }
        }
        const int handle = NewScene(request.name);
        // An additive scene becomes the active one only when there is none.
        if (request.mode == LoadSceneMode::Single || m_ActiveScene == 0) {
            m_ActiveScene = handle;
        }
        const int outerBuilding = m_BuildingScene;
        m_BuildingScene = handle;
        // Holds back the OnCreate hooks until the builder is done, so that they can find objects
        // laid out after their own.
        BeginCreationBatch();
        try {
            // A copy, so that a builder that registers its own name again does not replace the
            // function that is running.
            const SceneBuilder build = builder->second;
            build(Scene{handle});
        } catch (...) {
            Log::WriteCaught(Format("Scene '{0}': its builder failed, so the scene has only what it built", request.name));
        }
        // Set before the creation hooks run, so they already see this scene in LoadedScenes.
        FindScene(handle)->loaded = true;
        // The hooks run while m_BuildingScene still names this scene, so what they create lands in
        // it. The loaded event follows once they are done.
        EndCreationBatch();
        m_BuildingScene = outerBuilding;
        m_SceneLoaded.Raise(Scene{handle}, request.mode);
    }
    m_SceneRequestsInWork.clear();
}

int Engine::NewScene(std::string name)
{
    // Each SceneData has its own allocation, so a pointer from FindScene stays valid while
    // m_Scenes grows. DestroyScene relies on this when hooks make a new scene.
    auto scene = std::make_unique<SceneData>();
    scene->handle = m_NextSceneHandle++;
    scene->name = std::move(name);
    const int handle = scene->handle;
    m_Scenes.push_back(std::move(scene));
    return handle;
}

Engine::SceneData* Engine::FindScene(int handle) const
{
    if (handle == 0) {
        return nullptr;
    }
    for (const auto& scene : m_Scenes) {
        if (scene->handle == handle) {
            return scene.get();
        }
    }
    return nullptr;
}

void Engine::DestroyScene(int handle)
{
    SceneData* scene = FindScene(handle);
    if (!scene) {
        return;
    }
    // Destruction hooks may create objects in the scene as it goes: those go with it, instead of
    // living on in no scene.
    while (!scene->roots.empty()) {
        // The front is read anew each time, since hooks may add or remove roots.
        DestroyObjectNow(scene->roots.front());
    }
    std::erase_if(m_Scenes, [handle](const auto& s) { return s->handle == handle; });
    if (m_ActiveScene == handle) {
        // The earliest remaining scene takes over, leaving out the persistent one. With scenes 2
        // and 3 beside it, destroying the active scene 2 makes 3 active; with none left the handle
        // is 0.
        m_ActiveScene = 0;
        for (const auto& s : m_Scenes) {
            if (s->handle != m_PersistentScene) {
                m_ActiveScene = s->handle;
                break;
            }
        }
    }
}

void Engine::LoadedScenes(std::vector<Scene>& out) const
{
    for (const auto& scene : m_Scenes) {
        // A scene whose builder is still running is not listed. Results are added to out, which is
        // not emptied first.
        if (scene->loaded && (scene->handle != m_PersistentScene || !scene->roots.empty())) {
            out.push_back(Scene{scene->handle});
        }
    }
}

int Engine::CreationSceneHandle() const
{
    // The scene being built comes before the active one, so an additive load keeps its objects to
    // itself.
    if (m_BuildingScene != 0) {
        return m_BuildingScene;
    }
    if (m_ActiveScene == 0) {
        // Objects made before any scene load (a test, a tool) go to a scene of their own.
        Engine* self = const_cast<Engine*>(this);
        // From here on this is an ordinary active scene: the next Single load destroys it and its
        // objects.
        self->m_ActiveScene = self->NewScene("Untitled");
        self->FindScene(m_ActiveScene)->loaded = true;
    }
    return m_ActiveScene;
}

void Engine::SetRootOf(SceneObject* object, int sceneHandle, int index)
{
    SceneData* scene = FindScene(sceneHandle);
    // The object takes the handle even when no such scene exists; it is then in no root list.
    object->SetSceneHandle(sceneHandle);
    if (!scene) {
        return;
    }
    auto& roots = scene->roots;
    // A negative index, or one at or past the end, appends. With three roots, index 1 puts the
    // object between the first and the second.
    if (index < 0 || index >= static_cast<int>(roots.size())) {
        roots.push_back(object);
    } else {
        roots.insert(roots.begin() + index, object);
    }
}

void Engine::RemoveRoot(SceneObject* object)
{
    // The list is found through the object's own handle, so a move between scenes must call this
    // before SetRootOf changes the handle.
    if (SceneData* scene = FindScene(object->m_SceneHandle)) {
        std::erase(scene->roots, object);
    }
}

SceneObject* Engine::FindObject(std::string_view name) const
{
    // Scenes are searched in creation order, so the persistent scene comes first and its objects
    // win over others of the same name.
    for (const auto& scene : m_Scenes) {
        for (SceneObject* root : scene->roots) {
            if (SceneObject* found = FindActive(root, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Objects and components ---------------------------------------------------------------------------

void Engine::AdoptObject(std::unique_ptr<SceneObject> object, int sceneHandle)
{
    SceneObject* raw = object.get();
    // The index lets DeleteTree find the object in the store without a search. It must be updated
    // whenever the store moves the object.
    raw->m_StoreIndex = m_Objects.size();
    m_Objects.push_back(std::move(object));
    if (sceneHandle != 0) {
        SetRootOf(raw, sceneHandle);
    }
}

void Engine::RegisterComponent(Component* component)
{
    // Transforms are in neither list and so get no OnStart or OnUpdate. Their update index stays
    // -1, which the deletion code checks for.
    if (dynamic_cast<Transform*>(component)) {
        return;
    }
    component->m_UpdateIndex = static_cast<int>(m_Components.size());
    m_Components.push_back(component);
    m_PendingStart.push_back(component);
}

void Engine::RequestCreate(Component* component)
{
    const SceneObject* object = component->m_Object;
    // A component on an inactive object is not remembered here: the request has to be made again
    // when the object becomes active.
    if (component->m_Created || !object || object->m_IsTemplate || !object->m_ActiveInHierarchy) {
        return;
    }
    if (!m_BatchStarts.empty()) {
        m_CreateQueue.push_back(component);
        return;
    }
    RunCreate(component);
}

void Engine::RunCreate(Component* component)
{
    // Checked again because a component may be queued twice within one batch.
    if (component->m_Created) {
        return;
    }
    // Set before the hook, so that a request made from inside it does not run it a second time.
    component->m_Created = true;
    component->RunHook(&Component::OnCreate, "OnCreate");
}

void Engine::BeginCreationBatch()
{
    // Remembers where this batch begins in the queue, so batches can nest.
    m_BatchStarts.push_back(m_CreateQueue.size());
}

void Engine::EndCreationBatch()
{
    const size_t start = m_BatchStarts.back();
    m_BatchStarts.pop_back();
    // Inside an open outer batch (a scene being built) the outer one runs these: a copy placed by
    // a scene builder belongs to the scene and may look up objects laid out after it.
    if (!m_BatchStarts.empty()) {
        return;
    }
    // Hooks may queue more while these run: those run here too, in order.
    for (size_t i = start; i < m_CreateQueue.size(); ++i) {
        Component* component = m_CreateQueue[i].Get();
        // A component whose object was deactivated meanwhile is dropped from the queue with
        // m_Created still false, so a later request can run its hook.
        if (component && component->m_Object->m_ActiveInHierarchy) {
            RunCreate(component);
        }
    }
    // A batch opened by one of these hooks starts at the queue's end at that moment and cuts it
    // back to there, which leaves this walk's entries in place.
    m_CreateQueue.resize(start);
}

void Engine::RequestDestroy(Object* target)
{
    if (auto* object = dynamic_cast<SceneObject*>(target)) {
        // The flag keeps a target from being queued twice.
        if (object->m_DestroyRequested) {
            return;
        }
        object->m_DestroyRequested = true;
    } else if (auto* component = dynamic_cast<Component*>(target)) {
        if (dynamic_cast<Transform*>(component)) {
            Log::Write("A transform can't be destroyed on its own: destroy its object instead");
            return;
        }
        if (component->m_DestroyRequested) {
            return;
        }
        component->m_DestroyRequested = true;
    } else {
        // A null target ends here too, since dynamic_cast of null gives null.
        return;
    }
    m_DestroyQueue.push_back(target);
}

void Engine::FlushDestroyed()
{
    // Hooks may destroy more: the walk takes what they add.
    for (size_t i = 0; i < m_DestroyQueue.size(); ++i) {
        // The reference is null when something earlier in the queue took the target along, as when
        // a parent is queued ahead of its child.
        Object* target = m_DestroyQueue[i].Get();
        if (auto* object = dynamic_cast<SceneObject*>(target)) {
            DestroyObjectNow(object);
        } else if (auto* component = dynamic_cast<Component*>(target)) {
            DestroyComponentNow(component);
        }
    }
    m_DestroyQueue.clear();
    if (m_ComponentHoles) {
        // Done here because no walk over m_Components is in progress; moving entries during
        // StepUpdates would make it skip components.
        CompactComponents();
    }
}

void Engine::DestroyObjectNow(SceneObject* object)
{
    const Ref<SceneObject> ref(object);
    RunDestroyHooks(object);
    if (!ref.Get()) {
        return; // a hook took it already
    }
    if (object->m_Parent) {
        std::erase(object->m_Parent->m_Children, object);
        object->m_Parent = nullptr;
    } else {
        RemoveRoot(object);
    }
    DeleteTree(object);
}

void Engine::RunDestroyHooks(SceneObject* object)
{
    if (object->m_DestroyHooksRan) {
        return;
    }
    // Set first, so that a hook leading back to this object does not start the hooks over.
    object->m_DestroyHooksRan = true;
    // An object's own components get their hooks before its children do. The size is read on each
    // pass, as a hook may add components.
    for (size_t i = 0; i < object->m_Components.size(); ++i) {
        Component* component = object->m_Components[i].get();
        StopRoutines(component);
        if (component->m_Created && !component->m_DestroyHookRan) {
            component->m_DestroyHookRan = true;
            component->RunHook(&Component::OnDestroy, "OnDestroy");
        }
    }
    // A hook may move children out of the tree: every child that was there gets its hooks.
    const std::vector<SceneObject*> children = object->m_Children;
    for (SceneObject* child : children) {
        RunDestroyHooks(child);
    }
}

void Engine::DeleteTree(SceneObject* object)
{
    const std::vector<SceneObject*> children = object->m_Children;
    for (SceneObject* child : children) {
        DeleteTree(child);
    }
    for (const auto& component : object->m_Components) {
        // Stopped again, because a destruction hook may have started routines after the first
        // stop.
        StopRoutines(component.get());
        if (component->m_UpdateIndex >= 0) {
            // Blanked rather than erased, so that the indices stored in the other components stay
            // right until CompactComponents.
            m_Components[static_cast<size_t>(component->m_UpdateIndex)] = nullptr;
            component->m_UpdateIndex = -1;
            m_ComponentHoles = true;
        }
    }
    // Swap the last object into this one's place in the store.
    const size_t index = object->m_StoreIndex;
    // The index is read after the children have gone, because their removal may have moved this
    // object. For index 1 of 5, the last object moves from 4 to 1 and takes that index; the pop
    // then frees the object being deleted.
    if (index + 1 != m_Objects.size()) {
        std::swap(m_Objects[index], m_Objects.back());
        m_Objects[index]->m_StoreIndex = index;
    }
    m_Objects.pop_back();
}

void Engine::DestroyComponentNow(Component* component)
{
    SceneObject* object = component->m_Object;
    StopRoutines(component);
    if (component->m_Created && !component->m_DestroyHookRan) {
        component->m_DestroyHookRan = true;
        component->RunHook(&Component::OnDestroy, "OnDestroy");
    }
    if (component->m_UpdateIndex >= 0) {
        m_Components[static_cast<size_t>(component->m_UpdateIndex)] = nullptr;
        component->m_UpdateIndex = -1;
        m_ComponentHoles = true;
    }
    // This frees the component, so its place in the update list has to be cleared before.
    std::erase_if(object->m_Components, [component](const auto& owned) { return owned.get() == component; });
}

void Engine::CompactComponents()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Components.size(); ++i) {
        if (Component* component = m_Components[i]) {
            // Order is kept, so components go on updating in creation order: A, null, C becomes A
            // at 0 and C at 1.
            component->m_UpdateIndex = static_cast<int>(kept);
            m_Components[kept++] = component;
        }
    }
    m_Components.resize(kept);
    m_ComponentHoles = false;
}

// Routines --------------------------------------------------------------------------------------------

void Engine::AddRoutine(Routine::Handle handle, Component* owner)
{
    // Listed before its first run, so that StopRoutines can find and mark it if its own code stops
    // the component's routines.
    m_Routines.push_back({handle, owner, false});
    const size_t index = m_Routines.size() - 1;
    // A routine runs at once up to its first wait.
    const Routine::Handle previous = m_Resuming;
    m_Resuming = handle;
    handle.resume();
    m_Resuming = previous;
    // The entry is looked up by index because routines started meanwhile may have reallocated the
    // list.
    if (handle.done() || m_Routines[index].cancelled) {
        handle.destroy();
        m_Routines[index].handle = {};
    }
}

void Engine::StopRoutines(const Component* owner)
{
    for (RoutineEntry& entry : m_Routines) {
        if (!entry.handle || entry.owner.Get() != owner) {
            continue;
        }
        if (m_Resuming) {
            // A routine is running: this one, or one that started the running one, may be in the
            // middle of its code. It ends where the engine next holds it suspended.
            entry.cancelled = true;
        } else {
            // No routine is running, so the frame is suspended and can be destroyed at once. The
            // blank entry stays until StepRoutines erases it.
            entry.handle.destroy();
            entry.handle = {};
        }
    }
}

} // namespace engine
