/*
 * Runs the game's start and level-complete sequences against a store filled beforehand and checks
 * what they leave in the keys, the log and the event list. The store holds a zero-based index
 * under "Level", while log lines, events and labels show numbers from one. "countCompleteLevel"
 * links two runs: completing a level sets it to 1, and the next start clears it and may raise
 * "attemptNum". Store and resource changes come before StartGame, since the start sequence depends
 * on them.
 */
#include "tests/game/GameFixture.h"
#include "tests/game/TempResources.h"

#include "game/ProgressControl.h"
#include "game/ResultController.h"

#include "tesk/view/core/Manager.h"

#include "engine/store/Store.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace {

using game::test::GameFixture;
using game::test::TempResources;

// One starting state of the store and the data, and what the start sequence makes of it.
struct StartCase {
    std::string name;
    std::vector<std::pair<std::string, int>> stored;
    std::vector<int> levels;                // level numbers present; empty: the game's own data
    std::optional<std::string> testLevel;
    std::optional<int> level;               // "Level" afterwards; nullopt: absent
    int attempt;
    int completed;
    std::string nameLine;                   // the "curretnLevelName " line, "" for none
    std::string event;                      // the level-start event, "" for none
};
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class LevelChoiceTest : public GameFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LevelChoiceTest, StartSequenceKeepsTheStoredKeys)
{
    const StartCase& c = GetParam();
    std::unique_ptr<TempResources> resources;
    // The list {-1} gives a level folder with no levels: it is not empty, so the folder is made,
    // but numbers below 1 are not copied.
    if (!c.levels.empty()) {
        resources = std::make_unique<TempResources>("choice");
        for (int number : c.levels) {
            if (number > 0) {
                resources->CopyLevel(number, number);
            }
        }
    }
    for (const auto& [key, value] : c.stored) {
        engine::Store::SetInt(key, value);
    }
    StartGame({c.testLevel});
    // An empty event in the row stands for a start that does not reach input, so it also decides
    // what the wait should return.
    const bool started = WaitForInput();
    EXPECT_EQ(started, !c.event.empty());
    Step();

    if (c.level) {
        // No row expects the fallback -99, so a missing key fails here and cannot pass for a
        // stored 0.
        EXPECT_EQ(engine::Store::GetInt("Level", -99), *c.level);
    } else {
        EXPECT_FALSE(engine::Store::HasKey("Level"));
    }
    if (started) {
        EXPECT_EQ(engine::Store::GetInt("attemptNum", -99), c.attempt);
        EXPECT_EQ(engine::Store::GetInt("countCompleteLevel", -99), c.completed);
    }
    const std::vector<std::string> nameLines = LogLinesWith("curretnLevelName ");
    if (c.nameLine.empty()) {
        EXPECT_TRUE(nameLines.empty());
    } else {
        EXPECT_EQ(nameLines, std::vector<std::string>{c.nameLine});
    }
    EXPECT_EQ(events, c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
    if (!c.event.empty()) {
        EXPECT_EQ(LogLinesWith("Level Start levelCurrent").size(), 1u);
    } else {
        EXPECT_TRUE(Pieces().empty());
        EXPECT_TRUE(LogLinesWith("Level Start").empty());
    }
}

// A stored index 10 asks for Level11 and falls back to 0; the marker 1 raises the attempt from 0
// to 1 and is cleared. With the marker at 0 the attempt stays 1. INT_MAX is not raised, as one
// more would overflow. The logged name is index plus one, so -3 gives Level-2 and INT_MAX gives
// Level2147483648, which needs a type wider than a 32-bit int. With levels 1, 2 and 4 present,
// index 2 misses Level3 and ends at 0.
INSTANTIATE_TEST_SUITE_P(Table, LevelChoiceTest,
    ::testing::Values(
        StartCase{"EmptyStore", {}, {}, {}, 0, 0, 0, "curretnLevelName Level1", "level_start 1 0 Level Level"},
        StartCase{"StoredIndex", {{"Level", 3}}, {}, {}, 3, 0, 0, "curretnLevelName Level4", "level_start 4 0 Level Level"},
        StartCase{"PastTheLastLevelWrapsAndRaisesTheAttempt",
            {{"Level", 10}, {"attemptNum", 0}, {"countCompleteLevel", 1}}, {}, {}, 0, 1, 0,
            "curretnLevelName Level11", "level_start 1 1 Level Level"},
        StartCase{"RestartOnTheFirstLevelKeepsTheAttempt",
            {{"Level", 0}, {"attemptNum", 1}, {"countCompleteLevel", 0}}, {}, {}, 0, 1, 0,
            "curretnLevelName Level1", "level_start 1 1 Level Level"},
        StartCase{"AttemptAtTheTopOfTheRangeStaysThere",
            {{"Level", 0}, {"attemptNum", INT_MAX}, {"countCompleteLevel", 1}}, {}, {}, 0, INT_MAX, 0,
            "curretnLevelName Level1", "level_start 1 2147483647 Level Level"},
        StartCase{"NegativeIndexFallsBack", {{"Level", -3}}, {}, {}, 0, 0, 0, "curretnLevelName Level-2",
            "level_start 1 0 Level Level"},
        StartCase{"HugeIndexFallsBack", {{"Level", INT_MAX}}, {}, {}, 0, 0, 0, "curretnLevelName Level2147483648",
            "level_start 1 0 Level Level"},
        StartCase{"MissingLevel3GoesBackToLevel1", {{"Level", 2}}, {1, 2, 4}, {}, 0, 0, 0, "curretnLevelName Level3",
            "level_start 1 0 Level Level"},
        StartCase{"NoLevelAtAll", {}, {-1}, {}, 0, 0, 0, "curretnLevelName Level1", ""},
        StartCase{"TestLevelLeavesLevelAlone", {}, {}, "Level/Level3", std::nullopt, 0, 0, "",
            "level_start 1 0 Level Level"},
        StartCase{"TestLevelAfterACompletionRaisesTheAttempt", {{"attemptNum", 2}, {"countCompleteLevel", 1}}, {},
            "Level/Level3", std::nullopt, 3, 0, "", "level_start 1 3 Level Level"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

using LevelCompleteTest = GameFixture;

// Index 4 is level 5. The first call stores index 5 and logs and reports number 5 with attempt 0.
// The second must change nothing: were it counted, the index would be 6 and the log would hold two
// lines.
TEST_F(LevelCompleteTest, StoresTheNextIndexOnceAndOpensTheResultWithTheCompletedNumber)
{
    engine::Store::SetInt("Level", 4);
    StartGame();
    ASSERT_TRUE(WaitForInput());
    ClearLog();
    Game()->LevelComplete();
    Game()->LevelComplete(); // a second full fill of the same screen
    EXPECT_EQ(LogLinesWith("LevelComplete"), std::vector<std::string>{"LevelComplete levelCurrent 5, currentAttemp 0"});
    EXPECT_EQ(engine::Store::GetInt("Level"), 5);
    EXPECT_EQ(engine::Store::GetInt("countCompleteLevel"), 1);
    EXPECT_EQ(events.back(), "level_complete 5 0 Level Level");
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 1);

    // 0.95 s falls short of the 1 s delay and the further 0.2 s makes 1.15 s, so the two checks
    // bracket the moment the result opens.
    Advance(0.95);
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 1) << "the result waits 1000 ms";
    Advance(0.2);
    ASSERT_EQ(Tesk::View::Manager::stackCount(), 2);
    auto* result = dynamic_cast<ResultController*>(Tesk::View::Manager::TopController());
    ASSERT_TRUE(result);
    // The stored index is already 5, which belongs to level 6, so a label taken from the store at
    // this point would be one too high.
    EXPECT_EQ(result->m_TextLevel->GetText(), "Level 5");
}

// "Level" stays absent, while the marker still goes to 1, which lets the next start raise the
// attempt. The label reads Level 1 although Level2 was loaded, so the number does not come from
// the asset's name.
TEST_F(LevelCompleteTest, ATestLevelKeepsLevelAndRaisesTheMarker)
{
    StartGame({"Level/Level2"});
    ASSERT_TRUE(WaitForInput());
    Game()->LevelComplete();
    EXPECT_FALSE(engine::Store::HasKey("Level"));
    EXPECT_EQ(engine::Store::GetInt("countCompleteLevel"), 1);
    Advance(1.2);
    auto* result = dynamic_cast<ResultController*>(Tesk::View::Manager::TopController());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->m_TextLevel->GetText(), "Level 1");
}

TEST_F(LevelCompleteTest, ASecondControllerBesideTheLiveOneRemovesItself)
{
    StartGame();
    ASSERT_TRUE(WaitForInput());
    GamePlayController* first = Game();
    engine::SceneObject* other = engine::SceneObject::Create("Another");
    auto* second = other->AddComponent<GamePlayController>();
    // The Ref reads as null once its component is destroyed, where the raw pointer would dangle;
    // the step lets the removal happen.
    engine::Ref<GamePlayController> secondRef = second;
    Step();
    EXPECT_EQ(Game(), first);
    EXPECT_FALSE(secondRef.Get());
    EXPECT_TRUE(other->IsActiveSelf()) << "only the component goes";
}

// Levels that cannot be built: one line naming the asset, no intro, physics, input or event.
struct BuildCase {
    std::string name;
    std::string level;
    std::string expected;
};
void PrintTo(const BuildCase& c, std::ostream* os)
{
    *os << c.name;
}

// The test of a level without stickers uses this fixture through TEST_F, which supplies no
// parameter, so GetParam must not be called there.
class UnbuildableLevelTest : public GameFixture, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(UnbuildableLevelTest, StopsTheStartSequenceWithOneLine)
{
    TempResources resources("build");
    resources.Write("Sticker/Lonely.json", R"({"Object3D": "Pieces/StarSticker", "shadowItemData": []})");
    resources.Write("Level/Level1.json", GetParam().level);
    StartGame();
    EXPECT_FALSE(WaitForInput(2.0));
    EXPECT_EQ(LogLinesWith(GetParam().expected).size(), 1u);
    EXPECT_TRUE(events.empty());
    // The chosen index is stored even though the build stops; the fallback -1 would mean that the
    // key is absent.
    EXPECT_EQ(engine::Store::GetInt("Level", -1), 0);
    // The screen stays usable: the store still writes.
    engine::Store::SetInt("Level", 1);
    EXPECT_EQ(engine::Store::GetInt("Level"), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, UnbuildableLevelTest,
    ::testing::Values(BuildCase{"StickerWithoutSilhouettes", R"({"datas": [{"stickerObjectData": "Sticker/Lonely"}]})",
        "Sticker/Lonely.json: shadowItemData: the sticker lists no silhouettes"}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return info.param.name; });

// A count of 0 is valid data, so input starts here, unlike in the table's case. Filled and total
// are both 0, and a bare comparison of the two would call the level complete; three seconds must
// pass without that.
TEST_F(UnbuildableLevelTest, ALevelWithoutStickersIsNeverCompleted)
{
    TempResources resources("empty");
    resources.Write("Level/Level1.json", R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": 0}]})");
    StartGame();
    ASSERT_TRUE(WaitForInput());
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(Game()->countSticker, 0);
    EXPECT_EQ(Game()->progressControl->m_Text->GetText(), "0/0");
    Advance(3.0);
    EXPECT_TRUE(LogLinesWith("LevelComplete").empty());
}

} // namespace

namespace {

using StoreFailureTest = game::test::GameFixture;

TEST_F(StoreFailureTest, AStoreThatCannotBeWrittenLeavesTheGameRunning)
{
    // A store file under a path whose parent is a plain file: no folder can be made for it.
    const std::filesystem::path blocker = std::filesystem::temp_directory_path() / ("tesk-game-blocker-" + std::to_string(::getpid()));
    std::ofstream(blocker) << "not a folder";
    engine::Store::Open(blocker / "data" / "store.db");
    StartGame();
    ASSERT_TRUE(WaitForInput());
    EXPECT_EQ(LogLinesWith("Store:").size(), 1u);
    EXPECT_EQ(events, std::vector<std::string>{"level_start 1 0 Level Level"});
    Game()->LevelComplete();
    EXPECT_EQ(engine::Store::GetInt("Level"), 1) << "kept in memory for the run";
    // Completing the level sets keys again, yet the failure is not logged a second time.
    EXPECT_EQ(LogLinesWith("Store:").size(), 1u);
    std::filesystem::remove(blocker);
}

} // namespace
