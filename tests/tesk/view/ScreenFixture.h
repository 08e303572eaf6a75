#pragma once

#include "tesk/view/animation/SceneAnimation.h"
#include "tesk/view/animation/SceneDefaultAnimation.h"
#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"
#include "tesk/view/core/ManagerObject.h"

#include "tests/support/EngineFixture.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesk::test {

// A screen that writes every call of the screen stack into a shared list: "Popup OnActive Popup1".
class RecordingController : public engine::Cloneable<RecordingController, Tesk::View::Controller> {
public:
    std::string name;        // written before each recorded call
    std::string sceneName;   // what SceneName() reports
    std::shared_ptr<std::vector<std::string>> calls;

    std::string SceneName() const override { return sceneName; }
    void OnActive(const std::any& data) override
    {
        // Built by appending: g++ 12 falsely flags `" " + text` and assigning a literal with -Wrestrict.
        std::string call = "OnActive";
        if (const auto* s = std::any_cast<std::string>(&data)) {
            call.append(1, ' ').append(*s);
        } else if (const auto* i = std::any_cast<int>(&data)) {
            call.append(1, ' ').append(std::to_string(*i));
        }
        Record(call);
    }
    void OnReFocus() override { Record("OnReFocus"); }
    void OnLostFocus() override { Record("OnLostFocus"); }
    void OnShown() override { Record("OnShown"); }
    void OnHidden() override { Record("OnHidden"); }

private:
    void Record(const std::string& what) { calls->push_back(name + " " + what); }
};

enum class Transition {
    Base,    // the transition base: instant
    Default, // the built-in transitions
};

struct ScreenSpec {
    std::string name;
    bool fullScreen = false;
    Transition transition = Transition::Default;
    Tesk::View::SceneDefaultAnimation::AnimationType type = Tesk::View::SceneDefaultAnimation::AnimationType::SlideFromRight;
    bool ownCamera = false;
    // What the screen's SceneName() reports when it is not the scene's own name.
    std::optional<std::string> reportedName = std::nullopt;
    engine::RenderMode canvasMode = engine::RenderMode::ScreenSpaceCamera;
};

// Builds screens the way a designer lays them out: a root with the controller, a canvas below it
// (camera-space unless the screen's description says otherwise), and the view that the transition
// moves inside the canvas.
class ScreenFixture : public EngineFixture {
protected:
    ScreenFixture()
        : m_Calls(std::make_shared<std::vector<std::string>>())
    {
    }

    void RegisterScreen(const ScreenSpec& spec)
    {
        auto calls = m_Calls;
        Engine().RegisterScene(spec.name, [spec, calls](engine::Scene) {
            engine::SceneObject* root = engine::SceneObject::Create(spec.name);
            auto* controller = root->AddComponent<RecordingController>();
            controller->name = spec.name;
            controller->sceneName = spec.reportedName.value_or(spec.name);
            controller->calls = calls;
            controller->FullScreen = spec.fullScreen;

            engine::SceneObject* canvasObject = engine::SceneObject::Create("Canvas");
            canvasObject->GetTransform()->SetParent(root->GetTransform(), false);
            auto* canvas = canvasObject->AddComponent<engine::Canvas>();
            canvas->SetRenderMode(spec.canvasMode);

            engine::SceneObject* view = engine::SceneObject::Create("View");
            auto* rect = view->AddComponent<engine::LayoutRect>();
            rect->SetParent(canvasObject->GetTransform(), false);
            rect->SetAnchorMin({0, 0});
            rect->SetAnchorMax({1, 1});
            rect->SetSizeDelta({0, 0});
            view->AddComponent<engine::GroupAlpha>();
            Tesk::View::SceneAnimation* animation = nullptr;
            if (spec.transition == Transition::Default) {
                auto* slide = view->AddComponent<Tesk::View::SceneDefaultAnimation>();
                slide->SetAnimationType(spec.type);
                animation = slide;
            } else {
                animation = view->AddComponent<Tesk::View::SceneAnimation>();
            }
            animation->SetController(controller);
            controller->Animation = animation;

            if (spec.ownCamera) {
                engine::SceneObject* cameraObject = engine::SceneObject::Create("Camera");
                controller->SetCamera(cameraObject->AddComponent<engine::Camera>());
            }
        });
    }

    // Loads the first scene as the engine opens it and lets the view fade in.
    void StartWith(const std::string& name)
    {
        Engine().LoadScene(name, engine::LoadSceneMode::Single);
        Step();
    }

    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> taken = std::move(*m_Calls);
        m_Calls->clear();
        return taken;
    }

    Tesk::View::ManagerObject& Object() { return *Tesk::View::Manager::Object(); }

    RecordingController* Screen(const std::string& name)
    {
        std::vector<engine::Scene> scenes;
        Engine().LoadedScenes(scenes);
        for (const engine::Scene& scene : scenes) {
            for (engine::SceneObject* root : scene.GetRootObjects()) {
                if (auto* controller = root->GetComponent<RecordingController>(); controller && controller->name == name) {
                    return controller;
                }
            }
        }
        return nullptr;
    }

    // The view that a screen's transition moves.
    engine::LayoutRect* View(const std::string& name)
    {
        RecordingController* screen = Screen(name);
        Tesk::View::SceneAnimation* animation = screen ? screen->Animation.Get() : nullptr;
        return animation ? dynamic_cast<engine::LayoutRect*>(animation->GetTransform()) : nullptr;
    }

    std::shared_ptr<std::vector<std::string>> m_Calls;
};

} // namespace tesk::test
