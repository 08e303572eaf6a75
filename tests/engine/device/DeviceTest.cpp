/*
 * Checks the analytics events and the vibration record, both of which live and die with an engine.
 * An analytics event goes two ways, to the listeners and as one JSON line to a log file, and the
 * tests break the file side on purpose to show that listeners still hear everything. The fixture
 * collects events through a listener and reads the file back to compare the two. The vibration
 * tests pulse at known times and read the record. In each half a test without the fixture makes
 * its own engines to show that nothing carries over.
 */
#include "engine/device/Analytics.h"
#include "engine/device/Vibration.h"

#include "tests/engine/store/LogCapture.h"
#include "tests/engine/store/TempFolder.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AnalyticsTest : public tesk::test::EngineFixture {
protected:
    AnalyticsTest()
    {
        // mkdtemp writes the real name into the pattern, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "tesk-analytics-XXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        // Added for each test, since listeners belong to the engine; the events are copied into
        // m_Events in the order they are heard.
        engine::Analytics::AddListener([this](const engine::AnalyticsEvent& event) { m_Events.push_back(event); });
    }
    ~AnalyticsTest() override { fs::remove_all(m_Folder); }

    fs::path LogFile() const { return m_Folder / engine::Analytics::kFileName; }

    // The file's lines, each parsed; a line that is not one JSON object reads as null, and a
    // last line without its newline as a string "cut".
    std::vector<nlohmann::json> FileLines() const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream in(LogFile());
        for (std::string line; std::getline(in, line);) {
            // With exceptions turned off, bad text gives a discarded value, which is not an object
            // and so becomes null below.
            nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            // getline reaches the end of the file while reading only if the last line has no
            // newline, so eof here marks a cut line even when its text happens to parse.
            lines.push_back(in.eof() ? nlohmann::json("cut") : parsed.is_object() ? parsed : nlohmann::json());
        }
        return lines;
    }

    fs::path m_Folder;
    std::vector<engine::AnalyticsEvent> m_Events;
};

TEST_F(AnalyticsTest, EventsReachListenersAndTheLogFileAsTheyHappen)
{
    engine::Analytics::OpenLog(m_Folder / engine::Analytics::kFileName);
    engine::Analytics::LevelStart(3, 1, "Level", "Level");
    // Flushed per event: the line is in the file before the next event.
    ASSERT_EQ(FileLines().size(), 1u);
    engine::Analytics::LevelComplete(3, 1, "Level", "Level");

    ASSERT_EQ(m_Events.size(), 2u);
    EXPECT_EQ(m_Events[0].name, "level_start");
    EXPECT_EQ(m_Events[1].name, "level_complete");
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 2u);
    // Line i must match event i, so this also checks that the file keeps the order in which
    // listeners heard them.
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["event"], m_Events[i].name);
        EXPECT_EQ(lines[i]["level"], 3);
        EXPECT_EQ(lines[i]["attempt"], 1);
        EXPECT_EQ(lines[i]["mission_type"], "Level");
        EXPECT_EQ(lines[i]["mission_name"], "Level");
        EXPECT_FALSE(lines[i].contains("score"));
    }
}

TEST_F(AnalyticsTest, ALogThatCannotBeOpenedIsOneLineAndListenersStillHear)
{
    // A path under a regular file cannot be created, even by root.
    std::ofstream(m_Folder / "plain").put('x');
    engine::Analytics::OpenLog(m_Folder / "plain" / engine::Analytics::kFileName);
    engine::Analytics::LevelStart(1, 0, "Level", "Level");
    // The failed open and the event after it give one line together, not one each.
    EXPECT_EQ(LogLinesWith("Analytics").size(), 1u);
    EXPECT_EQ(m_Events.size(), 1u);
}

TEST_F(AnalyticsTest, EventsTheDiskRefusesAreDroppedAndEveryLineStaysWhole)
{
    engine::Analytics::OpenLog(LogFile());
    engine::Analytics::LevelStart(1, 0, "Level", "Level");
    {
        // Room for part of the next line only: its write is cut short, the one after refused.
        tesk::test::FileSizeLimit full(fs::file_size(LogFile()) + 20);
        engine::Analytics::LevelComplete(1, 0, "Level", "Level");
        engine::Analytics::LevelStart(2, 0, "Level", "Level");
    }
    // The limit is lifted when the block ends, so this event must be written again, on a line of
    // its own and not behind the remains of the cut one.
    engine::Analytics::LevelComplete(2, 0, "Level", "Level");

    const auto lines = FileLines();
    // Four events were sent and two dropped: the completion of level 1 and the start of level 2.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0]["event"], "level_start");
    EXPECT_EQ(lines[1]["event"], "level_complete");
    EXPECT_EQ(lines[1]["level"], 2);
    EXPECT_EQ(LogLinesWith("Analytics").size(), 1u) << "one line for a run of dropped events";
    EXPECT_EQ(m_Events.size(), 4u) << "listeners hear every event";
}

TEST_F(AnalyticsTest, ACutLineLeftByAKilledRunIsDroppedWhenTheLogOpens)
{
    const std::string whole = engine::Analytics::ToJsonLine({"level_start", 1, 0, "Level", "Level"});
    // The test adds the newline after the whole line itself. The 20 characters after it have none,
    // like a write that was interrupted.
    std::ofstream(LogFile()) << whole << '\n' << whole.substr(0, 20);
    engine::Analytics::OpenLog(LogFile());
    engine::Analytics::LevelComplete(1, 0, "Level", "Level");

    const auto lines = FileLines();
    // The cut text must be gone before the new event is added, or the two would run together into
    // one broken line.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0]["event"], "level_start");
    EXPECT_EQ(lines[1]["event"], "level_complete");
    EXPECT_EQ(LogLinesWith("cut line").size(), 1u);
}

TEST(AnalyticsRunTest, ListenersAndTheLogBelongToOneEngine)
{
    engine::test::TempFolder folder;
    engine::test::LogCapture log;
    int heard = 0;
    const auto listen = [&heard](const engine::AnalyticsEvent&) { ++heard; };
    const fs::path file = folder.Path() / engine::Analytics::kFileName;
    {
        engine::Engine first(std::make_unique<engine::HeadlessPlatform>());
        engine::Analytics::OpenLog(file);
        EXPECT_NE(engine::Analytics::AddListener(listen), 0);
    }
    // With no engine running an event reaches nobody.
    engine::Analytics::LevelStart(1, 0, "Level", "Level");
    // An id of 0 means that the listener was not added; with an engine running the id is not 0.
    EXPECT_EQ(engine::Analytics::AddListener(listen), 0);
    engine::Analytics::OpenLog(folder.Path() / "other.jsonl");
    EXPECT_FALSE(fs::exists(folder.Path() / "other.jsonl"));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Analytics: " + (folder.Path() / "other.jsonl").string()
                               + ": not opened: no engine is running"});

    engine::Engine second(std::make_unique<engine::HeadlessPlatform>());
    engine::Analytics::LevelStart(2, 0, "Level", "Level");
    EXPECT_EQ(heard, 0);
    // Opening created the file but nothing was written to it: not by the event without an engine,
    // and not by the one in the second engine, which never opened a log.
    EXPECT_EQ(fs::file_size(file), 0u) << "the log closed with its engine";
}

class VibrationTest : public tesk::test::EngineFixture {};

TEST_F(VibrationTest, TheLatestPulsesAreRecordedWithTheirTime)
{
    Advance(0.5);
    engine::Vibration::Pulse();
    ASSERT_EQ(engine::Vibration::Recorded().size(), 1u);
    // Time moves in frames, so the pulse may be off from 0.5 by up to one frame of 1/60 second.
    EXPECT_NEAR(engine::Vibration::Recorded()[0], 0.5f, 1.0f / 60.0f);
    EXPECT_EQ(engine::Vibration::kPulseMilliseconds, 35);

    // One pulse a frame, three more than the record keeps with the first: the oldest three make room.
    std::vector<float> times;
    for (size_t i = 0; i < engine::Vibration::kRecordedPulses + 2; ++i) {
        // Stepping first gives each pulse a different time, so the comparison below can tell which
        // ones were kept and in what order.
        Step();
        engine::Vibration::Pulse();
        // Converted to float because the record holds floats and the comparison is exact.
        times.push_back(static_cast<float>(Engine().GetTime().unscaledTime));
    }
    // If the record kept 4, there would be 7 pulses: the one at 0.5 and 6 in times. The first
    // pulse and the first two of times drop out, leaving the last 4.
    EXPECT_EQ(engine::Vibration::Recorded(), std::vector<float>(times.begin() + 2, times.end()));

    engine::Vibration::ClearRecorded();
    EXPECT_TRUE(engine::Vibration::Recorded().empty());
    // Recording goes on after a clear.
    engine::Vibration::Pulse();
    EXPECT_EQ(engine::Vibration::Recorded().size(), 1u);
}

TEST(VibrationRunTest, TheRecordBelongsToOneEngineAndWithoutOneAPulseGoesNowhere)
{
    {
        engine::Engine first(std::make_unique<engine::HeadlessPlatform>());
        engine::Vibration::Pulse();
        ASSERT_EQ(engine::Vibration::Recorded().size(), 1u);
    }
    // With the engine gone the pulse is dropped, and the pulse recorded by the first engine is
    // gone as well.
    engine::Vibration::Pulse();
    EXPECT_TRUE(engine::Vibration::Recorded().empty());
    EXPECT_FALSE(engine::Vibration::HasDevice());
    engine::Engine second(std::make_unique<engine::HeadlessPlatform>());
    EXPECT_TRUE(engine::Vibration::Recorded().empty());
}

} // namespace
