/*
 * Runs BACKUP and RESTORE DATABASE as SQLite file copies. BackupDatabase copies the connection's
 * own database, or another <database>.db opened read-only, into a hidden file beside the target,
 * adds a manifest table, closes it and renames it over the target, so an older backup stays whole
 * until the new one is done. RestoreDatabase validates the file, copies it into a staging file
 * where the manifest is dropped, then copies the staged pages into <database>.db through SQLite's
 * backup API. TemporaryFile deletes each intermediate file unless released.
 */
#include "Maintenance.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "Msdb.h"
#include "ServerError.h"

namespace LumoBusiness63::Tsql {

namespace {

namespace fs = std::filesystem;

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// Every backup file carries this table; RESTORE takes no file without it.
constexpr const char* ManifestTable = "lumo_backup_manifest";
// Written into the manifest's format column by BackupDatabase and compared as text by
// CheckIsOurBackup, where the stored integer 1 reads back as "1"; a file with any other value is
// refused.
constexpr int ManifestFormat = 1;

// Suffix for every device error: Terminating("RESTORE") yields a line break then "RESTORE DATABASE
// is terminating abnormally."
std::string Terminating(const char* verb) {
    return std::string("\n") + verb + " DATABASE is terminating abnormally.";
}

// Marked noreturn so callers use it as the body of an if with no else.
[[noreturn]] void DeviceError(const std::string& file, const std::string& why, const char* verb) {
    throw ServerError(3201, "Cannot open backup device '" + file + "'. " + why + Terminating(verb));
}

[[noreturn]] void NotOurBackup(const std::string& file) {
    throw ServerError(3241,
                      "The media family on device '" + file +
                          "' is incorrectly formed. SQL Server cannot process this media family." +
                          Terminating("RESTORE"));
}

// Backslashes become slashes before the absolute test, so "dumps\shop.bak" resolves to <server
// folder>/dumps/shop.bak while "/var/shop.bak" is used as given.
fs::path ServerPath(const SqliteConnection& connection, const std::string& file) {
    std::string text = file;
    std::replace(text.begin(), text.end(), '\\', '/');
    fs::path p(text);
    return p.is_absolute() ? p : fs::path(ServerFolderOf(connection)) / p;
}

// Exact, case-sensitive match, so callers pass the upper-case names the option list holds.
bool HasOption(const DeviceOptions& options, const char* name) {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& o) { return o.first == name; });
}

// Throws NotSupported for the first name outside known; values are not looked at and an empty list
// passes.
void CheckOptions(const DeviceOptions& options, std::initializer_list<const char*> known,
                  const char* verb) {
    for (const auto& option : options) {
        const std::string& name = option.first;
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return name == k; }))
            throw LumoError(ErrorNumber::NotSupported,
                            std::string("The embedded engine does not support ") + verb +
                                " ... WITH " + name + ".");
    }
}

// The business database's text collation: the integrity check reads the indexes built on it.
int CompareTsql(void*, int n1, const void* p1, int n2, const void* p2) {
    // SQLite passes byte lengths and the text need not end in a zero byte, so each side is wrapped
    // with its length rather than read as a C string.
    return CompareTextNoCase(
        std::string_view(static_cast<const char*>(p1), static_cast<std::size_t>(n1)),
        std::string_view(static_cast<const char*>(p2), static_cast<std::size_t>(n2)));
}

// Returns a null handle when opening fails; any handle SQLite still allocated is owned by db and
// closed when db goes out of scope.
Database Open(const fs::path& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.string().c_str(), &raw, flags, nullptr);
    Database db(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) return Database(nullptr, sqlite3_close_v2);
    sqlite3_busy_timeout(db.get(), 5000);
    // Registered on every handle opened here, since statements touching columns or indexes
    // declared COLLATE TSQL cannot run without it.
    sqlite3_create_collation(db.get(), "TSQL", SQLITE_UTF8, nullptr, &CompareTsql);
    return db;
}

// Doubles each single quote, so O'Neil becomes 'O''Neil'; needed because the manifest SQL goes
// through sqlite3_exec with no bound parameters.
std::string TextLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool Run(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The single text value of a one-row query; nothing when it fails.
std::optional<std::string> Single(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return std::nullopt;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    // No row gives nothing and a NULL column gives an empty string, so a comparison with "ok" or
    // "1" fails in either case.
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    return std::string(text ? text : "");
}

// Copies every page; waits while another connection writes the destination.
int Copy(sqlite3* to, sqlite3* from) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return sqlite3_errcode(to);
    int rc;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A page count of -1 copies everything in one step; while the destination is busy or locked it
    // retries every 20 ms for up to 10 s, then returns the busy code.
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Finish runs on every path so the backup object is freed; only SQLITE_DONE counts as success.
    sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A file beside the target that is removed again unless it was moved into place.
class TemporaryFile {
  public:
    // The hidden name lies in the target's directory, so the rename stays on one file system; for
    // /srv/shop.bak in process 4242 the first is /srv/.shop.bak.tmp-4242-0, the process id
    // separating processes and the atomic counter threads.
    explicit TemporaryFile(const fs::path& beside) {
        static std::atomic<unsigned> counter{0};
        path_ = beside.parent_path() / ("." + beside.filename().string() + ".tmp-" +
                                        std::to_string(getpid()) + "-" + std::to_string(counter++));
    }
    // Removes the file and any -journal, -wal or -shm SQLite left beside it, ignoring errors; an
    // empty path means Release was called.
    ~TemporaryFile() {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove(path_, ignored);
            for (const char* suffix : {"-journal", "-wal", "-shm"})
                fs::remove(path_.string() + suffix, ignored);
        }
    }
    const fs::path& Path() const { return path_; }
    //! The file was moved into place: nothing to remove.
    void Release() { path_.clear(); }

  private:
    fs::path path_;
};

// A file passes as our backup when SQLite reads it whole and it carries our manifest.
void CheckIsOurBackup(const fs::path& source, const std::string& file) {
    std::error_code error;
    // The error code is checked as well as the size, since file_size reports failure through it;
    // an empty file is refused before SQLite opens it.
    if (fs::file_size(source, error) == 0 || error) NotOurBackup(file);
    Database from = Open(source, SQLITE_OPEN_READONLY);
    // integrity_check must return exactly "ok"; a file SQLite cannot open or check fails here too.
    if (!from || Single(from.get(), "PRAGMA integrity_check") != "ok") NotOurBackup(file);
    const std::string format = "SELECT format FROM " + std::string(ManifestTable);
    if (Single(from.get(), format.c_str()) != std::to_string(ManifestFormat)) NotOurBackup(file);
}

}  // namespace

void BackupDatabase(SqliteConnection& connection, const std::string& database,
                    const std::string& file, const DeviceOptions& options) {
    CheckOptions(options,
                 {"INIT", "NOINIT", "SKIP", "NOSKIP", "FORMAT", "NOFORMAT", "UNLOAD", "NOUNLOAD",
                  "STATS", "NAME", "DESCRIPTION", "REWIND", "NOREWIND", "CHECKSUM", "NO_CHECKSUM",
                  "COPY_ONLY", "COMPRESSION"},
                 "BACKUP");
    Database other(nullptr, sqlite3_close_v2);
    sqlite3* source = connection.Handle();
    // The catalog is matched without case; a match copies from the live connection, any other name
    // from <server folder>/<database>.db, with 911 when that file is missing.
    if (!EqualsNoCase(database, CatalogOf(connection))) {
        const fs::path path = fs::path(ServerFolderOf(connection)) / (database + ".db");
        if (!fs::exists(path))
            throw ServerError(
                911, "Database '" + database +
                         "' does not exist. Make sure that the name is entered correctly.");
        other = Open(path, SQLITE_OPEN_READONLY);
        source = other.get();
    }
    const fs::path target = ServerPath(connection, file);
    if (!fs::is_directory(target.parent_path()))
        DeviceError(file, "Operating system error 3(The system cannot find the path specified.).",
                    "BACKUP");
    // INIT or FORMAT allows overwriting; without either an existing target is refused before
    // anything is written.
    const bool init = HasOption(options, "INIT") || HasOption(options, "FORMAT");
    if (fs::exists(target) && !init)
        DeviceError(file,
                    "The file holds a backup already; a second backup set cannot be appended (use "
                    "WITH INIT).",
                    "BACKUP");
    // The earlier backup stays whole until the new one is complete.
    TemporaryFile written(target);
    {
        // The inner block closes to before the rename, so the file is complete when it takes the
        // target's name.
        Database to = Open(written.Path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!to) DeviceError(file, "Operating system error 5(Access is denied.).", "BACKUP");
        if (Copy(to.get(), source) != SQLITE_OK)
            DeviceError(file, sqlite3_errmsg(to.get()), "BACKUP");
        // Journal mode DELETE leaves the copy as a single file with no -wal sibling for the rename
        // to leave behind; the manifest records format, database name and local write time.
        const std::string manifest =
            std::string("PRAGMA journal_mode=DELETE; CREATE TABLE ") + ManifestTable +
            " (format int, database text, written text); INSERT INTO " + ManifestTable +
            " VALUES (" + std::to_string(ManifestFormat) + ", " + TextLiteral(database) +
            ", datetime('now', 'localtime'))";
        if (!Run(to.get(), manifest)) DeviceError(file, sqlite3_errmsg(to.get()), "BACKUP");
        // Closing through release lets a failed close be reported instead of being dropped by the
        // deleter.
        if (sqlite3_close(to.release()) != SQLITE_OK)
            DeviceError(file, "The backup could not be completed.", "BACKUP");
    }
    std::error_code moved;
    // On failure the error code's number and message go into the device error.
    fs::rename(written.Path(), target, moved);
    if (moved)
        DeviceError(file,
                    "Operating system error " + std::to_string(moved.value()) + "(" +
                        moved.message() + ").",
                    "BACKUP");
    written.Release();
}

void RestoreDatabase(SqliteConnection& connection, const std::string& database,
                     const std::string& file, const DeviceOptions& options) {
    CheckOptions(options,
                 {"FILE", "REPLACE", "RECOVERY", "STATS", "UNLOAD", "NOUNLOAD", "REWIND",
                  "NOREWIND", "CHECKSUM", "NO_CHECKSUM"},
                 "RESTORE");
    // Each file holds one backup set, so FILE = 2 gives error 3246 naming position 2.
    for (const auto& [name, value] : options)
        if (name == "FILE" && value.Whole() != 1)
            throw ServerError(3246, "The backup set at position " + value.Text() + " of '" + file +
                                        "' does not exist; each file holds one." +
                                        Terminating("RESTORE"));
    const fs::path source = ServerPath(connection, file);
    if (!fs::is_regular_file(source))
        DeviceError(file, "Operating system error 2(The system cannot find the file specified.).",
                    "RESTORE");
    CheckIsOurBackup(source, file);
    // The restored database always lands in the server folder as <database>.db, wherever the
    // backup file lies.
    const fs::path target = fs::path(ServerFolderOf(connection)) / (database + ".db");
    if (fs::exists(target) && !HasOption(options, "REPLACE"))
        throw ServerError(3159, "The database '" + database +
                                    "' exists already; use WITH REPLACE to overwrite it." +
                                    Terminating("RESTORE"));
    // The database gets the backup's content without the manifest, in one copy.
    TemporaryFile staging(target);
    // staged is declared after staging, so its handle closes before the staging file is deleted;
    // the manifest is dropped in this copy, leaving the backup file untouched.
    Database staged = Open(staging.Path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Database from = Open(source, SQLITE_OPEN_READONLY);
    if (!staged || !from || Copy(staged.get(), from.get()) != SQLITE_OK ||
        !Run(staged.get(), std::string("DROP TABLE ") + ManifestTable))
        NotOurBackup(file);
    // The target is written through SQLite's backup API rather than replaced on disk, so other
    // connections' locks are respected; a target still busy after Copy's 10 s wait is reported as
    // in use.
    Database to = Open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!to)
        DeviceError(file, "The database file " + target.string() + " cannot be written.",
                    "RESTORE");
    if (Copy(to.get(), staged.get()) != SQLITE_OK)
        throw ServerError(3101, "Exclusive access could not be obtained because the database '" +
                                    database + "' is in use." + Terminating("RESTORE"));
}

}  // namespace LumoBusiness63::Tsql
