/*
 * Checks the static Store functions, which act on one current store tied to the running engine.
 * Values live in memory until a file is opened, and closing drops back to an empty in-memory
 * store. The fixture points the data folder at a temp folder, while the last test creates its
 * engines itself to see what happens between two runs.
 */
#include "engine/store/Store.h"

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"

#include "tests/engine/store/EnvironmentGuard.h"
#include "tests/engine/store/LogCapture.h"
#include "tests/engine/store/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// The engine comes last, so the store it holds closes before its folder goes.
class StoreTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the engine already exists; the variable has to
    // be set before OpenForApp is called.
    StoreTest() { m_Environment.Set("TESK_DATA_DIR", m_Folder.Path().c_str()); }

    test::TempFolder m_Folder;
    test::EnvironmentGuard m_Environment;
    Engine m_Engine{std::make_unique<HeadlessPlatform>()};
};

TEST_F(StoreTest, WorksInMemoryUntilOpenedAndAfterClose)
{
    EXPECT_FALSE(Store::Current().IsPersistent());
    Store::SetInt("Level", 2);
    EXPECT_TRUE(Store::HasKey("Level"));
    EXPECT_EQ(Store::GetInt("Level"), 2);

    Store::Close();
    EXPECT_FALSE(Store::HasKey("Level")) << "each Close starts a fresh in-memory store";
    EXPECT_EQ(Store::GetInt("Level", 5), 5);
}

TEST_F(StoreTest, OpenForAppKeepsValuesInTheDataFolder)
{
    Store::OpenForApp("tesk");
    ASSERT_TRUE(Store::Current().IsPersistent());
    // With the data folder given by the variable, the file sits directly in it and the app name
    // adds no subfolder.
    EXPECT_EQ(Store::Current().File(), m_Folder.Path() / Store::kFileName);
    Store::SetInt("countCompleteLevel", 1);

    // Reopening the file that is open closes it first; nothing is lost.
    Store::Open(m_Folder.Path() / Store::kFileName);
    EXPECT_EQ(Store::GetInt("countCompleteLevel"), 1);

    Store::Close();
    // Shows that the 1 read after the next open comes from the file and not from leftover memory.
    EXPECT_FALSE(Store::HasKey("countCompleteLevel"));
    Store::OpenForApp("tesk");
    EXPECT_EQ(Store::GetInt("countCompleteLevel"), 1);
}

TEST(StoreRunTest, TheStoreClosesWithItsEngineAndWithoutOneNothingIsWritten)
{
    test::TempFolder folder;
    const fs::path file = folder.Path() / Store::kFileName;
    test::LogCapture log;
    {
        Engine first(std::make_unique<HeadlessPlatform>());
        Store::Open(file);
        Store::SetInt("Level", 3);
    }
    EXPECT_FALSE(Store::HasKey("Level"));
    EXPECT_EQ(Store::GetInt("Level", 7), 7);
    Store::SetInt("Level", 4);
    Store::Open(folder.Path() / "other.db");
    EXPECT_FALSE(fs::exists(folder.Path() / "other.db"));
    // Exact equality also shows that the reads without an engine log nothing.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Store: \"Level\" is not written: no engine is running",
                               "Store: " + (folder.Path() / "other.db").string() + " is not opened: no engine is running"}));

    // A new engine is a new run: an empty store in memory until it opens the file of the last.
    Engine second(std::make_unique<HeadlessPlatform>());
    EXPECT_FALSE(Store::HasKey("Level"));
    Store::Open(file);
    // The file still holds 3, since the 4 set between the engines was dropped.
    EXPECT_EQ(Store::GetInt("Level"), 3);
}

} // namespace
} // namespace engine
