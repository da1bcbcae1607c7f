#include "LumoBusiness63/data/Value.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

namespace {

// DateTime keeps one millisecond count; day and time of day are split from it with this.
constexpr std::int64_t MsPerDay = 86'400'000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March so that a leap day falls at a year's end. doy is the day within that
    // March-based year, and doe is the day within a 400-year era.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of DaysFromCivil. It splits a day number into a 400-year era and day of era, then
// into a year, a March-based day of year and a month. January and February then move into the next
// civil year.
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, because it indexes the table; callers check the month first.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads an unsigned decimal run; returns digits consumed.
std::size_t ReadInt(std::string_view s, std::size_t pos, int& out, std::size_t maxDigits = 9) {
    std::size_t n = 0;
    out = 0;
    // Stops at maxDigits. "12345" read with a limit of 4 gives 1234 and leaves 5, which the caller
    // then rejects as a separator.
    while (pos + n < s.size() && n < maxDigits && s[pos + n] >= '0' && s[pos + n] <= '9') {
        out = out * 10 + (s[pos + n] - '0');
        ++n;
    }
    return n;
}

// Reads an optional time after the date, then validates the whole value. Spaces or T may come
// first. Hour, colon and minute are required; seconds, a fraction and an AM/PM marker are
// optional. Nothing after the date gives midnight. Example: " 1:05:30.25 PM" gives 13:05:30.250.
std::optional<DateTime> ParseTimeTail(std::string_view s, std::size_t pos, int y, int mo, int d) {
    int hh = 0, mi = 0, ss = 0, ms = 0;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) ++pos;
    if (pos < s.size()) {
        std::size_t n = ReadInt(s, pos, hh, 2);
        if (n == 0 || pos + n >= s.size() || s[pos + n] != ':') return std::nullopt;
        pos += n + 1;
        n = ReadInt(s, pos, mi, 2);
        if (n == 0) return std::nullopt;
        pos += n;
        if (pos < s.size() && s[pos] == ':') {
            n = ReadInt(s, pos + 1, ss, 2);
            if (n == 0) return std::nullopt;
            pos += n + 1;
            if (pos < s.size() && s[pos] == '.') {
                int frac = 0;
                n = ReadInt(s, pos + 1, frac, 9);
                if (n == 0) return std::nullopt;
                // Keep milliseconds of whatever precision was written.
                double scaled = frac / std::pow(10.0, static_cast<double>(n)) * 1000.0;
                // Truncates: .1234 gives 123.4 and so 123 ms, and .5 gives 500.
                ms = static_cast<int>(scaled);
                pos += n + 1;
            }
        }
        while (pos < s.size() && IsBlank(s[pos])) ++pos;
        if (pos < s.size()) {
            // Allow an AM/PM marker written by some tools.
            std::string_view rest = s.substr(pos);
            bool pm = rest == "PM" || rest == "pm";
            bool am = rest == "AM" || rest == "am";
            if (!pm && !am) return std::nullopt;
            // With a marker, 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13.
            if (hh > 12) return std::nullopt;
            if (pm && hh < 12) hh += 12;
            if (am && hh == 12) hh = 0;
        }
    }
    // Checked here so an impossible date yields nullopt instead of the LumoError that FromParts
    // would throw.
    if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || hh > 23 || mi > 59 || ss > 59)
        return std::nullopt;
    return DateTime::FromParts(y, mo, d, hh, mi, ss, ms);
}

}  // namespace

// ---- type predicates -------------------------------------------------------------------------

bool IsTextType(DataType t) {
    switch (t) {
        case DataType::Char:
        case DataType::WChar:
        case DataType::VarChar:
        case DataType::LongVarChar:
        case DataType::VarWChar:
        case DataType::LongVarWChar:
            return true;
        default:
            return false;
    }
}

bool IsIntegerType(DataType t) {
    switch (t) {
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::TinyInt:
        case DataType::UnsignedTinyInt:
        case DataType::BigInt:
            return true;
        default:
            return false;
    }
}

bool IsNumericType(DataType t) {
    return IsIntegerType(t) || t == DataType::Single || t == DataType::Double ||
           t == DataType::Currency || t == DataType::Decimal || t == DataType::Numeric;
}

bool IsDateType(DataType t) {
    return t == DataType::Date || t == DataType::DBDate || t == DataType::DBTime ||
           t == DataType::DBTimeStamp;
}

// Takes the raw number, so any value that is not one of the listed enumerators returns false.
bool IsKnownDataType(int t) {
    switch (static_cast<DataType>(t)) {
        case DataType::Empty:
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::Single:
        case DataType::Double:
        case DataType::Currency:
        case DataType::Date:
        case DataType::Boolean:
        case DataType::Variant:
        case DataType::Decimal:
        case DataType::TinyInt:
        case DataType::UnsignedTinyInt:
        case DataType::BigInt:
        case DataType::Binary:
        case DataType::Char:
        case DataType::WChar:
        case DataType::Numeric:
        case DataType::DBDate:
        case DataType::DBTime:
        case DataType::DBTimeStamp:
        case DataType::VarChar:
        case DataType::LongVarChar:
        case DataType::VarWChar:
        case DataType::LongVarWChar:
            return true;
    }
    return false;
}

// ---- Currency --------------------------------------------------------------------------------

Currency Currency::FromDouble(double value) {
    // Rounds to a whole unit of the scaled form, ties to even. The limit is just under the int64
    // maximum, and the negated test also rejects NaN.
    const double scaled = RoundHalfEven(value * Scale);
    if (!(std::fabs(scaled) < 9.2e18))
        throw LumoError(ErrorNumber::Overflow,
                        "Overflow: " + NumberText(value) + " does not fit a currency value");
    return Currency{static_cast<std::int64_t>(scaled)};
}

// ---- DateTime --------------------------------------------------------------------------------

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw LumoError(ErrorNumber::TypeMismatch, "Invalid date or time: " + std::to_string(year) +
                                                       "-" + std::to_string(month) + "-" +
                                                       std::to_string(day));
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Example: day number 1 at 02:03:04.005 gives 86400000 + 7384005 = 93784005.
    return DateTime(days * MsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond);
}

// Trims blanks, then reads digits, a separator (-, / or .) that must appear again, digits, and
// digits. The runs take at most 4, 2 and 4 digits. A 4-digit first run means Y-M-D, a 4-digit
// third run means M/D/Y, and a 2-digit third run after slashes means M/D/YY. Any other shape
// returns nullopt.
std::optional<DateTime> DateTime::Parse(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    int a = 0, b = 0, c = 0;
    std::size_t n1 = ReadInt(s, 0, a, 4);
    if (n1 == 0 || n1 >= s.size()) return std::nullopt;
    const char sep = s[n1];
    if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
    std::size_t n2 = ReadInt(s, n1 + 1, b, 2);
    if (n2 == 0 || n1 + 1 + n2 >= s.size() || s[n1 + 1 + n2] != sep) return std::nullopt;
    std::size_t p3 = n1 + 2 + n2;
    std::size_t n3 = ReadInt(s, p3, c, 4);
    if (n3 == 0) return std::nullopt;
    std::size_t pos = p3 + n3;
    if (pos < s.size() && s[pos] != ' ' && s[pos] != 'T') return std::nullopt;
    if (n1 == 4) return ParseTimeTail(s, pos, a, b, c);  // Y-M-D
    if (n3 == 4) return ParseTimeTail(s, pos, c, a, b);  // M/D/Y
    // Two-digit years below 30 go to the 2000s: 3/4/29 gives year 2029, while 3/4/30 gives 1930.
    if (n3 == 2 && sep == '/') return ParseTimeTail(s, pos, c < 30 ? 2000 + c : 1900 + c, a, b);
    return std::nullopt;
}

// Local wall-clock time to whole seconds, with milliseconds 0. localtime_r is the POSIX reentrant
// form.
DateTime DateTime::Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}

// Floor division, so an instant before the epoch falls in the day that contains it. ms_ of -1
// gives day -1, not 0. The time-of-day getters below therefore always see a remainder from 0 to
// MsPerDay-1.
std::int64_t DateTime::DayNumber() const {
    return ms_ >= 0 ? ms_ / MsPerDay : -((-ms_ + MsPerDay - 1) / MsPerDay);
}

int DateTime::Year() const {
    return static_cast<int>(CivilFromDays(DayNumber()).year);
}
int DateTime::Month() const {
    return static_cast<int>(CivilFromDays(DayNumber()).month);
}
int DateTime::Day() const {
    return static_cast<int>(CivilFromDays(DayNumber()).day);
}
int DateTime::Hour() const {
    return static_cast<int>((ms_ - DayNumber() * MsPerDay) / 3'600'000);
}
int DateTime::Minute() const {
    return static_cast<int>((ms_ - DayNumber() * MsPerDay) / 60'000 % 60);
}
int DateTime::Second() const {
    return static_cast<int>((ms_ - DayNumber() * MsPerDay) / 1000 % 60);
}
int DateTime::Millisecond() const {
    return static_cast<int>((ms_ - DayNumber() * MsPerDay) % 1000);
}
bool DateTime::HasTime() const {
    // False exactly at midnight, which Text uses to drop the time.
    return ms_ != DayNumber() * MsPerDay;
}
DateTime DateTime::DatePart() const {
    return DateTime(DayNumber() * MsPerDay);
}

std::string DateTime::DateText() const {
    const Civil c = CivilFromDays(DayNumber());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month,
                  c.day);
    return buf;
}

std::string DateTime::DateTimeText() const {
    char buf[16];
    // Seconds only; milliseconds are not written.
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", Hour(), Minute(), Second());
    return DateText() + buf;
}

std::string DateTime::Text() const {
    return HasTime() ? DateTimeText() : DateText();
}

// ---- numbers ---------------------------------------------------------------------------------

double RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode. Under the default to-nearest mode, ties go to
    // even: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(value);
}  // FE_TONEAREST default

// Lenient reading. After leading blanks it accepts either an &H or &O prefix with digits, or a
// sign, digits with at most one point, and an exponent marked e or d. It stops at the first
// character that does not fit and returns 0 when no digit was read. Examples: "&HFF" gives 255, "1
// 2 3" gives 123, "1.5D2" gives 150 and "12abc" gives 12.
double NumericValueOfText(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    skipBlanks();
    if (i + 1 < text.size() && text[i] == '&') {
        const char radixChar = static_cast<char>(text[i + 1] | 0x20);
        const int radix = radixChar == 'h' ? 16 : radixChar == 'o' ? 8 : 0;
        if (radix != 0) {
            i += 2;
            long long v = 0;
            for (; i < text.size(); ++i) {
                const char c = static_cast<char>(text[i] | 0x20);
                int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
                // A digit outside the radix ends the number, so "&O19" gives 1.
                if (d >= radix) break;
                v = v * radix + d;
            }
            return static_cast<double>(v);
        }
    }
    // Blanks inside the number are skipped as the platform did.
    bool seenDigit = false, seenPoint = false, seenExp = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c >= '0' && c <= '9') {
            digits += c;
            seenDigit = true;
        } else if (c == '.' && !seenPoint && !seenExp) {
            digits += c;
            seenPoint = true;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && seenDigit && !seenExp) {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] == ' ') ++j;
            if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
            // An exponent marker with no digit after it (spaces and one sign are allowed between)
            // ends the number there, so "12e" gives 12.
            if (j >= text.size() || text[j] < '0' || text[j] > '9') break;
            digits += 'e';
            seenExp = true;
            ++i;
            while (i < text.size() && text[i] == ' ') ++i;
            if (text[i] == '+' || text[i] == '-')
                digits += text[i];
            else
                --i;
        } else {
            break;
        }
    }
    if (!seenDigit) return 0.0;
    double v = 0.0;
    const char* first = digits.data();
    if (*first == '+') ++first;
    // from_chars does not accept a leading +, hence the skip. If it fails, v is left at 0.
    std::from_chars(first, digits.data() + digits.size(), v);
    return v;
}

// Strict reading of the whole string. Blanks are trimmed, one sign and then one $ are allowed, and
// commas are dropped anywhere; any other stray character makes it fail. "-$1,234.5" gives -1234.5,
// while "12abc" gives nullopt.
std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::string cleaned;
    cleaned.reserve(text.size());
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') cleaned += text[i++];
    if (i < text.size() && text[i] == '$') ++i;
    for (; i < text.size(); ++i) {
        if (text[i] == ',') continue;  // thousands separators
        cleaned += text[i];
    }
    const char* first = cleaned.data();
    if (*first == '+') ++first;
    // A lone sign, or a lone sign with $, is no number.
    if (first == cleaned.data() + cleaned.size()) return std::nullopt;
    // from_chars also reads "inf", "infinity" and "nan", which the platform never took for numbers.
    const char lead =
        *first == '-' && first + 1 < cleaned.data() + cleaned.size() ? first[1] : *first;
    if (lead != '.' && (lead < '0' || lead > '9')) return std::nullopt;
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(first, cleaned.data() + cleaned.size(), v);
    // ptr must reach the end, so any trailing text fails.
    if (ec != std::errc() || ptr != cleaned.data() + cleaned.size()) return std::nullopt;
    return v;
}

// Shortest text that reads back as the same double, with E for the exponent: 1e20 gives "1E+20".
// Both +0 and -0 give "0".
std::string NumberText(double value) {
    if (value == 0.0) return "0";
    if (std::isnan(value)) return "NaN";
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// ---- Value -----------------------------------------------------------------------------------

bool Value::IsNumber() const {
    const Kind k = GetKind();
    return k == Kind::Integer || k == Kind::Double || k == Kind::Currency;
}

// Empty and null give "", and Booleans give True or False.
std::string Value::Text() const {
    switch (GetKind()) {
        case Kind::Empty:
        case Kind::Null:
            return {};
        case Kind::Boolean:
            return AsBoolean() ? "True" : "False";
        case Kind::Integer:
            return std::to_string(AsInteger());
        case Kind::Double:
            return NumberText(AsDouble());
        case Kind::Currency: {
            const std::int64_t s = AsCurrency().scaled;
            const std::int64_t whole = s / Currency::Scale;
            std::int64_t frac = s % Currency::Scale;
            // whole keeps the sign, but an amount between -1 and 0 has whole 0, so the minus is
            // added here.
            std::string out = (s < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
            if (frac != 0) {
                if (frac < 0) frac = -frac;
                char buf[8];
                // Pads to four digits, then trailing zeros are trimmed, so a frac of 500 becomes
                // "0500" and prints as .05.
                std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(frac));
                std::string f(buf);
                while (!f.empty() && f.back() == '0') f.pop_back();
                out += "." + f;
            }
            return out;
        }
        case Kind::Text:
            return AsText();
        case Kind::Date:
            return AsDate().Text();
    }
    return {};
}

// Lenient number for arithmetic: empty and null give 0, and True gives -1. Text goes through
// NumericValueOfText, so junk gives 0 instead of failing. A date goes through its text, where '-'
// stops the reading after the leading year digits, so the result is the year.
double Value::Number() const {
    switch (GetKind()) {
        case Kind::Empty:
        case Kind::Null:
            return 0.0;
        case Kind::Boolean:
            return AsBoolean() ? -1.0 : 0.0;
        case Kind::Integer:
            return static_cast<double>(AsInteger());
        case Kind::Double:
            return AsDouble();
        case Kind::Currency:
            return AsCurrency().ToDouble();
        case Kind::Text:
            return NumericValueOfText(AsText());
        case Kind::Date:
            return NumericValueOfText(AsDate().Text());
    }
    return 0.0;
}

std::int64_t Value::Whole() const {
    if (GetKind() == Kind::Integer) return AsInteger();
    // Non-integers are rounded half to even from the lenient Number, so text that is not a number
    // gives 0 here.
    const double r = RoundHalfEven(Number());
    if (!(std::fabs(r) < 9.2e18))
        throw LumoError(ErrorNumber::Overflow, "Overflow: " + Text() + " is too large");
    return static_cast<std::int64_t>(r);
}

// Strict counterpart of Number: null and text that is not a number throw TypeMismatch. A date
// becomes a day serial with the time as a fraction.
double Value::ToDouble() const {
    switch (GetKind()) {
        case Kind::Empty:
            return 0.0;
        case Kind::Null:
            throw LumoError(ErrorNumber::TypeMismatch, "Type mismatch: null is not a number");
        case Kind::Text: {
            auto v = ParseNumber(AsText());
            if (!v)
                throw LumoError(ErrorNumber::TypeMismatch,
                                "Type mismatch: '" + AsText() + "' is not a number");
            return *v;
        }
        case Kind::Date: {
            // Days since 1899-12-30 as the platform's date serial.
            const double ms = static_cast<double>(AsDate().UnixMilliseconds());
            // Example: 36 hours after the epoch gives 1.5 + 25569 = 25570.5.
            return ms / MsPerDay + 25569.0;
        }
        default:
            return Number();
    }
}

std::int32_t Value::ToLong() const {
    if (GetKind() == Kind::Integer) {
        const std::int64_t v = AsInteger();
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            throw LumoError(ErrorNumber::Overflow,
                            "Overflow: " + Text() + " is not a 32-bit integer");
        return static_cast<std::int32_t>(v);
    }
    const double r = RoundHalfEven(ToDouble());
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw LumoError(ErrorNumber::Overflow, "Overflow: " + Text() + " is not a 32-bit integer");
    return static_cast<std::int32_t>(r);
}

// ConvertTo also uses this for TinyInt and UnsignedTinyInt, so those take the 16-bit range too.
std::int16_t Value::ToInteger() const {
    const double r = RoundHalfEven(ToDouble());
    if (!(r >= -32768.0 && r <= 32767.0))
        throw LumoError(ErrorNumber::Overflow, "Overflow: " + Text() + " is not a 16-bit integer");
    return static_cast<std::int16_t>(r);
}

bool Value::ToBoolean() const {
    switch (GetKind()) {
        case Kind::Boolean:
            return AsBoolean();
        case Kind::Text: {
            if (EqualsNoCase(TrimBlanks(AsText()), "true")) return true;
            if (EqualsNoCase(TrimBlanks(AsText()), "false")) return false;
            return ToDouble() != 0.0;
        }
        case Kind::Null:
            throw LumoError(ErrorNumber::TypeMismatch, "Type mismatch: null is not a Boolean");
        default:
            return Number() != 0.0;
    }
}

DateTime Value::ToDate() const {
    switch (GetKind()) {
        case Kind::Date:
            return AsDate();
        case Kind::Text: {
            auto d = DateTime::Parse(AsText());
            if (!d)
                throw LumoError(ErrorNumber::TypeMismatch,
                                "Type mismatch: '" + AsText() + "' is not a date");
            return *d;
        }
        case Kind::Integer:
        case Kind::Double:
        case Kind::Currency: {
            const double serial = Number();
            const double ms = (serial - 25569.0) * MsPerDay;
            return DateTime::FromUnixMilliseconds(static_cast<std::int64_t>(std::llround(ms)));
        }
        default:
            throw LumoError(ErrorNumber::TypeMismatch, "Type mismatch: the value is not a date");
    }
}

// Converts to a field type. Null, empty, and blank text for a non-text type become Null. Integer
// types come back as int64 Values after their range check. Single rounds through float, Decimal
// and Numeric stay doubles, and text types take Text(). Any other type returns the value
// unchanged.
Value Value::ConvertTo(DataType type) const {
    if (IsNullOrEmpty()) return Null();
    // A cleared cell of a number or date field holds nothing rather than failing.
    if (IsText() && !IsTextType(type) && type != DataType::Variant && TrimBlanks(AsText()).empty())
        return Null();
    switch (type) {
        case DataType::Boolean:
            return Value(ToBoolean());
        case DataType::TinyInt:
        case DataType::UnsignedTinyInt:
        case DataType::SmallInt:
            return Value(static_cast<std::int64_t>(ToInteger()));
        case DataType::Integer:
            return Value(static_cast<std::int64_t>(ToLong()));
        case DataType::BigInt: {
            // An int64 is returned as it is, avoiding the precision a trip through double loses
            // above 2^53.
            if (GetKind() == Kind::Integer) return *this;
            const double r = RoundHalfEven(ToDouble());
            if (!(std::fabs(r) < 9.2e18))
                throw LumoError(ErrorNumber::Overflow, "Overflow: " + Text());
            return Value(static_cast<std::int64_t>(r));
        }
        case DataType::Single:
            return Value(static_cast<double>(static_cast<float>(ToDouble())));
        case DataType::Double:
        case DataType::Decimal:
        case DataType::Numeric:
            return Value(ToDouble());
        case DataType::Currency:
            if (GetKind() == Kind::Currency) return *this;
            return Value(Currency::FromDouble(ToDouble()));
        case DataType::Date:
        case DataType::DBDate:
        case DataType::DBTime:
        case DataType::DBTimeStamp:
            return Value(ToDate());
        case DataType::Char:
        case DataType::WChar:
        case DataType::VarChar:
        case DataType::LongVarChar:
        case DataType::VarWChar:
        case DataType::LongVarWChar:
            return Value(Text());
        default:
            return *this;
    }
}

// ---- text helpers ----------------------------------------------------------------------------

namespace {
inline unsigned char FoldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}
}  // namespace

// Ignores trailing spaces and folds only ASCII letters, comparing bytes as unsigned; a shorter
// string that is a prefix sorts first. "abc  " equals "ABC", and "ab" sorts before "abc".
int CompareTextNoCase(std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return CompareTextNoCase(a, b) == 0;
}

std::string ToLowerAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    return s;
}

std::string ToUpperAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Trims only spaces and tabs, unlike IsBlank, which also takes line breaks.
std::string TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace LumoBusiness63
