#pragma once

#include "demo/DTopController.h"
#include "demo/SampleScenes.h"

#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"
#include "tesk/view/core/ManagerObject.h"

#include "tests/support/EngineFixture.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesk::test {

// The sample on the headless engine, started the way tesk-sample starts it. The screens' callback
// lines and the test's own marks ("| 1 s") go into one list, so that a test compares the whole road,
// order and timing together, in one assertion.
class SampleFixture : public EngineFixture {
protected:
    SampleFixture()
    {
        m_RoadSink = engine::Log::AttachSink([this](std::string_view line) {
            if (IsCallbackLine(line)) {
                m_Road.emplace_back(line);
            }
        });
        demo::RegisterSampleScenes();
    }
    ~SampleFixture() override { engine::Log::DetachSink(m_RoadSink); }

    static bool IsCallbackLine(std::string_view line)
    {
        for (std::string_view suffix : {" OnActive", " OnShown", " OnHidden", " OnReFocus"}) {
            if (line.ends_with(suffix)) {
                return true;
            }
        }
        return false;
    }

    // The start scene, as the engine opens it, in its first frame.
    void StartSample()
    {
        Engine().LoadScene(demo::kStartSceneName, engine::LoadSceneMode::Single);
        Step();
    }

    // Runs frames until the virtual clock reads at least seconds since start-up.
    void AdvanceTo(double seconds) { Advance(seconds - Platform().Now()); }

    // Runs frames until the screen of type T is loaded (at most seconds); true when it is.
    template <class T>
    bool StepUntilLoaded(double seconds = 3.0)
    {
        const double end = Platform().Now() + seconds;
        while (!Find<T>() && Platform().Now() < end) {
            Step();
        }
        return Find<T>() != nullptr;
    }

    // Start-up done: the top screen is in front, its fade-in over, the road so far taken.
    void StartAtTop()
    {
        StartSample();
        Advance(1.0);
        StepUntilLoaded<DTopController>();
        Advance(1.1);
        TakeRoad();
    }

    // The last loaded screen of type T in any loaded scene (the kept-alive one included), or null.
    template <class T>
    T* Find()
    {
        std::vector<engine::Scene> scenes;
        Engine().LoadedScenes(scenes);
        T* found = nullptr;
        for (const engine::Scene& scene : scenes) {
            for (engine::SceneObject* root : scene.GetRootObjects()) {
                if (T* component = root->GetComponent<T>(); component && !root->IsDestroyRequested()) {
                    found = component;
                }
            }
        }
        return found;
    }

    // The object named name below the component's object, or null.
    static engine::SceneObject* Below(const engine::Component* component, std::string_view name)
    {
        return component ? Search(component->GetSceneObject(), name) : nullptr;
    }

    // Clicks the named button of a screen through its click handlers, as a tap on it would.
    static bool Click(const engine::Component* screen, std::string_view buttonName)
    {
        engine::SceneObject* object = Below(screen, buttonName);
        engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
        return button && button->Click();
    }

    // The centre of the named element on the screen, in pixels; (-1, -1) when it cannot be seen.
    static glm::vec2 CentreOf(const engine::Component* screen, std::string_view name)
    {
        engine::SceneObject* object = Below(screen, name);
        auto* rect = object ? dynamic_cast<engine::LayoutRect*>(object->GetTransform()) : nullptr;
        engine::Rect pixels;
        if (!rect || !rect->GetScreenRect(pixels)) {
            return glm::vec2(-1.0f);
        }
        return {pixels.x + pixels.width * 0.5f, pixels.y + pixels.height * 0.5f};
    }

    void Mark(std::string text) { m_Road.push_back("| " + std::move(text)); }
    std::vector<std::string> TakeRoad()
    {
        std::vector<std::string> road = std::move(m_Road);
        m_Road.clear();
        return road;
    }

    // Log lines that are not screen callbacks: warnings of a broken sample scene would show here.
    std::vector<std::string> OtherLogLines() const
    {
        std::vector<std::string> other;
        for (const std::string& line : LogLines()) {
            if (!IsCallbackLine(line)) {
                other.push_back(line);
            }
        }
        return other;
    }

    Tesk::View::ManagerObject& Object() { return *Tesk::View::Manager::Object(); }

private:
    static engine::SceneObject* Search(engine::SceneObject* object, std::string_view name)
    {
        if (object->GetName() == name) {
            return object;
        }
        for (engine::SceneObject* child : object->Children()) {
            if (engine::SceneObject* found = Search(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    std::vector<std::string> m_Road;
    int m_RoadSink = 0;
};

} // namespace tesk::test
