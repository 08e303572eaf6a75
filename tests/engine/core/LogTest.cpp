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

// Text quoted from a file reaches the log as one line of bounded length, whatever it holds.
TEST(LogTest, ControlCharactersAreEscapedAndLongLinesCut)
{
    engine::Log::SetEchoToStderr(false);
    std::vector<std::string> lines;
    const int sink = engine::Log::AttachSink([&lines](std::string_view line) { lines.emplace_back(line); });
    const std::string huge(10u << 20, 'x');
    const std::string limit(engine::Log::kMaxLineBytes, 'x');
    const std::string almost(engine::Log::kMaxLineBytes - 1, 'x');
    const auto cut = [](const std::string& kept, const std::string& written) {
        return kept + " ... (cut, " + std::to_string(written.size()) + " bytes in all)";
    };
    struct Case {
        std::string written;
        std::string logged;
    };
    const std::string splitCharacter = almost + "\xc3\xa9" + huge;
    const std::string splitEscape = almost + "\n" + huge;
    const Case cases[] = {
        {"Level Start levelCurrent 1, currentAttemp 0", "Level Start levelCurrent 1, currentAttemp 0"},
        {std::string("a\nb\0c\x1b\td\r", 9), "a\\nb\\x00c\\x1b\\td\\r"},
        {limit, limit},
        {huge, cut(limit, huge)},
        // A cut never splits a character; an escape is kept whole.
        {splitCharacter, cut(almost, splitCharacter)},
        {splitEscape, cut(almost + "\\n", splitEscape)},
    };
    for (const Case& c : cases) {
        lines.clear();
        engine::Log::Write(c.written);
        EXPECT_EQ(lines, std::vector<std::string>{c.logged});
    }
    engine::Log::DetachSink(sink);
    engine::Log::SetEchoToStderr(true);
}

} // namespace
