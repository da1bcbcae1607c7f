// Row changes of record sets, written as statements of the data source's dialect.
#include "OdbcRowWrites.h"

#include "LumoBusiness63/data/LumoError.h"
#include "OdbcCatalogue.h"
#include "OdbcDialects.h"
#include "OdbcSession.h"

namespace LumoBusiness63 {

// Builds the text and ordered parameters of one insert, update or delete. The parameters are the
// new values first and then the search values, which matches the order of the markers in SET and
// WHERE.
OdbcStatementText OdbcConnection::RowWriteStatement(
    const RowWrite& w, OdbcDialect kind,
    const std::function<bool(const std::string&)>& isLongColumn) {
    // Quoting, NULL matching and the one-row forms all come from the dialect object for kind, so
    // this method holds no syntax of its own for any database.
    const Odbc::Dialect& dialect = Odbc::Dialect::For(kind);
    const std::string table = dialect.TableName(w.table);
    OdbcStatementText out;

    if (w.kind == RowWrite::Kind::Insert) {
        // An insert with no columns lets every column take its default and binds no parameters.
        if (w.columns.empty()) {
            out.sql = "INSERT INTO " + table + " DEFAULT VALUES";
            return out;
        }
        std::string columns, marks;
        for (std::size_t i = 0; i < w.columns.size(); ++i) {
            columns += (i ? "," : "") + dialect.QuotedName(w.columns[i]);
            marks += i ? ",?" : "?";
        }
        out.sql = "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
        out.parameters = w.values;
        return out;
    }

    std::string where;
    std::vector<Value> whereValues;
    for (std::size_t i = 0; i < w.whereColumns.size(); ++i) {
        // Columns from index keyColumns on are skipped when the callback calls them long, but key
        // columns are always kept. Example: keyColumns 1 and search columns id, notes (long), name
        // give a search on id and name only. Without a callback nothing is skipped.
        if (i >= w.keyColumns && isLongColumn && isLongColumn(w.whereColumns[i])) continue;
        // Matches appends to whereValues only the values its text binds, so whereValues stays in
        // the order of the markers.
        if (!where.empty()) where += " AND ";
        where +=
            dialect.Matches(dialect.QuotedName(w.whereColumns[i]), w.whereValues[i], whereValues);
    }
    // Either every search column was long or there were none. A statement without WHERE would
    // reach every row, so this throws NotSupported instead.
    if (where.empty())
        throw LumoError(
            ErrorNumber::NotSupported,
            "The row of " + w.table + " cannot be found: it has no column to search by");

    // Without a key, at most one of several equal rows.
    if (w.kind == RowWrite::Kind::Update) {
        std::string sets;
        for (std::size_t i = 0; i < w.columns.size(); ++i)
            sets += (i ? "," : "") + dialect.QuotedName(w.columns[i]) + "=?";
        // With a key the plain UPDATE is enough; otherwise the dialect builds a form that changes
        // only one of several matching rows.
        out.sql = w.byKey ? "UPDATE " + table + " SET " + sets + " WHERE " + where
                          : dialect.UpdateOneRow(w.table, sets, where);
        out.parameters = w.values;
    } else {
        out.sql = w.byKey ? "DELETE FROM " + table + " WHERE " + where
                          : dialect.DeleteOneRow(w.table, where);
    }
    // Search values come after the SET values because their markers stand later in the text. For a
    // delete, out.parameters is still empty here.
    out.parameters.insert(out.parameters.end(), whereValues.begin(), whereValues.end());
    return out;
}

namespace Odbc {

std::int64_t WriteRow(Session& session, Catalogue& catalogue, const RowWrite& write) {
    const Odbc::Dialect& dialect = session.GetDialect();
    const ColumnTypes& columns = catalogue.ColumnsOf(write.table);
    // A column the catalogue does not know gets type and size 0, and IsLongColumn and the hints
    // below receive that.
    auto typeOf = [&](const std::string& column) -> std::pair<SQLSMALLINT, SQLULEN> {
        auto it = columns.find(ToLowerAscii(column));
        return it == columns.end() ? std::pair<SQLSMALLINT, SQLULEN>{0, 0} : it->second;
    };
    const OdbcStatementText text =
        OdbcConnection::RowWriteStatement(write, dialect.Kind(), [&](const std::string& column) {
            const auto [type, size] = typeOf(column);
            return dialect.IsLongColumn(type, size);
        });
    std::vector<SQLSMALLINT> hints;
    // There is one hint per written column, in the order of write.columns, so the hints line up
    // with the insert or SET values. The search values that follow get hint 0 because Run pads
    // missing hints with 0.
    for (const std::string& column : write.columns) {
        const SQLSMALLINT type = typeOf(column).first;
        hints.push_back(type >= SQL_GUID ? type : 0);  // the driver's own types say nothing to NULL
    }
    QueryResult r = session.Run(text.sql, text.parameters, hints);
    // A negative count, which means the driver does not know it, is reported as 0 rows.
    return std::max<std::int64_t>(r.recordsAffected, 0);
}

}  // namespace Odbc

}  // namespace LumoBusiness63
