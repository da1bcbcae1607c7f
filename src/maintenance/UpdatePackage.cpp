/*
 * Reads the UpDateScript table of an upgrade package, which may be a SQLite file or an Access
 * file. IsSqliteFile checks the header to choose the reader. Both readers fill a PackageTable of
 * column names and rows of Values. ReadPendingScripts turns the rows above a level into
 * PackageScript records sorted by number, and failures in either format are thrown as database
 * errors.
 */
#include "LumoBusiness63/maintenance/UpdatePackage.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

namespace {

// Longest text read from one field of an Access row (memo fields hold whole scripts).
constexpr std::size_t FieldBytes = 4 * 1024 * 1024;

[[noreturn]] void PackageError(const std::string& text) {
    throw LumoError(ErrorNumber::DatabaseError, text);
}

struct MdbCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableCloser {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

Value AccessValue(int type, const char* text, int length) {
    // An empty field is NULL, except for Yes/No fields, which read "1" as 1 and anything else as
    // 0.
    if (length <= 0 && type != MDB_BOOL) return Value::Null();
    const std::string s(text, static_cast<std::size_t>(std::max(length, 0)));
    switch (type) {
        case MDB_BOOL:
            return Value(std::string(text) == "1" ? 1 : 0);
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
            return Value(static_cast<long long>(std::stoll(s)));
        case MDB_DATETIME:
            // Dates arrive in the format set in ReadAccessTable; text that does not parse stays
            // text.
            if (auto d = DateTime::Parse(s)) return Value(*d);
            return Value(s);
        default:
            return Value(s);
    }
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

PackageTable ReadSqliteQuery(const std::string& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    // Opened read-only, so reading a package never changes it.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Owned before rc is checked, so a handle returned by a failed open is closed too.
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (rc != SQLITE_OK)
        PackageError("The upgrade package " + path + " cannot be opened: " + sqlite3_errstr(rc));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        PackageError("The upgrade package " + path +
                     " cannot be read: " + sqlite3_errmsg(db.get()));
    // Finalizes the statement on every exit, including the error thrown after the loop.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    PackageTable table;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        table.columns.emplace_back(sqlite3_column_name(stmt, i));
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Value> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // Each cell is typed by its own storage class, so one column may hold mixed types.
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_NULL:
                    row.push_back(Value::Null());
                    break;
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(stmt, i));
                    break;
                default:
                    // Text is copied by its byte count, so embedded zero bytes are kept.
                    row.emplace_back(
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                    static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
            }
        }
        table.rows.push_back(std::move(row));
    }
    // Any end other than running out of rows is an error.
    if (step != SQLITE_DONE)
        PackageError("The upgrade package " + path +
                     " cannot be read: " + sqlite3_errmsg(db.get()));
    return table;
}

}  // namespace

int PackageTable::Column(const std::string& name) const {
    // Case-insensitive match; -1 when no column has the name.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (EqualsNoCase(columns[i], name)) return static_cast<int>(i);
    return -1;
}

PackageTable ReadAccessTable(const std::string& path, const std::string& tableName) {
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb) PackageError("The Access file " + path + " cannot be opened");
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    // Lets one field hold up to FieldBytes, so a whole script fits.
    mdb_set_bind_size(mdb.get(), FieldBytes);
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        PackageError("The Access file " + path + " has no catalogue");
    std::string name = tableName;
    std::unique_ptr<MdbTableDef, TableCloser> table(
        mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE));
    if (!table) PackageError("The Access file " + path + " has no table " + tableName);
    mdb_read_columns(table.get());
    mdb_rewind_table(table.get());
    PackageTable result;
    const unsigned count = table->num_cols;
    // One buffer per column, one byte longer than the bind size to hold the terminator.
    std::vector<std::vector<char>> buffers(count, std::vector<char>(FieldBytes + 1));
    std::vector<int> lengths(count);
    std::vector<int> types(count);
    for (unsigned i = 0; i < count; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        result.columns.emplace_back(column->name);
        types[i] = column->col_type;
        // mdbtools numbers bound columns from 1.
        mdb_bind_column(table.get(), static_cast<int>(i) + 1, buffers[i].data(), &lengths[i]);
    }
    // Every row is read; filtering by level happens in ReadPendingScripts.
    while (mdb_fetch_row(table.get())) {
        std::vector<Value> row;
        for (unsigned i = 0; i < count; ++i)
            row.push_back(AccessValue(types[i], buffers[i].data(), lengths[i]));
        result.rows.push_back(std::move(row));
    }
    return result;
}

bool IsSqliteFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    // Compares the full 16-byte header, including its closing zero byte. Shorter or unreadable
    // files count as not SQLite and go to the Access reader.
    return in.gcount() == sizeof header &&
           std::string(header, sizeof header) == std::string("SQLite format 3\0", 16);
}

std::vector<PackageScript> ReadPendingScripts(const std::string& path, int level) {
    PackageTable table;
    if (IsSqliteFile(path)) {
        // SQLite packages are filtered and ordered by the query itself.
        table = ReadSqliteQuery(path, "SELECT * " + std::string(" FROM UpDateScript ") +
                                          " WHERE UpDateID>" + " " + std::to_string(level) +
                                          " ORDER BY UpDateID ");
    } else {
        table = ReadAccessTable(path, "UpDateScript");
    }
    const int id = table.Column("UpDateID"), remark = table.Column("Remark"),
              script = table.Column("SqlScript");
    if (id < 0 || remark < 0 || script < 0)
        PackageError("The table UpDateScript of " + path + " lacks UpDateID, Remark or SqlScript");
    std::vector<PackageScript> scripts;
    for (const auto& row : table.rows) {
        const Value& number = row[static_cast<std::size_t>(id)];
        // Rows without a number are skipped.
        if (number.IsNull()) continue;
        PackageScript s;
        s.updateID = number.ToInteger();
        // Repeats the level filter for Access packages, which are read whole.
        if (s.updateID <= level) continue;
        s.remark = row[static_cast<std::size_t>(remark)].Text();
        s.sqlScript = row[static_cast<std::size_t>(script)].Text();
        scripts.push_back(std::move(s));
    }
    // Stable, so rows with equal numbers keep their table order.
    std::stable_sort(
        scripts.begin(), scripts.end(),
        [](const PackageScript& a, const PackageScript& b) { return a.updateID < b.updateID; });
    return scripts;
}

}  // namespace LumoBusiness63
