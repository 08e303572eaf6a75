/*
 * Gives tests one SQLite connection that is opened, or created, in the constructor and closed in
 * the destructor. Reads go through Prepare, whose statement the caller steps and finalizes, while
 * Execute runs whole scripts without results. Opening, preparing and executing report failure by
 * throwing with SQLite's own message.
 */
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace engine::test {

// The store's file read with SQLite directly, past KeyValueStore, so that tests see what is really
// on disk rather than what the store's memory says.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // SQLite normally hands back a handle even when opening fails, and the message belongs
            // to it, so the text is copied before the close. The destructor does not run for a
            // constructor that throws, hence the close here.
            const std::string error = sqlite3_errmsg(m_Db);
            sqlite3_close(m_Db);
            throw std::runtime_error("cannot open " + file.string() + ": " + error);
        }
    }

    ~RawDatabase() { sqlite3_close(m_Db); }

    // A copy would close the same handle twice.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // The first row of "PRAGMA integrity_check": "ok" for a sound file.
    std::string IntegrityCheck() { return QueryText("PRAGMA integrity_check"); }

    std::string QueryText(const char* sql)
    {
        sqlite3_stmt* statement = Prepare(sql);
        std::string result;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // NULL in the first column gives an empty string, the same as no row at all.
            result = text ? text : "";
        }
        sqlite3_finalize(statement);
        return result;
    }

    std::map<std::string, int> Rows()
    {
        sqlite3_stmt* statement = Prepare("SELECT key, value FROM kv");
        std::map<std::string, int> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // The byte count keeps keys with a NUL inside whole.
            const size_t length = static_cast<size_t>(sqlite3_column_bytes(statement, 0));
            rows[key ? std::string(key, length) : std::string()] = sqlite3_column_int(statement, 1);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    void Execute(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_Db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(std::string(sql) + ": " + message);
        }
    }

private:
    // Never returns null for failed SQL, since that throws.
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_Db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(m_Db));
        }
        return statement;
    }

    sqlite3* m_Db = nullptr;
};

} // namespace engine::test
