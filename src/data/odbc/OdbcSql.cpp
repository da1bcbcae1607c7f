// Statements the ODBC driver writes itself: row changes of record sets and procedure calls.
#include <cctype>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/odbc/OdbcConnection.h"

namespace LumoBusiness63 {

namespace {

// Doubles every ] inside the name, so a]b becomes [a]]b].
std::string Bracketed(const std::string& name) {
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

// Doubles every double quote inside the name, so a"b becomes "a""b".
std::string DoubleQuoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// A table name as the base-table property gives it: "Goods", "dbo.Goods" or "[dbo].[Goods]".
std::string TableName(const std::string& table, OdbcDialect dialect) {
    // Outside SQL Server the whole text is quoted as one name, so "dbo.Goods" stays one identifier
    // that contains a dot.
    if (dialect != OdbcDialect::SqlServer) return DoubleQuoted(table);
    // A name holding a bracket is taken as already quoted and passed on unchanged.
    if (table.find('[') != std::string::npos) return table;
    std::string out;
    std::size_t start = 0;
    // Each part between dots is bracketed, so dbo.Goods becomes [dbo].[Goods]. A trailing dot
    // yields an empty part [].
    for (;;) {
        const std::size_t dot = table.find('.', start);
        out += Bracketed(
            table.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return out;
        out += '.';
        start = dot + 1;
    }
}

std::string Column(const std::string& name, OdbcDialect dialect) {
    return dialect == OdbcDialect::SqlServer ? Bracketed(name) : DoubleQuoted(name);
}

}  // namespace

// Knows two forms: SQL Server, and everything else, which is written in SQLite syntax (IS ?,
// rowid, LIMIT).
OdbcStatementText OdbcConnection::RowWriteStatement(
    const RowWrite& w, OdbcDialect dialect,
    const std::function<bool(const std::string&)>& isLongColumn) {
    const bool server = dialect == OdbcDialect::SqlServer;
    const std::string table = TableName(w.table, dialect);
    OdbcStatementText out;

    if (w.kind == RowWrite::Kind::Insert) {
        if (w.columns.empty()) {
            out.sql = "INSERT INTO " + table + " DEFAULT VALUES";
            return out;
        }
        std::string columns, marks;
        for (std::size_t i = 0; i < w.columns.size(); ++i) {
            columns += (i ? "," : "") + Column(w.columns[i], dialect);
            marks += i ? ",?" : "?";
        }
        out.sql = "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
        out.parameters = w.values;
        return out;
    }

    // The search: NULL is matched with IS NULL on SQL Server; SQLite's IS matches both.
    std::string where;
    std::vector<Value> whereValues;
    for (std::size_t i = 0; i < w.whereColumns.size(); ++i) {
        // Long columns after the key columns are left out of the search, as the callback decides.
        if (i >= w.keyColumns && isLongColumn && isLongColumn(w.whereColumns[i])) continue;
        const std::string column = Column(w.whereColumns[i], dialect);
        if (!where.empty()) where += " AND ";
        // IS ? binds every value, including NULL, so no value is lost. On SQL Server a NULL or
        // empty value is written as IS NULL without a parameter, and only the other values are
        // bound.
        if (!server) {
            where += column + " IS ?";
            whereValues.push_back(w.whereValues[i]);
        } else if (w.whereValues[i].IsNullOrEmpty()) {
            where += column + " IS NULL";
        } else {
            where += column + "=?";
            whereValues.push_back(w.whereValues[i]);
        }
    }
    if (where.empty())
        throw LumoError(
            ErrorNumber::NotSupported,
            "The row of " + w.table + " cannot be found: it has no column to search by");
    const bool one = !w.byKey;  // without a key, at most one of several equal rows
    // The rowid of the first matching row narrows the change to one row. The subquery keeps the
    // search markers in their place, so whereValues need no change.
    if (one && !server)
        where = "rowid = (SELECT rowid FROM " + table + " WHERE " + where + " LIMIT 1)";

    if (w.kind == RowWrite::Kind::Update) {
        std::string sets;
        for (std::size_t i = 0; i < w.columns.size(); ++i)
            sets += (i ? "," : "") + Column(w.columns[i], dialect) + "=?";
        // SQL Server limits the change to one row with TOP (1) instead.
        out.sql = std::string("UPDATE ") + (one && server ? "TOP (1) " : "") + table + " SET " +
                  sets + " WHERE " + where;
        out.parameters = w.values;
    } else {
        out.sql = std::string("DELETE ") + (one && server ? "TOP (1) " : "") + "FROM " + table +
                  " WHERE " + where;
    }
    out.parameters.insert(out.parameters.end(), whereValues.begin(), whereValues.end());
    return out;
}

// Builds an ODBC call escape with a marker for the return value. Example: "dbo.Total" with count 2
// gives "{? = call dbo.Total(?,?)}", and with count 0 no parentheses are written.
std::string OdbcConnection::ProcedureCall(const std::string& name, std::size_t count) {
    const std::string trimmed = TrimBlanks(name);
    // The name goes into the text unquoted, so quotes, semicolons and parentheses are refused.
    // Letters, digits, bytes from 0x80 up and the listed signs pass.
    auto allowed = [](unsigned char c) {
        return std::isalnum(c) || c >= 0x80 || c == '_' || c == '.' || c == '#' || c == '@' ||
               c == '$' || c == '[' || c == ']' || c == ' ';
    };
    // A name that is empty or only blanks after trimming fails.
    bool ok = !trimmed.empty();
    for (unsigned char c : trimmed) ok = ok && allowed(c);
    if (!ok)
        throw LumoError(ErrorNumber::InvalidArgument, "'" + name + "' is no stored procedure name");
    std::string call = "{? = call " + trimmed;
    if (count > 0) {
        call += "(";
        for (std::size_t i = 0; i < count; ++i) call += i ? ",?" : "?";
        call += ")";
    }
    return call + "}";
}

}  // namespace LumoBusiness63
