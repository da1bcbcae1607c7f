#pragma once

#include <charconv>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace LumoBusiness63 {

//! Field and parameter types, numbered as the platform's data-type constants.
enum class DataType : int {
    Empty = 0,
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    Variant = 12,
    Decimal = 14,
    TinyInt = 16,
    UnsignedTinyInt = 17,
    BigInt = 20,
    Binary = 128,
    Char = 129,
    WChar = 130,
    Numeric = 131,
    DBDate = 133,
    DBTime = 134,
    DBTimeStamp = 135,
    VarChar = 200,
    LongVarChar = 201,
    VarWChar = 202,
    LongVarWChar = 203,
};

bool IsTextType(DataType type);
bool IsIntegerType(DataType type);
bool IsNumericType(DataType type);  //!< integers, floating, currency, decimal
bool IsDateType(DataType type);
//! True for every value of the enumeration above.
bool IsKnownDataType(int type);

//! Money with four decimal places, held exactly.
struct Currency {
    static constexpr std::int64_t Scale = 10000;
    std::int64_t scaled = 0;

    static Currency FromDouble(double value);
    double ToDouble() const { return static_cast<double>(scaled) / Scale; }
    auto operator<=>(const Currency&) const = default;
};

//! A calendar date and time without time zone, to the millisecond.
class DateTime {
  public:
    DateTime() = default;
    //! Throws LumoError when the parts do not form a valid date and time.
    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0, int millisecond = 0);
    //! Reads "YYYY-MM-DD", "YYYY/MM/DD" or "M/D/YYYY", each with an optional
    //! " HH:MM[:SS[.fff]]"; nothing when the text is no date.
    static std::optional<DateTime> Parse(std::string_view text);
    static DateTime Now();
    static DateTime FromUnixMilliseconds(std::int64_t ms) { return DateTime(ms); }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    bool HasTime() const;
    DateTime DatePart() const;
    std::int64_t UnixMilliseconds() const { return ms_; }
    //! Whole days since 1970-01-01 (floor).
    std::int64_t DayNumber() const;

    //! "YYYY-MM-DD", or "YYYY-MM-DD HH:MM:SS" when a time is part of it.
    std::string Text() const;
    std::string DateText() const;      //!< "YYYY-MM-DD"
    std::string DateTimeText() const;  //!< "YYYY-MM-DD HH:MM:SS" always

    auto operator<=>(const DateTime&) const = default;

  private:
    explicit DateTime(std::int64_t ms) : ms_(ms) {}
    std::int64_t ms_ = 0;  // since 1970-01-01 00:00:00
};

//! Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

//! The numeric value of a text as the platform read it: blanks anywhere are skipped, then an
//! optional sign, digits, a decimal point and an exponent are read up to the first character that
//! does not fit; "&H" and "&O" prefixes read hexadecimal and octal. No number gives 0.
double NumericValueOfText(std::string_view text);

//! Strict reading of a whole text as a number (blanks around it allowed); nothing when it is not
//! one.
std::optional<double> ParseNumber(std::string_view text);

//! The shortest decimal text that reads back to the same value, no thousands separator.
std::string NumberText(double value);

//! A variant value as record sets, parameters and look-ups carry it.
class Value {
  public:
    enum class Kind : std::uint8_t { Empty, Null, Boolean, Integer, Double, Currency, Text, Date };

    Value() = default;
    Value(bool v) : data_(v) {}
    Value(int v) : data_(static_cast<std::int64_t>(v)) {}
    Value(long v) : data_(static_cast<std::int64_t>(v)) {}
    Value(long long v) : data_(static_cast<std::int64_t>(v)) {}
    Value(double v) : data_(v) {}
    Value(LumoBusiness63::Currency v) : data_(v) {}
    Value(DateTime v) : data_(v) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(std::string_view v) : data_(std::string(v)) {}
    Value(const char* v) : data_(std::string(v)) {}

    static Value Null() {
        Value v;
        v.data_ = NullTag{};
        return v;
    }

    Kind GetKind() const { return static_cast<Kind>(data_.index()); }
    bool IsEmpty() const { return GetKind() == Kind::Empty; }
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsNullOrEmpty() const { return IsNull() || IsEmpty(); }
    bool IsText() const { return GetKind() == Kind::Text; }
    bool IsNumber() const;  //!< integer, double or currency
    bool IsBoolean() const { return GetKind() == Kind::Boolean; }
    bool IsDate() const { return GetKind() == Kind::Date; }

    //! Direct access; only valid for the matching kind.
    bool AsBoolean() const { return std::get<bool>(data_); }
    std::int64_t AsInteger() const { return std::get<std::int64_t>(data_); }
    double AsDouble() const { return std::get<double>(data_); }
    LumoBusiness63::Currency AsCurrency() const {
        return std::get<LumoBusiness63::Currency>(data_);
    }
    const std::string& AsText() const { return std::get<std::string>(data_); }
    const DateTime& AsDate() const { return std::get<DateTime>(data_); }

    //! Text form: null and empty give "", numbers as NumberText, Booleans "True"/"False", dates
    //! as DateTime::Text.
    std::string Text() const;
    //! The same text without a copy: a text value's own, any other written into `buffer`. For
    //! reading many values; the view lives as long as the value and the buffer stay unchanged.
    std::string_view TextView(std::string& buffer) const;
    //! Numeric value as the platform read it; never fails (text through NumericValueOfText,
    //! True is -1, null, empty and dates' non-numeric forms give 0).
    double Number() const;
    //! Number() rounded to a whole number, halves to even.
    std::int64_t Whole() const;

    //! Strict conversions; throw LumoError (type mismatch or overflow) when impossible.
    double ToDouble() const;
    std::int32_t ToLong() const;
    std::int16_t ToInteger() const;
    bool ToBoolean() const;
    DateTime ToDate() const;

    //! The value converted for storage in a field of the given type; null and empty stay null.
    //! Throws LumoError with a type mismatch when the value cannot be converted.
    Value ConvertTo(DataType type) const;

    //! Same kind and same value (exact; for tests and change detection).
    bool operator==(const Value& other) const = default;

  private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    std::variant<std::monostate, NullTag, bool, std::int64_t, double, LumoBusiness63::Currency,
                 std::string, DateTime>
        data_;
};

//! Case-insensitive comparison of text as the business database compares: ASCII letters fold to
//! one case and trailing blanks do not count. Returns <0, 0 or >0.
int CompareTextNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
std::string TrimBlanks(std::string_view text);

// Inline: grids call it for every cell they walk.
inline std::string_view Value::TextView(std::string& buffer) const {
    if (IsText()) return AsText();
    if (GetKind() == Kind::Integer) {  // the common case, without a string made for it
        buffer.resize(24);
        const auto end =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), AsInteger()).ptr;
        return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
    }
    buffer = Text();
    return buffer;
}

}  // namespace LumoBusiness63
