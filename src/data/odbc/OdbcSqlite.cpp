/*
 * Lets SQLite data sources reached over ODBC run batches of the business dialect.
 * ProvideSqliteDialect registers, once per process, an automatic extension that adds the dialect
 * functions to each SQLite connection opened afterwards; Session::Open calls it before connecting.
 * ExecuteTranslated has the bridge translate a batch, looking up column types through the same
 * session. It then runs each statement with its numbered markers made bare and merges the results,
 * inside a savepoint when the batch must be atomic.
 */
#include "OdbcSqlite.h"

#include <sqlite3.h>

#include <mutex>
#include <string_view>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Value.h"
#include "OdbcSession.h"
#include "sqlite/bridge/SqliteTranslation.h"
#include "sqlite/bridge/TsqlFunctions.h"

namespace LumoBusiness63::Odbc {

namespace {

// A data source reached through ODBC has no procedures of the embedded engine.
class NoProcedures : public Tsql::ProcedureCatalog {
  public:
    std::vector<std::string> ProcedureNames() override { return {}; }
};

extern "C" int LumoSqliteDialect(sqlite3* db, char**, const sqlite3_api_routines*) {
    // One static catalogue, which lists no procedures, serves every connection and lives as long
    // as the process.
    static NoProcedures none;
    Tsql::RegisterDialectFunctions(db, &none);
    return SQLITE_OK;
}

// Statements of the embedded dialect number their parameters (?1); ODBC counts bare markers.
// Returns the text with bare markers and the values in the order the markers stand.
OdbcStatementText BareMarkers(const std::string& sql, const std::vector<Value>& values) {
    OdbcStatementText out;
    std::size_t next = 0;
    // Quoted text and comments are copied unchanged, so a ? inside them is not taken for a marker.
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            const std::size_t close = sql.find(c, i + 1);
            // A quote that is never closed copies the rest of the text.
            const std::size_t end = close == std::string::npos ? sql.size() : close + 1;
            out.sql.append(sql, i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // A -- comment runs to the end of the line; the newline itself is copied by the next
            // pass.
            const std::size_t end = std::min(sql.find('\n', i), sql.size());
            out.sql.append(sql, i, end - i);
            i = end - 1;
            continue;
        }
        if (c != '?') {
            out.sql += c;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t number = 0;
        // Digits after ? give a 1-based number, so ?3 takes values[2].
        while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j])))
            number = number * 10 + static_cast<std::size_t>(sql[j++] - '0');
        // A bare ? takes the value after the previous marker. Example: "?2, ?" takes values[1] and
        // then values[2].
        const std::size_t index = j > i + 1 ? number - 1 : next;
        next = index + 1;
        if (index >= values.size())
            throw LumoError(ErrorNumber::InvalidArgument, "No value for parameter " +
                                                              std::to_string(index + 1) + " " +
                                                              StatementContext(sql));
        // A value named by several markers is bound once per marker, so "?1 OR ?1" gives two
        // parameters.
        out.parameters.push_back(values[index]);
        out.sql += '?';
        i = j - 1;
    }
    return out;
}

}  // namespace

void ProvideSqliteDialect() {
    static std::once_flag once;
    // call_once registers the extension at most once, even when several sessions open at the same
    // time.
    std::call_once(
        once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&LumoSqliteDialect)); });
}

QueryResult ExecuteTranslated(Session& session, const std::string& batch) {
    const SqliteTranslation translation =
        TranslateForSqlite(batch, [&session](const std::string& schema, const std::string& table) {
            QueryResult r =
                schema.empty()
                    ? session.Run("SELECT name, type FROM pragma_table_info(?)", {Value(table)})
                    : session.Run("SELECT name, type FROM pragma_table_info(?, ?)",
                                  {Value(table), Value(schema)});
            std::vector<std::pair<std::string, std::string>> columns;
            for (const auto& row : r.rows) columns.emplace_back(row[0].Text(), row[1].Text());
            return columns;
        });
    QueryResult result;
    const bool atomic = translation.atomic;
    if (atomic) session.Direct("SAVEPOINT lumo_odbc_batch");
    try {
        for (const SqliteStatement& s : translation.statements) {
            // A statement with a condition runs only when its condition query returns at least one
            // row.
            if (!s.condition.empty() && session.Run(s.condition, {}).rows.empty()) continue;
            const OdbcStatementText bare = BareMarkers(s.sql, s.parameters);
            // Messages quote the whole batch rather than the translated statement, and columnTypes
            // supply declared types the driver does not describe.
            QueryResult r = session.Run(bare.sql, bare.parameters, {}, &s.columnTypes, &batch);
            if (r.hasRows) {
                // The first result with rows becomes the result and keeps the count gathered so
                // far. Later row results follow it in order.
                if (!result.hasRows) {
                    r.recordsAffected = result.recordsAffected;
                    result = std::move(r);
                } else {
                    result.following.push_back(std::move(r));
                }
            } else if (r.recordsAffected >= 0) {
                // Keeps the count of the last statement that reports one; a negative count does
                // not overwrite it.
                result.recordsAffected = r.recordsAffected;
            }
        }
        if (atomic) session.Direct("RELEASE lumo_odbc_batch");
    } catch (...) {
        if (atomic) {
            try {
                // ROLLBACK TO leaves the savepoint open, so it is released afterwards.
                session.Direct("ROLLBACK TO lumo_odbc_batch");
                session.Direct("RELEASE lumo_odbc_batch");
            } catch (const LumoError&) {
                // The original failure is the one to report.
            }
        }
        // The failure of the statement itself is what the caller sees, even when the rollback also
        // failed.
        throw;
    }
    return result;
}

}  // namespace LumoBusiness63::Odbc
