#pragma once

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tesk::test {

// A headless engine for one test: frames by hand, scripted input, the log captured.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture();
    ~EngineFixture() override;

    engine::Engine& Engine() { return *m_Engine; }
    engine::HeadlessPlatform& Platform() { return *m_Platform; }
    // Ends the engine and starts a new one: a new run, as when the program starts again.
    void Restart();

    void Step(int frames = 1);
    // Runs frames until at least `seconds` of the virtual clock have passed.
    void Advance(double seconds);
    // Each of these scripts the input and runs one frame, so the frame sees it.
    void Press(float x, float y);
    void MoveTo(float x, float y);
    void Release();
    void Key(engine::Key key);

    // Registers a scene and loads it, completing it in the next frame.
    void LoadScene(const std::string& name, engine::SceneBuilder builder,
        engine::LoadSceneMode mode = engine::LoadSceneMode::Single);

    const std::vector<std::string>& LogLines() const { return m_Log; }
    // Log lines that contain the text.
    std::vector<std::string> LogLinesWith(std::string_view text) const;
    void ClearLog() { m_Log.clear(); }

private:
    engine::HeadlessPlatform* m_Platform = nullptr;
    std::unique_ptr<engine::Engine> m_Engine;
    std::vector<std::string> m_Log;
    int m_Sink = 0;
};

} // namespace tesk::test
