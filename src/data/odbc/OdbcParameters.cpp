// Binding parameter values in the form each dialect stores them, and reading back the values of
// procedure parameters that return one.
#include "OdbcParameters.h"

#include <algorithm>

#include "OdbcDialects.h"

namespace LumoBusiness63::Odbc {

namespace {

// Converts the UTF-8 text to wide characters and pads the buffer with zeros to at least
// capacityChars + 1 characters, so an output parameter has room for a longer value plus its
// terminator. The indicator counts only the real characters, in bytes, and the column size is
// never below 1. For example, "ab" with capacity 10 gives 11 wide characters of data, indicator 4
// and column size 10.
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

// Copies a fixed-size value into the buffer. The indicator is its byte size, which the driver
// reads as "not null"; the caller sets the SQL type and any column size.
template <typename T>
void PutScalar(ParamBuffer& b, SQLSMALLINT cType, const T& value) {
    b.cType = cType;
    b.data.resize(sizeof(T));
    std::memcpy(b.data.data(), &value, sizeof(T));
    b.indicator = static_cast<SQLLEN>(sizeof(T));
}

// Prints a scaled currency as exact decimal text. The magnitude is taken as -(s + 1) + 1 so that
// the most negative int64 does not overflow when negated. The remainder is left-padded with zeros
// to four digits, so a remainder of 5 prints as "0005".
std::string CurrencyText(Currency c) {
    const std::int64_t s = c.scaled;
    const std::uint64_t magnitude =
        s < 0 ? static_cast<std::uint64_t>(-(s + 1)) + 1 : static_cast<std::uint64_t>(s);
    std::string fraction = std::to_string(magnitude % Currency::Scale);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (s < 0 ? "-" : "") + std::to_string(magnitude / Currency::Scale) + "." + fraction;
}

// ODBC's timestamp fraction is in nanoseconds, so milliseconds are multiplied by 1,000,000. For
// example, 250 ms becomes 250000000.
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

void PutBigInt(ParamBuffer& b, std::int64_t value) {
    PutScalar<SQLBIGINT>(b, SQL_C_SBIGINT, value);
    b.sqlType = SQL_BIGINT;
    b.columnSize = 19;
}

void PutDouble(ParamBuffer& b, double value) {
    PutScalar<double>(b, SQL_C_DOUBLE, value);
    b.sqlType = SQL_DOUBLE;
    b.columnSize = 15;
}

void PutTimestamp(ParamBuffer& b, const SQL_TIMESTAMP_STRUCT& value) {
    PutScalar(b, SQL_C_TYPE_TIMESTAMP, value);
    b.sqlType = SQL_TYPE_TIMESTAMP;
    b.columnSize = 23;
    b.digits = 3;
}

}  // namespace

// The dialect decides the form of each value. Untyped dialects get numbers and texts as the value
// is stored; typed dialects get decimals, wide texts and timestamps in the server's own types.
void PutValue(ParamBuffer& b, const Value& v, const Dialect& dialect, SQLSMALLINT sqlTypeHint) {
    const bool typed = dialect.BindsTypedValues();
    switch (v.GetKind()) {
        case Value::Kind::Empty:
        case Value::Kind::Null:
            // A NULL still gets one zeroed wide character of data, so the bound pointer is never
            // to an empty vector. The hint, when given, sets the SQL type, and decimal and
            // timestamp hints get the sizes those types need.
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
            PutBigInt(b, v.AsInteger());
            return;
        case Value::Kind::Double:
            PutDouble(b, v.AsDouble());
            return;
        // Untyped: a whole amount goes as a bigint and anything else as a double. Whether the
        // amount is whole is tested on the scaled value, so an amount like 12 with no fraction
        // binds as bigint 12.
        case Value::Kind::Currency: {
            const Currency c = v.AsCurrency();
            if (!typed) {
                if (c.scaled % Currency::Scale == 0)
                    PutBigInt(b, c.scaled / Currency::Scale);
                else
                    PutDouble(b, c.ToDouble());
                return;
            }
            // Typed: bound as narrow decimal text with 4 digits of scale, so the server gets the
            // exact amount rather than a rounded double.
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
            // PutText has already set the column size to the character count, and typed texts over
            // 4000 characters go as long wide text.
            b.sqlType = !typed                ? SQL_VARCHAR
                        : b.columnSize > 4000 ? SQL_WLONGVARCHAR
                                              : SQL_WVARCHAR;
            return;
        case Value::Kind::Date:
            // Untyped dialects take dates as their date-time text.
            if (!typed) {
                PutText(b, v.AsDate().DateTimeText());
                b.sqlType = SQL_VARCHAR;
                return;
            }
            PutTimestamp(b, Timestamp(v.AsDate()));
            return;
    }
}

// Input-output parameters send their value, and output parameters send a buffer of the right type
// whose contents are ignored. NULL and empty input-output values send SQL_NULL_DATA, set at the
// end after the type-specific branch has sized the buffer.
void PutReturning(ParamBuffer& b, const Value& value, ParameterDirection direction, DataType type,
                  SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits) {
    b.io = direction == ParameterDirection::Output ? SQL_PARAM_OUTPUT : SQL_PARAM_INPUT_OUTPUT;
    const bool isNull = value.IsNullOrEmpty() || direction == ParameterDirection::Output;
    if (IsTextType(type)) {
        // A size of 0, or one of a million or more, is treated as unknown, and 8000 characters are
        // reserved instead.
        const std::size_t capacity = size > 0 && size < 1000000 ? size : 8000;
        PutText(b, isNull ? std::string() : value.Text(), capacity);
        b.sqlType = sqlType;
    } else if (IsIntegerType(type)) {
        PutScalar<SQLBIGINT>(b, SQL_C_SBIGINT, isNull ? 0 : value.Whole());
        b.sqlType = sqlType;
        b.columnSize = size;
    } else if (type == DataType::Boolean) {
        PutScalar<unsigned char>(b, SQL_C_BIT, !isNull && value.Number() != 0 ? 1 : 0);
        b.sqlType = SQL_BIT;
    } else if (IsDateType(type)) {
        PutTimestamp(b, isNull ? SQL_TIMESTAMP_STRUCT{} : Timestamp(value.ToDate()));
    } else if (type == DataType::Currency || type == DataType::Numeric ||
               type == DataType::Decimal) {
        // Numeric types go as narrow text in a fixed 64-byte zeroed buffer, so the returned text
        // is NUL-terminated for ReturnedValue.
        const std::string text = isNull ? std::string("0") : NumberText(value.Number());
        b.cType = SQL_C_CHAR;
        b.data.assign(64, 0);
        std::copy(text.begin(), text.end(), b.data.begin());
        b.indicator = static_cast<SQLLEN>(text.size());
        b.sqlType = sqlType;
        b.columnSize = size;
        b.digits = digits;
    } else {
        // Any other type, including the single and double types, is exchanged as a double.
        PutDouble(b, isNull ? 0.0 : value.Number());
    }
    if (isNull && direction != ParameterDirection::Output) b.indicator = SQL_NULL_DATA;
}

// Holds the procedure's return value, bound to the leading "? =" marker of the call escape.
void PutReturnValue(ParamBuffer& b) {
    PutScalar<SQLINTEGER>(b, SQL_C_SLONG, 0);
    b.io = SQL_PARAM_OUTPUT;
    b.sqlType = SQL_INTEGER;
    b.columnSize = 10;
}

void BindParameters(SQLHSTMT stmt, std::vector<ParamBuffer>& buffers, const ErrorReporter& errors,
                    const std::string& text) {
    // Markers are numbered from 1 in buffer order. The buffer length is passed only for character
    // and binary C types; fixed-size types pass 0. The driver keeps pointers to data and
    // indicator, so the vector must not be resized until the statement has finished.
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        ParamBuffer& b = buffers[i];
        const SQLLEN length =
            b.cType == SQL_C_WCHAR || b.cType == SQL_C_CHAR || b.cType == SQL_C_BINARY
                ? static_cast<SQLLEN>(b.data.size())
                : 0;
        errors.Check(
            SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), b.io, b.cType, b.sqlType,
                             b.columnSize, b.digits, b.data.data(), length, &b.indicator),
            SQL_HANDLE_STMT, stmt,
            "(binding parameter " + std::to_string(i + 1) + ") " + StatementContext(text));
    }
}

// Decodes the buffer by the C type it was bound with; a NULL indicator gives Null whatever the
// type.
Value ReturnedValue(const ParamBuffer& b, DataType type) {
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
            // The text ends at the first NUL, which the zeroed 64-byte buffer guarantees. Currency
            // parameters try an exact parse first, then any number, and the raw text is the last
            // resort.
            const std::string raw(reinterpret_cast<const char*>(b.data.data()));
            if (type == DataType::Currency)
                if (auto exact = ParseCurrencyText(raw)) return Value(*exact);
            if (auto n = ParseNumber(raw)) return Value(*n);
            return Value(raw);
        }
        case SQL_C_WCHAR: {
            const auto* wide = reinterpret_cast<const SQLWCHAR*>(b.data.data());
            // One character is kept back for the terminator. SQL_NO_TOTAL takes the whole room,
            // and a longer indicator, meaning truncated data, is clipped to the room.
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
}

}  // namespace LumoBusiness63::Odbc
