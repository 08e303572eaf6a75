#include "engine/store/KeyValueStore.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Long enough to ride out a second game instance's short write, short enough not to freeze a frame
// for long when that instance holds the file.
constexpr int kBusyTimeoutMs = 200;

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kFindTable = "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'kv'";
constexpr const char* kSelectAll = "SELECT key, value FROM kv";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";

// The files SQLite keeps beside the database. They belong to the database they were written for:
// replayed into a fresh file, a stale WAL would bring the corrupt pages back.
constexpr std::array<const char*, 3> kSidecarSuffixes = {"-wal", "-shm", "-journal"};

bool IsCorruption(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix)
{
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

std::string TimeStamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// "<name>.corrupt-<stamp>", or "<name>.corrupt-<stamp>-<n>" when an earlier file took that name in
// the same second: a moved-aside file is evidence and is never overwritten.
fs::path FreeCorruptName(const fs::path& file)
{
    const fs::path base = WithSuffix(WithSuffix(file, ".corrupt-"), TimeStamp());
    fs::path candidate = base;
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
        candidate = WithSuffix(WithSuffix(base, "-"), std::to_string(n));
    }
    return candidate;
}

// SQLite's message, with the system's reason where the disk refused: "disk I/O error" alone does
// not tell a full disk from a broken one.
std::string ErrorText(sqlite3* db)
{
    std::string text = sqlite3_errmsg(db);
    const int primary = sqlite3_errcode(db) & 0xff;
    const int reason = sqlite3_system_errno(db);
    if (reason != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL)) {
        text += std::string(" (") + std::strerror(reason) + ")";
    }
    return text;
}

// The URI of a read-only open that needs no file beside the store, as none can be made where the
// folder or the disk refuses writes. A WAL left by a killed run is read with no locks taken, which
// is safe as this open only stands in for a file that cannot be written; without a WAL the file is
// read as immutable, since a read-only connection would otherwise have to create one.
std::string ReadOnlyUri(const fs::path& file)
{
    std::error_code ec;
    std::string uri = "file:";
    for (const unsigned char c : fs::absolute(file, ec).string()) {
        if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    const std::uintmax_t walSize = fs::file_size(WithSuffix(file, "-wal"), ec);
    const bool walLeft = !ec && walSize > 0;
    return uri + (walLeft ? "?mode=ro&vfs=unix-none" : "?mode=ro&immutable=1");
}

bool HasTable(sqlite3* db)
{
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, kFindTable, -1, &query, nullptr) != SQLITE_OK) {
        return true;
    }
    const bool found = sqlite3_step(query) != SQLITE_DONE;
    sqlite3_finalize(query);
    return found;
}

} // namespace

KeyValueStore::KeyValueStore(fs::path file)
    : m_File(std::move(file))
{
}

KeyValueStore::~KeyValueStore()
{
    CloseDatabase();
}

std::unique_ptr<KeyValueStore> KeyValueStore::InMemory()
{
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(fs::path()));
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const fs::path& file)
{
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(file));
    const std::string name = file.string();

    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
    }
    if (ec) {
        Log::Format("Store: cannot create the folder of {0}: {1}; values are kept in memory for this run", name,
            ec.message());
        return store;
    }

    std::string error;
    OpenResult result = store->OpenDatabase(Access::ReadWrite, error);
    if (result == OpenResult::Ok) {
        result = store->ReadValues(error);
    }
    if (result == OpenResult::Failed && fs::is_regular_file(file, ec)) {
        // A read-only medium, a folder that refuses the WAL's side files or a full disk: the saved
        // values can still be read, so the player keeps the progress made so far.
        store->CloseDatabase();
        std::string readError;
        OpenResult read = store->OpenDatabase(Access::ReadOnly, readError);
        if (read == OpenResult::Ok) {
            read = store->ReadValues(readError);
        }
        if (read == OpenResult::Ok) {
            store->CloseDatabase();
            store->m_ReadOnly = true;
            Log::Format("Store: {0} cannot be written: {1}; the saved progress is read, but new progress is not "
                        "saved until the file takes writes again",
                name, error);
            return store;
        }
        if (read == OpenResult::Corrupt) {
            result = read;
            error = readError;
        }
    }
    if (result == OpenResult::Corrupt) {
        // Closing would checkpoint the WAL into the damaged file; it moves aside as it was found.
        if (store->m_Db) {
            sqlite3_db_config(store->m_Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        store->CloseDatabase();
        store->MoveAsideCorrupt(error);
        return store;
    }
    if (result == OpenResult::Failed) {
        store->CloseDatabase();
        Log::Format("Store: cannot open {0}: {1}; values are kept in memory for this run", name, error);
    }
    return store;
}

KeyValueStore::OpenResult KeyValueStore::OpenDatabase(Access access, std::string& error)
{
    const bool readOnly = access == Access::ReadOnly;
    int rc = readOnly ? sqlite3_open_v2(ReadOnlyUri(m_File).c_str(), &m_Db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                      : sqlite3_open_v2(m_File.c_str(), &m_Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle exists even when opening failed; it carries the message and the caller closes it.
    if (rc != SQLITE_OK) {
        return Fail(rc, error);
    }
    sqlite3_extended_result_codes(m_Db, 1);
    sqlite3_busy_timeout(m_Db, kBusyTimeoutMs);
    if (readOnly) {
        // Without locks, the WAL's index lives in this connection's memory instead of "-shm".
        rc = sqlite3_exec(m_Db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return Fail(rc, error);
        }
    } else if (sqlite3_db_readonly(m_Db, "main") == 1) {
        // SQLite opens a file it may not write read-only rather than failing.
        error = sqlite3_errstr(SQLITE_READONLY);
        return OpenResult::Failed;
    }

    // Checked before anything writes, so that a file moved aside is the file as it was found. A
    // file of garbage fails here with "file is not a database"; a truncated or damaged one can have
    // a sound header, so quick_check walks every page. The store is a few rows, so this costs next
    // to nothing at start-up.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(m_Db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            std::string verdict = text ? text : "";
            sqlite3_finalize(check);
            if (verdict != "ok") {
                // The verdict spans lines; the log takes one line a message.
                std::replace(verdict.begin(), verdict.end(), '\n', ' ');
                error = "quick_check: " + verdict;
                return OpenResult::Corrupt;
            }
            rc = SQLITE_OK;
            check = nullptr;
        }
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_OK) {
        return Fail(rc, error);
    }
    if (readOnly) {
        return OpenResult::Ok;
    }

    rc = sqlite3_exec(m_Db, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return Fail(rc, error);
    }
    rc = sqlite3_prepare_v3(m_Db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &m_Upsert, nullptr);
    if (rc != SQLITE_OK) {
        return Fail(rc, error, true);
    }
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        rc = sqlite3_exec(m_Db, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return Fail(rc, error);
        }
    }
    return OpenResult::Ok;
}

KeyValueStore::OpenResult KeyValueStore::Fail(int rc, std::string& error, bool plainErrorIsForeign) const
{
    error = m_Db ? ErrorText(m_Db) : sqlite3_errstr(rc);
    // A plain SQLITE_ERROR counts as corruption only where it means a table "kv" of another shape.
    const bool foreign = plainErrorIsForeign && (rc & 0xff) == SQLITE_ERROR;
    return IsCorruption(rc) || foreign ? OpenResult::Corrupt : OpenResult::Failed;
}

KeyValueStore::OpenResult KeyValueStore::ReadValues(std::string& error)
{
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(m_Db, kSelectAll, -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        // Only a read-only open leaves the table uncreated: a file without it holds no values yet.
        return HasTable(m_Db) ? Fail(rc, error, true) : OpenResult::Ok;
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        if (key) {
            const size_t length = static_cast<size_t>(sqlite3_column_bytes(select, 0));
            m_Values.insert_or_assign(std::string(key, length), sqlite3_column_int(select, 1));
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        m_Values.clear();
        return Fail(rc, error);
    }
    return OpenResult::Ok;
}

void KeyValueStore::CloseDatabase()
{
    sqlite3_finalize(m_Upsert);
    m_Upsert = nullptr;
    // Closing the last connection checkpoints the WAL into the main file and removes it.
    sqlite3_close(m_Db);
    m_Db = nullptr;
}

void KeyValueStore::MoveAsideCorrupt(const std::string& reason)
{
    const std::string name = m_File.string();
    const fs::path moved = FreeCorruptName(m_File);

    std::error_code ec;
    fs::rename(m_File, moved, ec);
    if (ec) {
        Log::Format("Store: {0} is not a valid store ({1}) and cannot be moved aside: {2}; values are kept in memory "
                    "for this run",
            name, reason, ec.message());
        return;
    }
    for (const char* suffix : kSidecarSuffixes) {
        const fs::path sidecar = WithSuffix(m_File, suffix);
        if (!fs::exists(fs::symlink_status(sidecar, ec))) {
            continue;
        }
        fs::rename(sidecar, WithSuffix(moved, suffix), ec);
        if (ec) {
            // Better lost than replayed into the fresh file.
            fs::remove(sidecar, ec);
        }
        if (fs::exists(fs::symlink_status(sidecar, ec))) {
            Log::Format("Store: {0} is not a valid store ({1}); moved it to {2} but cannot remove {3}; values are kept "
                        "in memory for this run",
                name, reason, moved.string(), sidecar.string());
            return;
        }
    }

    std::string error;
    if (OpenDatabase(Access::ReadWrite, error) != OpenResult::Ok) {
        CloseDatabase();
        Log::Format("Store: {0} is not a valid store ({1}); moved it to {2} but cannot start a new one: {3}; values "
                    "are kept in memory for this run",
            name, reason, moved.string(), error);
        return;
    }
    Log::Format("Store: {0} is not a valid store ({1}); moved it to {2} and starting empty", name, reason,
        moved.string());
}

bool KeyValueStore::HasKey(std::string_view key) const
{
    return m_Values.find(key) != m_Values.end();
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const
{
    const auto it = m_Values.find(key);
    return it != m_Values.end() ? it->second : defaultValue;
}

void KeyValueStore::SetInt(std::string_view key, int value)
{
    // Memory first: whatever the disk says, the value is what the rest of the run reads.
    if (const auto it = m_Values.find(key); it != m_Values.end()) {
        it->second = value;
    } else {
        m_Values.emplace(std::string(key), value);
    }

    std::string error;
    if (m_ReadOnly) {
        // Writes are rare, so each one may try the file again: space freed or a medium made
        // writable lets progress be saved from then on.
        if (OpenDatabase(Access::ReadWrite, error) == OpenResult::Ok) {
            m_ReadOnly = false;
        } else {
            CloseDatabase();
            RefuseWrite(key, error);
            return;
        }
    }
    if (!m_Db) {
        return;
    }

    // An empty string_view may carry a null pointer, which SQLite would bind as NULL, not "".
    const char* text = key.empty() ? "" : key.data();
    sqlite3_bind_text(m_Upsert, 1, text, static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_Upsert, 2, value);
    // In autocommit mode the step is its own transaction: with synchronous=FULL it returns after
    // the WAL is synced.
    const int rc = sqlite3_step(m_Upsert);
    if (rc != SQLITE_DONE) {
        error = ErrorText(m_Db);
    }
    sqlite3_reset(m_Upsert);
    // The binding points into the caller's key, which does not outlive this call.
    sqlite3_clear_bindings(m_Upsert);

    if (rc == SQLITE_DONE) {
        m_WritesFailing = false;
        return;
    }
    RefuseWrite(key, error);
}

void KeyValueStore::RefuseWrite(std::string_view key, const std::string& error)
{
    if (!m_WritesFailing) {
        Log::Format("Store: cannot write \"{0}\" to {1}: {2}; the value is kept in memory for this run", key,
            m_File.string(), error);
        m_WritesFailing = true;
    }
}

} // namespace engine
