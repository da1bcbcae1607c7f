// The sample upgrade package: an SQLite file with the table UpDateScript, as the upgrade window
// reads it from "UpdateDB.MDB" in the application folder.
#include <sqlite3.h>

#include <memory>

#include "DemoDatabase.h"
#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::DemoData {

namespace {

struct Script {
    int id;
    const char* remark;
    const char* sql;
};

// The demo database stands at level 5: scripts 6 and 7 are pending, 8 waits for a later release.
const Script Scripts[] = {
    {4, "", "CREATE TABLE OldMember (MemberID varchar(20))"},
    {6, "新增会员表",
     "CREATE TABLE Member (MemberID varchar(20) NOT NULL PRIMARY KEY, MemberName varchar(50), "
     "Points int DEFAULT 0)\r\n"
     "GO\r\n"
     "INSERT INTO Member (MemberID, MemberName, Points) VALUES ('M001', '张三', 120)\r\n"
     "*GO*\r\n"
     "INSERT INTO Member (MemberID, MemberName, Points) VALUES ('M002', '李四', 80)"},
    {7, "", "INSERT INTO Options (Name, Data, Remark) VALUES ('MemberPoints', '1', '会员积分')"},
    {8, "SKIP", "ALTER TABLE Member ADD Level int"},
};

// Adds the package path and SQLite's latest message for this handle.
[[noreturn]] void Fail(sqlite3* db, const std::filesystem::path& path) {
    throw LumoError(ErrorNumber::DatabaseError, "The upgrade package " + path.string() +
                                                    " cannot be written: " + sqlite3_errmsg(db));
}

}  // namespace

void WriteSampleUpgradePackage(const std::filesystem::path& path) {
    std::error_code ignored;
    // Removing any earlier file makes the package hold only these rows. A failed remove, such as
    // for a missing file, is ignored.
    std::filesystem::remove(path, ignored);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(path.string().c_str(), &raw);
    // Closes the handle on every exit, including when Fail throws.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // The raw handle is used because SQLite usually hands one back even when opening fails, and it
    // carries the message.
    if (rc != SQLITE_OK) Fail(raw, path);
    if (sqlite3_exec(db.get(),
                     "CREATE TABLE UpDateScript (UpDateID smallint NOT NULL PRIMARY KEY, Remark "
                     "varchar(50), "
                     "SqlScript text)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(db.get(), path);
    for (const Script& s : Scripts) {
        sqlite3_stmt* insert = nullptr;
        // A statement is prepared for each script and finalized before its result is checked, so
        // it is freed even when Fail throws.
        if (sqlite3_prepare_v2(db.get(), "INSERT INTO UpDateScript VALUES (?, ?, ?)", -1, &insert,
                               nullptr) != SQLITE_OK)
            Fail(db.get(), path);
        sqlite3_bind_int(insert, 1, s.id);
        // SQLITE_STATIC is enough here because the texts are string literals.
        sqlite3_bind_text(insert, 2, s.remark, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, s.sql, -1, SQLITE_STATIC);
        const int step = sqlite3_step(insert);
        sqlite3_finalize(insert);
        if (step != SQLITE_DONE) Fail(db.get(), path);
    }
}

}  // namespace LumoBusiness63::DemoData
