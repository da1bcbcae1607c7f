// Reading results: column descriptions, values by type, and expressions typed from their values.
#include "OdbcResults.h"

#include <algorithm>
#include <cmath>

#include "OdbcDialects.h"

namespace LumoBusiness63::Odbc {

namespace {

// How a column's values are read from the driver.
enum class ReadAs { Text, Integer, Double, Bit, Decimal, Currency, Timestamp, DateText, Binary };

// Decides once per column how SQLGetData reads it. Untyped expressions are read as text so that
// TypeExpressions can type them from their values afterwards; dates follow the dialect's
// text-or-timestamp choice.
ReadAs ReadingOf(const FieldDef& f, const Dialect& dialect) {
    if (f.type == DataType::Empty || IsTextType(f.type)) return ReadAs::Text;
    if (IsIntegerType(f.type)) return ReadAs::Integer;
    if (IsDateType(f.type))
        return dialect.ReadsDatesAsText() ? ReadAs::DateText : ReadAs::Timestamp;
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

// Two uppercase hex digits per byte, high nibble first, so {0x0A, 0xFF} gives "0AFF".
std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx), so "é" in two
// bytes counts 1.
std::size_t Utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A text column attribute. A failed call gives "", and the byte length returned is turned into
// characters and capped at 511, leaving room for the terminator in the 512-character buffer.
std::string ColumnText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT attribute) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(
            SQLColAttributeW(stmt, column, attribute, buffer, sizeof buffer, &length, nullptr)))
        return {};
    return Narrow(
        buffer,
        std::min<std::size_t>(
            static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)) / sizeof(SQLWCHAR), 511));
}

}  // namespace

struct ResultReader::Column {
    FieldDef field;
    ReadAs read = ReadAs::Text;
    // Kept only for columns the dialect left untyped, already lowercased in Describe.
    std::string hint;  // the driver's type name, for expressions typed from their values
};

namespace {

// Expressions that the dialect leaves untyped take their type from the values they gave.
void TypeExpressions(QueryResult& r, const std::vector<std::string>& hints) {
    // Works only after all rows are fetched, because an untyped column's type depends on every
    // value. A column with no number text becomes VarChar, sized by its longest value in
    // characters with a minimum of 1. A column of all numbers becomes Integer, BigInt when any
    // value exceeds the int32 range, or Double when any value has a fraction or is written with
    // '.', 'e' or 'E'. For example, "3" and "40000000000" give BigInt, while "1" and "2.0" give
    // Double. A numeric hint keeps an all-null column numeric, but it is an integer only with an
    // integer or bigint hint.
    for (std::size_t c = 0; c < r.fields.size(); ++c) {
        FieldDef& f = r.fields[c];
        if (f.type != DataType::Empty) continue;
        const std::string& hint = hints[c];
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
            // Dereferencing is sound here because numbers is still true, so every non-null value
            // in this column parsed.
            const double n = *ParseNumber(v.AsText());
            v = integer ? Value(static_cast<long long>(n)) : Value(n);
        }
    }
}

}  // namespace

std::vector<ResultReader::Column> ResultReader::Describe(
    SQLHSTMT stmt, SQLSMALLINT count, const std::map<std::string, std::string>* declared) const {
    std::vector<Column> out;
    // SQLDescribeColW takes the buffer length in characters, so nameLength is in characters and is
    // capped at 511 like ColumnText. Unknown nullability counts as nullable.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        errors_.Check(
            SQLDescribeColW(stmt, c, name, 512, &nameLength, &sqlType, &size, &digits, &nullable),
            SQL_HANDLE_STMT, stmt, "(describing a result column)");
        Column col;
        FieldDef& f = col.field;
        f.name =
            Narrow(name, std::min<std::size_t>(
                             static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)), 511));
        f.nullable = nullable != SQL_NO_NULLS;
        DescribedColumn d;
        d.sqlType = sqlType;
        d.size = size;
        d.digits = digits;
        d.baseTable = ColumnText(stmt, c, SQL_DESC_BASE_TABLE_NAME);
        d.typeName = ColumnText(stmt, c, SQL_DESC_TYPE_NAME);
        const std::string baseColumn = ColumnText(stmt, c, SQL_DESC_BASE_COLUMN_NAME);
        SQLLEN autoUnique = SQL_FALSE;
        // The return code is ignored; if the call fails, autoUnique keeps SQL_FALSE.
        SQLColAttributeW(stmt, c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
        f.autoIncrement = autoUnique == SQL_TRUE;
        // Only columns with a base table get base names, and the base column falls back to the
        // result column's name.
        if (!d.baseTable.empty()) {
            f.baseTable = d.baseTable;
            f.baseColumn = baseColumn.empty() ? f.name : baseColumn;
        }
        // Declared types are looked up only for expressions, by lowercased column name.
        if (declared && d.baseTable.empty())
            if (auto it = declared->find(ToLowerAscii(f.name)); it != declared->end())
                d.declared = &it->second;
        errors_.GetDialect().TypeField(f, d);
        if (f.type == DataType::Empty) col.hint = ToLowerAscii(d.typeName);
        col.read = ReadingOf(f, errors_.GetDialect());
        out.push_back(std::move(col));
    }
    return out;
}

// Reads the text in pieces of 2048 wide characters, one kept for the terminator, so 2047 are taken
// per piece. The indicator gives the bytes still left, so 5000 characters come as 2047, 2047 and
// 906, and the loop stops when the last piece fits or when SQL_NO_DATA reports that everything has
// been read.
Value ResultReader::ReadText(SQLHSTMT stmt, SQLUSMALLINT c) const {
    std::vector<SQLWCHAR> all;
    std::vector<SQLWCHAR> buffer(2048);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(stmt, c, SQL_C_WCHAR, buffer.data(),
                       static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
        if (rc == SQL_NO_DATA) break;
        errors_.Check(rc, SQL_HANDLE_STMT, stmt, "(reading a text column)");
        if (indicator == SQL_NULL_DATA) return Value::Null();
        const std::size_t room = buffer.size() - 1;
        const bool more = indicator == SQL_NO_TOTAL ||
                          static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) > room;
        const std::size_t got =
            more ? room : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
        if (!more) break;
    }
    return Value(Narrow(all.data(), all.size()));
}

// Returns false for NULL, in which case out keeps its earlier value and callers ignore it.
template <typename T>
bool ResultReader::ReadScalar(SQLHSTMT stmt, SQLUSMALLINT c, SQLSMALLINT cType, T& out) const {
    SQLLEN indicator = 0;
    errors_.Check(SQLGetData(stmt, c, cType, &out, sizeof(T), &indicator), SQL_HANDLE_STMT, stmt,
                  "(reading a column)");
    return indicator != SQL_NULL_DATA;
}

// Decimal and currency columns are read as narrow text into 128 bytes, so the exact digits can be
// parsed without passing through a double.
Value ResultReader::ReadNarrow(SQLHSTMT stmt, SQLUSMALLINT c) const {
    char buffer[128] = {};
    SQLLEN indicator = 0;
    errors_.Check(SQLGetData(stmt, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator),
                  SQL_HANDLE_STMT, stmt, "(reading a number column)");
    if (indicator == SQL_NULL_DATA) return Value::Null();
    return Value(std::string(buffer));
}

// Binary data has no terminator, so a full piece is all 4096 bytes. The value is returned as hex
// text.
Value ResultReader::ReadBinary(SQLHSTMT stmt, SQLUSMALLINT c) const {
    std::vector<unsigned char> all;
    unsigned char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, c, SQL_C_BINARY, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        errors_.Check(rc, SQL_HANDLE_STMT, stmt, "(reading a binary column)");
        if (indicator == SQL_NULL_DATA) return Value::Null();
        const bool more =
            indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof buffer);
        const std::size_t got = more ? sizeof buffer : static_cast<std::size_t>(indicator);
        all.insert(all.end(), buffer, buffer + got);
        if (!more) break;
    }
    return Value(Hex(all));
}

Value ResultReader::ReadValue(SQLHSTMT stmt, SQLUSMALLINT c, const Column& col) const {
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
        // An exact currency parse is tried first; if it fails, the value goes through a double;
        // and text that is not a number comes back unchanged.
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
                return Value(DateTime::FromParts(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                                 static_cast<int>(t.fraction / 1000000u)));
            } catch (const LumoError&) {
                // A timestamp the DateTime type cannot represent is read as Null instead of
                // failing the whole result.
                return Value::Null();  // a date the library cannot hold
            }
        }
        case ReadAs::DateText: {
            Value raw = ReadText(stmt, c);
            if (raw.IsNull()) return raw;
            if (auto d = DateTime::Parse(raw.AsText())) return Value(*d);
            return raw;
        }
        case ReadAs::Binary:
            return ReadBinary(stmt, c);
    }
    return Value::Null();
}

// Describes the columns, fetches every row in column order and then types the untyped expressions,
// whose hints are collected in column order alongside the fields.
QueryResult ResultReader::Rows(SQLHSTMT stmt, SQLSMALLINT count,
                               const std::map<std::string, std::string>* declared) const {
    QueryResult r;
    r.hasRows = true;
    const std::vector<Column> columns = Describe(stmt, count, declared);
    std::vector<std::string> hints;
    for (const Column& c : columns) {
        r.fields.push_back(c.field);
        hints.push_back(c.hint);
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) break;
        errors_.Check(rc, SQL_HANDLE_STMT, stmt, "(fetching rows)");
        std::vector<Value> row;
        row.reserve(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c)
            row.push_back(ReadValue(stmt, static_cast<SQLUSMALLINT>(c + 1), columns[c]));
        r.rows.push_back(std::move(row));
    }
    TypeExpressions(r, hints);
    return r;
}

// Walks every result the statement produced. The first rowset becomes the result, keeping any
// affected-row count gathered before it; later rowsets go to following. An error return, from
// execution or from SQLMoreResults, is reported through Fail with the statement text.
QueryResult ResultReader::Collect(SQLHSTMT stmt, SQLRETURN rc, const std::string& text,
                                  const std::map<std::string, std::string>* declared) const {
    QueryResult result;
    for (;;) {
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
            errors_.Fail(SQL_HANDLE_STMT, stmt, StatementContext(text));
        SQLSMALLINT count = 0;
        if (rc != SQL_NO_DATA) SQLNumResultCols(stmt, &count);
        if (count > 0) {
            if (!result.hasRows) {
                const std::int64_t affected = result.recordsAffected;
                result = Rows(stmt, count, declared);
                result.recordsAffected = affected;
            } else {
                result.following.push_back(Rows(stmt, count, declared));
            }
        } else {
            // A known row count replaces the previous one. When the driver reports none and the
            // result is SQL_NO_DATA, the count is raised to at least 0 rather than left below
            // zero.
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

}  // namespace LumoBusiness63::Odbc
