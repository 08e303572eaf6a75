#include "tests/support/EngineFixture.h"

#include "engine/core/Log.h"


namespace tesk::test {

EngineFixture::EngineFixture()
{
    Restart();
    m_Sink = engine::Log::AttachSink([this](std::string_view line) { m_Log.emplace_back(line); });
    engine::Log::SetEchoToStderr(false);
}

EngineFixture::~EngineFixture()
{
    // The engine goes while the sink is still attached, so lines logged by its teardown reach
    // m_Log. The sink captures this and must be detached before the members die.
    m_Engine.reset();
    engine::Log::DetachSink(m_Sink);
    engine::Log::SetEchoToStderr(true);
}

void EngineFixture::Restart()
{
    // The old engine ends first, so the new one is the only engine, as in a new run.
    m_Engine.reset();
    auto platform = std::make_unique<engine::HeadlessPlatform>();
    m_Platform = platform.get();
    m_Engine = std::make_unique<engine::Engine>(std::move(platform));
}

void EngineFixture::Step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        m_Engine->Step();
    }
}

void EngineFixture::Advance(double seconds)
{
    // The very first frame runs at time 0 and moves no clock, so it does not count.
    const double target = m_Platform->Now() + seconds;
    if (m_Engine->GetTime().frameCount == 0) {
        Step();
    }
    // The tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0 and must not cost
    // an eleventh frame.
    while (m_Platform->Now() < target - 1e-9) {
        Step();
    }
}

void EngineFixture::Press(float x, float y)
{
    m_Platform->Press({x, y});
    Step();
}

void EngineFixture::MoveTo(float x, float y)
{
    m_Platform->MoveTo({x, y});
    Step();
}

void EngineFixture::Release()
{
    m_Platform->Release();
    Step();
}

void EngineFixture::Key(engine::Key key)
{
    m_Platform->KeyDown(key);
    Step();
}

void EngineFixture::LoadScene(const std::string& name, engine::SceneBuilder builder, engine::LoadSceneMode mode)
{
    m_Engine->RegisterScene(name, std::move(builder));
    m_Engine->LoadScene(name, mode);
}

std::vector<std::string> EngineFixture::LogLinesWith(std::string_view text) const
{
    std::vector<std::string> lines;
    for (const std::string& line : m_Log) {
        if (line.find(text) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace tesk::test
