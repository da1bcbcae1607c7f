// The kinds of data source behind an ODBC connection: SQL Server, SQLite and any other.
#include "OdbcDialects.h"

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "OdbcSupport.h"

namespace LumoBusiness63::Odbc {

namespace {

// Each ']' is doubled so the name cannot close the brackets early; for example, "a]b" becomes
// "[a]]b]".
std::string Bracketed(const std::string& name) {
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

// Each '"' is doubled, the standard SQL escape inside a quoted identifier.
std::string DoubleQuoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

bool ContainsNoCase(const std::string& text, std::string_view part) {
    return ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}

// ---- SQL Server ------------------------------------------------------------------------------

class SqlServerDialect : public Dialect {
  public:
    OdbcDialect Kind() const override { return OdbcDialect::SqlServer; }

    // Base tables and columns of every result, as record sets written back need them: SQL
    // Server describes them only in browse mode, as ADO asked for with client cursors.
    std::vector<std::string> SessionSetUp() const override { return {"SET NO_BROWSETABLE ON"}; }

    // Savepoint names and other identifiers are bracketed here instead of double-quoted.
    std::string QuotedName(const std::string& name) const override { return Bracketed(name); }

    // "Goods", "dbo.Goods" or "[dbo].[Goods]".
    std::string TableName(const std::string& table) const override {
        // Any '[' means the caller has quoted the name already. Otherwise each dot-separated part
        // is bracketed, so "dbo.Goods" becomes "[dbo].[Goods]".
        if (table.find('[') != std::string::npos) return table;
        std::string out;
        std::size_t start = 0;
        for (;;) {
            const std::size_t dot = table.find('.', start);
            out += Bracketed(
                table.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) return out;
            out += '.';
            start = dot + 1;
        }
    }

    // varchar(max), nvarchar(max) and varbinary(max) are described with a size of 0.
    bool IsLongColumn(SQLSMALLINT sqlType, SQLULEN size) const override {
        // A size of 0 on a variable type marks the (max) form, which is then read as a long
        // column.
        return Dialect::IsLongColumn(sqlType, size) ||
               (size == 0 &&
                (sqlType == SQL_VARCHAR || sqlType == SQL_WVARCHAR || sqlType == SQL_VARBINARY));
    }

    // TOP (1) limits the write to one of several equal rows, which is what a write to a keyless
    // table needs.
    std::string UpdateOneRow(const std::string& table, const std::string& sets,
                             const std::string& where) const override {
        return "UPDATE TOP (1) " + TableName(table) + " SET " + sets + " WHERE " + where;
    }
    std::string DeleteOneRow(const std::string& table, const std::string& where) const override {
        return "DELETE TOP (1) FROM " + TableName(table) + " WHERE " + where;
    }

    // The name arrives already quoted by SavepointName.
    std::string SavepointStatement(const std::string& quoted) const override {
        return "SAVE TRANSACTION " + quoted;
    }
    // SQL Server keeps savepoints until the transaction ends.
    std::string ReleaseSavepointStatement(const std::string&) const override { return {}; }
    std::string RollbackToSavepointStatement(const std::string& quoted) const override {
        return "ROLLBACK TRANSACTION " + quoted;
    }

    bool BindsTypedValues() const override { return true; }
};

// ---- SQLite (libsqliteodbc) ------------------------------------------------------------------

// A field type from the declared type, as the embedded engine maps it.
void MapSqliteType(FieldDef& f, SQLULEN size, SQLSMALLINT digits, const std::string& typeName) {
    // A bare declared type receives the described length before mapping, so "varchar" with size 50
    // becomes "varchar(50)" and "decimal" with 10 and 2 becomes "decimal(10,2)". Types already
    // carrying parentheses are kept as declared.
    std::string declared = ToLowerAscii(TrimBlanks(typeName));
    if (declared.find('(') == std::string::npos) {
        if (declared == "varchar" || declared == "nvarchar" || declared == "char" ||
            declared == "nchar")
            declared += "(" + std::to_string(size) + ")";
        else if (declared == "decimal" || declared == "numeric")
            declared += "(" + std::to_string(size) + "," + std::to_string(digits) + ")";
    }
    SqliteMapDeclaredType(declared, f);
}

// SQLite reached through its ODBC driver. Batches are translated instead of sent directly, there
// are no procedures, and dates are read as text.
class SqliteDialect : public Dialect {
  public:
    OdbcDialect Kind() const override { return OdbcDialect::Sqlite; }

    // The SQLite driver waits for a busy database by its own lock time-out (100 seconds unless
    // the string sets "Timeout"): connect again so that it gives up at once and the command
    // time-out decides how long to wait.
    std::string ReconnectString(const std::string& driverManagerString) const override {
        // An empty string means no reconnect is needed because the caller's own Timeout stands.
        // Otherwise the attribute is appended with a separator, so "Driver=X;Database=a.db" gets
        // ";Timeout=10".
        if (ConnectionStringParts(driverManagerString).Has("Timeout")) return {};
        return driverManagerString + (driverManagerString.ends_with(";") ? "" : ";") + "Timeout=10";
    }
    bool RetriesWhenBusy() const override { return true; }

    std::int32_t ErrorNumberOf(const Diagnostic& d) const override {
        if (IsTimeout(d)) return ErrorNumber::Timeout;
        // The SQLite driver reports SQLite's own result code as the native error.
        const int code = static_cast<int>(d.nativeError & 0xFF);
        if (code == 5 || code == 6) return ErrorNumber::Timeout;  // busy, locked
        // The message text decides syntax errors, and "no such table" and "no such column" are
        // counted among them.
        if (d.message.find("syntax error") != std::string::npos ||
            d.message.find("no such") != std::string::npos)
            return ErrorNumber::SyntaxError;
        return ErrorNumber::DatabaseError;
    }

    bool TranslatesBatches() const override { return true; }
    bool HasProcedures() const override { return false; }

    // SQLite's IS matches NULL and every other value alike.
    std::string Matches(const std::string& column, const Value& value,
                        std::vector<Value>& parameters) const override {
        // The value is always bound, even when it is null.
        parameters.push_back(value);
        return column + " IS ?";
    }

    std::string UpdateOneRow(const std::string& table, const std::string& sets,
                             const std::string& where) const override {
        // The row is picked by rowid through a LIMIT 1 subquery because plain UPDATE and DELETE
        // take no row limit here.
        return "UPDATE " + TableName(table) + " SET " + sets + " WHERE " + OneRow(table, where);
    }
    std::string DeleteOneRow(const std::string& table, const std::string& where) const override {
        return "DELETE FROM " + TableName(table) + " WHERE " + OneRow(table, where);
    }

    bool ReadsDatesAsText() const override { return true; }

    // A declared type is used directly. A column of a base table is typed from its driver type
    // name with the size filled in. An expression is left Empty so that its values decide its
    // type.
    void TypeField(FieldDef& f, const DescribedColumn& c) const override {
        if (c.declared)
            SqliteMapDeclaredType(*c.declared, f);
        else if (!c.baseTable.empty() && !c.typeName.empty())
            MapSqliteType(f, c.size, c.digits, c.typeName);
        else
            f.type = DataType::Empty;  // an expression: typed from its values
    }

  private:
    std::string OneRow(const std::string& table, const std::string& where) const {
        return "rowid = (SELECT rowid FROM " + TableName(table) + " WHERE " + where + " LIMIT 1)";
    }
};

// ---- any other data source -------------------------------------------------------------------

class OtherDialect : public Dialect {};

// Because this is [[noreturn]], the base UpdateOneRow and DeleteOneRow need no return statement.
[[noreturn]] void KeylessWriteNotSupported(const std::string& operation, const std::string& table) {
    throw LumoError(ErrorNumber::NotSupported,
                    "Writing a row of a table without a key is not supported on this server (" +
                        operation + " of " + table + ")");
}

}  // namespace

// ---- the common part -------------------------------------------------------------------------

const Dialect& Dialect::For(OdbcDialect kind) {
    // These function-local statics are built once on first use and live until exit, so the
    // returned reference stays valid. Other, and any value not listed, falls through to the
    // generic dialect.
    static const SqlServerDialect sqlServer;
    static const SqliteDialect sqlite;
    static const OtherDialect other;
    switch (kind) {
        case OdbcDialect::SqlServer:
            return sqlServer;
        case OdbcDialect::Sqlite:
            return sqlite;
        case OdbcDialect::Other:
            break;
    }
    return other;
}

OdbcDialect Dialect::KindOf(const std::string& dbmsName) {
    // SQL Server is matched anywhere in the name (for example "Microsoft SQL Server"), while
    // SQLite must match exactly, ignoring case.
    if (ContainsNoCase(dbmsName, "SQL Server")) return OdbcDialect::SqlServer;
    if (EqualsNoCase(dbmsName, "SQLite")) return OdbcDialect::Sqlite;
    return OdbcDialect::Other;
}

bool Dialect::IsTimeout(const Diagnostic& d) {
    // HYT00 is the ODBC timeout-expired state and HYT01 is connection timeout expired.
    return d.sqlState == "HYT00" || d.sqlState == "HYT01";
}

std::int32_t Dialect::ErrorNumberOf(const Diagnostic& d) const {
    if (IsTimeout(d)) return ErrorNumber::Timeout;
    // SQLSTATE class 42 covers syntax and access-rule errors, and 37000 is the ODBC 2 syntax
    // state.
    if (d.sqlState.starts_with("42") || d.sqlState == "37000") return ErrorNumber::SyntaxError;
    return ErrorNumber::DatabaseError;
}

std::string Dialect::QuotedName(const std::string& name) const {
    return DoubleQuoted(name);
}

std::string Dialect::Matches(const std::string& column, const Value& value,
                             std::vector<Value>& parameters) const {
    // A null or empty value gives IS NULL with no parameter, because "= NULL" matches no row in
    // SQL.
    if (value.IsNullOrEmpty()) return column + " IS NULL";
    parameters.push_back(value);
    return column + "=?";
}

// The base dialect ignores the size and treats only the three long types as long.
bool Dialect::IsLongColumn(SQLSMALLINT sqlType, SQLULEN) const {
    return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR ||
           sqlType == SQL_LONGVARBINARY;
}

// Standard SQL has no way to limit an update or delete to one of several equal rows; sending
// one server's form to another would touch every equal row or fail obscurely.
std::string Dialect::UpdateOneRow(const std::string& table, const std::string&,
                                  const std::string&) const {
    // The base dialect always throws; in this file only SqlServerDialect and SqliteDialect
    // override this.
    KeylessWriteNotSupported("update", table);
}

std::string Dialect::DeleteOneRow(const std::string& table, const std::string&) const {
    KeylessWriteNotSupported("delete", table);
}

void Dialect::TypeField(FieldDef& field, const DescribedColumn& c) const {
    // The generic dialects type fields from the ODBC SQL type alone.
    MapSqlType(field, c.sqlType, c.size, c.digits, c.typeName);
}

void MapSqlType(FieldDef& f, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits,
                const std::string& typeName) {
    const std::string name = ToLowerAscii(typeName);
    const auto length = static_cast<std::int64_t>(size);
    // This is the largest 32-bit signed value, stored as the size of types without a length limit.
    constexpr std::int64_t Unlimited = 2147483647;
    switch (sqlType) {
        case SQL_CHAR:
            f.type = DataType::Char;
            f.definedSize = length;
            return;
        case SQL_VARCHAR:
            // A variable type described with size 0 has no known limit, so it becomes the long
            // form with unlimited size.
            f.type = length == 0 ? DataType::LongVarChar : DataType::VarChar;
            f.definedSize = length == 0 ? Unlimited : length;
            return;
        case SQL_LONGVARCHAR:
            f.type = DataType::LongVarChar;
            f.definedSize = Unlimited;
            return;
        case SQL_WCHAR:
            f.type = DataType::WChar;
            f.definedSize = length;
            return;
        case SQL_WVARCHAR:
            f.type = length == 0 ? DataType::LongVarWChar : DataType::VarWChar;
            f.definedSize = length == 0 ? Unlimited : length;
            return;
        case SQL_WLONGVARCHAR:
            f.type = DataType::LongVarWChar;
            f.definedSize = Unlimited;
            return;
        case SQL_BIT:
            f.type = DataType::Boolean;
            f.definedSize = 2;
            return;
        case SQL_TINYINT:
            f.type = DataType::UnsignedTinyInt;
            f.definedSize = 1;
            return;
        case SQL_SMALLINT:
            f.type = DataType::SmallInt;
            f.definedSize = 2;
            return;
        case SQL_INTEGER:
            f.type = DataType::Integer;
            f.definedSize = 4;
            return;
        case SQL_BIGINT:
            f.type = DataType::BigInt;
            f.definedSize = 8;
            return;
        case SQL_REAL:
            f.type = DataType::Single;
            f.definedSize = 4;
            return;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            f.type = DataType::Double;
            f.definedSize = 8;
            return;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            // Money types arrive as decimal or numeric, so the lower-cased type name picks them
            // out; "money" and "smallmoney" both become Currency.
            if (name.find("money") != std::string::npos) {
                f.type = DataType::Currency;
                f.definedSize = 8;
                return;
            }
            f.type = DataType::Numeric;
            f.definedSize = 19;
            // Precision comes from the column size and scale from the decimal digits;
            // decimal(10,2) gives 10 and 2.
            f.precision = static_cast<int>(size);
            f.numericScale = digits;
            return;
        case SQL_TYPE_DATE:
            f.type = DataType::DBDate;
            f.definedSize = 6;
            return;
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
            f.type = DataType::DBTimeStamp;
            f.definedSize = 16;
            return;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            f.type = DataType::Binary;
            f.definedSize = length == 0 ? Unlimited : length;
            return;
        case SQL_GUID:
            // A GUID is kept as text; 36 is the length of its hyphenated form.
            f.type = DataType::Char;
            f.definedSize = 36;
            return;
        default:
            // time, datetimeoffset, xml, sql_variant and the like: their text form
            f.type = DataType::VarWChar;
            // An unknown size defaults to 255 characters.
            f.definedSize = length > 0 ? length : 255;
            return;
    }
}

}  // namespace LumoBusiness63::Odbc
