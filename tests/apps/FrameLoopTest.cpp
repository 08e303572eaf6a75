// The programs' shared frame loop: what a frame's code throws stays in the frame; what escapes the
// engine ends the run with one line and a failure code, the stop step included.

#include "apps/common/AppRunner.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Throws on each update and never catches, so the engine's own handling is what gets tested; the
// exception's text returns as the tail of the expected log line.
class Faulty : public engine::Cloneable<Faulty> {
public:
    void OnUpdate() override { throw std::runtime_error("a null reference"); }
};

class FrameLoopTest : public ::testing::Test {
protected:
    FrameLoopTest()
    {
        // The sink holds this and copies each line into lines, because a string_view does not own
        // its text. The destructor detaches it while lines still exists.
        m_Sink = engine::Log::AttachSink([this](std::string_view line) { lines.emplace_back(line); });
        engine::Log::SetEchoToStderr(false);
        options.headless = true;
        options.frames = 3;
    }
    ~FrameLoopTest() override
    {
        engine::Log::DetachSink(m_Sink);
        engine::Log::SetEchoToStderr(true);
    }

    apps::AppOptions options;
    Lines lines;
    bool stopped = false;

private:
    int m_Sink = 0;
};

TEST_F(FrameLoopTest, AThrowingComponentLeavesTheRunGoing)
{
    const int code = apps::Run(
        "app", "App", options,
        [] {
            // The scene is registered before LoadScene asks for it by name.
            engine::SceneManager::RegisterScene("Faulty", [](engine::Scene) {
                engine::SceneObject::Create("Board")->AddComponent<Faulty>();
            });
            engine::SceneManager::LoadScene("Faulty");
        },
        [this] { stopped = engine::Time::FrameCount() == 3; });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(stopped) << "all three frames ran";
    // The count form of the constructor: three equal lines, one for each of the three frames, so
    // the component is updated again after it has thrown.
    EXPECT_EQ(lines, Lines(3, "OnUpdate of (anonymous namespace)::Faulty on 'Board' failed: a null reference"));
}

TEST_F(FrameLoopTest, AnErrorThatEscapesTheEngineEndsTheRunWithOneLineAndAFailureCode)
{
    // The start step throws here, yet the stop callback must still set stopped.
    const int code = apps::Run(
        "app", "App", options, [] { throw std::runtime_error("the store is locked"); }, [this] { stopped = true; });
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(lines, Lines{"app: stopped by an error: the store is locked"});
}

} // namespace
