#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Integer values under string keys, kept in one SQLite file. Every SetInt is committed (WAL,
// synchronous=FULL) before it returns, so a killed process or a power cut loses no acknowledged
// write. Reads come from an in-memory copy, so they cost a map lookup and keep working when the
// disk refuses writes. Not thread-safe: the game touches it from its main loop only.
class KeyValueStore {
public:
    // Opens the store in file, creating the file and its missing parent folders. Never fails:
    // a file that is not a valid store is moved aside to "<name>.corrupt-<YYYYMMDD-HHMMSS>" and a
    // fresh one started; a file that can be read but not written (a read-only medium, a folder
    // that is not writable, a full disk) is read, its content left as it is, and each later write
    // tries it again; a file that cannot be opened leaves a store that lives in memory for the
    // run. Each of these cases writes one log line naming the file.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file);

    // A store with no file, for runs and tests that must not touch the disk.
    static std::unique_ptr<KeyValueStore> InMemory();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;

    // Stores value under key; when the call returns the value is on disk, or, if the disk refused
    // it, the value stays readable from memory for the rest of the run, and one log line for a
    // run of refused writes says so. A refused value is not written later.
    void SetInt(std::string_view key, int value);

    // True while the store has its file open for writing; false for InMemory, for a file that
    // could not be opened at all and while a file opened for reading only refuses writes. A store
    // whose writes fail now and then stays persistent.
    bool IsPersistent() const { return m_Db != nullptr; }

    // The file given to Open; empty for InMemory.
    const std::filesystem::path& File() const { return m_File; }

private:
    explicit KeyValueStore(std::filesystem::path file);

    enum class OpenResult { Ok, Corrupt, Failed };
    enum class Access { ReadWrite, ReadOnly };

    // Opens and checks the file; for writing, also readies the table and the upsert.
    OpenResult OpenDatabase(Access access, std::string& error);
    OpenResult ReadValues(std::string& error);
    OpenResult Fail(int rc, std::string& error, bool plainErrorIsForeign = false) const;
    void CloseDatabase();
    void MoveAsideCorrupt(const std::string& reason);
    void RefuseWrite(std::string_view key, const std::string& error);

    std::filesystem::path m_File;
    sqlite3* m_Db = nullptr;
    sqlite3_stmt* m_Upsert = nullptr;
    // Transparent comparator: lookups by string_view need no temporary string.
    std::map<std::string, int, std::less<>> m_Values;
    // Set while writes fail, so a run of refused writes logs once rather than once per write.
    bool m_WritesFailing = false;
    // Set while the file was read but could not be opened for writing; no connection is kept.
    bool m_ReadOnly = false;
};

} // namespace engine
