#include "Maintenance.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "Msdb.h"

namespace LumoBusiness63::Tsql {

namespace {

namespace fs = std::filesystem;

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

[[noreturn]] void DeviceError(const std::string& file, const std::string& why, const char* verb) {
    throw LumoError(ErrorNumber::SyntaxError, "Cannot open backup device '" + file + "'. " + why +
                                                  "\n" + verb + " DATABASE is terminating abnormally.");
}

fs::path ServerPath(const SqliteConnection& connection, const std::string& file) {
    std::string text = file;
    std::replace(text.begin(), text.end(), '\\', '/');
    fs::path p(text);
    return p.is_absolute() ? p : fs::path(ServerFolderOf(connection)) / p;
}

bool HasOption(const DeviceOptions& options, const char* name) {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

void CheckOptions(const DeviceOptions& options, std::initializer_list<const char*> known, const char* verb) {
    for (const auto& option : options) {
        const std::string& name = option.first;
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return name == k; }))
            throw LumoError(ErrorNumber::NotSupported, std::string("The embedded engine does not support ") +
                                                           verb + " ... WITH " + name + ".");
    }
}

Database Open(const fs::path& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.string().c_str(), &raw, flags, nullptr);
    Database db(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) return Database(nullptr, sqlite3_close_v2);
    sqlite3_busy_timeout(db.get(), 5000);
    return db;
}

// Copies every page; waits while another connection writes the destination.
int Copy(sqlite3* to, sqlite3* from) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return sqlite3_errcode(to);
    int rc;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

void BackupDatabase(SqliteConnection& connection, const std::string& database,
                    const std::string& file, const DeviceOptions& options) {
    CheckOptions(options, {"INIT", "NOINIT", "SKIP", "NOSKIP", "FORMAT", "NOFORMAT", "UNLOAD", "NOUNLOAD",
                           "STATS", "NAME", "DESCRIPTION", "REWIND", "NOREWIND", "CHECKSUM", "NO_CHECKSUM",
                           "COPY_ONLY", "COMPRESSION"},
                 "BACKUP");
    Database other(nullptr, sqlite3_close_v2);
    sqlite3* source = connection.Handle();
    if (!EqualsNoCase(database, CatalogOf(connection))) {
        const fs::path path = fs::path(ServerFolderOf(connection)) / (database + ".db");
        if (!fs::exists(path))
            throw LumoError(ErrorNumber::SyntaxError, "Database '" + database +
                                                          "' does not exist. Make sure that the name is entered correctly.");
        other = Open(path, SQLITE_OPEN_READONLY);
        source = other.get();
    }
    const fs::path target = ServerPath(connection, file);
    if (!fs::is_directory(target.parent_path()))
        DeviceError(file, "Operating system error 3(The system cannot find the path specified.).", "BACKUP");
    const bool init = HasOption(options, "INIT") || HasOption(options, "FORMAT");
    if (fs::exists(target) && !init)
        DeviceError(file, "The file holds a backup already; a second backup set cannot be appended (use WITH INIT).",
                    "BACKUP");
    std::error_code ignored;
    fs::remove(target, ignored);
    Database to = Open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!to) DeviceError(file, "Operating system error 5(Access is denied.).", "BACKUP");
    if (Copy(to.get(), source) != SQLITE_OK) DeviceError(file, sqlite3_errmsg(to.get()), "BACKUP");
}

void RestoreDatabase(SqliteConnection& connection, const std::string& database,
                     const std::string& file, const DeviceOptions& options) {
    CheckOptions(options, {"FILE", "REPLACE", "RECOVERY", "STATS", "UNLOAD", "NOUNLOAD", "REWIND", "NOREWIND",
                           "CHECKSUM", "NO_CHECKSUM"},
                 "RESTORE");
    for (const auto& [name, value] : options)
        if (name == "FILE" && value.Whole() != 1)
            throw LumoError(ErrorNumber::SyntaxError, "The backup set at position " + value.Text() +
                                                          " of '" + file + "' does not exist; each file holds one.");
    const fs::path source = ServerPath(connection, file);
    if (!fs::is_regular_file(source))
        DeviceError(file, "Operating system error 2(The system cannot find the file specified.).", "RESTORE");
    Database from = Open(source, SQLITE_OPEN_READONLY);
    if (!from || sqlite3_exec(from.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        DeviceError(file, "The file is not a database backup.", "RESTORE");
    const fs::path target = fs::path(ServerFolderOf(connection)) / (database + ".db");
    if (fs::exists(target) && !HasOption(options, "REPLACE"))
        throw LumoError(ErrorNumber::SyntaxError, "The database '" + database +
                                                      "' exists already; use WITH REPLACE to overwrite it.\n"
                                                      "RESTORE DATABASE is terminating abnormally.");
    Database to = Open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!to) DeviceError(file, "The database file " + target.string() + " cannot be written.", "RESTORE");
    if (Copy(to.get(), from.get()) != SQLITE_OK)
        throw LumoError(ErrorNumber::SyntaxError, "Exclusive access could not be obtained because the database '" +
                                                      database + "' is in use.\nRESTORE DATABASE is terminating abnormally.");
}

}  // namespace LumoBusiness63::Tsql
