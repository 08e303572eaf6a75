// The engine's smallest program: one scene with one spinning object, a few frames, headless.

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"

namespace {

// Turns its object about the y axis at 90 degrees per second. Scaling by the frame time ties the
// angle to game time and not to the number of frames.
class Spinner : public engine::Cloneable<Spinner> {
public:
    void OnStart() override { engine::Log::Write("engine-hello: the spinner starts"); }
    void OnUpdate() override
    {
        GetTransform()->Rotate(glm::vec3(0.0f, 90.0f * engine::Time::DeltaTime(), 0.0f));
    }
};

} // namespace

int main()
{
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    // The builder is registered under the name that LoadScene asks for below, so the two strings
    // must stay equal.
    engine::SceneManager::RegisterScene("Hello", [](engine::Scene) {
        engine::SceneObject* spinner = engine::SceneObject::Create("Spinner");
        spinner->AddComponent<Spinner>();
    });
    engine::SceneManager::LoadScene("Hello");
    for (int i = 0; i < 61; ++i) {
        engine.Step();
    }
    // Looked up by name after the steps; if there is no such root, the report shows -1 in place of
    // an angle.
    const engine::SceneObject* spinner = engine::SceneManager::GetActiveScene().FindRoot("Spinner");
    engine::Log::Format("engine-hello: {0} frames, {1} s of game time, the spinner turned to {2} degrees",
        engine::Time::FrameCount(), engine::Time::GameTime(), spinner ? spinner->GetTransform()->GetEulerAngles().y : -1.0f);
    return 0;
}
