/*
 * Exercises the process-wide Store through its static calls: in memory before it is opened, on
 * disk after OpenForApp, and in memory again after Close. The fixture points TESK_DATA_DIR at a
 * temp folder.
 */
#include "engine/store/Store.h"

#include "tests/engine/store/EnvironmentGuard.h"
#include "tests/engine/store/TempFolder.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
protected:
    StoreTest() { m_Environment.Set("TESK_DATA_DIR", m_Folder.Path().c_str()); }
    // Static state would carry over into the next test. This body runs before the members are
    // destroyed, so the store lets go of its file before the folder is removed.
    ~StoreTest() override { Store::Close(); }

    test::TempFolder m_Folder;
    test::EnvironmentGuard m_Environment;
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
    EXPECT_EQ(Store::Current().File(), m_Folder.Path() / Store::kFileName);
    Store::SetInt("countCompleteLevel", 1);

    // Reopening the file that is open closes it first; nothing is lost.
    Store::Open(m_Folder.Path() / Store::kFileName);
    EXPECT_EQ(Store::GetInt("countCompleteLevel"), 1);

    Store::Close();
    EXPECT_FALSE(Store::HasKey("countCompleteLevel"));
    // The key was gone after Close, so the 1 read next can only come from the file.
    Store::OpenForApp("tesk");
    EXPECT_EQ(Store::GetInt("countCompleteLevel"), 1);
}

} // namespace
} // namespace engine
