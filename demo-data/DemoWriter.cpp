/*
 * Each TableWriter prepares a single INSERT when it is built and reuses it for every row. At
 * construction it expands "{SIZES}" into S1..Sn, looks up each column's declared type and wraps
 * each placeholder as tsql_store(?, 'type'). Row binds its cells from left to right through the
 * Bind overloads, and each overload moves the shared position forward. Step then runs the
 * statement and resets it. Every SQLite failure becomes a LumoError that carries the statement
 * text.
 */
#include "DemoWriter.h"

#include <sqlite3.h>

#include <vector>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::DemoData {

namespace {

// With 10 positions this gives "S1, S2, ..., S10".
std::string SizeColumnNames() {
    std::string names;
    for (int k = 1; k <= SizePositions; ++k) names += (k > 1 ? ", S" : "S") + std::to_string(k);
    return names;
}

[[noreturn]] void Fail(sqlite3* db, const std::string& sql) {
    throw LumoError(ErrorNumber::DatabaseError,
                    std::string(sqlite3_errmsg(db)) + " [statement: " + sql + "]");
}

// Splits on commas and drops spaces, so "A, B" gives {"A", "B"}. An empty list or a trailing comma
// leaves an empty name, which DeclaredType rejects.
std::vector<std::string> Split(const std::string& names) {
    std::vector<std::string> out{""};
    for (char c : names) {
        if (c == ',')
            out.emplace_back();
        else if (c != ' ')
            out.back() += c;
    }
    return out;
}

// Matches the column name without regard to case. A missing column, or one declared without a
// type, makes the result empty and throws.
std::string DeclaredType(sqlite3* db, const std::string& table, const std::string& column) {
    const char* sql = "SELECT type FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) Fail(db, sql);
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, column.c_str(), -1, SQLITE_TRANSIENT);
    std::string type;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (type.empty())
        throw LumoError(ErrorNumber::DatabaseError, "No column " + column + " in " + table);
    return type;
}

}  // namespace

TableWriter::TableWriter(sqlite3* db, const std::string& table, const std::string& columns)
    : db_(db) {
    std::string names = columns;
    // Only the first "{SIZES}" is replaced.
    if (auto at = names.find("{SIZES}"); at != std::string::npos)
        names.replace(at, 7, SizeColumnNames());
    // Every value goes in as the engine writes it: converted to its column's type.
    std::string marks;
    // There is one placeholder per column name, so Row's cells must cover them all, with a SizeRow
    // counting as SizePositions cells.
    for (const std::string& column : Split(names))
        marks += (marks.empty() ? "" : ",") + std::string("tsql_store(?, '") +
                 DeclaredType(db_, table, column) + "')";
    sql_ = "INSERT INTO [" + table + "] (" + names + ") VALUES (" + marks + ")";
    // The statement stays prepared until the destructor finalizes it.
    if (sqlite3_prepare_v2(db_, sql_.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) Fail(db_, sql_);
}

TableWriter::~TableWriter() {
    sqlite3_finalize(stmt_);
}

void TableWriter::Bind(int& position, std::nullptr_t) {
    // Every overload advances position, so a later cell binds to the next placeholder.
    sqlite3_bind_null(stmt_, position++);
}
void TableWriter::Bind(int& position, int value) {
    sqlite3_bind_int(stmt_, position++, value);
}
void TableWriter::Bind(int& position, long long value) {
    sqlite3_bind_int64(stmt_, position++, value);
}
void TableWriter::Bind(int& position, double value) {
    sqlite3_bind_double(stmt_, position++, value);
}
void TableWriter::Bind(int& position, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so views of temporaries stay valid after the
    // call.
    sqlite3_bind_text(stmt_, position++, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
}
void TableWriter::Bind(int& position, const std::optional<int>& value) {
    if (value)
        Bind(position, *value);
    else
        Bind(position, nullptr);
}
void TableWriter::Bind(int& position, const std::optional<std::string>& value) {
    if (value)
        Bind(position, *value);
    else
        Bind(position, nullptr);
}
// Binds SizePositions consecutive placeholders, with an empty position as NULL.
void TableWriter::Bind(int& position, const SizeRow& sizes) {
    for (const auto& quantity : sizes) Bind(position, quantity);
}

void TableWriter::Step() {
    // Anything other than SQLITE_DONE throws. Otherwise the reset and cleared bindings let the
    // next Row start clean.
    if (sqlite3_step(stmt_) != SQLITE_DONE) Fail(db_, sql_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

}  // namespace LumoBusiness63::DemoData
