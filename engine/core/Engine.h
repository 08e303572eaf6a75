#pragma once

#include "engine/core/Event.h"
#include "engine/core/Input.h"
#include "engine/core/Platform.h"
#include "engine/core/Ref.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/ScreenMetrics.h"
#include "engine/core/Time.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
class SceneObject;

// Points in the frame where modules outside the core (physics, tweens, tasks, rendering) do
// their work.
enum class Phase {
    FixedStep, // once per fixed physics step owed, after the scene operations
    Tweens,    // after the frame routines
    Tasks,     // after the tweens
    LateFrame, // after the deferred destruction: the poses of the frame (clip players, animators)
    Derived,   // after the late steps: what is worked out from those poses (UI layout, bends)
    Render,    // last: the frame's picture
};

// Per-engine state of a module or service (a physics world, the running tweens, the store). Made
// at first use through Engine::GetModule<T>() and destroyed with its engine, newest first, after
// every scene object has gone, so components may still reach their module while they are freed.
// Everything a run keeps lives in one, so a new engine is a new run and nothing outlives it.
class EngineModule {
public:
    virtual ~EngineModule() = default;
};

namespace detail {
// A number per module type, given out at the type's first use and the same in every engine: the
// module's place in the engine's table, so that a lookup is an index, never a type comparison
// (which compares type names as strings here).
size_t NewModuleSlot();
template <class T>
size_t ModuleSlot()
{
    static const size_t slot = NewModuleSlot();
    return slot;
}
} // namespace detail

struct EngineSettings {
    double fixedDeltaTime = 0.02;
    // A long stall (a dragged window, a debugger) advances game time by at most this much.
    double maximumDeltaTime = 1.0 / 3.0;
};

// The engine: owns every scene object and runs the frame. One engine is current at a time; the
// static facades (Time, Input, SceneManager, Resources ...) reach it through Current().
class Engine {
public:
    explicit Engine(std::unique_ptr<Platform> platform, EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();
    static Engine& Get();

    // One frame, always in this order:
    //  1. Clocks and input: the platform reports this frame's pointer, keys and screen size; real
    //     and unscaled time are read, game time advances by the unscaled delta (at most
    //     maximumDeltaTime) times the time scale, and the frame count goes up.
    //  2. Scene operations requested earlier complete, in request order: an unload destroys its
    //     scene; a load (a single-mode one first destroys every scene but the persistent one)
    //     builds the scene, runs its creation hooks and raises SceneLoaded. Requests made
    //     meanwhile wait for the next frame.
    //  3. Phase::FixedStep (physics), once per fixedDeltaTime of game time owed.
    //  4. Start hooks of the components that have not started.
    //  5. Per-frame steps of enabled components on active objects, in creation order.
    //  6. Frame routines that are due resume.
    //  7. Phase::Tweens.
    //  8. Phase::Tasks.
    //  9. Deferred destruction: what was destroyed goes, with its destruction hooks.
    // 10. Phase::LateFrame: the clip players and animators pose the frame.
    // 11. Phase::Derived: what follows from the poses, the UI layout and the bend deformers.
    // 12. Phase::Render, last: the renderer draws the frame as the steps above left it, and the
    //     platform presents it.
    // Within a phase, systems run in the order they were added; the phases keep the order above
    // whatever the order in which modules were made.
    void Step();

    Platform& GetPlatform() { return *m_Platform; }
    TimeState& GetTime() { return m_Time; }
    InputState& GetInput() { return m_Input; }
    ScreenState& GetScreen() { return m_Screen; }
    // Frames a second the platform paces the loop to; kept by the platform, which reads it.
    int TargetFrameRate() const { return m_Platform->TargetFrameRate(); }
    void SetTargetFrameRate(int fps) { m_Platform->SetTargetFrameRate(fps); }

    // The engine's instance of module T (T derives from EngineModule and is default-constructible;
    // its constructor may register systems with Engine::Get()).
    template <class T>
    T& GetModule();
    // The instance if it exists already, else null.
    template <class T>
    T* FindModule() const;
    // The current engine's module T, made at first use; null when no engine is running. For
    // facades of per-run services (the store, analytics, random ...), which then say what they do.
    template <class T>
    static T* CurrentModule();

    // Systems: a callback run at a phase of every frame. Returns an id for RemoveSystem. name (a
    // literal) says which system failed in the log line when the step throws.
    int AddSystem(Phase phase, std::function<void()> step, std::string_view name = "unnamed");
    void RemoveSystem(int id);

    // Scenes ---------------------------------------------------------------------------------------
    void RegisterScene(std::string name, SceneBuilder builder);
    bool CanLoadScene(std::string_view name) const;
    void LoadScene(std::string_view name, LoadSceneMode mode);
    void UnloadScene(Scene scene);
    Scene ActiveScene() const { return Scene{m_ActiveScene}; }
    Scene PersistentScene() const { return Scene{m_PersistentScene}; }
    // Loaded scenes in load order, the persistent one included when it holds objects.
    void LoadedScenes(std::vector<Scene>& out) const;
    Event<Scene, LoadSceneMode>& SceneLoaded() { return m_SceneLoaded; }
    Event<Scene>& SceneUnloaded() { return m_SceneUnloaded; }

    // Objects ----------------------------------------------------------------------------------------
    size_t ObjectCount() const { return m_Objects.size(); }
    // Live components of type T on active objects, enabled ones only, in creation order.
    template <class T>
    void FindComponents(std::vector<T*>& out) const;
    SceneObject* FindObject(std::string_view name) const;

    // Internal to the core's own classes --------------------------------------------------------
    struct SceneData;
    SceneData* FindScene(int handle) const;
    int CreationSceneHandle() const;
    void AdoptObject(std::unique_ptr<SceneObject> object, int sceneHandle);
    void RegisterComponent(Component* component);
    void RequestCreate(Component* component);
    void RequestDestroy(Object* target);
    void AddRoutine(Routine::Handle handle, Component* owner);
    void StopRoutines(const Component* owner);
    void BeginCreationBatch();
    void EndCreationBatch();
    // A creation batch for as long as the scope lasts, closed however the scope ends.
    class CreationBatch {
    public:
        explicit CreationBatch(Engine& engine)
            : m_Engine(engine)
        {
            m_Engine.BeginCreationBatch();
        }
        ~CreationBatch() { m_Engine.EndCreationBatch(); }
        CreationBatch(const CreationBatch&) = delete;
        CreationBatch& operator=(const CreationBatch&) = delete;

    private:
        Engine& m_Engine;
    };
    void SetRootOf(SceneObject* object, int sceneHandle, int index = -1);
    void RemoveRoot(SceneObject* object);

    struct ResourceCache;
    ResourceCache& Cache() { return *m_Cache; }

    struct SceneData {
        int handle = 0;
        std::string name;
        std::vector<SceneObject*> roots;
        bool loaded = false;
    };

private:
    // Resources drops a template that failed half built at once: it was never live, so nothing
    // waits for the end of the frame.
    friend class Resources;

    // Skips deferred destruction: only for the core's own use at safe points.
    void DestroyObjectNow(SceneObject* object);

    struct SceneRequest {
        bool unload = false;
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        int handle = 0;
    };
    struct RoutineEntry {
        Routine::Handle handle;
        Ref<Component> owner;
        bool cancelled = false;
    };
    struct SystemEntry {
        int id;
        Phase phase;
        std::function<void()> step;
        std::string_view name;
    };

    void StepClocks();
    void StepSceneRequests();
    void StepFixed();
    void StepStarts();
    void StepUpdates();
    void StepRoutines();
    void RunSystems(Phase phase);
    // Counts a walk of m_Systems under way for as long as it lasts, however it ends.
    class SystemWalk {
    public:
        explicit SystemWalk(Engine& engine);
        ~SystemWalk();
        SystemWalk(const SystemWalk&) = delete;
        SystemWalk& operator=(const SystemWalk&) = delete;

    private:
        Engine& m_Engine;
    };
    void FlushDestroyed();
    void RunCreate(Component* component);
    void RunDestroyHooks(SceneObject* object);
    void DestroyComponentNow(Component* component);
    void DeleteTree(SceneObject* object);
    void DestroyScene(int handle);
    void CompactComponents();
    int NewScene(std::string name);

    std::unique_ptr<Platform> m_Platform;
    EngineSettings m_Settings;
    TimeState m_Time;
    InputState m_Input;
    ScreenState m_Screen;
    bool m_FirstFrame = true;

    std::vector<std::unique_ptr<SceneObject>> m_Objects;
    std::vector<Component*> m_Components; // creation order; null where one was removed
    bool m_ComponentHoles = false;
    std::vector<Ref<Component>> m_PendingStart;
    std::vector<Ref<Component>> m_CreateQueue;
    std::vector<size_t> m_BatchStarts;
    std::vector<Ref<Object>> m_DestroyQueue;
    std::vector<RoutineEntry> m_Routines;
    Routine::Handle m_Resuming;
    std::vector<SystemEntry> m_Systems;
    int m_NextSystemId = 1;
    int m_SystemWalks = 0; // walks of m_Systems under way

    std::map<std::string, SceneBuilder, std::less<>> m_Builders;
    std::vector<std::unique_ptr<SceneData>> m_Scenes;
    std::vector<SceneRequest> m_SceneRequests;
    std::vector<SceneRequest> m_SceneRequestsInWork;
    int m_NextSceneHandle = 1;
    int m_ActiveScene = 0;
    int m_PersistentScene = 0;
    int m_BuildingScene = 0;
    Event<Scene, LoadSceneMode> m_SceneLoaded{"SceneManager.SceneLoaded"};
    Event<Scene> m_SceneUnloaded{"SceneManager.SceneUnloaded"};

    struct ModuleEntry {
        size_t slot;
        std::unique_ptr<EngineModule> module;
    };
    std::vector<ModuleEntry> m_Modules; // in creation order
    std::vector<EngineModule*> m_ModuleSlots; // by module slot; null where none was made

    std::unique_ptr<ResourceCache> m_Cache;
    Engine* m_Previous = nullptr;
};

// Scene management as game code calls it.
class SceneManager {
public:
    static void RegisterScene(std::string name, SceneBuilder builder) { Engine::Get().RegisterScene(std::move(name), std::move(builder)); }
    static bool CanLoadScene(std::string_view name) { return Engine::Get().CanLoadScene(name); }
    // Completes in the scene step of the next frame at the earliest. An unknown name is one log
    // line and nothing else.
    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single) { Engine::Get().LoadScene(name, mode); }
    static void UnloadSceneAsync(Scene scene) { Engine::Get().UnloadScene(scene); }
    static Scene GetActiveScene() { return Engine::Get().ActiveScene(); }
    static Event<Scene, LoadSceneMode>& SceneLoaded() { return Engine::Get().SceneLoaded(); }
};

} // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
T* Engine::FindModule() const
{
    const size_t slot = detail::ModuleSlot<T>();
    return slot < m_ModuleSlots.size() ? static_cast<T*>(m_ModuleSlots[slot]) : nullptr;
}

template <class T>
T& Engine::GetModule()
{
    static_assert(std::is_base_of_v<EngineModule, T>, "modules derive from EngineModule");
    if (T* existing = FindModule<T>()) {
        return *existing;
    }
    // Made before it is listed: a module's constructor may ask for the modules it stands on.
    auto module = std::make_unique<T>();
    T* raw = module.get();
    const size_t slot = detail::ModuleSlot<T>();
    if (slot >= m_ModuleSlots.size()) {
        m_ModuleSlots.resize(slot + 1, nullptr);
    }
    m_ModuleSlots[slot] = raw;
    m_Modules.push_back({slot, std::move(module)});
    return *raw;
}

template <class T>
T* Engine::CurrentModule()
{
    Engine* engine = Current();
    return engine ? &engine->GetModule<T>() : nullptr;
}

template <class T>
void Engine::FindComponents(std::vector<T*>& out) const
{
    for (Component* component : m_Components) {
        if (!component || !component->IsActiveAndEnabled()) {
            continue;
        }
        if (T* match = dynamic_cast<T*>(component)) {
            out.push_back(match);
        }
    }
}

} // namespace engine
