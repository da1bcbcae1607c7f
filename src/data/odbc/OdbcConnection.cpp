#include "LumoBusiness63/data/odbc/OdbcConnection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "OdbcSqlite.h"
#include "OdbcSupport.h"
#include "sqlite/bridge/SqliteTranslation.h"

namespace LumoBusiness63 {

using namespace Odbc;

namespace {

constexpr std::size_t StatementInMessagesLimit = 4000;

std::string StatementContext(const std::string& text) {
    if (text.size() <= StatementInMessagesLimit) return "[statement: " + text + "]";
    return "[statement: " + text.substr(0, StatementInMessagesLimit) + " ...]";
}

bool ContainsNoCase(const std::string& text, std::string_view part) {
    return ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}

// How a column's values are read from the driver.
enum class ReadAs { Text, Integer, Double, Bit, Decimal, Currency, Timestamp, DateText, Binary };

ReadAs ReadingOf(const FieldDef& f, OdbcDialect dialect) {
    if (f.type == DataType::Empty || IsTextType(f.type)) return ReadAs::Text;
    if (IsIntegerType(f.type)) return ReadAs::Integer;
    if (IsDateType(f.type))
        return dialect == OdbcDialect::Sqlite ? ReadAs::DateText : ReadAs::Timestamp;
    switch (f.type) {
        case DataType::Boolean:
            return ReadAs::Bit;
        case DataType::Currency:
            return ReadAs::Currency;
        case DataType::Numeric:
        case DataType::Decimal:
            return ReadAs::Decimal;
        case DataType::Single:
        case DataType::Double:
            return ReadAs::Double;
        case DataType::Binary:
            return ReadAs::Binary;
        default:
            return ReadAs::Text;
    }
}

// A field type from what the driver says of a column (SQL Server and most drivers).
void MapSqlType(FieldDef& f, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits,
                const std::string& typeName) {
    const std::string name = ToLowerAscii(typeName);
    const auto length = static_cast<std::int64_t>(size);
    constexpr std::int64_t Unlimited = 2147483647;
    switch (sqlType) {
        case SQL_CHAR:
            f.type = DataType::Char;
            f.definedSize = length;
            return;
        case SQL_VARCHAR:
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
            if (name.find("money") != std::string::npos) {
                f.type = DataType::Currency;
                f.definedSize = 8;
                return;
            }
            f.type = DataType::Numeric;
            f.definedSize = 19;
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
            f.type = DataType::Char;
            f.definedSize = 36;
            return;
        default:
            // time, datetimeoffset, xml, sql_variant and the like: their text form
            f.type = DataType::VarWChar;
            f.definedSize = length > 0 ? length : 255;
            return;
    }
}

// A field type on an SQLite data source: from the declared type, as the embedded engine maps it.
void MapSqliteType(FieldDef& f, SQLULEN size, SQLSMALLINT digits, const std::string& typeName) {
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

std::optional<Currency> ParseCurrencyText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t whole = 0, fraction = 0;
    int fractionDigits = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, digits = true)
        whole = whole * 10 + (text[i] - '0');
    bool roundUp = false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
             ++i, digits = true) {
            if (fractionDigits < 4) {
                fraction = fraction * 10 + (text[i] - '0');
                ++fractionDigits;
            } else if (fractionDigits == 4) {
                roundUp = text[i] >= '5';
                ++fractionDigits;
            }
        }
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (!digits || i != text.size()) return std::nullopt;
    for (int k = std::min(fractionDigits, 4); k < 4; ++k) fraction *= 10;
    std::int64_t scaled = whole * Currency::Scale + fraction + (roundUp ? 1 : 0);
    return Currency{negative ? -scaled : scaled};
}

std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::size_t Utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Statements of the embedded dialect number their parameters (?1); ODBC counts bare markers.
// Returns the text with bare markers and the values in the order the markers stand.
OdbcStatementText BareMarkers(const std::string& sql, const std::vector<Value>& values) {
    OdbcStatementText out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            const std::size_t close = sql.find(c, i + 1);
            const std::size_t end = close == std::string::npos ? sql.size() : close + 1;
            out.sql.append(sql, i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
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
        while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j])))
            number = number * 10 + static_cast<std::size_t>(sql[j++] - '0');
        const std::size_t index = j > i + 1 ? number - 1 : next;
        next = index + 1;
        if (index >= values.size())
            throw LumoError(ErrorNumber::InvalidArgument, "No value for parameter " +
                                                              std::to_string(index + 1) + " " +
                                                              StatementContext(sql));
        out.parameters.push_back(values[index]);
        out.sql += '?';
        i = j - 1;
    }
    return out;
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether a batch may change tables, so that cached keys and column types must be read again.
bool MayChangeSchema(const std::string& text) {
    const std::string lower = ToLowerAscii(text);
    std::string previous;
    for (std::size_t i = 0; i < lower.size();) {
        if (!IsWordChar(lower[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < lower.size() && IsWordChar(lower[j])) ++j;
        const std::string word = lower.substr(i, j - i);
        if (word == "create" || word == "drop" || word == "alter" || word == "exec" ||
            word == "execute" || word == "p_droptable" || word == "p_altersizecol" ||
            word == "sp_rename" || (word == "into" && previous != "insert"))
            return true;
        previous = word;
        i = j;
    }
    return false;
}

// One parameter's buffer; it must not move while the statement uses it.
struct ParamBuffer {
    SQLSMALLINT io = SQL_PARAM_INPUT;
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    std::vector<unsigned char> data;
    SQLLEN indicator = 0;
};

void PutText(ParamBuffer& b, const std::string& text, std::size_t capacityChars = 0) {
    std::vector<SQLWCHAR> wide = Wide(text);
    const std::size_t chars = wide.size() - 1;
    wide.resize(std::max(wide.size(), capacityChars + 1), 0);
    b.cType = SQL_C_WCHAR;
    b.data.resize(wide.size() * sizeof(SQLWCHAR));
    std::memcpy(b.data.data(), wide.data(), b.data.size());
    b.indicator = static_cast<SQLLEN>(chars * sizeof(SQLWCHAR));
    b.columnSize = std::max<SQLULEN>(1, std::max(chars, capacityChars));
}

template <typename T>
void PutScalar(ParamBuffer& b, SQLSMALLINT cType, const T& value) {
    b.cType = cType;
    b.data.resize(sizeof(T));
    std::memcpy(b.data.data(), &value, sizeof(T));
    b.indicator = static_cast<SQLLEN>(sizeof(T));
}

std::string CurrencyText(Currency c) {
    const std::int64_t s = c.scaled;
    const std::uint64_t magnitude =
        s < 0 ? static_cast<std::uint64_t>(-(s + 1)) + 1 : static_cast<std::uint64_t>(s);
    std::string fraction = std::to_string(magnitude % Currency::Scale);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (s < 0 ? "-" : "") + std::to_string(magnitude / Currency::Scale) + "." + fraction;
}

SQL_TIMESTAMP_STRUCT Timestamp(const DateTime& d) {
    SQL_TIMESTAMP_STRUCT t{};
    t.year = static_cast<SQLSMALLINT>(d.Year());
    t.month = static_cast<SQLUSMALLINT>(d.Month());
    t.day = static_cast<SQLUSMALLINT>(d.Day());
    t.hour = static_cast<SQLUSMALLINT>(d.Hour());
    t.minute = static_cast<SQLUSMALLINT>(d.Minute());
    t.second = static_cast<SQLUSMALLINT>(d.Second());
    t.fraction = static_cast<SQLUINTEGER>(d.Millisecond()) * 1000000u;
    return t;
}

// An input value in the form the dialect stores it. sqlTypeHint gives NULL a type (SQL Server
// converts NULL of the wrong type no better than any other value).
void PutValue(ParamBuffer& b, const Value& v, OdbcDialect dialect, SQLSMALLINT sqlTypeHint) {
    const bool server = dialect == OdbcDialect::SqlServer;
    switch (v.GetKind()) {
        case Value::Kind::Empty:
        case Value::Kind::Null:
            b.cType = SQL_C_WCHAR;
            b.sqlType = sqlTypeHint ? sqlTypeHint : SQL_VARCHAR;
            b.data.assign(sizeof(SQLWCHAR), 0);
            b.indicator = SQL_NULL_DATA;
            b.columnSize = 1;
            if (b.sqlType == SQL_DECIMAL || b.sqlType == SQL_NUMERIC) b.columnSize = 19;
            if (b.sqlType == SQL_TYPE_TIMESTAMP) {
                b.columnSize = 23;
                b.digits = 3;
            }
            return;
        case Value::Kind::Boolean:
            PutScalar<unsigned char>(b, SQL_C_BIT, v.AsBoolean() ? 1 : 0);
            b.sqlType = SQL_BIT;
            return;
        case Value::Kind::Integer:
            PutScalar<SQLBIGINT>(b, SQL_C_SBIGINT, v.AsInteger());
            b.sqlType = SQL_BIGINT;
            b.columnSize = 19;
            return;
        case Value::Kind::Double:
            PutScalar<double>(b, SQL_C_DOUBLE, v.AsDouble());
            b.sqlType = SQL_DOUBLE;
            b.columnSize = 15;
            return;
        case Value::Kind::Currency: {
            const Currency c = v.AsCurrency();
            if (!server) {
                if (c.scaled % Currency::Scale == 0) {
                    PutScalar<SQLBIGINT>(b, SQL_C_SBIGINT, c.scaled / Currency::Scale);
                    b.sqlType = SQL_BIGINT;
                    b.columnSize = 19;
                } else {
                    PutScalar<double>(b, SQL_C_DOUBLE, c.ToDouble());
                    b.sqlType = SQL_DOUBLE;
                    b.columnSize = 15;
                }
                return;
            }
            const std::string text = CurrencyText(c);
            b.cType = SQL_C_CHAR;
            b.data.assign(text.begin(), text.end());
            b.data.push_back(0);
            b.indicator = static_cast<SQLLEN>(text.size());
            b.sqlType = SQL_DECIMAL;
            b.columnSize = 19;
            b.digits = 4;
            return;
        }
        case Value::Kind::Text:
            PutText(b, v.AsText());
            b.sqlType = !server               ? SQL_VARCHAR
                        : b.columnSize > 4000 ? SQL_WLONGVARCHAR
                                              : SQL_WVARCHAR;
            return;
        case Value::Kind::Date:
            if (!server) {
                PutText(b, v.AsDate().DateTimeText());
                b.sqlType = SQL_VARCHAR;
                return;
            }
            PutScalar(b, SQL_C_TYPE_TIMESTAMP, Timestamp(v.AsDate()));
            b.sqlType = SQL_TYPE_TIMESTAMP;
            b.columnSize = 23;
            b.digits = 3;
            return;
    }
}

// The column names of catalog results, which drivers of ODBC 2 and 3 name differently.
void RenameColumns(QueryResult& r, std::initializer_list<const char*> names, std::size_t keep) {
    std::size_t i = 0;
    for (const char* name : names) {
        if (i < r.fields.size()) r.fields[i].name = name;
        ++i;
    }
    if (r.fields.size() > keep) {
        r.fields.resize(keep);
        for (auto& row : r.rows) row.resize(keep);
    }
}

// A described procedure parameter with what binding it needs.
struct ProcedureParameter {
    Parameter parameter;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

}  // namespace

// ---- the connection --------------------------------------------------------------------------

struct OdbcConnection::Impl {
    Handle env;
    Handle dbc;
    bool connected = false;
    OdbcDialect dialect = OdbcDialect::Other;
    std::string dbms;
    std::string display;
    std::vector<std::string> secrets;
    int timeout = 30;
    bool inTransaction = false;
    std::string escape;  // of search patterns in catalog functions
    std::map<std::string, std::vector<std::string>> keys;  // by lower table name
    std::map<std::string, std::map<std::string, std::pair<SQLSMALLINT, SQLULEN>>>
        columns;                                                        // type, size
    std::map<std::string, std::vector<ProcedureParameter>> procedures;  // by lower name

    void Connect(const std::string& driverManagerString);

    [[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string& context) const {
        throw MakeError(Diagnostics(type, handle), dialect, context, secrets);
    }

    void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& context) const {
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) Fail(type, handle, context);
    }

    SQLHDBC Dbc() const {
        if (!connected)
            throw LumoError(
                ErrorNumber::ObjectClosed,
                "Operation is not allowed when the object is closed. (ODBC connection)");
        return dbc.Get();
    }

    Handle NewStatement() {
        Handle stmt(SQL_HANDLE_STMT, Dbc());
        // Drivers that cannot time out a statement say so; that is no failure.
        SQLSetStmtAttr(stmt.Get(), SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);
        return stmt;
    }

    std::string Info(SQLUSMALLINT what) {
        SQLWCHAR buffer[512] = {};
        SQLSMALLINT length = 0;
        if (!Succeeded(SQLGetInfoW(Dbc(), what, buffer, sizeof buffer, &length))) return {};
        return Narrow(buffer, std::min<std::size_t>(
                                  static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)) /
                                      sizeof(SQLWCHAR),
                                  511));
    }

    // The SQLite driver does not time statements out: on a busy database it gives up at once
    // (see Connect) and the statement is tried again until the command time-out has passed. A
    // statement that met a busy database changed nothing, so trying it again is safe.
    template <typename Work>
    auto Patiently(Work&& work) -> decltype(work()) {
        if (dialect != OdbcDialect::Sqlite) return work();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
        for (;;) {
            try {
                return work();
            } catch (const LumoError& e) {
                if (e.Number() != ErrorNumber::Timeout ||
                    (timeout > 0 && std::chrono::steady_clock::now() >= deadline))
                    throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void Direct(const std::string& sql) {
        Patiently([&] {
            Handle stmt = NewStatement();
            std::vector<SQLWCHAR> text = Wide(sql);
            const SQLRETURN rc = SQLExecDirectW(stmt.Get(), text.data(), SQL_NTS);
            Check(rc, SQL_HANDLE_STMT, stmt.Get(), StatementContext(sql));
        });
    }

    void Forget() {
        keys.clear();
        columns.clear();
        procedures.clear();
    }

    // ---- reading results ----

    struct Column {
        FieldDef field;
        ReadAs read = ReadAs::Text;
        std::string hint;  // the driver's type name, for expressions on SQLite
    };

    std::string ColumnText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT attribute) {
        SQLWCHAR buffer[512] = {};
        SQLSMALLINT length = 0;
        if (!Succeeded(
                SQLColAttributeW(stmt, column, attribute, buffer, sizeof buffer, &length, nullptr)))
            return {};
        return Narrow(buffer, std::min<std::size_t>(
                                  static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)) /
                                      sizeof(SQLWCHAR),
                                  511));
    }

    std::vector<Column> Describe(SQLHSTMT stmt, SQLSMALLINT count,
                                 const std::map<std::string, std::string>* declared) {
        std::vector<Column> out;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
            SQLWCHAR name[512] = {};
            SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
            SQLULEN size = 0;
            Check(SQLDescribeColW(stmt, c, name, 512, &nameLength, &sqlType, &size, &digits,
                                  &nullable),
                  SQL_HANDLE_STMT, stmt, "(describing a result column)");
            Column col;
            FieldDef& f = col.field;
            f.name = Narrow(
                name, std::min<std::size_t>(
                          static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)), 511));
            f.nullable = nullable != SQL_NO_NULLS;
            const std::string baseTable = ColumnText(stmt, c, SQL_DESC_BASE_TABLE_NAME);
            const std::string baseColumn = ColumnText(stmt, c, SQL_DESC_BASE_COLUMN_NAME);
            const std::string typeName = ColumnText(stmt, c, SQL_DESC_TYPE_NAME);
            SQLLEN autoUnique = SQL_FALSE;
            SQLColAttributeW(stmt, c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
            f.autoIncrement = autoUnique == SQL_TRUE;
            if (!baseTable.empty()) {
                f.baseTable = baseTable;
                f.baseColumn = baseColumn.empty() ? f.name : baseColumn;
            }
            const std::string* known = nullptr;
            if (declared && baseTable.empty())
                if (auto it = declared->find(ToLowerAscii(f.name)); it != declared->end())
                    known = &it->second;
            if (dialect != OdbcDialect::Sqlite) {
                MapSqlType(f, sqlType, size, digits, typeName);
            } else if (known) {
                SqliteMapDeclaredType(*known, f);
            } else if (!baseTable.empty() && !typeName.empty()) {
                MapSqliteType(f, size, digits, typeName);
            } else {
                f.type = DataType::Empty;  // an expression: typed from its values
                col.hint = ToLowerAscii(typeName);
            }
            col.read = ReadingOf(f, dialect);
            out.push_back(std::move(col));
        }
        return out;
    }

    Value ReadText(SQLHSTMT stmt, SQLUSMALLINT c) {
        std::vector<SQLWCHAR> all;
        std::vector<SQLWCHAR> buffer(2048);
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                SQLGetData(stmt, c, SQL_C_WCHAR, buffer.data(),
                           static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
            if (rc == SQL_NO_DATA) break;
            Check(rc, SQL_HANDLE_STMT, stmt, "(reading a text column)");
            if (indicator == SQL_NULL_DATA) return Value::Null();
            const std::size_t room = buffer.size() - 1;
            const bool more = indicator == SQL_NO_TOTAL ||
                              static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) > room;
            const std::size_t got =
                more ? room : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
            all.insert(all.end(), buffer.begin(),
                       buffer.begin() + static_cast<std::ptrdiff_t>(got));
            if (!more) break;
        }
        return Value(Narrow(all.data(), all.size()));
    }

    template <typename T>
    bool ReadScalar(SQLHSTMT stmt, SQLUSMALLINT c, SQLSMALLINT cType, T& out) {
        SQLLEN indicator = 0;
        Check(SQLGetData(stmt, c, cType, &out, sizeof(T), &indicator), SQL_HANDLE_STMT, stmt,
              "(reading a column)");
        return indicator != SQL_NULL_DATA;
    }

    Value ReadNarrow(SQLHSTMT stmt, SQLUSMALLINT c) {
        char buffer[128] = {};
        SQLLEN indicator = 0;
        Check(SQLGetData(stmt, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_HANDLE_STMT,
              stmt, "(reading a number column)");
        if (indicator == SQL_NULL_DATA) return Value::Null();
        return Value(std::string(buffer));
    }

    Value ReadValue(SQLHSTMT stmt, SQLUSMALLINT c, const Column& col) {
        switch (col.read) {
            case ReadAs::Text:
                return ReadText(stmt, c);
            case ReadAs::Integer: {
                SQLBIGINT v = 0;
                return ReadScalar(stmt, c, SQL_C_SBIGINT, v) ? Value(static_cast<long long>(v))
                                                             : Value::Null();
            }
            case ReadAs::Double: {
                double v = 0;
                return ReadScalar(stmt, c, SQL_C_DOUBLE, v) ? Value(v) : Value::Null();
            }
            case ReadAs::Bit: {
                unsigned char v = 0;
                return ReadScalar(stmt, c, SQL_C_BIT, v) ? Value(v != 0) : Value::Null();
            }
            case ReadAs::Currency: {
                Value raw = ReadNarrow(stmt, c);
                if (raw.IsNull()) return raw;
                if (auto exact = ParseCurrencyText(raw.AsText())) return Value(*exact);
                if (auto n = ParseNumber(raw.AsText())) return Value(Currency::FromDouble(*n));
                return raw;
            }
            case ReadAs::Decimal: {
                Value raw = ReadNarrow(stmt, c);
                if (raw.IsNull()) return raw;
                if (auto n = ParseNumber(raw.AsText())) return Value(*n);
                return raw;
            }
            case ReadAs::Timestamp: {
                SQL_TIMESTAMP_STRUCT t{};
                if (!ReadScalar(stmt, c, SQL_C_TYPE_TIMESTAMP, t)) return Value::Null();
                try {
                    return Value(DateTime::FromParts(t.year, t.month, t.day, t.hour, t.minute,
                                                     t.second,
                                                     static_cast<int>(t.fraction / 1000000u)));
                } catch (const LumoError&) {
                    return Value::Null();
                }
            }
            case ReadAs::DateText: {
                Value raw = ReadText(stmt, c);
                if (raw.IsNull()) return raw;
                if (auto d = DateTime::Parse(raw.AsText())) return Value(*d);
                return raw;
            }
            case ReadAs::Binary: {
                std::vector<unsigned char> all;
                unsigned char buffer[4096];
                for (;;) {
                    SQLLEN indicator = 0;
                    const SQLRETURN rc =
                        SQLGetData(stmt, c, SQL_C_BINARY, buffer, sizeof buffer, &indicator);
                    if (rc == SQL_NO_DATA) break;
                    Check(rc, SQL_HANDLE_STMT, stmt, "(reading a binary column)");
                    if (indicator == SQL_NULL_DATA) return Value::Null();
                    const bool more =
                        indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof buffer);
                    const std::size_t got =
                        more ? sizeof buffer : static_cast<std::size_t>(indicator);
                    all.insert(all.end(), buffer, buffer + got);
                    if (!more) break;
                }
                return Value(Hex(all));
            }
        }
        return Value::Null();
    }

    // Expressions on SQLite carry no declared type: take it from the values they gave.
    static void TypeExpressions(QueryResult& r, const std::vector<Column>& columns) {
        for (std::size_t c = 0; c < r.fields.size(); ++c) {
            FieldDef& f = r.fields[c];
            if (f.type != DataType::Empty) continue;
            const std::string& hint = columns[c].hint;
            const bool numericHint = hint == "integer" || hint == "double" || hint == "float" ||
                                     hint == "real" || hint == "numeric" || hint == "bigint";
            bool numbers = numericHint, whole = true, wide = false, any = false;
            std::size_t longest = 1;
            for (const auto& row : r.rows) {
                const Value& v = row[c];
                if (v.IsNull()) continue;
                any = true;
                longest = std::max(longest, Utf8Length(v.AsText()));
                const auto n = ParseNumber(v.AsText());
                if (!n) {
                    numbers = false;
                    continue;
                }
                if (*n != std::floor(*n) || v.AsText().find_first_of(".eE") != std::string::npos)
                    whole = false;
                if (std::fabs(*n) > 2147483647.0) wide = true;
            }
            if (!numbers) {
                f.type = DataType::VarChar;
                f.definedSize = static_cast<std::int64_t>(longest);
                continue;
            }
            const bool integer = whole && (any || hint == "integer" || hint == "bigint");
            f.type = integer ? (wide ? DataType::BigInt : DataType::Integer) : DataType::Double;
            f.definedSize = integer && !wide ? 4 : 8;
            for (auto& row : r.rows) {
                Value& v = row[c];
                if (v.IsNull()) continue;
                const double n = *ParseNumber(v.AsText());
                v = integer ? Value(static_cast<long long>(n)) : Value(n);
            }
        }
    }

    QueryResult ReadRows(SQLHSTMT stmt, SQLSMALLINT count,
                         const std::map<std::string, std::string>* declared = nullptr) {
        QueryResult r;
        r.hasRows = true;
        const std::vector<Column> columns = Describe(stmt, count, declared);
        for (const Column& c : columns) r.fields.push_back(c.field);
        for (;;) {
            const SQLRETURN rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA) break;
            Check(rc, SQL_HANDLE_STMT, stmt, "(fetching rows)");
            std::vector<Value> row;
            row.reserve(columns.size());
            for (std::size_t c = 0; c < columns.size(); ++c)
                row.push_back(ReadValue(stmt, static_cast<SQLUSMALLINT>(c + 1), columns[c]));
            r.rows.push_back(std::move(row));
        }
        if (dialect == OdbcDialect::Sqlite) TypeExpressions(r, columns);
        return r;
    }

    // The results of an executed statement: the first row-returning one with the later ones
    // following it, the count of the last statement that changed rows. SQL Server sends output
    // parameters after all of them.
    QueryResult Collect(SQLHSTMT stmt, SQLRETURN rc, const std::string& text,
                        const std::map<std::string, std::string>* declared = nullptr) {
        QueryResult result;
        for (;;) {
            if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
                Fail(SQL_HANDLE_STMT, stmt, StatementContext(text));
            SQLSMALLINT count = 0;
            if (rc != SQL_NO_DATA) SQLNumResultCols(stmt, &count);
            if (count > 0) {
                if (!result.hasRows) {
                    const std::int64_t affected = result.recordsAffected;
                    result = ReadRows(stmt, count, declared);
                    result.recordsAffected = affected;
                } else {
                    result.following.push_back(ReadRows(stmt, count, declared));
                }
            } else {
                SQLLEN n = -1;
                if (Succeeded(SQLRowCount(stmt, &n)) && n >= 0)
                    result.recordsAffected = n;
                else if (rc == SQL_NO_DATA)
                    result.recordsAffected = std::max<std::int64_t>(result.recordsAffected, 0);
            }
            rc = SQLMoreResults(stmt);
            if (rc == SQL_NO_DATA) break;
        }
        return result;
    }

    // ---- parameters ----

    void Bind(SQLHSTMT stmt, std::vector<ParamBuffer>& buffers, const std::string& text) {
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            ParamBuffer& b = buffers[i];
            const SQLLEN length =
                b.cType == SQL_C_WCHAR || b.cType == SQL_C_CHAR || b.cType == SQL_C_BINARY
                    ? static_cast<SQLLEN>(b.data.size())
                    : 0;
            Check(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), b.io, b.cType, b.sqlType,
                                   b.columnSize, b.digits, b.data.data(), length, &b.indicator),
                  SQL_HANDLE_STMT, stmt,
                  "(binding parameter " + std::to_string(i + 1) + ") " + StatementContext(text));
        }
    }

    // shown: the statement that messages quote, when it is not sql itself (a translated one).
    QueryResult Run(const std::string& sql, const std::vector<Value>& values,
                    const std::vector<SQLSMALLINT>& hints = {},
                    const std::map<std::string, std::string>* declared = nullptr,
                    const std::string* shown = nullptr) {
        const std::string& quoted = shown ? *shown : sql;
        return Patiently([&] {
            Handle stmt = NewStatement();
            std::vector<SQLWCHAR> text = Wide(sql);
            Check(SQLPrepareW(stmt.Get(), text.data(), SQL_NTS), SQL_HANDLE_STMT, stmt.Get(),
                  StatementContext(quoted));
            std::vector<ParamBuffer> buffers(values.size());
            for (std::size_t i = 0; i < values.size(); ++i)
                PutValue(buffers[i], values[i], dialect, i < hints.size() ? hints[i] : 0);
            Bind(stmt.Get(), buffers, quoted);
            return Collect(stmt.Get(), SQLExecute(stmt.Get()), quoted, declared);
        });
    }

    // ---- catalogue ----

    std::string Pattern(const std::string& name) const {
        std::string out;
        for (char c : name) {
            if ((c == '_' || c == '%') && !escape.empty()) out += escape;
            out += c;
        }
        return out;
    }

    const std::vector<std::string>& PrimaryKey(const std::string& table) {
        const std::string key = ToLowerAscii(table);
        if (auto it = keys.find(key); it != keys.end()) return it->second;
        std::vector<std::pair<std::int64_t, std::string>> found;
        try {
            Handle stmt = NewStatement();
            std::vector<SQLWCHAR> name = Wide(table);
            const SQLRETURN rc =
                SQLPrimaryKeysW(stmt.Get(), nullptr, 0, nullptr, 0, name.data(), SQL_NTS);
            if (Succeeded(rc)) {
                SQLSMALLINT count = 0;
                SQLNumResultCols(stmt.Get(), &count);
                QueryResult r = ReadRows(stmt.Get(), count);
                for (const auto& row : r.rows)
                    if (row.size() >= 5) found.emplace_back(row[4].Whole(), row[3].Text());
            }
        } catch (const LumoError&) {
            // No key known: rows are then found by all their values.
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> names;
        for (auto& [sequence, column] : found) names.push_back(column);
        return keys[key] = std::move(names);
    }

    void MarkKeys(QueryResult& r) {
        std::set<std::string> done;
        for (const FieldDef& f : r.fields) {
            if (f.baseTable.empty() || !done.insert(ToLowerAscii(f.baseTable)).second) continue;
            const std::vector<std::string>& key = PrimaryKey(f.baseTable);
            for (FieldDef& g : r.fields)
                if (EqualsNoCase(g.baseTable, f.baseTable))
                    g.keyColumn = std::any_of(key.begin(), key.end(), [&](const std::string& k) {
                        return EqualsNoCase(k, g.baseColumn);
                    });
        }
    }

    const std::map<std::string, std::pair<SQLSMALLINT, SQLULEN>>& ColumnsOf(
        const std::string& table) {
        const std::string key = ToLowerAscii(table);
        if (auto it = columns.find(key); it != columns.end()) return it->second;
        std::map<std::string, std::pair<SQLSMALLINT, SQLULEN>> found;
        try {
            Handle stmt = NewStatement();
            std::vector<SQLWCHAR> name = Wide(Pattern(table));
            if (Succeeded(SQLColumnsW(stmt.Get(), nullptr, 0, nullptr, 0, name.data(), SQL_NTS,
                                      nullptr, 0))) {
                SQLSMALLINT count = 0;
                SQLNumResultCols(stmt.Get(), &count);
                QueryResult r = ReadRows(stmt.Get(), count);
                for (const auto& row : r.rows)
                    if (row.size() >= 7)
                        found[ToLowerAscii(row[3].Text())] = {
                            static_cast<SQLSMALLINT>(row[4].Whole()),
                            static_cast<SQLULEN>(std::max<std::int64_t>(row[6].Whole(), 0))};
            }
        } catch (const LumoError&) {
            // Without column types, NULL goes as text and every column is compared.
        }
        return columns[key] = std::move(found);
    }

    std::vector<ProcedureParameter>& DescribeProcedure(const std::string& name) {
        const std::string key = ToLowerAscii(TrimBlanks(name));
        if (auto it = procedures.find(key); it != procedures.end()) return it->second;
        std::vector<ProcedureParameter> found;
        if (dialect != OdbcDialect::Sqlite) {  // SQLite keeps no procedures
            std::string schema, plain = TrimBlanks(name);
            if (auto dot = plain.rfind('.'); dot != std::string::npos) {
                schema = plain.substr(0, dot);
                plain = plain.substr(dot + 1);
                if (auto dot2 = schema.rfind('.'); dot2 != std::string::npos)
                    schema = schema.substr(dot2 + 1);
            }
            auto unbracket = [](std::string s) {
                if (s.size() > 1 && s.front() == '[' && s.back() == ']')
                    s = s.substr(1, s.size() - 2);
                return s;
            };
            schema = unbracket(schema);
            plain = unbracket(plain);
            Handle stmt = NewStatement();
            std::vector<SQLWCHAR> wideSchema = Wide(Pattern(schema));
            std::vector<SQLWCHAR> wideName = Wide(Pattern(plain));
            const SQLRETURN rc = SQLProcedureColumnsW(
                stmt.Get(), nullptr, 0, schema.empty() ? nullptr : wideSchema.data(),
                schema.empty() ? 0 : SQL_NTS, wideName.data(), SQL_NTS, nullptr, 0);
            Check(rc, SQL_HANDLE_STMT, stmt.Get(), "(describing the procedure " + name + ")");
            SQLSMALLINT count = 0;
            SQLNumResultCols(stmt.Get(), &count);
            QueryResult r = ReadRows(stmt.Get(), count);
            for (const auto& row : r.rows) {
                if (row.size() < 10) continue;
                ProcedureParameter p;
                const auto columnType = row[4].Whole();
                switch (columnType) {
                    case SQL_PARAM_INPUT:
                        p.parameter.direction = ParameterDirection::Input;
                        break;
                    case SQL_PARAM_INPUT_OUTPUT:
                        p.parameter.direction = ParameterDirection::InputOutput;
                        break;
                    case SQL_PARAM_OUTPUT:
                        p.parameter.direction = ParameterDirection::Output;
                        break;
                    case SQL_RETURN_VALUE:
                        p.parameter.direction = ParameterDirection::ReturnValue;
                        break;
                    default:
                        continue;  // result columns
                }
                p.parameter.name = row[3].Text();
                if (p.parameter.direction == ParameterDirection::ReturnValue &&
                    p.parameter.name.empty())
                    p.parameter.name = "@RETURN_VALUE";
                p.sqlType = static_cast<SQLSMALLINT>(row[5].Whole());
                p.size = static_cast<SQLULEN>(std::max<std::int64_t>(row[7].Whole(), 0));
                p.digits = static_cast<SQLSMALLINT>(row[9].Whole());
                FieldDef f;
                MapSqlType(f, p.sqlType, p.size, p.digits, row[6].Text());
                p.parameter.type = f.type;
                p.parameter.size = f.definedSize;
                found.push_back(std::move(p));
            }
        }
        return procedures[key] = std::move(found);
    }
};

// ---- construction ----------------------------------------------------------------------------

std::unique_ptr<DriverConnection> OdbcConnection::Create(const ConnectionStringParts& parts) {
    const std::string& text = parts.Text();
    std::vector<std::string> secrets;
    for (const char* key : {"Password", "PWD"})
        if (const std::string value = parts.Get(key); !value.empty()) secrets.push_back(value);
    return std::make_unique<OdbcConnection>(
        DriverManagerString(text), ConnectionStringParts::Masked(text), std::move(secrets));
}

OdbcConnection::OdbcConnection(const std::string& driverManagerString, const std::string& display,
                               std::vector<std::string> secrets)
    : impl_(std::make_unique<Impl>()) {
    Impl& c = *impl_;
    c.display = display;
    c.secrets = std::move(secrets);
    // Before connecting: an SQLite data source opens its database with the dialect in place.
    ProvideSqliteDialect();
    c.env = Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLSetEnvAttr(c.env.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
    c.dbc = Handle(SQL_HANDLE_DBC, c.env.Get());
    c.Connect(driverManagerString);
    c.dbms = c.Info(SQL_DBMS_NAME);
    if (ContainsNoCase(c.dbms, "SQL Server"))
        c.dialect = OdbcDialect::SqlServer;
    else if (EqualsNoCase(c.dbms, "SQLite"))
        c.dialect = OdbcDialect::Sqlite;
    // The SQLite driver waits for a busy database by its own lock time-out (100 seconds unless
    // the string sets "Timeout"): connect again so that it gives up at once and the command
    // time-out decides how long to wait.
    if (c.dialect == OdbcDialect::Sqlite &&
        !ConnectionStringParts(driverManagerString).Has("Timeout")) {
        SQLDisconnect(c.dbc.Get());
        c.connected = false;
        c.Connect(driverManagerString + (driverManagerString.ends_with(";") ? "" : ";") +
                  "Timeout=10");
    }
    c.escape = c.Info(SQL_SEARCH_PATTERN_ESCAPE);
    // Base tables and columns of every result, as record sets written back need them: SQL Server
    // describes them only in browse mode.
    if (c.dialect == OdbcDialect::SqlServer) c.Direct("SET NO_BROWSETABLE ON");
}

void OdbcConnection::Impl::Connect(const std::string& driverManagerString) {
    Impl& c = *this;
    std::vector<SQLWCHAR> text = Wide(driverManagerString);
    const SQLRETURN rc = SQLDriverConnectW(c.dbc.Get(), nullptr, text.data(), SQL_NTS, nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT);
    std::fill(text.begin(), text.end(), SQLWCHAR{0});
    if (!Succeeded(rc)) {
        const std::vector<Diagnostic> records = Diagnostics(SQL_HANDLE_DBC, c.dbc.Get());
        const LumoError error = MakeError(records, OdbcDialect::Other, {}, c.secrets);
        const bool missing = std::any_of(records.begin(), records.end(), [](const Diagnostic& d) {
            return d.sqlState == "IM002" || d.sqlState == "IM003" ||
                   d.message.find("Can't open lib") != std::string::npos;
        });
        throw LumoError(
            error.Number(),
            "Cannot connect through ODBC to \"" + c.display + "\": " + error.Description() +
                (missing ? " The ODBC driver or data source is not installed or not registered "
                           "(odbcinst.ini, odbc.ini)."
                         : ""));
    }
    c.connected = true;
}

OdbcConnection::~OdbcConnection() {
    try {
        Close();
    } catch (...) {
        // Closing on destruction must not throw.
    }
}

OdbcDialect OdbcConnection::Dialect() const {
    return impl_->dialect;
}
const std::string& OdbcConnection::DbmsName() const {
    return impl_->dbms;
}

void OdbcConnection::Close() {
    Impl& c = *impl_;
    if (!c.connected) return;
    c.connected = false;
    if (c.inTransaction) SQLEndTran(SQL_HANDLE_DBC, c.dbc.Get(), SQL_ROLLBACK);
    c.inTransaction = false;
    SQLDisconnect(c.dbc.Get());
    c.dbc.Reset();
    c.env.Reset();
}

// ---- statements ------------------------------------------------------------------------------

QueryResult OdbcConnection::Execute(const std::string& text) {
    Impl& c = *impl_;
    if (MayChangeSchema(text)) c.Forget();
    QueryResult result;
    if (c.dialect != OdbcDialect::Sqlite) {
        Handle stmt = c.NewStatement();
        std::vector<SQLWCHAR> wide = Wide(text);
        result = c.Collect(stmt.Get(), SQLExecDirectW(stmt.Get(), wide.data(), SQL_NTS), text);
    } else {
        const SqliteTranslation translation =
            TranslateForSqlite(text, [&c](const std::string& schema, const std::string& table) {
                QueryResult r =
                    schema.empty()
                        ? c.Run("SELECT name, type FROM pragma_table_info(?)", {Value(table)})
                        : c.Run("SELECT name, type FROM pragma_table_info(?, ?)",
                                {Value(table), Value(schema)});
                std::vector<std::pair<std::string, std::string>> columns;
                for (const auto& row : r.rows) columns.emplace_back(row[0].Text(), row[1].Text());
                return columns;
            });
        const bool atomic = translation.atomic;
        if (atomic) c.Direct("SAVEPOINT lumo_odbc_batch");
        try {
            for (const SqliteStatement& s : translation.statements) {
                if (!s.condition.empty() && c.Run(s.condition, {}).rows.empty()) continue;
                const OdbcStatementText bare = BareMarkers(s.sql, s.parameters);
                QueryResult r = c.Run(bare.sql, bare.parameters, {}, &s.columnTypes, &text);
                if (r.hasRows) {
                    if (!result.hasRows) {
                        r.recordsAffected = result.recordsAffected;
                        result = std::move(r);
                    } else {
                        result.following.push_back(std::move(r));
                    }
                } else if (r.recordsAffected >= 0) {
                    result.recordsAffected = r.recordsAffected;
                }
            }
            if (atomic) c.Direct("RELEASE lumo_odbc_batch");
        } catch (...) {
            if (atomic) {
                try {
                    c.Direct("ROLLBACK TO lumo_odbc_batch");
                    c.Direct("RELEASE lumo_odbc_batch");
                } catch (const LumoError&) {
                    // The original failure is the one to report.
                }
            }
            throw;
        }
        if (MayChangeSchema(text)) c.Forget();
    }
    if (result.hasRows) c.MarkKeys(result);
    return result;
}

std::vector<Parameter> OdbcConnection::DescribeProcedure(const std::string& name) {
    std::vector<Parameter> out;
    for (const ProcedureParameter& p : impl_->DescribeProcedure(name)) out.push_back(p.parameter);
    if (out.empty())
        throw LumoError(ErrorNumber::SyntaxError,
                        "Could not find stored procedure '" + name + "'.");
    return out;
}

QueryResult OdbcConnection::CallProcedure(const std::string& name,
                                          std::vector<Parameter>& parameters) {
    Impl& c = *impl_;
    const std::vector<ProcedureParameter> described = c.DescribeProcedure(name);
    if (described.empty())
        throw LumoError(ErrorNumber::SyntaxError,
                        "Could not find stored procedure '" + name + "'.");
    auto givenFor = [&](const std::string& parameter) -> Parameter* {
        for (Parameter& p : parameters)
            if (EqualsNoCase(p.name, parameter)) return &p;
        return nullptr;
    };
    for (const Parameter& given : parameters) {
        const bool known =
            std::any_of(described.begin(), described.end(), [&](const ProcedureParameter& d) {
                return EqualsNoCase(d.parameter.name, given.name);
            });
        if (!known && given.direction != ParameterDirection::ReturnValue)
            throw LumoError(ErrorNumber::SyntaxError,
                            given.name + " is not a parameter for procedure " + name + ".");
    }
    // The return value first, then the parameters in the procedure's order.
    std::vector<const ProcedureParameter*> order;
    for (const ProcedureParameter& d : described)
        if (d.parameter.direction != ParameterDirection::ReturnValue) order.push_back(&d);
    const std::string call = ProcedureCall(name, order.size());
    std::vector<ParamBuffer> buffers(order.size() + 1);
    PutScalar<SQLINTEGER>(buffers[0], SQL_C_SLONG, 0);
    buffers[0].io = SQL_PARAM_OUTPUT;
    buffers[0].sqlType = SQL_INTEGER;
    buffers[0].columnSize = 10;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ProcedureParameter& d = *order[i];
        ParamBuffer& b = buffers[i + 1];
        const Parameter* given = givenFor(d.parameter.name);
        const Value value = given ? given->value : Value();
        const ParameterDirection direction = d.parameter.direction;
        b.io = direction == ParameterDirection::Input    ? SQL_PARAM_INPUT
               : direction == ParameterDirection::Output ? SQL_PARAM_OUTPUT
                                                         : SQL_PARAM_INPUT_OUTPUT;
        const DataType type = d.parameter.type;
        if (direction == ParameterDirection::Input) {
            PutValue(b, value, c.dialect, d.sqlType);
            if (value.IsEmpty()) b.indicator = SQL_DEFAULT_PARAM;  // the procedure's default
            continue;
        }
        // A parameter that comes back: a buffer of its own type, holding the value sent.
        const bool isNull = value.IsNullOrEmpty() || direction == ParameterDirection::Output;
        if (IsTextType(type)) {
            const std::size_t capacity = d.size > 0 && d.size < 1000000 ? d.size : 8000;
            PutText(b, isNull ? std::string() : value.Text(), capacity);
            b.sqlType = d.sqlType;
        } else if (IsIntegerType(type)) {
            PutScalar<SQLBIGINT>(b, SQL_C_SBIGINT, isNull ? 0 : value.Whole());
            b.sqlType = d.sqlType;
            b.columnSize = d.size;
        } else if (type == DataType::Boolean) {
            PutScalar<unsigned char>(b, SQL_C_BIT, !isNull && value.Number() != 0 ? 1 : 0);
            b.sqlType = SQL_BIT;
        } else if (IsDateType(type)) {
            PutScalar(b, SQL_C_TYPE_TIMESTAMP,
                      isNull ? SQL_TIMESTAMP_STRUCT{} : Timestamp(value.ToDate()));
            b.sqlType = SQL_TYPE_TIMESTAMP;
            b.columnSize = 23;
            b.digits = 3;
        } else if (type == DataType::Currency || type == DataType::Numeric ||
                   type == DataType::Decimal) {
            const std::string text = isNull ? std::string("0") : NumberText(value.Number());
            b.cType = SQL_C_CHAR;
            b.data.assign(64, 0);
            std::copy(text.begin(), text.end(), b.data.begin());
            b.indicator = static_cast<SQLLEN>(text.size());
            b.sqlType = d.sqlType;
            b.columnSize = d.size;
            b.digits = d.digits;
        } else {
            PutScalar<double>(b, SQL_C_DOUBLE, isNull ? 0.0 : value.Number());
            b.sqlType = SQL_DOUBLE;
            b.columnSize = 15;
        }
        if (isNull && direction != ParameterDirection::Output) b.indicator = SQL_NULL_DATA;
    }
    c.Forget();
    Handle stmt = c.NewStatement();
    std::vector<SQLWCHAR> text = Wide(call);
    c.Check(SQLPrepareW(stmt.Get(), text.data(), SQL_NTS), SQL_HANDLE_STMT, stmt.Get(),
            StatementContext(call));
    c.Bind(stmt.Get(), buffers, call);
    QueryResult result = c.Collect(stmt.Get(), SQLExecute(stmt.Get()), call);
    stmt.Reset();

    // Outputs are there once every result has been read.
    auto outputOf = [&](const ParamBuffer& b, DataType type) -> Value {
        if (b.indicator == SQL_NULL_DATA) return Value::Null();
        switch (b.cType) {
            case SQL_C_SLONG: {
                SQLINTEGER v;
                std::memcpy(&v, b.data.data(), sizeof v);
                return Value(static_cast<long long>(v));
            }
            case SQL_C_SBIGINT: {
                SQLBIGINT v;
                std::memcpy(&v, b.data.data(), sizeof v);
                return Value(static_cast<long long>(v));
            }
            case SQL_C_BIT:
                return Value(b.data[0] != 0);
            case SQL_C_DOUBLE: {
                double v;
                std::memcpy(&v, b.data.data(), sizeof v);
                return Value(v);
            }
            case SQL_C_TYPE_TIMESTAMP: {
                SQL_TIMESTAMP_STRUCT t;
                std::memcpy(&t, b.data.data(), sizeof t);
                return Value(DateTime::FromParts(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                                 static_cast<int>(t.fraction / 1000000u)));
            }
            case SQL_C_CHAR: {
                const std::string raw(reinterpret_cast<const char*>(b.data.data()));
                if (type == DataType::Currency)
                    if (auto exact = ParseCurrencyText(raw)) return Value(*exact);
                if (auto n = ParseNumber(raw)) return Value(*n);
                return Value(raw);
            }
            case SQL_C_WCHAR: {
                const auto* wide = reinterpret_cast<const SQLWCHAR*>(b.data.data());
                const std::size_t room = b.data.size() / sizeof(SQLWCHAR) - 1;
                const std::size_t chars =
                    b.indicator == SQL_NO_TOTAL
                        ? room
                        : std::min(room, static_cast<std::size_t>(b.indicator) / sizeof(SQLWCHAR));
                return Value(Narrow(wide, chars));
            }
            default:
                return Value::Null();
        }
    };
    if (Parameter* r = givenFor("@RETURN_VALUE"))
        r->value = outputOf(buffers[0], DataType::Integer);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i]->parameter.direction == ParameterDirection::Input) continue;
        if (Parameter* given = givenFor(order[i]->parameter.name))
            given->value = outputOf(buffers[i + 1], order[i]->parameter.type);
    }
    if (result.hasRows) c.MarkKeys(result);
    return result;
}

// ---- transactions ----------------------------------------------------------------------------

void OdbcConnection::BeginTransaction() {
    Impl& c = *impl_;
    c.Check(SQLSetConnectAttr(c.Dbc(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, c.Dbc(), "(beginning a transaction)");
    c.inTransaction = true;
}

void OdbcConnection::CommitTransaction() {
    Impl& c = *impl_;
    c.Patiently([&] {
        c.Check(SQLEndTran(SQL_HANDLE_DBC, c.Dbc(), SQL_COMMIT), SQL_HANDLE_DBC, c.Dbc(),
                "(committing the transaction)");
    });
    c.inTransaction = false;
    c.Check(SQLSetConnectAttr(c.Dbc(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
            SQL_HANDLE_DBC, c.Dbc(), "(after the commit)");
}

void OdbcConnection::RollbackTransaction() {
    Impl& c = *impl_;
    c.inTransaction = false;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, c.Dbc(), SQL_ROLLBACK);
    SQLSetConnectAttr(c.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
    c.Check(rc, SQL_HANDLE_DBC, c.Dbc(), "(rolling the transaction back)");
    c.Forget();  // tables made inside it are gone again
}

namespace {
std::string SavepointName(const std::string& name, OdbcDialect dialect) {
    for (unsigned char ch : name)
        if (!std::isalnum(ch) && ch != '_')
            throw LumoError(ErrorNumber::InvalidArgument, "'" + name + "' is no savepoint name");
    if (name.empty()) throw LumoError(ErrorNumber::InvalidArgument, "A savepoint needs a name");
    return dialect == OdbcDialect::SqlServer ? "[" + name + "]" : "\"" + name + "\"";
}
}  // namespace

void OdbcConnection::Savepoint(const std::string& name) {
    const std::string quoted = SavepointName(name, impl_->dialect);
    impl_->Direct(impl_->dialect == OdbcDialect::SqlServer ? "SAVE TRANSACTION " + quoted
                                                           : "SAVEPOINT " + quoted);
}

void OdbcConnection::ReleaseSavepoint(const std::string& name) {
    const std::string quoted = SavepointName(name, impl_->dialect);
    // SQL Server keeps savepoints until the transaction ends.
    if (impl_->dialect != OdbcDialect::SqlServer) impl_->Direct("RELEASE SAVEPOINT " + quoted);
}

void OdbcConnection::RollbackToSavepoint(const std::string& name) {
    const std::string quoted = SavepointName(name, impl_->dialect);
    impl_->Direct(impl_->dialect == OdbcDialect::SqlServer ? "ROLLBACK TRANSACTION " + quoted
                                                           : "ROLLBACK TO SAVEPOINT " + quoted);
}

void OdbcConnection::SetCommandTimeout(int seconds) {
    // Each new statement takes it; on SQLite Patiently waits for it.
    impl_->timeout = std::max(seconds, 0);
}

// ---- catalogue and writes --------------------------------------------------------------------

QueryResult OdbcConnection::Tables() {
    Impl& c = *impl_;
    Handle stmt = c.NewStatement();
    const SQLRETURN rc = SQLTablesW(stmt.Get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    c.Check(rc, SQL_HANDLE_STMT, stmt.Get(), "(listing the tables)");
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt.Get(), &count);
    QueryResult r = c.ReadRows(stmt.Get(), count);
    for (FieldDef& f : r.fields) f.baseTable.clear();
    RenameColumns(r, {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}, 4);
    return r;
}

std::int64_t OdbcConnection::WriteRow(const RowWrite& write) {
    Impl& c = *impl_;
    const auto& columns = c.ColumnsOf(write.table);
    auto typeOf = [&](const std::string& column) -> std::pair<SQLSMALLINT, SQLULEN> {
        auto it = columns.find(ToLowerAscii(column));
        return it == columns.end() ? std::pair<SQLSMALLINT, SQLULEN>{0, 0} : it->second;
    };
    const OdbcStatementText text =
        RowWriteStatement(write, c.dialect, [&](const std::string& column) {
            const auto [type, size] = typeOf(column);
            return type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR ||
                   type == SQL_LONGVARBINARY ||
                   (c.dialect == OdbcDialect::SqlServer && size == 0 &&
                    (type == SQL_VARCHAR || type == SQL_WVARCHAR || type == SQL_VARBINARY));
        });
    std::vector<SQLSMALLINT> hints;
    for (const std::string& column : write.columns) {
        const SQLSMALLINT type = typeOf(column).first;
        hints.push_back(type >= SQL_GUID ? type : 0);  // the driver's own types say nothing to NULL
    }
    QueryResult r = c.Run(text.sql, text.parameters, hints);
    return std::max<std::int64_t>(r.recordsAffected, 0);
}

}  // namespace LumoBusiness63
