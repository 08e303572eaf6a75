#pragma once

#include "engine/core/Scene.h"

#include <glm/glm.hpp>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tesk::View {

class Controller;
class ManagerObject;

// The screen stack: turns scene loads into screens, keeps the live screens on a stack (last in,
// first out) and the requests for screens whose scenes are still loading in a queue (first in,
// first out), and drives every screen's life. All of it is static; it initialises itself at its first
// use in a run (a run is the life of one engine) and is the only code that loads or unloads scenes
// after the first.
class Manager {
public:
    using Callback = std::function<void()>;
    // For an application's banner: shown after a delay in seconds, and hidden. The framework itself
    // calls neither.
    using ShowBannerDelegate = std::function<void(float delay)>;
    using HideBannerDelegate = std::function<void()>;

    // One screen request.
    class Data {
    public:
        Data(std::any data, std::string sceneName, Callback onShown, Callback onHidden)
            : data(std::move(data))
            , onShown(std::move(onShown))
            , onHidden(std::move(onHidden))
            , sceneName(std::move(sceneName))
        {
        }

        std::any data;      // the caller's, passed unchanged to the screen's OnActive
        Callback onShown;   // when the show that the manager started ends (never for a main screen)
        Callback onHidden;  // when the screen's hide ends
        engine::Scene scene; // set when the screen is registered: the scene to unload
        std::string sceneName;
    };

    // Screens --------------------------------------------------------------------------------------
    // Replaces every screen by the screen of sceneName, after the view has faded out.
    static void Load(const std::string& sceneName, std::any data = {});
    // Loads the remembered main scene again, with no data.
    static void Reload();
    // Opens the screen of sceneName on top of the current one.
    static void Add(const std::string& sceneName, std::any data = {}, Callback onShown = {}, Callback onHidden = {});
    // Closes the top screen (nothing while fewer than two are stacked).
    static void Close(bool immediately = false);
    // Drops the screen below the top without a word to it, then closes the top.
    static void CloseTwice();

    // The loading screen ----------------------------------------------------------------------------
    static const std::optional<std::string>& LoadingSceneName();
    // Stores the name and loads that scene additively, every time it is written.
    static void SetLoadingSceneName(std::string name);
    static void LoadingAnimation(bool active, std::any data = {});

    // Ends of transitions and fades ----------------------------------------------------------------
    static void OnShown(Controller* controller);
    static void OnHidden(Controller* controller);
    static void OnFadedOut();
    static void OnFadedIn();

    // Queries ------------------------------------------------------------------------------------
    static void ToggleBlurEffect(Controller* controller);
    // The back key reaches the top screen only while this is false.
    static bool IsActiveShield();
    // The top of the stack, or null (also when its scene is gone).
    static Controller* TopController();
    static int stackCount();
    // The stacked screen at index, 0 being the bottom; null when out of range or gone. For tools
    // and tests that look at the stack as a whole.
    static Controller* StackedController(int index);
    static Controller* MainController();
    static Controller* loadingController();

    // Settings shared by every screen ----------------------------------------------------------
    // Seconds of a screen's transition, of the view's fade-out and of the shield's clips; a
    // transition also takes it when the setting is not positive.
    static constexpr float kTransitionDuration = 0.283f;
    // The loading screen's canvas: above every stacked screen (0, 2, 4 ...), below the shield.
    static constexpr int kLoadingSortingOrder = 98;
    static glm::vec4 ShieldColor();
    static void SetShieldColor(const glm::vec4& color);
    static float SceneFadeInDuration();
    static void SetSceneFadeInDuration(float seconds);
    static float SceneFadeOutDuration();
    static void SetSceneFadeOutDuration(float seconds);
    static float SceneAnimationDuration();
    static void SetSceneAnimationDuration(float seconds);

    // The one manager object (null only when its template is missing).
    static ManagerObject* Object();
    // Whether the stack has started in this run; asking does not start it.
    static bool IsInitialized();

private:
    struct State;
    static State& EnsureInitialized();
    static void Initialize(State& state);

    static void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
    static Controller* GetController(engine::Scene scene);
    static void Unload();
    static void Unload(Controller* controller);
    static void RemovePreviousController();
    static void RemovePreviousController(Controller* controller);
    static void ActivatePreviousController(bool active);
    static void ActivatePreviousController(Controller* controller, bool active);
    static void UnloadEntry(const Controller* entry);
};

} // namespace Tesk::View
