/*
 * Checks which folder DataFolder picks from the override, TESK_DATA_DIR, XDG_DATA_HOME and HOME,
 * in that order of precedence. Each row of the table sets or unsets the three variables through an
 * EnvironmentGuard, sets the override if it has one, and compares the result. Override and
 * environment belong to the whole process, so both are put back after a test.
 */
#include "engine/store/DataFolder.h"

#include "tests/engine/store/EnvironmentGuard.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

struct DataFolderCase {
    const char* name;
    const char* flag; // the --data-dir override; null: none
    const char* teskDataDir; // null: unset
    const char* xdgDataHome;
    const char* home;
    const char* expected;
};

const DataFolderCase kCases[] = {
    {"FlagBeatsEverything", "/flag", "/env", "/xdg", "/home/u", "/flag"},
    {"EnvironmentBeatsXdg", nullptr, "/env", "/xdg", "/home/u", "/env"},
    {"EmptyEnvironmentIsIgnored", nullptr, "", "/xdg", "/home/u", "/xdg/tesk"},
    {"XdgGetsTheAppFolder", nullptr, nullptr, "/xdg", "/home/u", "/xdg/tesk"},
    {"RelativeXdgIsIgnored", nullptr, nullptr, "xdg", "/home/u", "/home/u/.local/share/tesk"},
    {"EmptyXdgIsIgnored", nullptr, nullptr, "", "/home/u", "/home/u/.local/share/tesk"},
    {"HomeWhenNothingElse", nullptr, nullptr, nullptr, "/home/u", "/home/u/.local/share/tesk"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DataFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class DataFolderTest : public ::testing::TestWithParam<DataFolderCase> {
protected:
    // An override left set would win over the environment in the next case.
    ~DataFolderTest() override { SetDataFolderOverride({}); }

    test::EnvironmentGuard m_Environment;
};

TEST_P(DataFolderTest, PicksTheFolderByPrecedence)
{
    const DataFolderCase& c = GetParam();
    m_Environment.Set("TESK_DATA_DIR", c.teskDataDir);
    m_Environment.Set("XDG_DATA_HOME", c.xdgDataHome);
    m_Environment.Set("HOME", c.home);
    if (c.flag) {
        SetDataFolderOverride(c.flag);
    }
    EXPECT_EQ(DataFolder("tesk"), fs::path(c.expected));
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, DataFolderTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<DataFolderCase>& info) { return std::string(info.param.name); });

TEST(DataFolderOverrideTest, EmptyPathRemovesTheOverride)
{
    test::EnvironmentGuard environment;
    environment.Set("TESK_DATA_DIR", "/env");
    SetDataFolderOverride("/flag");
    SetDataFolderOverride({});
    EXPECT_EQ(DataFolder("tesk"), fs::path("/env"));
}

} // namespace
} // namespace engine
