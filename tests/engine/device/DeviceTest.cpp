#include "engine/device/Analytics.h"
#include "engine/device/Vibration.h"

#include "tests/support/EngineFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AnalyticsTest : public tesk::test::EngineFixture {
protected:
    AnalyticsTest()
    {
        std::string pattern = (fs::temp_directory_path() / "tesk-analytics-XXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        m_Listener = engine::Analytics::AddListener([this](const engine::AnalyticsEvent& event) { m_Events.push_back(event); });
    }
    ~AnalyticsTest() override
    {
        engine::Analytics::RemoveListener(m_Listener);
        engine::Analytics::CloseLog();
        fs::remove_all(m_Folder);
    }

    fs::path LogFile() const { return m_Folder / engine::Analytics::kFileName; }

    // The file's lines, each parsed; a line that is not one JSON object reads as null, and a
    // last line without its newline as a string "cut".
    std::vector<nlohmann::json> FileLines() const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream in(LogFile());
        for (std::string line; std::getline(in, line);) {
            nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            lines.push_back(in.eof() ? nlohmann::json("cut") : parsed.is_object() ? parsed : nlohmann::json());
        }
        return lines;
    }

    fs::path m_Folder;
    std::vector<engine::AnalyticsEvent> m_Events;
    int m_Listener = 0;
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
    engine::Analytics::LevelComplete(2, 0, "Level", "Level");

    const auto lines = FileLines();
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
    std::ofstream(LogFile()) << whole << '\n' << whole.substr(0, 20);
    engine::Analytics::OpenLog(LogFile());
    engine::Analytics::LevelComplete(1, 0, "Level", "Level");

    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0]["event"], "level_start");
    EXPECT_EQ(lines[1]["event"], "level_complete");
    EXPECT_EQ(LogLinesWith("cut line").size(), 1u);
}

TEST_F(AnalyticsTest, VibrationPulsesAreRecordedWithTheirTime)
{
    engine::Vibration::ClearRecorded();
    Advance(0.5);
    engine::Vibration::Pulse();
    engine::Vibration::Pulse();
    ASSERT_EQ(engine::Vibration::Recorded().size(), 2u);
    EXPECT_NEAR(engine::Vibration::Recorded()[0], 0.5f, 1.0f / 60.0f);
    EXPECT_EQ(engine::Vibration::kPulseMilliseconds, 35);
}

} // namespace
