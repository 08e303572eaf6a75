#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Lines written from several threads at once all arrive whole, one at a time, while sinks come
// and go: the sink below is a plain vector that would tear under concurrent calls.
TEST(LogTest, LinesFromOtherThreadsArriveWholeAndOneAtATime)
{
    engine::Log::SetEchoToStderr(false);
    std::vector<std::string> lines;
    const int sink = engine::Log::AttachSink([&lines](std::string_view line) { lines.emplace_back(line); });

    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                engine::Log::Format("writer {0} line {1}", t, i);
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        engine::Log::DetachSink(engine::Log::AttachSink([](std::string_view) {}));
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    engine::Log::DetachSink(sink);
    engine::Log::SetEchoToStderr(true);

    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("writer ", 0), 0u) << line;
    }
}

} // namespace
