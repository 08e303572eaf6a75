/*
 * Checks how Resources turns names into JSON trees, typed assets and templates, and how each kind
 * of failure ends as a null result. Most tests write files into a temporary root, load them, and
 * compare the captured log with the expected lines, often loading twice to show that a failure is
 * logged once. LevelAsset counts its parses, which separates a cached result or an early refusal
 * from a fresh read. Cases that reuse one path restart the engine in between, so that no
 * remembered result answers for the new text. The last test runs without the fixture to follow the
 * root and the registered templates across engines.
 */
#include "tests/engine/store/LogCapture.h"
#include "tests/support/EngineFixture.h"

#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Makes a new folder under the system's temporary one and returns its path; throws if that fails,
// so no test runs against a wrong folder.
fs::path MakeTempFolder(const char* stem)
{
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
    // and afterwards it holds the real name.
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    return pattern;
}

// A level as the game reads it: a list of entries, each with a count.
struct LevelAsset {
    struct Entry {
        std::string name;
        int countObject;
    };
    std::vector<Entry> datas;
    // Counts calls of FromJson. It is static and so shared by the tests, which is why the fixture
    // sets it back to 0.
    static inline int parsed = 0;

    static LevelAsset FromJson(const JsonReader& root)
    {
        // Counted before any field is read, so a parse that fails on a field counts too. A count
        // of 0 therefore means that the text never got as far as FromJson.
        ++parsed;
        LevelAsset level;
        for (const JsonReader& entry : root.Array("datas")) {
            level.datas.push_back({entry.String("name"), entry.Int("countObject")});
        }
        return level;
    }
};

// A component with one plain field, enough to show that a value set by a builder or read from JSON
// arrives, and that Instantiate copies it.
class Spin : public Cloneable<Spin> {
public:
    float speed = 0;
};

// Every test reads from a fresh resources folder of its own.
class ResourcesTest : public tesk::test::EngineFixture {
protected:
    ResourcesTest()
        : m_Root(MakeTempFolder("tesk-resources"))
    {
        Resources::SetRoot(m_Root);
        LevelAsset::parsed = 0;
    }
    ~ResourcesTest() override
    {
        // The overload with an error code does not throw, so a failed clean-up cannot end the
        // program from inside a destructor.
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
        if (!m_Outside.empty()) {
            fs::remove_all(m_Outside, ignored);
        }
    }

    // Creates the parent folders first, because a stream does not. The stream is a temporary, so
    // the file is flushed and closed when the statement ends and a load right after sees the whole
    // text.
    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path file = m_Root / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A new run that reads this test's folder, with `text` at `relative`: nothing a last case
    // cached is in the way, and the log starts empty.
    void NewRunWith(const std::string& relative, const std::string& text)
    {
        // The order matters: the root belongs to the engine, so it has to be set again after the
        // restart, and the log is cleared last so that only lines from the load under test remain.
        Restart();
        Resources::SetRoot(m_Root);
        Write(relative, text);
        ClearLog();
    }
    // A folder beside the resources folder, for files that must stay out of reach.
    const fs::path& Outside()
    {
        // Made on first use only; tests that never ask for it leave m_Outside empty, and the
        // destructor skips it.
        if (m_Outside.empty()) {
            m_Outside = MakeTempFolder("tesk-outside");
        }
        return m_Outside;
    }
    const fs::path& Root() const { return m_Root; }

    static std::string Level(const std::string& secondCount)
    {
        return R"({"datas": [{"name": "cat", "countObject": 1}, {"name": "dog", "countObject": 3},
                             {"name": "owl", "countObject": )" + secondCount + "}]}";
    }

private:
    fs::path m_Root;
    fs::path m_Outside;
};

TEST_F(ResourcesTest, AbsentFileGivesNothingQuietly)
{
    EXPECT_EQ(Resources::Load<LevelAsset>("Level/Level99"), nullptr);
    EXPECT_EQ(Resources::LoadJson("Nothing/Here"), nullptr);
    EXPECT_EQ(Resources::LoadTemplate("NoTemplate"), nullptr);
    // The link itself exists but its target does not, so this must count as an absent file and not
    // as a refused path.
    fs::create_symlink(Root() / "Gone.json", Root() / "Dangling.json");
    EXPECT_EQ(Resources::LoadJson("Dangling"), nullptr) << "a link to nothing names nothing";
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ResourcesTest, PathsLeavingTheFolderAreRefusedWithALogLine)
{
    // The content is valid JSON, so a null result for it comes from the path check and not from
    // the parser.
    std::ofstream(Outside() / "secret.json") << R"({"datas": []})";
    fs::create_symlink(Outside() / "secret.json", Root() / "Secret.json");
    fs::create_directory_symlink(Outside(), Root() / "Away");
    // Written so that each one would load if the check let it through.
    const std::string cases[] = {
        "../" + Outside().filename().string() + "/secret",
        "Level/../../" + Outside().filename().string() + "/secret",
        (Outside() / "secret").string(),
        "/etc/passwd",
        "Secret",
        "Away/secret",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // The cases share one run, so the log is emptied before each to let the count of one line
        // apply to that path alone.
        ClearLog();
        EXPECT_EQ(Resources::LoadJson(path), nullptr);
        ASSERT_EQ(LogLines().size(), 1u);
        EXPECT_NE(LogLines()[0].find("refused"), std::string::npos) << LogLines()[0];
        EXPECT_NE(LogLines()[0].find(path), std::string::npos) << LogLines()[0];
    }

    // A link that stays inside is fine.
    Write("Real.json", R"({"datas": []})");
    // Shows that links are judged by where they lead: Secret above is refused, while Alias, whose
    // target is in the root, loads without a line.
    fs::create_symlink(Root() / "Real.json", Root() / "Alias.json");
    ClearLog();
    EXPECT_NE(Resources::LoadJson("Alias"), nullptr);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ResourcesTest, BrokenJsonIsOneLineNamingFileAndLine)
{
    Write("Level/Broken.json", "{\n  \"datas\": [\n    {\"name\": \"cat\",, \"countObject\": 1}\n  ]\n}\n");
    // Three loads through two different functions must share one log line, so the failure is
    // remembered for the file and not for the type asked for.
    EXPECT_EQ(Resources::Load<LevelAsset>("Level/Broken"), nullptr);
    EXPECT_EQ(Resources::LoadJson("Level/Broken"), nullptr);
    EXPECT_EQ(Resources::Load<LevelAsset>("Level/Broken"), nullptr);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_TRUE(LogLines()[0].starts_with("Level/Broken.json: line 3, column 20: ")) << LogLines()[0];
    // The text was rejected as JSON, before any asset was built from it.
    EXPECT_EQ(LevelAsset::parsed, 0);
}

// A file's text and the log line it must cause. The test of the limits compares only the start of
// the line, and there an empty line means that the text must load.
struct DataErrorCase {
    std::string json;
    std::string line;
};

TEST_F(ResourcesTest, WrongDataIsOneLineNamingFileAndFieldLoggedOnce)
{
    // The cases go from a bad value to a wrong shape at each level: field, list, entry and root.
    // 4294967296 is 2 to the power 32, which would become 0 if it were simply cut to 32 bits.
    const DataErrorCase cases[] = {
        {Level(R"("two")"), R"(Level/Level3.json: datas[2].countObject: expected an integer, got "two")"},
        {Level("2.5"), "Level/Level3.json: datas[2].countObject: expected an integer, got 2.5"},
        {Level("4294967296"), "Level/Level3.json: datas[2].countObject: integer out of range: 4294967296"},
        // Beyond every integer type: must be refused, not wrapped round or cast with undefined results.
        {Level("18446744073709551615"), "Level/Level3.json: datas[2].countObject: integer out of range: 18446744073709551615"},
        {Level("1e30"), "Level/Level3.json: datas[2].countObject: expected an integer, got 1e+30"},
        {R"({"datas": [{"name": "cat"}]})", "Level/Level3.json: datas[0].countObject: missing"},
        {R"({"datas": {"name": "cat"}})", R"(Level/Level3.json: datas: expected an array, got {"name":"cat"})"},
        {R"({"datas": [7]})", "Level/Level3.json: datas[0]: expected an object, got 7"},
        {R"([1, 2])", "Level/Level3.json: (root): expected an object, got [1,2]"},
    };
    for (const DataErrorCase& c : cases) {
        SCOPED_TRACE(c.line);
        NewRunWith("Level/Level3.json", c.json);
        EXPECT_EQ(Resources::Load<LevelAsset>("Level/Level3"), nullptr);
        // The repeated load must fail again but add nothing to the log, which the comparison with
        // a single line proves.
        EXPECT_EQ(Resources::Load<LevelAsset>("Level/Level3"), nullptr);
        EXPECT_EQ(LogLines(), Lines{c.line});
    }
}

// Each case is a file that must not be read as an asset: one line naming it, nothing read, no wait.
TEST_F(ResourcesTest, WhatIsNoAssetFileIsOneLineAndNothing)
{
    // The callback makes the odd thing at the path it is given, which already ends in .json.
    struct Case {
        const char* path;
        std::function<void(const fs::path& file)> make;
        std::string line;
    };
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never ends,
    // so a loader that simply opened and read these would hang. The link to /dev/zero is caught by
    // the rule on links, hence its different line.
    const Case cases[] = {
        {"Odd/Folder", [](const fs::path& file) { fs::create_directories(file); },
            "Odd/Folder.json: refused: not a regular file"},
        {"Odd/Fifo", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
            "Odd/Fifo.json: refused: not a regular file"},
        {"Odd/Zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
            R"(Resources: refused "Odd/Zero": it links outside the resources folder)"},
        {"Odd/Large", [](const fs::path& file) {
             std::ofstream(file) << R"({"datas": []})";
             // Growing the file fills it with zero bytes, so nothing that big has to be written.
             // One byte over the limit is the smallest size that must be refused.
             fs::resize_file(file, Resources::kMaxFileBytes + 1);
         },
            "Odd/Large.json: refused: larger than 16777216 bytes, the limit of a resource"},
    };
    // The cases run in one engine without a restart; that works because each has its own path, so
    // a remembered failure cannot answer for another case.
    fs::create_directories(Root() / "Odd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        c.make(Root() / (std::string(c.path) + ".json"));
        ClearLog();
        // An asset load and a template load of the same path together give one line.
        EXPECT_EQ(Resources::Load<LevelAsset>(c.path), nullptr);
        EXPECT_EQ(Resources::LoadTemplate(c.path), nullptr);
        EXPECT_EQ(LogLines(), Lines{c.line});
    }
    EXPECT_EQ(LevelAsset::parsed, 0);
}

// Numbers and nesting that the JSON text allows but an asset must not have.
TEST_F(ResourcesTest, NumbersAndNestingPastTheLimitsAreOneLineNamingFileAndPlace)
{
    // Builds balanced empty arrays: nested(3) is [[[]]].
    const auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); };
    // The column given for an overflowing number is its last character: 1e400 starts at column 61
    // and ends at 65, and the 402 characters of the longer one end at 462. For the depth, the text
    // before the first bracket is 10 characters long and the root object is level 1, so the
    // hundredth bracket, at column 110, opens level 101. The escaped quote in the last case must
    // not end the string early.
    const DataErrorCase cases[] = {
        {Level("1e400"), "Level/Level3.json: line 2, column 65: datas[2].countObject: number overflow parsing '1e400'"},
        {Level("-1" + std::string(400, '0')), "Level/Level3.json: line 2, column 462: datas[2].countObject: number overflow parsing '-1"},
        // The root object and 99 arrays: the deepest text that loads, so the next one fails at its field.
        {R"({"datas": )" + nested(99) + "}", "Level/Level3.json: datas[0]: expected an object, got [[[["},
        {R"({"datas": )" + nested(100) + "}", "Level/Level3.json: line 1, column 110: nested deeper than 100 arrays and objects"},
        // Brackets inside strings do not count.
        {R"({"datas": [{"name": ")" + std::string(200, '[') + R"(\"", "countObject": 1}]})", ""},
    };
    for (const DataErrorCase& c : cases) {
        SCOPED_TRACE(c.line);
        NewRunWith("Level/Level3.json", c.json);
        const auto level = Resources::Load<LevelAsset>("Level/Level3");
        // Null is expected exactly when the case names a line, so this covers both the refused
        // texts and the one that loads.
        EXPECT_EQ(level == nullptr, !c.line.empty());
        ASSERT_EQ(LogLines().size(), c.line.empty() ? 0u : 1u);
        if (!c.line.empty()) {
            EXPECT_TRUE(LogLines()[0].starts_with(c.line)) << LogLines()[0];
        }
    }
}

// Run in a child process, so that a regression (a stack overflow, or a tree walked to no end)
// fails this test alone: the child has a minute.
TEST_F(ResourcesTest, DeepNestingIsRefusedWithoutEverRecursingOnIt)
{
    // In this style the child starts the test program anew and runs this test up to the death
    // statement, so it builds its own folder and files.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr size_t kDepth = 100000;
    Write("Level/Deep.json", R"({"datas": )" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}");
    std::string children;
    for (size_t i = 0; i < kDepth; ++i) {
        // Each piece is 14 characters long and opens two levels, an object and an array. Fifty
        // pieces make 700 characters and 100 levels, so the brace at column 701 is the first one
        // too deep.
        children += R"({"children": [)";
    }
    for (size_t i = 0; i < kDepth; ++i) {
        children += "]}";
    }
    Write("Pieces/Deep.json", children);
    // Runs in the child only. The alarm kills it by a signal after 60 seconds, and that does not
    // count as an exit with code 0, so an endless walk fails the test.
    const auto loadBoth = [this] {
        ::alarm(60);
        const bool refused = !Resources::Load<LevelAsset>("Level/Deep") && !Resources::LoadTemplate("Pieces/Deep");
        for (const std::string& line : LogLines()) {
            // The parent can see only the exit code and the error output of the child, so the log
            // goes there, each line in brackets to mark its ends.
            std::fprintf(stderr, "[%s]\n", line.c_str());
        }
        std::fflush(stderr);
        // Leaves at once without running destructors. Code 0 needs both loads refused and exactly
        // two log lines.
        std::_Exit(refused && LogLines().size() == 2 ? 0 : 1);
    };
    // The pattern is a regular expression, hence the escaped brackets; it also fixes the order of
    // the two lines.
    EXPECT_EXIT(loadBoth(), ::testing::ExitedWithCode(0),
        "\\[Level/Deep.json: line 1, column 110: nested deeper than 100 arrays and objects\\]\n"
        "\\[Pieces/Deep.json: line 1, column 701: nested deeper than 100 arrays and objects\\]");
}

TEST_F(ResourcesTest, TemplateValuesThatNoDesignerMeansFailTheWholeTemplate)
{
    // The two large numbers fail at different stages. 1e39 fits a double but not a float, whose
    // largest value is about 3.4e38, so it is refused as a field. 1e400 does not fit a double
    // either, so the parser stops at it and gives a line and column.
    const DataErrorCase cases[] = {
        {R"({"scale": [1, 0, 1]})", "Pieces/Odd.json: scale: every number must be above 0, got [1, 0, 1]"},
        {R"({"children": [{"scale": [-1, 1, 1]}]})", "Pieces/Odd.json: children[0].scale: every number must be above 0, got [-1, 1, 1]"},
        {R"({"position": [1e39, 0, 0]})", "Pieces/Odd.json: position[0]: number out of range: 1e+39"},
        {R"({"rotation": [0, 1e400, 0]})", "Pieces/Odd.json: line 1, column 22: rotation[1]: number overflow parsing '1e400'"},
    };
    for (const DataErrorCase& c : cases) {
        SCOPED_TRACE(c.line);
        NewRunWith("Pieces/Odd.json", c.json);
        // Counted after NewRunWith, because the restart brings a new engine with its own objects.
        const size_t objects = Engine().ObjectCount();
        EXPECT_EQ(Resources::LoadTemplate("Pieces/Odd"), nullptr);
        EXPECT_EQ(LogLines(), Lines{c.line});
        EXPECT_EQ(Engine().ObjectCount(), objects) << "what was built before the error is gone";
    }
}

TEST_F(ResourcesTest, LoadedAssetIsCachedUntilNothingHoldsIt)
{
    Write("Level/Level1.json", Level("2"));
    Write("Level/Level2.json", Level("5"));
    // Holding this pointer is what keeps Level1 in the cache through the unload below; the result
    // for Level2 is dropped at the end of its statement.
    auto first = Resources::Load<LevelAsset>("Level/Level1");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->datas.size(), 3u);
    EXPECT_EQ(first->datas[1].name, "dog");
    EXPECT_EQ(first->datas[2].countObject, 2);
    EXPECT_EQ(Resources::Load<LevelAsset>("Level/Level1"), first);
    EXPECT_NE(Resources::Load<LevelAsset>("Level/Level2"), nullptr);
    // Two files were read in three loads, so the repeated load of Level1 came from the cache.
    EXPECT_EQ(LevelAsset::parsed, 2);

    // Compared as a difference, so calls made before this point do not matter.
    const int unloadsBefore = Resources::UnloadUnusedAssetsCount();
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(Resources::UnloadUnusedAssetsCount(), unloadsBefore + 1);
    // Level1 is held here and stays; Level2 was not and goes, so it is read again.
    EXPECT_EQ(Resources::Load<LevelAsset>("Level/Level1"), first);
    EXPECT_EQ(LevelAsset::parsed, 2);
    EXPECT_EQ(Resources::Load<LevelAsset>("Level/Level2")->datas[2].countObject, 5);
    EXPECT_EQ(LevelAsset::parsed, 3);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ResourcesTest, RegisteredTemplateIsBuiltOnceAndKeepsItsIdentity)
{
    int builds = 0;
    // The builder only runs when the template is loaded, and it counts into a local by reference,
    // so it must not be called after this test body ends.
    Resources::RegisterTemplate("Test/Registered", [&builds](SceneObject& root) {
        ++builds;
        root.AddComponent<Spin>()->speed = 3;
    });
    SceneObject* first = Resources::LoadTemplate("Test/Registered");
    ASSERT_NE(first, nullptr);
    SceneObject* second = Resources::LoadTemplate("Test/Registered");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetInstanceID(), first->GetInstanceID());
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(first->IsTemplate());
    // The name comes from the last part of the path, as the builder sets none.
    EXPECT_EQ(first->GetName(), "Registered");
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(Resources::LoadTemplate("Test/Registered"), first) << "templates stay for the run";

    SceneObject* copy = SceneObject::Instantiate(first);
    ASSERT_NE(copy->GetComponent<Spin>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Spin>()->speed, 3);
}

TEST_F(ResourcesTest, ATemplateBuilderThatThrowsIsOneLineAndNothing)
{
    // Throws after a component was added, so there is something half-built to remove.
    Resources::RegisterTemplate("Test/Throws", [](SceneObject& root) {
        root.AddComponent<Spin>();
        throw std::runtime_error("no parts");
    });
    const size_t objects = Engine().ObjectCount();
    EXPECT_EQ(Resources::LoadTemplate("Test/Throws"), nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Test/Throws"), nullptr);
    EXPECT_EQ(LogLines(), Lines{"Test/Throws: the template's builder failed: no parts"});
    EXPECT_EQ(Engine().ObjectCount(), objects) << "the half-built template is gone";
}

TEST_F(ResourcesTest, JsonTemplateBuildsItsTreeAndAnUnknownComponentTypeFailsIt)
{
    // The function gets the object and the JSON entry of the component, and reads its own fields
    // from that entry.
    Resources::RegisterComponentType("Spin", [](SceneObject& object, const JsonReader& fields) {
        object.AddComponent<Spin>()->speed = fields.Float("speed");
    });
    Write("Pieces/Good.json", R"({"name": "Good", "tag": "Sticker", "position": [1, 2, 3],
        "components": [{"type": "Spin", "speed": 4}],
        "children": [{"name": "Model", "scale": [2, 2, 2]}]})");
    // The unknown type comes second in a child, so the root, the child and a Spin come before the
    // failure. The log has to name that exact place.
    Write("Pieces/Bad.json", R"({"name": "Bad", "children": [{"name": "Model",
        "components": [{"type": "Spin", "speed": 1}, {"type": "NoSuchThing"}]}]})");
    Write("Pieces/BadField.json", R"({"components": [{"type": "Spin", "speed": "fast"}]})");

    SceneObject* good = Resources::LoadTemplate("Pieces/Good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetTag(), "Sticker");
    EXPECT_EQ(good->GetTransform()->GetLocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(good->GetComponent<Spin>()->speed, 4);
    ASSERT_EQ(good->Children().size(), 1u);
    EXPECT_TRUE(good->Children()[0]->IsTemplate());
    // A template from a file is kept like a registered one: the second load gives the same object.
    EXPECT_EQ(Resources::LoadTemplate("Pieces/Good")->GetInstanceID(), good->GetInstanceID());
    EXPECT_TRUE(LogLines().empty());

    const size_t objects = Engine().ObjectCount();
    // Bad is loaded twice but appears once in the expected log.
    EXPECT_EQ(Resources::LoadTemplate("Pieces/Bad"), nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Pieces/Bad"), nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Pieces/BadField"), nullptr);
    EXPECT_EQ(LogLines(), (Lines{R"(Pieces/Bad.json: children[0].components[1].type: unknown component type "NoSuchThing")",
                              R"(Pieces/BadField.json: components[0].speed: expected a number, got "fast")"}));
    EXPECT_EQ(Engine().ObjectCount(), objects) << "what was built before the error stays";
}

TEST(ResourcesRunTest, TheFolderAndRegisteredTemplatesBelongToOneEngine)
{
    test::LogCapture log;
    // Read before any engine exists, this is the default folder that must come back after each
    // engine ends.
    const fs::path usual = Resources::Root();
    const auto marker = [](SceneObject& root) { root.AddComponent<Spin>(); };
    {
        Engine first(std::make_unique<HeadlessPlatform>());
        Resources::SetRoot("Elsewhere");
        Resources::RegisterTemplate("Test/Run", marker);
        EXPECT_EQ(Resources::Root(), fs::path("Elsewhere"));
        EXPECT_TRUE(Resources::HasRegisteredTemplate("Test/Run"));
    }
    // With no engine running nothing is kept.
    EXPECT_EQ(Resources::Root(), usual);
    EXPECT_FALSE(Resources::HasRegisteredTemplate("Test/Run"));
    // Without an engine both calls change nothing and log one line each. The whole log is
    // compared, so the same calls inside the first engine were silent.
    Resources::SetRoot("Elsewhere");
    Resources::RegisterTemplate("Test/Run", marker);
    EXPECT_EQ(log.Lines(), (Lines{"Resources: the folder Elsewhere is not set: no engine is running",
                               "Resources: the template \"Test/Run\" is not registered: no engine is running"}));

    // The new engine starts from the default folder and with no trace of the template, so loading
    // that name finds nothing.
    Engine second(std::make_unique<HeadlessPlatform>());
    EXPECT_EQ(Resources::Root(), usual);
    EXPECT_FALSE(Resources::HasRegisteredTemplate("Test/Run"));
    EXPECT_EQ(Resources::LoadTemplate("Test/Run"), nullptr);
}

} // namespace
} // namespace engine
