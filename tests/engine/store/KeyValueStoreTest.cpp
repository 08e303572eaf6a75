/*
 * Runs a key-value store against real files in a temp folder and checks the outcome from outside,
 * through raw database connections, file bytes and captured log lines. A typical test prepares the
 * file or folder, opens the store, writes, and lets the store close by ending a scope or resetting
 * the pointer before it looks at what is left on disk. Three tables of cases feed parameterised
 * suites for bad files, unopenable paths and read-only permissions. The log capture belongs to the
 * fixture, so its line counts cover the whole test in this process, and an extra line fails a test
 * as much as a missing one.
 */
#include "engine/store/KeyValueStore.h"

#include "tests/engine/store/LogCapture.h"
#include "tests/engine/store/RawDatabase.h"
#include "tests/engine/store/TempFolder.h"
#include "tests/engine/store/UnprivilegedChild.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::RawDatabase;
using test::TempFolder;
using tesk::test::FileSizeLimit;

// A file that cannot be opened gives an empty string rather than an error, so a comparison with
// non-empty bytes also shows that the file exists.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the old content. The temporary stream closes at the end of the statement, so the bytes
// are in the file on return. A missing parent folder is not created and the failure is silent, so
// callers make the folder first.
void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Appends to the name itself, so "store.db" and "-wal" give "store.db-wal"; the / operator would
// give a child path instead.
fs::path WithSuffix(fs::path file, const std::string& suffix)
{
    return file += suffix;
}

class KeyValueStoreTest : public ::testing::Test {
protected:
    // One level below the temp folder, so that every test also needs the missing folder created.
    fs::path File() const { return m_Folder.Path() / "save" / "store.db"; }

    // Files beside the store whose names start with "store.db.corrupt-".
    std::vector<fs::path> MovedAside() const
    {
        std::vector<fs::path> moved;
        // The iterator throws when the folder is missing, so call this after it has been created.
        // The order of entries is unspecified, which is why callers search the result or count it.
        for (const auto& entry : fs::directory_iterator(File().parent_path())) {
            if (entry.path().filename().string().starts_with("store.db.corrupt-")) {
                moved.push_back(entry.path());
            }
        }
        return moved;
    }

    // Stores are locals of the test bodies, so they are closed before the fixture removes this
    // folder.
    TempFolder m_Folder;
    LogCapture m_Log;
};

TEST_F(KeyValueStoreTest, ValuesSurviveReopen)
{
    {
        auto store = KeyValueStore::Open(File());
        ASSERT_TRUE(store->IsPersistent());
        store->SetInt("Level", 3);
        // The second write must replace the row of the first: the raw read below expects a single
        // "Level" row with 4.
        store->SetInt("Level", 4);
        store->SetInt("low", INT_MIN);
        store->SetInt("high", INT_MAX);
        store->SetInt("zero", 0);
    }
    auto store = KeyValueStore::Open(File());
    EXPECT_EQ(store->GetInt("Level"), 4);
    EXPECT_EQ(store->GetInt("low"), INT_MIN);
    EXPECT_EQ(store->GetInt("high"), INT_MAX);
    // Comparing the whole map also catches surplus rows. The outer parentheses keep the commas in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ((RawDatabase(File()).Rows()),
        (std::map<std::string, int> {{"Level", 4}, {"high", INT_MAX}, {"low", INT_MIN}, {"zero", 0}}));
    EXPECT_TRUE(m_Log.Lines().empty());
}

TEST_F(KeyValueStoreTest, WriteIsOnDiskBeforeSetIntReturns)
{
    auto store = KeyValueStore::Open(File());
    store->SetInt("attemptNum", 7);
    // A second connection while the store is still open sees the committed row.
    RawDatabase db(File());
    EXPECT_EQ(db.Rows().at("attemptNum"), 7);
    // WAL mode is recorded in the database file, so this second connection reports the mode the
    // store chose.
    EXPECT_EQ(db.QueryText("PRAGMA journal_mode"), "wal");
}

TEST_F(KeyValueStoreTest, MissingKeyGivesDefaultAndStoredZeroIsNotMissing)
{
    auto store = KeyValueStore::Open(File());
    EXPECT_FALSE(store->HasKey("VIBRATION"));
    EXPECT_EQ(store->GetInt("VIBRATION"), 0);
    EXPECT_EQ(store->GetInt("VIBRATION", 1), 1);

    store->SetInt("VIBRATION", 0);
    EXPECT_TRUE(store->HasKey("VIBRATION"));
    // A store that took 0 for "absent" would return the default 1 here.
    EXPECT_EQ(store->GetInt("VIBRATION", 1), 0);
    EXPECT_FALSE(store->HasKey("vibration")) << "keys are case-sensitive";
}

TEST_F(KeyValueStoreTest, KeysAreStoredLiterally)
{
    // Quotes, SQL fragments, wildcards, a parameter marker, control characters and non-ASCII text
    // must come back byte for byte. The key with an embedded NUL needs its length of 10, or the
    // string would end at "nul". The plain "nul" after it exposes truncation: the two are stored
    // as 109 and 110, and a key cut at the NUL would make both read 110.
    const std::vector<std::string> keys = {
        "it's",
        "\"quoted\"",
        "'); DROP TABLE kv; --",
        "x' OR '1'='1",
        "%_*?[]",
        "?1",
        "with spaces and\ttab\nnewline",
        "",
        "schlüssel-ключ-鍵",
        std::string("nul\0inside", 10),
        "nul",
    };
    {
        auto store = KeyValueStore::Open(File());
        for (size_t i = 0; i < keys.size(); ++i) {
            // Values start at 100, so none can be mistaken for the default of -1 used when reading
            // back.
            store->SetInt(keys[i], static_cast<int>(i) + 100);
        }
    }
    auto store = KeyValueStore::Open(File());
    std::map<std::string, int> expected;
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(keys[i]));
        EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i) + 100);
        expected[keys[i]] = static_cast<int>(i) + 100;
    }
    EXPECT_EQ(RawDatabase(File()).Rows(), expected);
}

// A file that is not a sound store, written at the store's path before it opens.
struct CorruptCase {
    const char* name;
    // Runs before the store opens and expects the parent folder to exist. The lambdas capture
    // nothing, so they convert to a plain function pointer.
    void (*write)(const fs::path& file);
};

// A real store file of many pages, so that truncating or damaging it leaves a sound header.
void WriteLargeStore(const fs::path& file)
{
    // The connection closes when this function returns, so callers can cut or overwrite a finished
    // file.
    RawDatabase db(file);
    db.Execute("CREATE TABLE kv (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
               " INSERT INTO kv SELECT printf('key-%08d-padding-padding', i), i FROM n");
}

const CorruptCase kCorruptCases[] = {
    {"Garbage",
        [](const fs::path& file) {
            std::string bytes;
            // The text is 24 bytes long, so 125 repeats give exactly 3000 bytes, none of which
            // form an SQLite header.
            while (bytes.size() < 3000) {
                bytes += "this is not a database. ";
            }
            WriteBytes(file, bytes);
        }},
    {"Truncated",
        [](const fs::path& file) {
            WriteLargeStore(file);
            // The first half keeps the header, but pages that it counts and that the tables refer
            // to lie beyond the cut.
            fs::resize_file(file, fs::file_size(file) / 2);
        }},
    {"DamagedPage",
        [](const fs::path& file) {
            WriteLargeStore(file);
            // Opening for both input and output keeps the existing content; output alone would
            // empty the file.
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            // Overwrites bytes 40960 to 45055. The 2000 keys of 28 bytes are held in both the
            // table and its primary key index, at least 112000 bytes together, so the damage falls
            // inside the file and leaves the header alone.
            out.seekp(10 * 4096);
            out << std::string(4096, '\xA5');
        }},
    {"ForeignTable",
        [](const fs::path& file) { RawDatabase(file).Execute("CREATE TABLE kv (a TEXT, b BLOB)"); }},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would show the struct as raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* out)
{
    *out << c.name;
}

class CorruptFileTest : public KeyValueStoreTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, IsMovedAsideWithOneLogLineAndStoreStartsEmpty)
{
    fs::create_directories(File().parent_path());
    GetParam().write(File());
    // A stale WAL of the bad file must leave with it, or it would be replayed into the fresh one.
    const std::string originalWal(5000, 'w');
    // Written after the case has closed its own database connection, since SQLite would otherwise
    // act on this WAL while the bad file is being made.
    WriteBytes(WithSuffix(File(), "-wal"), originalWal);
    const std::string original = ReadBytes(File());

    {
        auto store = KeyValueStore::Open(File());
        EXPECT_TRUE(store->IsPersistent());
        // This is the first key WriteLargeStore inserts, so it would turn up if rows were salvaged
        // from the truncated or damaged file.
        EXPECT_FALSE(store->HasKey("key-00000001-padding-padding")) << "nothing of the bad file is read";
        store->SetInt("Level", 2);
    }

    const std::vector<fs::path> moved = MovedAside();
    // The file and its WAL; SQLite may have made a shared-memory index beside the WAL, which goes too.
    const std::regex movedName(R"(store\.db\.corrupt-\d{8}-\d{6})");
    // The pattern has to match the whole name, so a companion ending in "-wal" or "-shm" is passed
    // over and the main file is found wherever the folder listing puts it.
    const auto movedFile = std::find_if(moved.begin(), moved.end(),
        [&](const fs::path& file) { return std::regex_match(file.filename().string(), movedName); });
    ASSERT_NE(movedFile, moved.end());
    for (const fs::path& file : moved) {
        EXPECT_TRUE(file == *movedFile || file == WithSuffix(*movedFile, "-wal") || file == WithSuffix(*movedFile, "-shm"))
            << file;
    }
    // Equal bytes show that no repair or checkpoint touched the file before it was moved.
    EXPECT_EQ(ReadBytes(*movedFile), original) << "the moved file is kept as it was found";
    EXPECT_EQ(ReadBytes(WithSuffix(*movedFile, "-wal")), originalWal);

    ASSERT_EQ(m_Log.Lines().size(), 1u);
    EXPECT_EQ(m_Log.Lines()[0].find('\n'), std::string::npos) << m_Log.Lines()[0];
    EXPECT_NE(m_Log.Lines()[0].find(File().string()), std::string::npos) << m_Log.Lines()[0];
    EXPECT_NE(m_Log.Lines()[0].find(movedFile->string()), std::string::npos) << m_Log.Lines()[0];

    // The fresh file is a working store.
    EXPECT_EQ(KeyValueStore::Open(File())->GetInt("Level"), 2);
    RawDatabase db(File());
    EXPECT_EQ(db.IntegrityCheck(), "ok");
    EXPECT_EQ(db.Rows(), (std::map<std::string, int> {{"Level", 2}}));
    // Reopening the fresh file must find nothing to report, so the count stays at one.
    EXPECT_EQ(m_Log.Lines().size(), 1u);
}

// The case name becomes part of the test name, so it must be unique within its table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, CorruptFileTest, ::testing::ValuesIn(kCorruptCases),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

// Builds the time part of a moved file's name in local time and whole seconds: eight digits, a
// hyphen and six digits, 15 characters that fit the buffer with their terminator.
std::string StampAt(std::chrono::system_clock::time_point when)
{
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    std::tm local {};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

TEST_F(KeyValueStoreTest, MovedAsideNameNeverOverwritesAnEarlierOne)
{
    fs::create_directories(File().parent_path());
    // The names this second and the next would get are taken already.
    const auto now = std::chrono::system_clock::now();
    std::vector<fs::path> taken;
    // The clock may pass into the next second between reading it and opening the store, so both
    // possible names are blocked.
    for (const auto when : {now, now + std::chrono::seconds(1)}) {
        taken.push_back(WithSuffix(File(), ".corrupt-" + StampAt(when)));
        WriteBytes(taken.back(), "earlier");
    }
    WriteBytes(File(), std::string(2000, 'x'));

    // The returned store is dropped at once, so it is closed before the folder is examined.
    KeyValueStore::Open(File());

    for (const fs::path& file : taken) {
        EXPECT_EQ(ReadBytes(file), "earlier") << file;
    }
    const std::vector<fs::path> moved = MovedAside();
    // Two earlier files plus the one just moved.
    ASSERT_EQ(moved.size(), 3u);
    // Either second may have been the one used, so "-1" after either stamp is accepted.
    const bool counted = fs::exists(WithSuffix(taken[0], "-1")) || fs::exists(WithSuffix(taken[1], "-1"));
    EXPECT_TRUE(counted);
}

// Paths at which no file can be opened, even by root.
struct UnopenableCase {
    const char* name;
    // Prepares the folder and returns the store path.
    fs::path (*prepare)(const fs::path& folder);
};

const UnopenableCase kUnopenableCases[] = {
    {"ParentIsARegularFile",
        [](const fs::path& folder) {
            // A regular file cannot have children, so the folders below it cannot be created
            // whatever the user's rights.
            WriteBytes(folder / "blocker", "a file, not a folder");
            return folder / "blocker" / "save" / "store.db";
        }},
    {"PathIsAFolder",
        [](const fs::path& folder) {
            fs::create_directories(folder / "store.db");
            return folder / "store.db";
        }},
};

void PrintTo(const UnopenableCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnopenableFileTest : public KeyValueStoreTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableFileTest, LogsOnceAndKeepsValuesInMemory)
{
    const fs::path file = GetParam().prepare(m_Folder.Path());

    auto store = KeyValueStore::Open(file);
    EXPECT_FALSE(store->IsPersistent());
    store->SetInt("Level", 5);
    store->SetInt("Level", 6);
    EXPECT_EQ(store->GetInt("Level"), 6);

    // One line in total covers the failed open and both writes that followed it.
    ASSERT_EQ(m_Log.Lines().size(), 1u);
    EXPECT_NE(m_Log.Lines()[0].find(file.string()), std::string::npos) << m_Log.Lines()[0];
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnopenableFileTest, ::testing::ValuesIn(kUnopenableCases),
    [](const ::testing::TestParamInfo<UnopenableCase>& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, RefusedWriteLogsOnceAndKeepsValueInMemory)
{
    KeyValueStore::Open(File())->SetInt("Level", 1);

    auto store = KeyValueStore::Open(File());
    {
        // The store's writes are refused while this object lives; its scope ends before the write
        // that must succeed again.
        FileSizeLimit full;
        store->SetInt("Level", 2);
        store->SetInt("Level", 3);
        EXPECT_EQ(store->GetInt("Level"), 3);
    }
    ASSERT_EQ(m_Log.Lines().size(), 1u) << "one line for a run of refused writes";
    EXPECT_NE(m_Log.Lines()[0].find(File().string()), std::string::npos) << m_Log.Lines()[0];
    EXPECT_NE(m_Log.Lines()[0].find("Level"), std::string::npos) << m_Log.Lines()[0];
    // A refused write does not make an already writable store count as non-persistent, unlike a
    // store opened while the disk is full.
    EXPECT_TRUE(store->IsPersistent());

    // Once the disk takes writes again the store carries on.
    store->SetInt("countCompleteLevel", 1);
    // Memory still overrides the file: this run reads 3 while the file holds 1. The successful
    // write of another key does not carry the refused value along.
    EXPECT_EQ(store->GetInt("Level"), 3);
    // Closing first lets the raw check below also show that the refused 3 is not flushed on close.
    store.reset();

    RawDatabase db(File());
    EXPECT_EQ(db.IntegrityCheck(), "ok");
    EXPECT_EQ(db.Rows(), (std::map<std::string, int> {{"Level", 1}, {"countCompleteLevel", 1}}))
        << "the refused values never reached the file";
    EXPECT_EQ(m_Log.Lines().size(), 1u);
}

// Every file in folder with its bytes.
std::map<std::string, std::string> FolderContent(const fs::path& folder)
{
    std::map<std::string, std::string> content;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Keyed by name, so two snapshots compare equal whatever the listing order, and an added
        // or removed file shows up as well as a changed one.
        content[entry.path().filename().string()] = ReadBytes(entry.path());
    }
    return content;
}

// Files a player's account may read but not write; the test drops root to make them hold.
struct ReadOnlyCase {
    const char* name;
    // The folder's mode decides whether files can be created beside the store, the file's mode
    // whether existing ones can be changed. The two middle cases take away one of these at a time.
    mode_t folderMode;
    mode_t fileMode;
    // The value was never checkpointed: a killed run left it in the WAL, beside a stale main file.
    bool valueOnlyInWal;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"FolderAndFileReadOnly", 0555, 0444, false},
    {"FolderNotWritable", 0555, 0666, false},
    {"FileNotWritable", 0777, 0444, false},
    {"ValueOnlyInTheWalOfAKilledRun", 0555, 0444, true},
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadOnlyFileTest : public KeyValueStoreTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyFileTest, SavedValuesAreReadAndWritesRefusedWithoutTouchingTheFile)
{
    const ReadOnlyCase& c = GetParam();
    if (c.valueOnlyInWal) {
        const pid_t writer = fork();
        if (writer == 0) {
            // Giving up ownership means the store's destructor does not run, so nothing closes the
            // database and the value stays in the WAL. _exit then skips the exit handlers of the
            // copied test process.
            KeyValueStore::Open(File()).release()->SetInt("Level", 5);
            _exit(0);
        }
        ASSERT_EQ(waitpid(writer, nullptr, 0), writer);
        // Confirms the setup: a clean close of the last connection would have removed the WAL.
        ASSERT_TRUE(fs::exists(WithSuffix(File(), "-wal")));
    } else {
        KeyValueStore::Open(File())->SetInt("Level", 5);
    }
    // mkdtemp makes the folder accessible to its owner alone, so the unprivileged user could not
    // reach the store below it without this.
    chmod(m_Folder.Path().c_str(), 0755);
    for (const auto& entry : fs::directory_iterator(File().parent_path())) {
        chmod(entry.path().c_str(), c.fileMode);
    }
    chmod(File().parent_path().c_str(), c.folderMode);
    const auto before = FolderContent(File().parent_path());

    const std::vector<std::string> seen = test::RunUnprivileged([&] {
        // Lines logged in the child do not reach the parent's m_Log, so they are captured here and
        // sent back with the results.
        LogCapture log;
        auto store = KeyValueStore::Open(File());
        std::vector<std::string> lines = {"Level " + std::to_string(store->GetInt("Level", -1)),
            store->IsPersistent() ? "persistent" : "not persistent"};
        store->SetInt("Level", 6);
        store->SetInt("attemptNum", 1);
        lines.push_back("Level " + std::to_string(store->GetInt("Level", -1)));
        lines.insert(lines.end(), log.Lines().begin(), log.Lines().end());
        return lines;
    });

    // Three results plus two log lines, one from opening and one for both refused writes. A report
    // of an abnormal child exit would change the count too.
    ASSERT_EQ(seen.size(), 5u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "Level 5");
    EXPECT_EQ(seen[1], "not persistent");
    EXPECT_EQ(seen[2], "Level 6") << "a refused value stays readable for the run";
    EXPECT_NE(seen[3].find(File().string() + " cannot be written"), std::string::npos) << seen[3];
    EXPECT_NE(seen[4].find("cannot write \"Level\""), std::string::npos) << seen[4];
    EXPECT_EQ(FolderContent(File().parent_path()), before) << "no file beside the store changed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadOnlyFileTest, ::testing::ValuesIn(kReadOnlyCases),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, FullDiskAtOpenReadsTheSavedValuesAndWritesOnceSpaceIsBack)
{
    KeyValueStore::Open(File())->SetInt("Level", 5);

    // Declared outside the block so that the same store outlives the limit and can be written once
    // it is lifted.
    std::unique_ptr<KeyValueStore> store;
    {
        FileSizeLimit full;
        store = KeyValueStore::Open(File());
        EXPECT_EQ(store->GetInt("Level"), 5);
        EXPECT_FALSE(store->IsPersistent());
        store->SetInt("Level", 6);
        store->SetInt("attemptNum", 1);
    }
    ASSERT_EQ(m_Log.Lines().size(), 2u) << ::testing::PrintToString(m_Log.Lines());
    EXPECT_NE(m_Log.Lines()[0].find(File().string() + " cannot be written"), std::string::npos) << m_Log.Lines()[0];
    EXPECT_NE(m_Log.Lines()[1].find("cannot write \"Level\""), std::string::npos) << m_Log.Lines()[1];

    store->SetInt("countCompleteLevel", 1);
    // The first write that succeeds turns the store persistent without a reopen.
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->GetInt("Level"), 6);
    store.reset();

    RawDatabase db(File());
    EXPECT_EQ(db.IntegrityCheck(), "ok");
    // The refused 6 and "attemptNum" are absent: a later success does not write them after the
    // fact.
    EXPECT_EQ(db.Rows(), (std::map<std::string, int> {{"Level", 5}, {"countCompleteLevel", 1}}));
    EXPECT_EQ(m_Log.Lines().size(), 2u);
}

} // namespace
} // namespace engine
