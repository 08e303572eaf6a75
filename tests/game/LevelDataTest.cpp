/*
 * Checks level loading from four sides: the shipped files, small handwritten levels with one fault
 * each, a stored level number whose file can't be used, and randomly edited copies of the shipped
 * files. The first two kinds call the loader directly, while the stored level goes through a real
 * game start. Tests that need their own files put them in a TempResources folder, which has to be
 * filled before the load. The log is part of the contract throughout: a refused file must leave a
 * line, and a good one must leave none.
 */
#include "tests/game/GameFixture.h"
#include "tests/game/TempResources.h"

#include "game/data/LevelData.h"

#include "tesk/view/core/Templates.h"

#include "engine/core/Random.h"
#include "engine/store/Store.h"
#include "engine/render/BendDeformer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/physics/Collider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <sys/stat.h>

namespace {

using game::test::GameFixture;
using game::test::TempResources;

class LevelDataTest : public GameFixture {
protected:
    // Most tests here load assets without StartGame, so the types that the JSON refers to are
    // registered before the test body runs.
    LevelDataTest() { RegisterGameTypes(); }
};

// Walks the levels upwards from 1 and gathers facts over all of them, then checks the totals at
// the end. The flags are joined with |=, so one entry in one level is enough to set each.
TEST_F(LevelDataTest, TheGameShipsTenGrowingLevelsOfTwelveDesigns)
{
    std::set<std::string> designs;
    std::set<int> shadowIds;
    int previousTotal = 0;
    bool severalCopies = false;
    bool otherScale = false;
    bool twoSilhouettes = false;
    int number = 1;
    // The loop has no upper bound: the first number that gives no level ends it, and number is
    // then one past the last level. Ten levels leave it at 11, which is why the check below uses
    // number - 1.
    for (;; ++number) {
        std::shared_ptr<const Level> level = LoadLevelAsset(number);
        if (!level) {
            break;
        }
        // Counts stickers, not entries: an entry with countObject 3 adds 3.
        int total = 0;
        for (const ObjectInGame& entry : level->datas) {
            total += entry.countObject;
            severalCopies |= entry.countObject > 1;
            otherScale |= entry.ratioScaleInGame != 1.0f;
            const StickerObjectData& sticker = *entry.stickerObjectData;
            designs.insert(entry.stickerPath);
            twoSilhouettes |= sticker.shadowItemData.size() > 1;
            engine::SceneObject* model = sticker.Object3D.Get();
            ASSERT_TRUE(model);
            EXPECT_TRUE(model->GetComponent<engine::BendDeformer>()) << entry.stickerPath;
            EXPECT_TRUE(model->GetComponent<engine::MeshRenderer>()) << entry.stickerPath;
            EXPECT_TRUE(model->GetComponent<engine::Collider>()) << entry.stickerPath;
            // An ASSERT, as a sticker without a silhouette could never be matched and the loop
            // below would pass without checking anything.
            ASSERT_FALSE(sticker.shadowItemData.empty()) << entry.stickerPath;
            for (const auto& shadow : sticker.shadowItemData) {
                ASSERT_TRUE(shadow->Object3D.Get());
                EXPECT_TRUE(shadow->Object3D->GetComponent<engine::Collider>());
                shadowIds.insert(shadow->TemplateId());
            }
        }
        // Equal neighbours are allowed, so totals of 2, 3, 3 pass and 2, 4, 3 fail.
        EXPECT_GE(total, previousTotal) << "level " << number;
        previousTotal = total;
        if (number == 1) {
            EXPECT_EQ(total, 2);
        }
    }
    EXPECT_GE(number - 1, 10);
    // previousTotal still holds the total of the last level that loaded.
    EXPECT_GT(previousTotal, 12);
    // A set keeps one copy of each path, so a design used in several levels counts once.
    EXPECT_GE(designs.size(), 12u);
    EXPECT_GE(shadowIds.size(), 12u);
    EXPECT_TRUE(severalCopies);
    EXPECT_TRUE(otherScale);
    EXPECT_TRUE(twoSilhouettes);
    // The walk ended on a number that gave no level, so this also demands that asking for an
    // absent level logs nothing. A level that stopped the walk because it was broken would show up
    // here through its line. front() is reached only on failure, when the list has an element.
    EXPECT_TRUE(LogLines().empty()) << LogLines().front();
}

// The identity of a silhouette is the instance id of its piece template. It must come out the same
// by three routes: the silhouette's own file, the sticker that refers to it, and the template
// loaded by its path.
TEST_F(LevelDataTest, OneTemplateFileIsOneIdentityForTheRun)
{
    auto a = engine::Resources::Load<ShadowObjectData>("Shadow/Star");
    auto alt = engine::Resources::Load<ShadowObjectData>("Shadow/StarAlt");
    auto sticker = engine::Resources::Load<StickerObjectData>("Sticker/Star");
    ASSERT_TRUE(a && alt && sticker);
    // Zero is ruled out first, since the equalities below would also hold if each id were simply
    // left at 0.
    EXPECT_NE(a->TemplateId(), 0);
    EXPECT_NE(a->TemplateId(), alt->TemplateId());
    EXPECT_EQ(sticker->shadowItemData[0]->TemplateId(), a->TemplateId());
    EXPECT_EQ(engine::Resources::LoadTemplate("Pieces/StarShadow")->GetInstanceID(), a->TemplateId());
}

// The entry gives only the sticker reference, so both numbers checked here come from the defaults.
TEST_F(LevelDataTest, EntryDefaultsAreOneCopyAtScaleOne)
{
    TempResources resources("defaults");
    resources.Write("Level/Level1.json", R"({"datas": [{"stickerObjectData": "Sticker/Heart"}]})");
    auto level = LoadLevelAsset(1);
    ASSERT_TRUE(level);
    ASSERT_EQ(level->datas.size(), 1u);
    EXPECT_EQ(level->datas[0].countObject, 1);
    EXPECT_EQ(level->datas[0].ratioScaleInGame, 1.0f);
}

// A broken level: the loader gives nothing and one line names the file and the field.
struct BadLevel {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    std::string name;
    // Written as Level/Level1.json; the fault is in this text or in a file it leads to.
    std::string text;
    std::string expected; // in one log line
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const BadLevel& c, std::ostream* os)
{
    *os << c.name;
}

class BadLevelTest : public LevelDataTest, public ::testing::WithParamInterface<BadLevel> {};

// Each row gets the whole set of supporting files, though its level refers to one broken sticker
// at most. The others must not matter, because the loader is expected to read only what the level
// leads to.
TEST_P(BadLevelTest, GivesNothingAndNamesFileAndField)
{
    TempResources resources("bad");
    resources.Write("Sticker/NoModel.json", R"({"Object3D": "Pieces/Nothing", "shadowItemData": ["Shadow/Star"]})");
    resources.Write("Sticker/BadShadow.json", R"({"Object3D": "Pieces/StarSticker", "shadowItemData": ["Shadow/Nothing"]})");
    // The three points lie on one line, so the outline encloses no area and can't be made into a
    // solid mesh.
    resources.Write("Pieces/Degenerate.json",
        R"({"components": [{"type": "MeshRenderer", "mesh": {"type": "extrudedOutline", "points": [[0,0],[1,0],[2,0]], "depth": 0.1}}]})");
    resources.Write("Sticker/DegenerateModel.json", R"({"Object3D": "Pieces/Degenerate", "shadowItemData": ["Shadow/Star"]})");
    // References to what is not a piece template, and values that no designer means.
    Tesk::View::RegisterDefaultTemplates();
    resources.Write("Sticker/FrameworkModel.json", R"({"Object3D": "ManagerObject", "shadowItemData": ["Shadow/Star"]})");
    // Together with the row that uses it this makes a loop: Level/Level1 names this sticker, whose
    // model is Level/Level1 again.
    resources.Write("Sticker/LevelModel.json", R"({"Object3D": "Level/Level1", "shadowItemData": ["Shadow/Star"]})");
    resources.Write("Pieces/Flat.json", R"({"scale": [1, 0, 1], "components": [{"type": "BoxCollider"}]})");
    resources.Write("Sticker/FlatModel.json", R"({"Object3D": "Pieces/Flat", "shadowItemData": ["Shadow/Star"]})");
    // 1e400 is beyond a double, whose largest value is about 1.8e308, so the number already fails
    // while the text is parsed.
    resources.Write("Pieces/Far.json", R"({"position": [1e400, 0, 0], "components": [{"type": "BoxCollider"}]})");
    resources.Write("Sticker/FarModel.json", R"({"Object3D": "Pieces/Far", "shadowItemData": ["Shadow/Star"]})");
    // spritePath holds a number where a path is expected, but the overflow is what must be
    // reported.
    resources.Write("Sticker/HugeNumber.json", R"({"Object3D": "Pieces/StarSticker", "shadowItemData": ["Shadow/Star"], "spritePath": 1e400})");
    // The name ends in .json but it is a folder, so a check that the path exists is not enough.
    std::filesystem::create_directories(resources.Root() / "Shadow/Folder.json");
    // Opening a FIFO for reading normally blocks until a writer appears. The loader must look at
    // the file type before it opens the file, or this test would hang instead of failing.
    ASSERT_EQ(::mkfifo((resources.Root() / "Shadow/Fifo.json").c_str(), 0600), 0);
    resources.Write("Sticker/FolderShadow.json", R"({"Object3D": "Pieces/StarSticker", "shadowItemData": ["Shadow/Folder"]})");
    resources.Write("Sticker/FifoShadow.json", R"({"Object3D": "Pieces/StarSticker", "shadowItemData": ["Shadow/Fifo"]})");
    resources.Write("Level/Level1.json", GetParam().text);

    EXPECT_FALSE(LoadLevelAsset(1));
    // Counts lines, not matches, so a line that holds the text twice adds 1. Exactly one is
    // required: none means the fault went unnamed, two that it was reported again on the way up.
    // Lines without the text are not counted.
    int naming = 0;
    for (const std::string& line : LogLines()) {
        naming += line.find(GetParam().expected) != std::string::npos;
    }
    EXPECT_EQ(naming, 1) << (LogLines().empty() ? "no log line" : LogLines().back());
}

// The columns point at the last character of the bad number: in CountBeyondEveryNumber 1e400 fills
// columns 65 to 69. The limit applies to the running sum, so 60 + 41 = 101 is blamed on the second
// entry, datas[1]. 2147483647 is the largest 32-bit int, where a sum that is added up before it is
// checked could overflow. 1e39 fits a double but not a float, whose limit is about 3.4e38, so it
// parses and is refused later, by range. A changed message or a reformatted JSON text needs its
// expected string changed too.
INSTANTIATE_TEST_SUITE_P(Table, BadLevelTest,
    ::testing::Values(BadLevel{"Malformed", R"({"datas": [)", "Level/Level1.json"},
        BadLevel{"NotAnObject", R"([1, 2])", "Level/Level1.json: (root)"},
        BadLevel{"DatasMissing", R"({})", "Level/Level1.json: datas: missing"},
        BadLevel{"DatasWrongType", R"({"datas": 3})", "Level/Level1.json: datas"},
        BadLevel{"CountWrongType", R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": "two"}]})",
            "Level/Level1.json: datas[0].countObject"},
        BadLevel{"CountNegative", R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": -1}]})",
            "Level/Level1.json: datas[0].countObject: must be 0 or more"},
        BadLevel{"ScaleZero", R"({"datas": [{"stickerObjectData": "Sticker/Star", "ratioScaleInGame": 0}]})",
            "Level/Level1.json: datas[0].ratioScaleInGame"},
        BadLevel{"StickerMissing", R"({"datas": [{"stickerObjectData": "Sticker/Nope"}]})",
            "Level/Level1.json: datas[0].stickerObjectData"},
        BadLevel{"StickerOutsideResources", R"({"datas": [{"stickerObjectData": "../../etc/passwd"}]})",
            "Level/Level1.json: datas[0].stickerObjectData"},
        BadLevel{"StickerWithoutModel", R"({"datas": [{"stickerObjectData": "Sticker/NoModel"}]})",
            "Sticker/NoModel.json: Object3D"},
        BadLevel{"SilhouetteMissing", R"({"datas": [{"stickerObjectData": "Sticker/BadShadow"}]})",
            "Sticker/BadShadow.json: shadowItemData[0]"},
        BadLevel{"DegenerateOutline", R"({"datas": [{"stickerObjectData": "Sticker/DegenerateModel"}]})",
            "Pieces/Degenerate.json"},
        BadLevel{"CountBeyondEveryNumber", R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": 1e400}]})",
            "Level/Level1.json: line 1, column 69: datas[0].countObject: number overflow parsing '1e400'"},
        BadLevel{"CountPastTheLimit", R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": 101}]})",
            "Level/Level1.json: datas[0].countObject: the level's stickers pass the limit of 100"},
        BadLevel{"CountAtTheIntegerLimit", R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": 2147483647}]})",
            "Level/Level1.json: datas[0].countObject: the level's stickers pass the limit of 100"},
        BadLevel{"EntriesPastTheLimit", R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": 60},
            {"stickerObjectData": "Sticker/Heart", "countObject": 41}]})",
            "Level/Level1.json: datas[1].countObject: the level's stickers pass the limit of 100"},
        BadLevel{"ScaleBeyondAFloat", R"({"datas": [{"stickerObjectData": "Sticker/Star", "ratioScaleInGame": 1e39}]})",
            "Level/Level1.json: datas[0].ratioScaleInGame: number out of range: 1e+39"},
        BadLevel{"StickerIsALevel", R"({"datas": [{"stickerObjectData": "Level/Level1"}]})",
            "Level/Level1.json: datas[0].stickerObjectData"},
        BadLevel{"ModelIsTheFrameworksTemplate", R"({"datas": [{"stickerObjectData": "Sticker/FrameworkModel"}]})",
            R"(Sticker/FrameworkModel.json: Object3D: "ManagerObject" is not a piece template)"},
        BadLevel{"ModelIsALevel", R"({"datas": [{"stickerObjectData": "Sticker/LevelModel"}]})",
            R"(Sticker/LevelModel.json: Object3D: "Level/Level1" is not a piece template)"},
        BadLevel{"ModelScaleZero", R"({"datas": [{"stickerObjectData": "Sticker/FlatModel"}]})",
            "Pieces/Flat.json: scale: every number must be above 0"},
        // The file with the bad number is blamed, not the ones that refer to it.
        BadLevel{"ModelNumberOverflow", R"({"datas": [{"stickerObjectData": "Sticker/FarModel"}]})",
            "Pieces/Far.json: line 1, column 19: position[0]: number overflow"},
        BadLevel{"StickerNumberOverflow", R"({"datas": [{"stickerObjectData": "Sticker/HugeNumber"}]})",
            "Sticker/HugeNumber.json: line 1, column 89: spritePath: number overflow"},
        BadLevel{"SilhouetteIsAFolder", R"({"datas": [{"stickerObjectData": "Sticker/FolderShadow"}]})",
            "Shadow/Folder.json: refused: not a regular file"},
        BadLevel{"SilhouetteIsAFifo", R"({"datas": [{"stickerObjectData": "Sticker/FifoShadow"}]})",
            "Shadow/Fifo.json: refused: not a regular file"}),
    [](const ::testing::TestParamInfo<BadLevel>& info) { return info.param.name; });

// A stored level that can't be used falls back to level 1 as an absent one does: one line names
// the file, and the gameplay's own lines are as always.
struct BrokenStoredLevel {
    std::string name;
    // Puts something at the given path, which may be a file, a folder, a FIFO or a link. It runs
    // before the game starts.
    std::function<void(const std::filesystem::path& file)> make;
    // The whole log line, compared for equality, unlike the fragment in BadLevel.
    std::string line;
};
void PrintTo(const BrokenStoredLevel& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenStoredLevelTest : public LevelDataTest, public ::testing::WithParamInterface<BrokenStoredLevel> {};

// The stored number counts from 0, so a stored 1 asks for Level2, the file that the row spoils.
// The game must then play level 1 and store 0.
TEST_P(BrokenStoredLevelTest, FallsBackToTheFirstLevel)
{
    TempResources resources("stored");
    // The fallback needs a level 1 in the temporary folder.
    resources.CopyLevel(1, 1);
    GetParam().make(resources.Root() / "Level/Level2.json");
    engine::Store::SetInt("Level", 1);
    StartGame();
    ASSERT_TRUE(WaitForInput());
    // The default of -1 tells a stored 0 from a missing key, which would otherwise read as 0 as
    // well.
    EXPECT_EQ(engine::Store::GetInt("Level", -1), 0);
    EXPECT_EQ(Pieces().size(), 4u) << "level 1: two stickers and their silhouettes";
    // Compares the full log in order: the file's line stands between the attempt at Level2 and the
    // start of level 1, and no extra line may appear.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Level stored 1", "curretnLevelName Level2", GetParam().line,
                              "Level Start levelCurrent 1, currentAttemp 0"}));
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before the
// game looks for it.
void WriteLevel(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file) << text;
}

// These rows repeat a few faults of the table above, now through a game start, and add a link.
// /dev/zero never ends, so a loader that followed the link and read to the end would not come
// back. An ASSERT inside a row's function leaves only that function, and the test body goes on.
INSTANTIATE_TEST_SUITE_P(Table, BrokenStoredLevelTest,
    ::testing::Values(
        BrokenStoredLevel{"NumberOverflow",
            [](const std::filesystem::path& file) {
                WriteLevel(file, R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": 1e400}]})");
            },
            "Level/Level2.json: line 1, column 69: datas[0].countObject: number overflow parsing '1e400'"},
        BrokenStoredLevel{"PastThePieceLimit",
            [](const std::filesystem::path& file) {
                // A single entry far past the limit; it must be refused before 20000 pieces are
                // built.
                WriteLevel(file, R"({"datas": [{"stickerObjectData": "Sticker/Star", "countObject": 20000}]})");
            },
            "Level/Level2.json: datas[0].countObject: the level's stickers pass the limit of 100"},
        BrokenStoredLevel{"Folder", [](const std::filesystem::path& file) { std::filesystem::create_directories(file); },
            "Level/Level2.json: refused: not a regular file"},
        BrokenStoredLevel{"Fifo", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
            "Level/Level2.json: refused: not a regular file"},
        BrokenStoredLevel{"LinkToDevZero",
            [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); },
            R"(Resources: refused "Level/Level2": it links outside the resources folder)"}),
    [](const ::testing::TestParamInfo<BrokenStoredLevel>& info) { return info.param.name; });

// Mutated copies of the shipped levels: every one either loads whole and sound or gives nothing
// with a log line; none crashes.
TEST_F(LevelDataTest, FuzzedLevelFilesNeverCrashTheLoader)
{
    TempResources resources("fuzz");
    std::vector<std::string> sources;
    // Reads the shipped files from Original(), as the temporary folder is where the edited copies
    // go.
    for (int number = 1; number <= 10; ++number) {
        std::ifstream in(resources.Original() / "Level" / ("Level" + std::to_string(number) + ".json"));
        std::stringstream text;
        text << in.rdbuf();
        sources.push_back(text.str());
    }
    // Mostly characters that occur in level files, so that many edits change the structure or a
    // value and don't just produce text that fails at once.
    const std::string alphabet = "{}[]\":,-0123456789.eE tfnaxSticker/Level";
    // The fixed seed gives the same 400 texts in each run, so a failing round can be repeated.
    engine::Prng prng(2024);
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text = sources[static_cast<size_t>(prng.Next(static_cast<int32_t>(sources.size())))];
        const int edits = 1 + prng.Next(4);
        // Erasing can use up the text, and an empty one has no position to pick.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = static_cast<size_t>(prng.Next(static_cast<int32_t>(text.size())));
            const char c = alphabet[static_cast<size_t>(prng.Next(static_cast<int32_t>(alphabet.size())))];
            // Removes, inserts or overwrites one character; the default branch is the third case.
            switch (prng.Next(3)) {
            case 0: text.erase(at, 1); break;
            case 1: text.insert(at, 1, c); break;
            default: text[at] = c; break;
            }
        }
        // A new name for each round, so that a load can't be answered with a level kept from an
        // earlier round.
        const std::string path = "Level/Fuzz" + std::to_string(round);
        resources.Write(path + ".json", text);
        // The log grows over the whole test, so only growth since this point shows that this
        // round's refusal was reported.
        const size_t linesBefore = LogLines().size();
        auto level = engine::Resources::Load<Level>(path);
        if (!level) {
            ++refused;
            EXPECT_GT(LogLines().size(), linesBefore) << "refused without a word:\n" << text;
            continue;
        }
        ++loaded;
        // A damaged text may still be a valid level, for instance with another digit in a count.
        // Then it must keep the rules of a good one: a sticker with a model, a count of 0 or more
        // and a scale above 0.
        for (const ObjectInGame& entry : level->datas) {
            ASSERT_TRUE(entry.stickerObjectData);
            EXPECT_TRUE(entry.stickerObjectData->Object3D.Get());
            EXPECT_GE(entry.countObject, 0);
            EXPECT_GT(entry.ratioScaleInGame, 0.0f);
        }
    }
    // Both outcomes must occur, or one half of the checks above would never have run.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
