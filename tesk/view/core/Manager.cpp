/*
 * Scenes become screens here in two steps: Load and Add queue a request and start the way to a
 * scene load, and OnSceneLoaded later pairs the arriving scene's controller with its request,
 * pushes it on the stack and starts its show. When a transition or fade ends, control returns
 * through OnShown, OnHidden, OnFadedOut or OnFadedIn, which run the screen's hooks and then load,
 * unload or lower the input shield. These steps share one State held by the engine, and each entry
 * point fetches it through EnsureInitialized, so whichever call comes first starts the stack.
 */
#include "tesk/view/core/Manager.h"

#include "tesk/view/animation/SceneAnimation.h"
#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Templates.h"
#include "tesk/view/core/ManagerObject.h"
#include "tesk/view/core/Markers.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"

#include <cstdlib>
#include <deque>
#include <vector>

namespace Tesk::View {

// The manager's static state, one per run: it lives in the engine, so a new engine (a new run,
// as every test is) starts from a fresh, uninitialised manager.
struct Manager::State : engine::EngineModule {
    // An entry whose scene is gone stays in place and reads as null, so the size counts it too and
    // each use of an entry has to test it.
    std::vector<engine::Ref<Controller>> m_ControllerStack; // the back is the top
    std::deque<std::shared_ptr<Data>> m_DataQueue;
    bool m_LoadingActive = false;
    // Load writes this before the fade starts, and OnFadedOut reads it when the view is covered to
    // know which scene to load.
    std::optional<std::string> m_MainSceneName;
    engine::Ref<Controller> m_MainController;
    std::optional<std::string> m_LoadingSceneName;
    engine::Ref<Controller> m_LoadingController;
    glm::vec4 ShieldColor{0.0f};
    float SceneFadeInDuration = 0.0f;
    float SceneFadeOutDuration = 0.0f;
    float SceneAnimationDuration = 0.0f;
    engine::Ref<ManagerObject> Object;
    bool initialized = false;
};

// The module is in the engine before Initialize runs, so a call back into the manager during
// initialisation finds it and does not start a second one. Such a call can still see Object unset.
Manager::State& Manager::EnsureInitialized()
{
    engine::Engine& engine = engine::Engine::Get();
    if (State* state = engine.FindModule<State>()) {
        return *state;
    }
    State& state = engine.GetModule<State>();
    Initialize(state);
    return state;
}

void Manager::Initialize(State& state)
{
    // The stack and the queue exist empty already.
    engine::Application::SetTargetFrameRate(60);
    // Scenes become screens only through this subscription, so it has to exist before the first
    // scene is reported loaded; Controller::OnCreate starts the stack early for that reason.
    engine::SceneManager::SceneLoaded().Subscribe(&Manager::OnSceneLoaded);
    state.ShieldColor = glm::vec4(0.235f, 0.235f, 0.235f, 0.5f);
    state.SceneFadeOutDuration = kTransitionDuration;
    state.SceneFadeInDuration = 1.0f;
    state.SceneAnimationDuration = kTransitionDuration;
    state.initialized = true;

    // Must come before the template is looked up. Names already registered are left alone, so an
    // application's own "ManagerObject" or "Shield" takes precedence over the defaults.
    RegisterDefaultTemplates();
    engine::SceneObject* managerTemplate = engine::Resources::LoadTemplate("ManagerObject");
    if (!managerTemplate) {
        // Nothing of the screen stack can run without it: no shield, no fades, no cameras.
        engine::Log::Write("ManagerObject: the template is missing; the screen stack cannot start");
        std::exit(EXIT_FAILURE);
    }
    engine::SceneObject* instance = engine::SceneObject::Instantiate(managerTemplate);
    state.Object = instance->GetComponent<ManagerObject>();
    instance->SetName("ManagerObject");
    // Not fatal, unlike a missing template: the users of Object test it for null and go on without
    // shield or fades.
    if (!state.Object) {
        engine::Log::Write("ManagerObject: the template carries no ManagerObject component");
    }
}

// Screens ------------------------------------------------------------------------------------------

void Manager::Load(const std::string& sceneName, std::any data)
{
    State& state = EnsureInitialized();
    // Tested before anything is changed, so a scene that cannot be loaded leaves the queue, the
    // main scene name and the view as they were.
    if (!engine::SceneManager::CanLoadScene(sceneName)) {
        return;
    }
    state.m_DataQueue.push_back(std::make_shared<Data>(std::move(data), sceneName, Callback{}, Callback{}));
    // Reload passes this very string as sceneName; assigning it to itself leaves it intact.
    state.m_MainSceneName = sceneName;
    // The scene is not loaded yet: the fade-out ends in OnFadedOut, which does it. Without a
    // manager object that step is called directly, so the load still happens, just without a fade.
    if (ManagerObject* object = state.Object.Get()) {
        object->FadeOutScene();
    } else {
        OnFadedOut();
    }
}

void Manager::Reload()
{
    State& state = EnsureInitialized();
    if (state.m_MainSceneName && !state.m_MainSceneName->empty()) {
        Load(*state.m_MainSceneName, {});
    }
}

void Manager::Add(const std::string& sceneName, std::any data, Callback onShown, Callback onHidden)
{
    State& state = EnsureInitialized();
    if (!engine::SceneManager::CanLoadScene(sceneName)) {
        return;
    }
    // With nothing stacked there is nothing to cover; the screen then simply opens.
    if (Controller* top = TopController()) {
        top->OnLostFocus();
    }
    // Queued before the load starts, so that OnSceneLoaded finds the request however soon the
    // scene is reported.
    state.m_DataQueue.push_back(std::make_shared<Data>(std::move(data), sceneName, std::move(onShown), std::move(onHidden)));
    // Blocks input while the scene loads and the screen shows; OnShown lowers the shield again.
    if (ManagerObject* object = state.Object.Get()) {
        object->ShieldOn();
    }
    engine::SceneManager::LoadScene(sceneName, engine::LoadSceneMode::Additive);
}

void Manager::Close(bool immediately)
{
    State& state = EnsureInitialized();
    Controller* top = TopController();
    // A top whose scene is gone has nothing to hide, and a shield raised for it would never come
    // down again.
    if (state.m_ControllerStack.size() < 2 || !top) {
        return;
    }
    // The screen below is switched on before the top starts to leave, so that it is there to be
    // seen behind it.
    ActivatePreviousController(true);
    // Skips the transition and goes straight to its end: OnHidden runs the hooks, pops the stack
    // and refocuses the screen below.
    if (immediately) {
        OnHidden(top);
        return;
    }
    // A top still sliding back after an unfinished swipe drops this hide, and its slide-back tells
    // the stack nothing when it ends: a shield raised now would stay up for good.
    const SceneAnimation* animation = top->Animation.Get();
    const bool hideDropped = animation && animation->IsLocked() && !animation->ReportsToManager();
    if (ManagerObject* object = state.Object.Get(); object && !hideDropped) {
        object->ShieldOn();
    }
    // The closing screen stays on the stack during its hide; it is popped only in OnHidden.
    top->Hide(true);
}

void Manager::CloseTwice()
{
    State& state = EnsureInitialized();
    // With A, B, C stacked, B is removed first, leaving A, C, and Close then hides C above A. With
    // only two screens the one below is the main screen, which must stay, so this becomes a plain
    // Close.
    if (state.m_ControllerStack.size() >= 3) {
        RemovePreviousController();
    }
    Close(false);
}

// The loading screen ---------------------------------------------------------------------------------

const std::optional<std::string>& Manager::LoadingSceneName()
{
    return EnsureInitialized().m_LoadingSceneName;
}

void Manager::SetLoadingSceneName(std::string name)
{
    State& state = EnsureInitialized();
    // Stored before the load, because OnSceneLoaded recognises the loading screen by comparing its
    // controller's SceneName() with this name.
    state.m_LoadingSceneName = name;
    engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
}

void Manager::LoadingAnimation(bool active, std::any data)
{
    State& state = EnsureInitialized();
    Controller* loading = state.m_LoadingController.Get();
    // Until the loading scene has arrived, a call has no effect and is not remembered.
    if (!loading) {
        return;
    }
    // Also read by IsActiveShield, so the back key is held off while the loading screen is on.
    state.m_LoadingActive = active;
    loading->GetSceneObject()->SetActive(active);
    if (active) {
        loading->OnActive(data);
    }
}

// The scene-loaded handler ------------------------------------------------------------------------------

Controller* Manager::GetController(engine::Scene scene)
{
    // Looks only at the scene's root objects and takes the first controller found; a scene without
    // one is not treated as a screen.
    for (engine::SceneObject* root : scene.GetRootObjects()) {
        if (Controller* controller = root->GetComponent<Controller>()) {
            return controller;
        }
    }
    return nullptr;
}

void Manager::OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode)
{
    State& state = EnsureInitialized();
    Controller* controller = GetController(scene);
    if (!controller) {
        return;
    }
    if (state.m_LoadingSceneName && controller->SceneName() == *state.m_LoadingSceneName) {
        controller->SetupCanvas(kLoadingSortingOrder);
        // The loading screen never enters the stack or takes a request. It must be stored before
        // LoadingAnimation is called below, which returns early without it and would leave the
        // screen switched on.
        state.m_LoadingController = controller;
        // Keeps the loading screen alive when a main scene is loaded in Single mode.
        engine::SceneObject::KeepAcrossScenes(controller->GetSceneObject());
        LoadingAnimation(false, {});
        return;
    }
    // A Single load replaces the scenes of the stacked screens, so their entries are dropped
    // without hooks or unloading.
    if (mode == engine::LoadSceneMode::Single) {
        state.m_ControllerStack.clear();
    }
    engine::Resources::UnloadUnusedAssets();
    engine::Memory::CollectGarbage();

    // A scene that nobody requested, such as the first one of a run, gets an empty request of its
    // own, so the steps below need no special case.
    if (state.m_DataQueue.empty()) {
        state.m_DataQueue.push_back(std::make_shared<Data>(std::any{}, scene.GetName(), Callback{}, Callback{}));
    }
    std::shared_ptr<Data> request = state.m_DataQueue.front();
    state.m_DataQueue.pop_front();
    // Discards requests queued ahead of this scene's: with A, B waiting and B loaded, A is dropped
    // and B taken. If no name matches, the last request is used.
    while (request->sceneName != scene.GetName() && !state.m_DataQueue.empty()) {
        request = state.m_DataQueue.front();
        state.m_DataQueue.pop_front();
    }
    request->scene = scene;

    // Earlier screens move to the lower UI camera, leaving the top one to the new screen; the blur
    // is done before the top camera draws, so it affects only what lies beneath.
    for (const engine::Ref<Controller>& entry : state.m_ControllerStack) {
        if (Controller* stacked = entry.Get()) {
            stacked->SetupCanvasCamera(false);
        }
    }
    state.m_ControllerStack.push_back(controller);
    ToggleBlurEffect(controller);
    controller->SetData(request);
    // The size already includes this screen, so the orders run 0, 2, 4: the third screen gets 2 *
    // 3 - 2 = 4. The fiftieth would reach 98, the loading screen's own order. This comes before
    // CreateShield, which depends on the canvas's sorting order.
    controller->SetupCanvas(2 * static_cast<int>(state.m_ControllerStack.size()) - 2);
    controller->CreateShield();
    controller->OnActive(request->data);

    if (state.m_ControllerStack.size() == 1) {
        ManagerObject* object = state.Object.Get();
        // A main screen with its own camera needs no background camera. The marker added here
        // switches the background camera on again when the screen's camera is destroyed.
        if (engine::Camera* camera = controller->Camera()) {
            if (object) {
                object->ActivateBackgroundCamera(false);
            }
            if (!camera->GetSceneObject()->GetComponent<CameraDestroyer>()) {
                camera->GetSceneObject()->AddComponent<CameraDestroyer>();
            }
        }
        state.m_MainController = controller;
        // Applies when the first screen came up without Load; remembering its name lets Reload
        // work for it.
        if (!state.m_MainSceneName || state.m_MainSceneName->empty()) {
            state.m_MainSceneName = scene.GetName();
        }
        if (object) {
            // A main screen is revealed by the view's fade, not by its own transition, and hears
            // of the end through OnFadedIn.
            object->FadeInScene();
        }
        return;
    }
    SceneAnimation* animation = controller->Animation.Get();
    if (animation && animation->GetController() == controller) {
        animation->StartShow(true);
        return;
    }
    // Without a transition that answers to this screen nothing would ever end the show and the
    // input shield would stay up: the screen is shown at once instead.
    engine::Log::Format("Screen '{0}' is stacked above another without a transition that names its controller: it shows at once",
        scene.GetName());
    OnShown(controller);
}

// Ends of transitions and fades ---------------------------------------------------------------------------

void Manager::OnShown(Controller* controller)
{
    State& state = EnsureInitialized();
    if (!controller) {
        return;
    }
    controller->OnShown();
    if (const auto& request = controller->Data(); request && request->onShown) {
        // Runs a copy, so the function stays alive even if the callback causes the screen or its
        // request to be destroyed.
        const Callback onShown = request->onShown;
        onShown();
    }
    if (ManagerObject* object = state.Object.Get()) {
        object->ShieldOff();
    }
}

void Manager::OnHidden(Controller* controller)
{
    State& state = EnsureInitialized();
    if (controller) {
        // The screen's hook and the request's callback run before Unload, while the controller and
        // its scene still exist.
        controller->OnHidden();
        if (const auto& request = controller->Data(); request && request->onHidden) {
            const Callback onHidden = request->onHidden;
            onHidden();
        }
    }
    // Pops whatever is on top without comparing it with the controller passed in, so that
    // controller has to be the top screen.
    Unload();
    // This is now the screen that was below. The blur is worked out again from the shorter stack:
    // going from two screens to one turns it off.
    if (Controller* top = TopController()) {
        top->SetupCanvasCamera(true);
        top->OnReFocus();
        ToggleBlurEffect(top);
    }
    if (ManagerObject* object = state.Object.Get()) {
        object->ShieldOff();
    }
}

void Manager::OnFadedOut()
{
    State& state = EnsureInitialized();
    // The old main screen is told while it still exists, because the Single load below replaces
    // it. Screens stacked above it get no OnHidden.
    if (Controller* main = state.m_MainController.Get()) {
        main->OnHidden();
    }
    if (state.m_MainSceneName) {
        engine::SceneManager::LoadScene(*state.m_MainSceneName, engine::LoadSceneMode::Single);
    }
}

void Manager::OnFadedIn()
{
    State& state = EnsureInitialized();
    if (Controller* main = state.m_MainController.Get()) {
        main->OnShown();
    }
}

// Queries ---------------------------------------------------------------------------------------

void Manager::ToggleBlurEffect(Controller* controller)
{
    State& state = EnsureInitialized();
    ManagerObject* object = state.Object.Get();
    engine::SceneObject* blur = object ? object->BlurVolume() : nullptr;
    if (!blur) {
        return;
    }
    // One screen alone is never blurred; with two or more, the blur is on unless the given screen
    // is full-screen and hides what is below it.
    blur->SetActive(state.m_ControllerStack.size() >= 2 && controller && !controller->FullScreen);
}

bool Manager::IsActiveShield()
{
    State& state = EnsureInitialized();
    const ManagerObject* object = state.Object.Get();
    return (object && object->Active()) || state.m_LoadingActive;
}

Controller* Manager::TopController()
{
    State& state = EnsureInitialized();
    return state.m_ControllerStack.empty() ? nullptr : state.m_ControllerStack.back().Get();
}

int Manager::stackCount()
{
    return static_cast<int>(EnsureInitialized().m_ControllerStack.size());
}

Controller* Manager::StackedController(int index)
{
    const auto& stack = EnsureInitialized().m_ControllerStack;
    if (index < 0 || index >= static_cast<int>(stack.size())) {
        return nullptr;
    }
    return stack[static_cast<size_t>(index)].Get();
}

Controller* Manager::MainController()
{
    return EnsureInitialized().m_MainController.Get();
}

Controller* Manager::loadingController()
{
    return EnsureInitialized().m_LoadingController.Get();
}

// The screen below another ------------------------------------------------------------------------

void Manager::UnloadEntry(const Controller* entry)
{
    if (!entry) {
        return; // its scene is gone already
    }
    if (const auto& request = entry->Data()) {
        // The scene comes from the request, where OnSceneLoaded stored it, so an entry without a
        // request is not unloaded.
        engine::SceneManager::UnloadSceneAsync(request->scene);
    }
}

void Manager::Unload()
{
    State& state = EnsureInitialized();
    if (state.m_ControllerStack.empty()) {
        return;
    }
    // Copied first, because pop_back destroys the element; the entry is then off the stack before
    // its scene starts to unload.
    const engine::Ref<Controller> top = state.m_ControllerStack.back();
    state.m_ControllerStack.pop_back();
    UnloadEntry(top.Get());
}

void Manager::Unload(Controller* controller)
{
    State& state = EnsureInitialized();
    auto& stack = state.m_ControllerStack;
    for (size_t i = 0; i < stack.size(); ++i) {
        if (stack[i].Get() == controller) {
            const engine::Ref<Controller> entry = stack[i];
            stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
            UnloadEntry(entry.Get());
            return;
        }
    }
}

void Manager::RemovePreviousController()
{
    RemovePreviousController(TopController());
}

void Manager::RemovePreviousController(Controller* controller)
{
    State& state = EnsureInitialized();
    auto& stack = state.m_ControllerStack;
    // Starts at 1 because the bottom screen has nothing below it. The test for a null controller
    // matters: entries whose scenes are gone also read as null and would match it.
    for (size_t i = 1; i < stack.size(); ++i) {
        if (controller && stack[i].Get() == controller) {
            const engine::Ref<Controller> below = stack[i - 1];
            // With A, B, C stacked and C given, i is 2 and index 1, B, is erased. The loop must
            // end here, since the later entries have moved down by one.
            stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i - 1));
            UnloadEntry(below.Get());
            return;
        }
    }
}

void Manager::ActivatePreviousController(bool active)
{
    ActivatePreviousController(TopController(), active);
}

void Manager::ActivatePreviousController(Controller* controller, bool active)
{
    State& state = EnsureInitialized();
    const auto& stack = state.m_ControllerStack;
    for (size_t i = 1; i < stack.size(); ++i) {
        if (controller && stack[i].Get() == controller) {
            // Only the direct neighbour below is switched, and it is skipped if its scene is gone.
            if (Controller* below = stack[i - 1].Get()) {
                below->GetSceneObject()->SetActive(active);
            }
            return;
        }
    }
}

// Settings ---------------------------------------------------------------------------------------

glm::vec4 Manager::ShieldColor()
{
    return EnsureInitialized().ShieldColor;
}

void Manager::SetShieldColor(const glm::vec4& color)
{
    // Initialisation runs before the write, so a value set before any screen exists is not
    // overwritten by the defaults later.
    EnsureInitialized().ShieldColor = color;
}

float Manager::SceneFadeInDuration()
{
    return EnsureInitialized().SceneFadeInDuration;
}

void Manager::SetSceneFadeInDuration(float seconds)
{
    EnsureInitialized().SceneFadeInDuration = seconds;
}

float Manager::SceneFadeOutDuration()
{
    return EnsureInitialized().SceneFadeOutDuration;
}

void Manager::SetSceneFadeOutDuration(float seconds)
{
    EnsureInitialized().SceneFadeOutDuration = seconds;
}

float Manager::SceneAnimationDuration()
{
    return EnsureInitialized().SceneAnimationDuration;
}

void Manager::SetSceneAnimationDuration(float seconds)
{
    EnsureInitialized().SceneAnimationDuration = seconds;
}

ManagerObject* Manager::Object()
{
    return EnsureInitialized().Object.Get();
}

bool Manager::IsInitialized()
{
    // Both lookups only search and create nothing, so this also works with no engine running, as
    // when CameraDestroyer asks at the end of a run.
    const engine::Engine* engine = engine::Engine::Current();
    return engine && engine->FindModule<State>();
}

} // namespace Tesk::View
