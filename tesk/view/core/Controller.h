#pragma once

#include "tesk/view/core/Manager.h"

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <any>
#include <memory>
#include <string>

namespace engine {
class Camera;
class Canvas;
} // namespace engine

namespace Tesk::View {

class SceneAnimation;

// A screen as the outside sees it.
class IController {
public:
    virtual ~IController() = default;
    virtual std::string SceneName() const = 0;
};

// The root component of every screen: the screen stack drives the screen's life through its
// virtual operations. A screen subclass overrides only the ones it needs:
//   class ResultController : public engine::Cloneable<ResultController, Tesk::View::Controller> ...
class Controller : public engine::Component, public IController {
public:
    // Lifecycle, in slot order --------------------------------------------------------------------
    std::string SceneName() const override = 0;
    // Once, after the scene has loaded and the screen has been pushed, with the request's data; for
    // the loading screen each time it is switched on.
    virtual void OnActive(const std::any& data);
    // When the screen is the top again after the screen above it has closed.
    virtual void OnReFocus();
    // When another screen is being added above this one.
    virtual void OnLostFocus();
    // At the end of its show (for the main screen, of the view's fade-in).
    virtual void OnShown();
    // At the end of its hide (for the main screen, when a fade-out has covered it).
    virtual void OnHidden();
    // The back key, while this is the top screen and no shield is up: closes the top screen.
    virtual void OnKeyBack();

    // Runs when the screen's scene is built, before the scene is reported loaded: starts the
    // screen stack, so that a first screen without a transition is registered like every other.
    // A subclass that overrides it calls it first.
    void OnCreate() override;

    // Transitions and set-up ------------------------------------------------------------------------
    void Show(bool managerCallback);
    // Starts the hide and plays the backdrop's hide clip, even when the transition is locked.
    void Hide(bool managerCallback);
    // The backdrop behind a stacked screen: only for a canvas at sorting order 1 or more, and once.
    void CreateShield();
    void PlayShieldAnimation(const std::string& animationName);
    // Sorting order and the top UI camera.
    void SetupCanvas(int sortingOrder);
    // The top UI camera when isTop, the lower one otherwise.
    void SetupCanvasCamera(bool isTop);

    // Fields --------------------------------------------------------------------------------------
    const std::shared_ptr<Manager::Data>& Data() const { return m_Data; }
    void SetData(std::shared_ptr<Manager::Data> data) { m_Data = std::move(data); }
    engine::Canvas* Canvas() const;
    void SetCanvas(engine::Canvas* canvas);
    engine::Camera* Camera() const;
    void SetCamera(engine::Camera* camera);
    engine::SceneObject* shield() const { return m_Shield.Get(); }

    // The screen covers the whole view: a transparent backdrop, no blur under it, swipe-back.
    bool FullScreen = false;
    // The screen's transition component, which names this controller back.
    engine::Ref<SceneAnimation> Animation;

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    Controller() = default;
    Controller(const Controller&) = default;

    engine::Ref<engine::Canvas> m_Canvas;
    engine::Ref<engine::Camera> m_Camera;
    engine::Ref<engine::SceneObject> m_Shield;

private:
    // The canvas field, filled from this object or below (inactive ones included) when unset.
    engine::Canvas* FindCanvas();

    std::shared_ptr<Manager::Data> m_Data;
};

} // namespace Tesk::View
