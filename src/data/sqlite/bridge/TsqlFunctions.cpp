/*
 * Implements T-SQL behaviour as SQLite scalar functions and a collation: LIKE matching, STR,
 * REPLACE, RIGHT, CHARINDEX, date arithmetic and styles, type conversions, arithmetic checks and
 * catalogue lookups. Each SQL function turns its SQLite arguments into Value objects with
 * ArgValue. Helpers such as Store then shape the value, parsing a declared column type into a
 * StoredType and converting to it, and the result goes back through ResultValue or ResultText.
 * Server-style errors come from ServerFailure. Fail records their number in a thread-local slot
 * beside the message it hands to SQLite, so ServerNumberOf can later recover the number while the
 * message still matches. RegisterBusinessFunctions and RegisterCatalogFunctions must run on a
 * connection before SQL that names the tsql_ functions or the TSQL collation is prepared; the
 * catalogue functions read the ProcedureCatalog given to them as user data.
 */
#include "TsqlFunctions.h"

// The same source serves the engine and the loadable extension lumo_sqlite, which reaches
// SQLite through the routines the loading program hands it.
#ifdef LUMO_SQLITE_EXTENSION
#include <sqlite3ext.h>
// Declares the routine table as extern, so this file calls SQLite through the table that the
// extension's entry point fills in.
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <regex>

namespace LumoBusiness63::Tsql {

namespace {

// ---- UTF-8 ------------------------------------------------------------------------------------

std::u32string Decode(std::string_view s) {
    // Decodes UTF-8 into code points by the lead byte alone, which decides how many continuation
    // bytes follow; a byte in 0x80 to 0xBF counts as a two-byte lead, and a sequence cut off by
    // the end keeps only the bits read so far. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1F)
                      : extra == 2 ? (c & 0x0F)
                                   : (c & 0x07);
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out += cp;
    }
    return out;
}

// Folds ASCII capitals only; other code points, accented capitals included, compare as written, so
// LIKE and CHARINDEX ignore case just for A to Z.
char32_t Fold(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Returns the byte offset where character number `characters` (counting from 0) starts, counting
// each byte that is not a continuation byte as a new character. If the text has no more characters
// than that, it returns the whole byte length. Example: "héllo" with 2 gives 3, since é takes
// bytes 1 and 2.
std::size_t Utf8Prefix(std::string_view s, std::size_t characters) {
    std::size_t i = 0, n = 0;
    while (i < s.size()) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == characters) return i;
            ++n;
        }
        ++i;
    }
    return s.size();
}

// Counts the bytes that are not of the form 10xxxxxx, the same counting Utf8Prefix uses, so the
// two agree on lengths.
std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// ---- LIKE ------------------------------------------------------------------------------------

struct PatternToken {
    // Any is %, One is _, Char is one folded character in c, and Set is a bracket list. In a Set,
    // ranges hold inclusive folded bounds, a single member is stored as a range of one, and negate
    // is set by a leading ^.
    enum Kind { Any, One, Char, Set } kind = Char;
    char32_t c = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negate = false;
};

PatternToken Token(PatternToken::Kind kind) {
    PatternToken t;
    t.kind = kind;
    return t;
}

PatternToken CharToken(char32_t c) {
    PatternToken t = Token(PatternToken::Char);
    t.c = c;
    return t;
}

// Turns a decoded pattern into tokens and folds every literal, so matching only has to fold the
// value. Runs of % collapse into one Any, which spares TsqlLike from backtracking to the same
// place twice. An escape followed by any character makes that character literal, even %, _ or [.
// An escape that is the final character gets the usual handling.
std::vector<PatternToken> CompilePattern(const std::u32string& p, std::optional<char32_t> escape) {
    std::vector<PatternToken> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (escape && p[i] == *escape && i + 1 < p.size()) {
            out.push_back(CharToken(Fold(p[++i])));
        } else if (p[i] == '%') {
            if (out.empty() || out.back().kind != PatternToken::Any)
                out.push_back(Token(PatternToken::Any));
        } else if (p[i] == '_') {
            out.push_back(Token(PatternToken::One));
        } else if (p[i] == '[' && p.find(']', i + 1) == std::u32string::npos) {
            out.push_back(Token(PatternToken::Set));  // an unclosed set matches no character
            break;
        } else if (p[i] == '[') {
            const std::size_t close = p.find(']', i + 1);
            PatternToken set = Token(PatternToken::Set);
            std::size_t j = i + 1;
            // A ^ right after [ negates the set; "[^]" has no ranges and, negated, matches any one
            // character.
            if (j < close && p[j] == '^') {
                set.negate = true;
                ++j;
            }
            for (; j < close; ++j) {
                // A range needs a character on both sides of the dash inside the brackets: in
                // "[a-]" the dash sits just before ], so a and - become two single members. Bounds
                // are folded, so "[A-Z]" acts as "[a-z]".
                if (j + 2 < close && p[j + 1] == '-') {
                    set.ranges.emplace_back(Fold(p[j]), Fold(p[j + 2]));
                    j += 2;
                } else {
                    set.ranges.emplace_back(Fold(p[j]), Fold(p[j]));
                }
            }
            out.push_back(std::move(set));
            i = close;
        } else {
            out.push_back(CharToken(Fold(p[i])));
        }
    }
    return out;
}

// Checks one value character against a token after folding it. Any never consumes a character
// here, because TsqlLike handles % by backtracking. A set matches when the character lies in some
// range, and negate flips that outcome.
bool MatchOne(const PatternToken& t, char32_t c) {
    c = Fold(c);
    switch (t.kind) {
        case PatternToken::One:
            return true;
        case PatternToken::Char:
            return t.c == c;
        case PatternToken::Set: {
            bool in = false;
            for (auto [lo, hi] : t.ranges) in = in || (c >= lo && c <= hi);
            return in != t.negate;
        }
        case PatternToken::Any:
            return false;
    }
    return false;
}

}  // namespace

// Matches with one remembered % position: on a mismatch the pattern returns to just after the last
// %, which absorbs one more value character. Trailing blanks of the value are ignored, those of
// the pattern are not. Example: "abcb" against "%b" matches the first b, fails at c with the
// pattern used up, and retries from index 2, then 3, where the final b matches. With no % seen,
// the first mismatch ends the match.
bool TsqlLike(std::string_view value, std::string_view pattern, std::optional<char32_t> escape) {
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    const std::u32string v = Decode(value);
    const std::vector<PatternToken> p = CompilePattern(Decode(pattern), escape);
    std::size_t vi = 0, pi = 0, starP = std::string::npos, starV = 0;
    while (vi < v.size()) {
        if (pi < p.size() && p[pi].kind == PatternToken::Any) {
            starP = ++pi;
            starV = vi;
        } else if (pi < p.size() && MatchOne(p[pi], v[vi])) {
            ++pi;
            ++vi;
        } else if (starP != std::string::npos) {
            pi = starP;
            vi = ++starV;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == PatternToken::Any) ++pi;
    return pi == p.size();
}

// Right-aligns the number in length characters. When it does not fit, decimals are dropped one at
// a time and the number is rounded again each time; if even zero decimals do not fit, the result
// is length asterisks. Example: 3.14159 with length 3 and 2 decimals tries "3.14", then returns
// "3.1"; 12345.6 with length 3 gives "***". A length outside 1 to 8000, or negative decimals,
// gives no result, which Str returns as NULL.
std::optional<std::string> TsqlStr(double number, long long length, long long decimals) {
    if (length <= 0 || length > 8000 || decimals < 0) return std::nullopt;
    // More than 16 decimals are treated as 16.
    decimals = std::min<long long>(decimals, 16);
    for (long long d = decimals; d >= 0; --d) {
        const double scale = std::pow(10.0, static_cast<double>(d));
        const double rounded = std::round(number * scale) / scale;  // halves away from zero
        // 400 bytes covers the widest %f output: a double near 1.8e308 has 309 integer digits,
        // plus a sign, a point and at most 16 decimals.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(d), rounded);
        const std::string text = buf;
        if (static_cast<long long>(text.size()) <= length)
            return std::string(static_cast<std::size_t>(length) - text.size(), ' ') + text;
    }
    return std::string(static_cast<std::size_t>(length), '*');
}

namespace {

// ---- dates -----------------------------------------------------------------------------------

const DateTime& Epoch1900() {
    // Day zero for numbers read as dates, and the value a blank text stored as a date receives.
    static const DateTime epoch = DateTime::FromParts(1900, 1, 1);
    return epoch;
}

// Fractions are parts of a day, rounded to the nearest millisecond: 1.5 is 1900-01-02 12:00, and
// -1 is 1899-12-31.
DateTime FromDays(double days) {
    const auto ms = static_cast<std::int64_t>(std::llround(days * 86400000.0));
    return DateTime::FromUnixMilliseconds(Epoch1900().UnixMilliseconds() + ms);
}

std::string Two(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}
// Zero-pads to at least four digits, so year 33 prints as 0033.
std::string Four(int v) {
    std::string s = std::to_string(v);
    return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
}

std::string Millis(int ms) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", ms);
    return buf;
}

// Integer division rounded toward negative infinity, whereas C++ truncates toward zero:
// FloorDiv(-7, 2) is -4 where -7 / 2 is -3. Millisecond counts before 1970 are negative, and this
// keeps them in the right second, minute or week.
long long FloorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// month must be 1 to 12. Leap years follow the Gregorian rule, so February 1900 has 28 days and
// February 2000 has 29.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Adds months on a single counter, year times 12 plus the zero-based month, then splits it again
// with FloorDiv so that negative offsets borrow from the year. The day is clamped to the new
// month's length and the time of day is kept. Example: 31 January 2024 plus one month gives total
// 24289, year 2024, month 2, day min(31, 29) = 29.
DateTime AddMonths(const DateTime& d, long long months) {
    long long total = d.Year() * 12LL + (d.Month() - 1) + months;
    const int year = static_cast<int>(FloorDiv(total, 12));
    const int month = static_cast<int>(total - year * 12LL) + 1;
    const int day = std::min(d.Day(), DaysInMonth(year, month));
    return DateTime::FromParts(year, month, day, d.Hour(), d.Minute(), d.Second(), d.Millisecond());
}

// Shifting DayNumber by 4 before the floor division fixes which weekday begins a week. DateDiff
// and DatePart use only differences between these indexes.
long long WeekIndex(const DateTime& d) {
    return FloorDiv(d.DayNumber() + 4, 7);
}  // weeks start on Sunday

// Counts the boundaries crossed between a and b, not the time elapsed. From 31 December to 1
// January of the next year is one year, one quarter, one month and one day. Time parts floor Unix
// milliseconds, so 10:59:59.999 to 11:00:00.000 is one hour. dayofyear and weekday count days. An
// unknown part gives no result, which the caller reports.
std::optional<long long> DateDiff(const std::string& part, const DateTime& a, const DateTime& b) {
    const long long ma = a.UnixMilliseconds(), mb = b.UnixMilliseconds();
    if (part == "year") return b.Year() - a.Year();
    if (part == "quarter")
        return (b.Year() * 4LL + (b.Month() - 1) / 3) - (a.Year() * 4LL + (a.Month() - 1) / 3);
    if (part == "month") return (b.Year() * 12LL + b.Month()) - (a.Year() * 12LL + a.Month());
    if (part == "day" || part == "dayofyear" || part == "weekday")
        return b.DayNumber() - a.DayNumber();
    if (part == "week") return WeekIndex(b) - WeekIndex(a);
    if (part == "hour") return FloorDiv(mb, 3600000) - FloorDiv(ma, 3600000);
    if (part == "minute") return FloorDiv(mb, 60000) - FloorDiv(ma, 60000);
    if (part == "second") return FloorDiv(mb, 1000) - FloorDiv(ma, 1000);
    if (part == "millisecond") return mb - ma;
    return std::nullopt;
}

// Year, quarter and month move through AddMonths, so the day is clamped at the month's end: one
// year after 29 February 2024 is 28 February 2025. The other parts add fixed millisecond counts to
// the Unix time, with dayofyear and weekday adding days.
std::optional<DateTime> DateAdd(const std::string& part, long long n, const DateTime& d) {
    const long long ms = d.UnixMilliseconds();
    if (part == "year") return AddMonths(d, n * 12);
    if (part == "quarter") return AddMonths(d, n * 3);
    if (part == "month") return AddMonths(d, n);
    if (part == "day" || part == "dayofyear" || part == "weekday")
        return DateTime::FromUnixMilliseconds(ms + n * 86400000LL);
    if (part == "week") return DateTime::FromUnixMilliseconds(ms + n * 7 * 86400000LL);
    if (part == "hour") return DateTime::FromUnixMilliseconds(ms + n * 3600000LL);
    if (part == "minute") return DateTime::FromUnixMilliseconds(ms + n * 60000LL);
    if (part == "second") return DateTime::FromUnixMilliseconds(ms + n * 1000LL);
    if (part == "millisecond") return DateTime::FromUnixMilliseconds(ms + n);
    return std::nullopt;
}

// dayofyear counts 1 January as day 1, and week numbers the week that holds 1 January as week 1.
std::optional<long long> DatePart(const std::string& part, const DateTime& d) {
    const long long dayOfYear = d.DayNumber() - DateTime::FromParts(d.Year(), 1, 1).DayNumber() + 1;
    if (part == "year") return d.Year();
    if (part == "quarter") return (d.Month() - 1) / 3 + 1;
    if (part == "month") return d.Month();
    if (part == "dayofyear") return dayOfYear;
    if (part == "day") return d.Day();
    if (part == "week") return WeekIndex(d) - WeekIndex(DateTime::FromParts(d.Year(), 1, 1)) + 1;
    // The difference is (DayNumber + 4) minus FloorDiv of it by 7 times 7: a remainder that stays
    // in 0 to 6 even for negative day numbers, plus one.
    if (part == "weekday") return d.DayNumber() + 4 - FloorDiv(d.DayNumber() + 4, 7) * 7 + 1;
    if (part == "hour") return d.Hour();
    if (part == "minute") return d.Minute();
    if (part == "second") return d.Second();
    if (part == "millisecond") return d.Millisecond();
    return std::nullopt;
}

// Styles of 100 and above, and 0, 20, 21 and 23, print four-digit years; the others print the year
// modulo 100 in two digits. Every multiple of 100 is handled as style 0. Unknown styles give no
// result, and ToText reports the style number.
std::optional<std::string> DateStyle(const DateTime& d, long long style) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const bool century = style >= 100 || style == 0 || style == 20 || style == 21 || style == 23;
    const std::string y = century ? Four(d.Year()) : Two(d.Year() % 100);
    const std::string m = Two(d.Month()), dd = Two(d.Day());
    const std::string time = Two(d.Hour()) + ":" + Two(d.Minute()) + ":" + Two(d.Second());
    switch (style % 100 == 0 ? 0 : style) {
        // Gives text such as "Jan  5 2024  3:07PM": the day and the 12-hour clock are blank-padded
        // to two places, midnight and noon show as 12, and seconds are left out.
        case 0: {
            const int h12 = d.Hour() % 12 == 0 ? 12 : d.Hour() % 12;
            const std::string day = (d.Day() < 10 ? " " : "") + std::to_string(d.Day());
            const std::string hour = (h12 < 10 ? " " : "") + std::to_string(h12);
            return std::string(months[d.Month() - 1]) + " " + day + " " + Four(d.Year()) + " " +
                   hour + ":" + Two(d.Minute()) + (d.Hour() < 12 ? "AM" : "PM");
        }
        case 1:
        case 101:
            return m + "/" + dd + "/" + y;
        case 2:
        case 102:
            return y + "." + m + "." + dd;
        case 3:
        case 103:
            return dd + "/" + m + "/" + y;
        case 4:
        case 104:
            return dd + "." + m + "." + y;
        case 5:
        case 105:
            return dd + "-" + m + "-" + y;
        case 8:
        case 108:
            return time;
        case 10:
        case 110:
            return m + "-" + dd + "-" + y;
        case 11:
        case 111:
            return y + "/" + m + "/" + dd;
        case 12:
        case 112:
            return y + m + dd;
        case 20:
        case 120:
            return Four(d.Year()) + "-" + m + "-" + dd + " " + time;
        case 21:
        case 121:
            return Four(d.Year()) + "-" + m + "-" + dd + " " + time + "." + Millis(d.Millisecond());
        case 23:
            return Four(d.Year()) + "-" + m + "-" + dd;
        default:
            return std::nullopt;
    }
}

// ---- storing values as the column's type ---------------------------------------------------

struct StoredType {
    // Kind picks the converter in Store. Other marks a declared type the converter does not know,
    // whose values pass through unchanged.
    enum class Kind {
        Other,
        Text,
        Integer,
        Bit,
        Decimal,
        Money,
        Float,
        DateTime,
        SmallDateTime,
        Date
    };
    Kind kind = Kind::Other;
    std::string name;               // the base name, for messages ("int", "numeric")
    int length = 0;                 // texts: characters, -1 for max
    bool fixed = false;             // char, nchar: blank-padded
    long long low = 0, high = 0;    // integers: range
    int precision = 18, scale = 0;  // decimal; scale < 0: no rounding (implicit conversion)
    double limit = 0;               // money: largest magnitude
};

// Parses a declared type such as "varchar(max)", "decimal(10, 2)" or " INT ": the text is trimmed
// and lowercased, the first number in parentheses is read with strtoll (max becomes -1), and a
// second number after a comma is read the same way. "decimal(10,2)" gives precision 10 and scale
// 2, "nvarchar" without a length gets 1 character, and an unknown name keeps Kind::Other.
StoredType StoredTypeOf(std::string_view declared) {
    using K = StoredType::Kind;
    StoredType t;
    std::string d = ToLowerAscii(TrimBlanks(declared));
    std::vector<long long> args;
    if (auto open = d.find('('); open != std::string::npos) {
        std::string inside = d.substr(open + 1);
        args.push_back(
            inside.compare(0, 3, "max") == 0 ? -1 : std::strtoll(inside.c_str(), nullptr, 10));
        if (auto comma = inside.find(','); comma != std::string::npos)
            args.push_back(std::strtoll(inside.c_str() + comma + 1, nullptr, 10));
        d = TrimBlanks(d.substr(0, open));
    }
    t.name = d;
    auto arg = [&](std::size_t i, long long fallback) {
        return i < args.size() ? args[i] : fallback;
    };
    if (d == "char" || d == "nchar" || d == "character" || d == "varchar" || d == "nvarchar" ||
        d == "character varying") {
        t.kind = K::Text;
        t.length = static_cast<int>(arg(0, 1));
        t.fixed = d == "char" || d == "nchar" || d == "character";
    } else if (d == "text" || d == "ntext" || d == "clob") {
        t.kind = K::Text;
        t.length = -1;
    } else if (d == "int" || d == "integer") {
        // The aggregate assignment rewrites the leading fields, so int and integer both report
        // "int", and leaves precision, scale and limit at their default initialisers.
        t = {K::Integer, "int", 0, false, -2147483648LL, 2147483647LL};
    } else if (d == "smallint") {
        t = {K::Integer, d, 0, false, -32768, 32767};
    } else if (d == "tinyint") {
        t = {K::Integer, d, 0, false, 0, 255};
    } else if (d == "bigint") {
        t = {K::Integer,
             d,
             0,
             false,
             std::numeric_limits<long long>::min(),
             std::numeric_limits<long long>::max()};
    } else if (d == "bit") {
        t.kind = K::Bit;
    } else if (d == "decimal" || d == "numeric") {
        t.kind = K::Decimal;
        t.precision = static_cast<int>(arg(0, 18));
        t.scale = static_cast<int>(arg(1, 0));
    } else if (d == "money" || d == "smallmoney") {
        t.kind = K::Money;
        // Money rounds to four places before its limit check; limit is the largest magnitude
        // allowed, inclusive.
        t.scale = 4;
        t.limit = d == "money" ? 922337203685477.5807 : 214748.3647;
    } else if (d == "float" || d == "real" || d == "double" || d == "double precision") {
        t.kind = K::Float;
    } else if (d == "datetime" || d == "datetime2") {
        t.kind = K::DateTime;
    } else if (d == "smalldatetime") {
        t.kind = K::SmallDateTime;
    } else if (d == "date") {
        t.kind = K::Date;
    }
    return t;
}

// Names the source in messages: any text is varchar, an integer is int, and everything else is
// float.
const char* SourceName(const Value& v) {
    return v.IsText() ? "varchar" : v.GetKind() == Value::Kind::Integer ? "int" : "float";
}

// Money, numeric and float targets have their own wording; every other target quotes the text and
// t.name.
[[noreturn]] void NotConvertible(const StoredType& t, const std::string& text) {
    using K = StoredType::Kind;
    if (t.kind == K::Money)
        throw ServerFailure(
            235, "Cannot convert a char value to money. The char value has incorrect syntax.");
    if (t.kind == K::Decimal || t.kind == K::Float)
        throw ServerFailure(8114, "Error converting data type varchar to " +
                                      std::string(t.kind == K::Float ? "float" : "numeric") + ".");
    throw ServerFailure(245, "Conversion failed when converting the varchar value '" + text +
                                 "' to data type " + t.name + ".");
}

// Integer sources are named "expression" in the message; other sources get the name from
// SourceName.
[[noreturn]] void Overflow(const StoredType& t, const Value& v) {
    throw ServerFailure(8115,
                        std::string("Arithmetic overflow error converting ") +
                            (v.GetKind() == Value::Kind::Integer ? "expression" : SourceName(v)) +
                            " to data type " + t.name + ".");
}

// A number written as the server reads it from a text: sign, digits, one point; an exponent
// only for float.
std::optional<double> StrictNumber(std::string_view text, bool exponent) {
    std::string s = TrimBlanks(text);
    // std::from_chars accepts no leading plus sign, so it is removed first. The character filter
    // then rejects words such as inf and nan, which from_chars would read, and blanks inside the
    // number.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty() ||
        s.find_first_not_of(exponent ? "0123456789.-eE+" : "0123456789.-") != std::string::npos)
        return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so "1.2.3" or "1-2" leaves ptr short
    // of the end and is rejected.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Texts must be an optional sign and digits after trimming, so " 42 " is 42, "4.0" is a conversion
// error and blank text is 0. Texts that overflow long long or the type's range get the varchar
// overflow message; other sources get the arithmetic one. Doubles truncate toward zero: 2.9 gives
// 2 and -2.9 gives -2.
Value StoreInteger(const StoredType& t, const Value& v) {
    long long n = 0;
    if (v.GetKind() == Value::Kind::Integer) {
        n = v.AsInteger();
    } else if (v.IsText()) {
        const std::string text = TrimBlanks(v.AsText());
        std::string digits = text;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.erase(0, 1);
        if (!text.empty() &&
            (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos))
            NotConvertible(t, v.AsText());
        // strtoll sets errno only on failure, so it is cleared first; ERANGE then means the digits
        // exceed long long.
        errno = 0;
        n = text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
        if (errno == ERANGE || n < t.low || n > t.high)
            throw ServerFailure(248, "The conversion of the varchar value '" + text +
                                         "' overflowed an " + t.name + " column.");
        return Value(n);
    } else if (v.IsBoolean()) {
        n = v.AsBoolean() ? 1 : 0;
    } else {
        const double d = std::trunc(v.Number());
        // The negated test also catches NaN, which fails both comparisons, and keeps the cast
        // within long long.
        if (!(d >= -9.2e18 && d <= 9.2e18)) Overflow(t, v);
        n = static_cast<long long>(d);
    }
    if (n < t.low || n > t.high) Overflow(t, v);
    return Value(n);
}

// n rounded half away from zero to scale places by its shortest decimal form, so that 2.345
// gives 2.35 although its binary value lies just below.
double RoundDecimal(double n, int scale) {
    char buf[400];
    // Fixed form without a precision prints the shortest digits that read back as the same double,
    // so 2.345 appears as "2.345". The sign is set aside here and restored at the end.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(n), std::chars_format::fixed);
    if (ec != std::errc()) return n;
    std::string digits(buf, end);
    const std::size_t point = digits.find('.');
    // A number with no more than scale decimals is returned unchanged.
    if (point == std::string::npos || digits.size() - point - 1 <= static_cast<std::size_t>(scale))
        return n;
    // The first dropped digit decides, so ties go away from zero. The carry then walks left over
    // the point and turns nines into zeros.
    bool up = digits[point + 1 + static_cast<std::size_t>(scale)] >= '5';
    digits.resize(scale == 0 ? point : point + 1 + static_cast<std::size_t>(scale));
    for (std::size_t i = digits.size(); up && i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] != '9') {
            ++digits[i];
            up = false;
        } else {
            digits[i] = '0';
        }
    }
    // Example: 9.995 at scale 2 keeps "9.99", the carry turns it into "0.00", and the leading 1
    // makes 10.00. At scale 0, "2.5" keeps "2" and rounds to 3.
    if (up) digits.insert(0, "1");
    double r = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), r);
    return n < 0 ? -r : r;
}

Value StoreDecimal(const StoredType& t, const Value& v) {
    double n;
    if (v.IsText()) {
        const std::string text = TrimBlanks(v.AsText());
        auto parsed = text.empty() && t.kind != StoredType::Kind::Decimal
                          ? std::optional<double>(0.0)
                          : StrictNumber(text, t.kind == StoredType::Kind::Float);
        if (!parsed) NotConvertible(t, v.AsText());
        n = *parsed;
    } else {
        n = v.IsBoolean() ? (v.AsBoolean() ? 1 : 0) : v.Number();
    }
    if (t.kind == StoredType::Kind::Float) return Value(n);
    if (t.scale >= 0) {
        n = RoundDecimal(n, t.scale);
        const double limit =
            t.kind == StoredType::Kind::Money ? t.limit : std::pow(10.0, t.precision - t.scale);
        if (t.kind == StoredType::Kind::Money ? std::fabs(n) > limit : std::fabs(n) >= limit)
            Overflow(t, v);
    }
    // Whole results are returned as integers, so 3.00 is stored as 3; the 9.2e18 bound keeps the
    // cast within long long.
    if (n == std::trunc(n) && std::fabs(n) < 9.2e18) return Value(static_cast<long long>(n));
    return Value(n);
}

// Numbers and booleans become 1 when non-zero. Text may be true or false in any case, blank (0),
// or a plain number without an exponent, so "2.5" gives 1 and "1e3" is a conversion error.
Value StoreBit(const StoredType& t, const Value& v) {
    if (!v.IsText())
        return Value(static_cast<long long>(v.IsBoolean() ? v.AsBoolean() : v.Number() != 0));
    const std::string text = ToLowerAscii(TrimBlanks(v.AsText()));
    if (text == "true") return Value(1LL);
    if (text == "false" || text.empty()) return Value(0LL);
    auto n = StrictNumber(text, false);
    if (!n) NotConvertible(t, v.AsText());
    return Value(static_cast<long long>(*n != 0));
}

// Lengths count UTF-8 characters. Dates become StoredDateText, doubles NumberText and other
// non-texts Value::Text. Types with length -1 are never cut. Longer text fails unless everything
// past the limit is blanks, which are dropped: "abc  " into char(3) is "abc". Fixed types pad
// short text with blanks, so "ab" in char(4) becomes "ab  ".
Value StoreText(const StoredType& t, const Value& v) {
    std::string text = v.IsText()                           ? v.AsText()
                       : v.IsDate()                         ? StoredDateText(v.AsDate())
                       : v.GetKind() == Value::Kind::Double ? NumberText(v.AsDouble())
                                                            : v.Text();
    if (t.length < 0) return Value(std::move(text));
    const auto length = static_cast<std::size_t>(t.length);
    const std::size_t have = Utf8Length(text);
    if (have > length) {
        const std::size_t cut = Utf8Prefix(text, length);
        // Trailing blanks beyond the length go without a word, as on the server.
        if (text.find_first_not_of(' ', cut) != std::string::npos)
            throw ServerFailure(8152, "String or binary data would be truncated.");
        text.resize(cut);
    } else if (t.fixed && have < length) {
        text.append(length - have, ' ');
    }
    return Value(std::move(text));
}

// Datetime keeps time in steps of 1/300 s: .998 is .997, .999 the next second.
DateTime DateTimeSteps(const DateTime& d) {
    const long long ms = d.UnixMilliseconds();
    const long long second = FloorDiv(ms, 1000) * 1000;
    // The milliseconds within the second become 1/300 s ticks and are turned back, each step
    // rounded to the nearest: .002 is 0.6 ticks, so 1 tick, so 3 ms. FloorDiv keeps the second
    // right for times before 1970.
    const long long ticks = std::llround(static_cast<double>(ms - second) * 0.3);
    return DateTime::FromUnixMilliseconds(second +
                                          std::llround(static_cast<double>(ticks) * 10.0 / 3.0));
}

// Reads the value with ParseTsqlDate, where numbers are days since 1900 and booleans become 0 or 1
// days; blank text is 1 January 1900. Datetime snaps to 1/300 s and smalldatetime to the minute
// before the range check, so 2079-06-06 23:59:30 rounds to 2079-06-07 and is out of range. Date
// keeps only DateText; the others keep the full stored text.
Value StoreDate(const StoredType& t, const Value& v) {
    using K = StoredType::Kind;
    std::optional<DateTime> d;
    if (v.IsText() && TrimBlanks(v.AsText()).empty())
        d = Epoch1900();
    else
        d = ParseTsqlDate(v.IsBoolean() ? Value(static_cast<long long>(v.AsBoolean())) : v);
    if (!d)
        throw ServerFailure(
            241, "Conversion failed when converting date and/or time from character string.");
    if (t.kind == K::DateTime) d = DateTimeSteps(*d);
    if (t.kind == K::SmallDateTime) {  // to the minute; 29.998 s rounds down, 29.999 s up
        const long long ms = d->UnixMilliseconds();
        const long long minute = FloorDiv(ms, 60000) * 60000;
        d = DateTime::FromUnixMilliseconds(ms - minute >= 29999 ? minute + 60000 : minute);
    }
    // Years allowed: 1753 to 9999 for datetime and datetime2, which share Kind::DateTime; 1900 to
    // 6 June 2079 for smalldatetime; 1 to 9999 for date.
    const int low = t.kind == K::SmallDateTime ? 1900 : t.kind == K::Date ? 1 : 1753;
    const int high = t.kind == K::SmallDateTime ? 2079 : 9999;
    const bool outside = d->Year() < low || d->Year() > high ||
                         (t.kind == K::SmallDateTime && d->Year() == 2079 &&
                          (d->Month() > 6 || (d->Month() == 6 && d->Day() > 6)));
    if (outside)
        throw ServerFailure(242, std::string("The conversion of a ") +
                                     (v.IsText() ? "varchar" : SourceName(v)) + " data type to a " +
                                     t.name + " data type resulted in an out-of-range value.");
    return Value(t.kind == K::Date ? d->DateText() : StoredDateText(*d));
}

// Anything IsNullOrEmpty accepts becomes NULL before the kind is looked at. The converters throw
// LumoError values built by ServerFailure, and the SQL functions below catch them and pass them to
// Fail.
Value Store(const StoredType& t, const Value& v) {
    using K = StoredType::Kind;
    if (v.IsNullOrEmpty()) return Value::Null();
    switch (t.kind) {
        case K::Text:
            return StoreText(t, v);
        case K::Integer:
            return StoreInteger(t, v);
        case K::Bit:
            return StoreBit(t, v);
        case K::Decimal:
        case K::Money:
        case K::Float:
            return StoreDecimal(t, v);
        case K::DateTime:
        case K::SmallDateTime:
        case K::Date:
            return StoreDate(t, v);
        case K::Other:
            break;
    }
    return v;
}

// ---- SQLite glue -----------------------------------------------------------------------------

Value ArgValue(sqlite3_value* v) {
    // Integers, doubles and NULL keep their kind; text and blobs both become text. The text
    // pointer is taken before sqlite3_value_bytes, the order SQLite documents for getting the
    // UTF-8 byte count. The explicit length keeps embedded zero bytes.
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return Value::Null();
        case SQLITE_INTEGER:
            return Value(static_cast<long long>(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return Value(sqlite3_value_double(v));
        default: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return Value(std::string(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
        }
    }
}

std::string ArgText(sqlite3_value* v) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

// Most functions here return NULL as soon as any argument is NULL.
bool AnyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void ResultText(sqlite3_context* ctx, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the string may die as soon as this
    // returns.
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Fail(sqlite3_context* ctx, const std::string& message) {
    sqlite3_result_error(ctx, message.data(), static_cast<int>(message.size()));
}

bool IsNumber(sqlite3_value* v);

// The server number and message of the last server error raised on this thread.
struct Failure {
    std::int32_t number = 0;
    std::string message;
};

Failure& LastFailure() {
    // thread_local, so each thread sees only its own failure; the next server error on the same
    // thread overwrites it.
    static thread_local Failure last;
    return last;
}

// A server error inside a statement: SQLite carries the message, the number waits beside it
// until the connection turns the failure into a LumoError.
void Fail(sqlite3_context* ctx, const LumoError& error) {
    LastFailure() = {error.ServerNumber(), error.Description()};
    Fail(ctx, error.Description());
}

// Builds the same LumoError the converters throw, so errors raised directly by SQL functions are
// classed and numbered the same way.
void ServerFail(sqlite3_context* ctx, std::int32_t number, const std::string& message) {
    Fail(ctx, ServerFailure(number, message));
}

// Values of any kind other than integer, double and text are returned as NULL.
void ResultValue(sqlite3_context* ctx, const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::Integer:
            return sqlite3_result_int64(ctx, v.AsInteger());
        case Value::Kind::Double:
            return sqlite3_result_double(ctx, v.AsDouble());
        case Value::Kind::Text:
            return ResultText(ctx, v.AsText());
        default:
            return sqlite3_result_null(ctx);
    }
}

// tsql_store(value, declared type): the value as a column of that type keeps it.
void StoreFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Blobs are returned untouched. The parsed type is kept as SQLite auxiliary data on argument
    // 1, so a constant type text is usually parsed once rather than once per row.
    // sqlite3_set_auxdata may run the destructor at once when it cannot keep the pointer, so the
    // type is read back, and a null pointer is reported as out of memory.
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) return sqlite3_result_value(ctx, argv[0]);
    auto* type = static_cast<StoredType*>(sqlite3_get_auxdata(ctx, 1));
    if (!type) {
        type = new StoredType(StoredTypeOf(ArgText(argv[1])));
        sqlite3_set_auxdata(ctx, 1, type, [](void* p) { delete static_cast<StoredType*>(p); });
        type = static_cast<StoredType*>(sqlite3_get_auxdata(ctx, 1));
        if (!type) return Fail(ctx, "out of memory");
    }
    try {
        ResultValue(ctx, Store(*type, ArgValue(argv[0])));
    } catch (const LumoError& e) {
        Fail(ctx, e);
    }
}

// tsql_number(value, 'int' | 'numeric' | 'money' | 'float'): a text operand of arithmetic made
// the number the other operand's type asks for.
void NumberFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Only text operands are converted; numbers, blobs and NULL pass through. Every integer type
    // uses int's range whatever its declared name. Every type but money gets scale -1, so numeric
    // texts are neither rounded nor checked against a precision. Example:
    // tsql_number('3000000000', 'int') raises the varchar overflow error, and tsql_number(' 7 ',
    // 'int') gives 7.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    StoredType type = StoredTypeOf(ArgText(argv[1]));
    if (type.kind == StoredType::Kind::Integer)
        type.low = std::numeric_limits<int>::min(), type.high = std::numeric_limits<int>::max();
    if (type.kind != StoredType::Kind::Money) type.scale = -1;
    try {
        ResultValue(ctx, Store(type, ArgValue(argv[0])));
    } catch (const LumoError& e) {
        Fail(ctx, e);
    }
}

// tsql_length(n): the length argument of LEFT or SUBSTRING, which may not be negative.
void LengthFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Only stored numbers are checked; a text or NULL is returned as it is.
    if (IsNumber(argv[0]) && sqlite3_value_double(argv[0]) < 0)
        return ServerFail(ctx, 537,
                          "Invalid length parameter passed to the LEFT or SUBSTRING function.");
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_divisor(x): x, or the server's error when it is zero.
void DivisorFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The test uses the double form, so 0 and 0.0 both raise the error; texts and NULL pass
    // through.
    if (IsNumber(argv[0]) && sqlite3_value_double(argv[0]) == 0.0)
        return ServerFail(ctx, 8134, "Divide by zero error encountered.");
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_int(x): the result of integer arithmetic, which must stay in int's range.
void IntFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Compares the double form with int's range and returns the value unchanged when it fits;
    // texts pass unchecked.
    if (IsNumber(argv[0])) {
        const double n = sqlite3_value_double(argv[0]);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return ServerFail(ctx, 8115,
                              "Arithmetic overflow error converting expression to data type int.");
    }
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_int_chain(ops, a, b, c, ...): a ops[0] b ops[1] c ..., left to right, as int arithmetic:
// every step must stay within int, as on the server. Values that are not whole numbers (a text
// or a fraction kept in an int column) are computed as SQLite computes them, checked the same.
void IntChainFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // ops holds one character per operator, from + - * / %. Any NULL operand makes the result NULL
    // before anything is computed. When every operand has an integer numeric type
    // (sqlite3_value_numeric_type may convert a numeric text first), the chain runs on long long
    // with wrap detection and every intermediate must fit in int: "*+" on 50000, 50000 and 1 fails
    // at 2,500,000,000. Otherwise it runs on doubles with the same check. A zero divisor is
    // checked before each step.
    const std::string ops = ArgText(argv[0]);
    // argc also counts the operator text, so the operands are argc - 1 and must be one more than
    // the operators.
    if (argc != static_cast<int>(ops.size()) + 2)
        return Fail(ctx, "tsql_int_chain takes one operand more than operators.");
    bool whole = true;
    for (int i = 1; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
        whole = whole && sqlite3_value_numeric_type(argv[i]) == SQLITE_INTEGER;
    }
    const auto overflow = [&] {
        ServerFail(ctx, 8115, "Arithmetic overflow error converting expression to data type int.");
    };
    const auto outside = [](double n) {
        return n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max();
    };
    if (whole) {
        long long n = sqlite3_value_int64(argv[1]);
        for (std::size_t k = 0; k < ops.size(); ++k) {
            const long long b = sqlite3_value_int64(argv[k + 2]);
            if ((ops[k] == '/' || ops[k] == '%') && b == 0)
                return ServerFail(ctx, 8134, "Divide by zero error encountered.");
            bool wrapped = false;
            switch (ops[k]) {
                case '+':
                    wrapped = __builtin_add_overflow(n, b, &n);
                    break;
                case '-':
                    wrapped = __builtin_sub_overflow(n, b, &n);
                    break;
                case '*':
                    wrapped = __builtin_mul_overflow(n, b, &n);
                    break;
                case '/':
                    // The one quotient that leaves long long, its minimum divided by -1, is
                    // flagged instead of computed. Division truncates toward zero, so -7 / 2 is
                    // -3.
                    wrapped = b == -1 && n == std::numeric_limits<long long>::min();
                    n = wrapped ? n : n / b;
                    break;
                case '%':
                    // A remainder by -1 is always 0 and is set directly, because the minimum % -1
                    // is undefined in C++.
                    n = b == -1 ? 0 : n % b;
                    break;
                default:
                    return Fail(ctx, "tsql_int_chain does not know the operator " +
                                         std::string(1, ops[k]) + ".");
            }
            if (wrapped || outside(static_cast<double>(n))) return overflow();
        }
        return sqlite3_result_int64(ctx, n);
    }
    // / gives a fractional quotient here, and % uses fmod, whose result has the sign of the left
    // operand.
    double n = sqlite3_value_double(argv[1]);
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const double b = sqlite3_value_double(argv[k + 2]);
        if ((ops[k] == '/' || ops[k] == '%') && b == 0)
            return ServerFail(ctx, 8134, "Divide by zero error encountered.");
        switch (ops[k]) {
            case '+':
                n += b;
                break;
            case '-':
                n -= b;
                break;
            case '*':
                n *= b;
                break;
            case '/':
                n /= b;
                break;
            case '%':
                n = std::fmod(n, b);
                break;
            default:
                return Fail(ctx, "tsql_int_chain does not know the operator " +
                                     std::string(1, ops[k]) + ".");
        }
        if (outside(n)) return overflow();
    }
    sqlite3_result_double(ctx, n);
}

// tsql_numeric(x): the result of numeric arithmetic, which must stay within 38 digits.
void NumericFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Only stored numbers are checked; the negated comparison also rejects NaN and infinities.
    if (IsNumber(argv[0]) && !(std::fabs(sqlite3_value_double(argv[0])) < 1e38))
        return ServerFail(ctx, 8115,
                          "Arithmetic overflow error converting expression to data type numeric.");
    sqlite3_result_value(ctx, argv[0]);
}

bool IsNumber(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Two operands that are not numbers are joined as text, blobs included. Otherwise a text operand
// becomes int when the other operand is an integer and float when it is a double: tsql_add('5', 2)
// is 7, and tsql_add('x', 2) raises int's conversion error. Two integers add as integers; any
// other mix adds as doubles.
void Add(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    if (!IsNumber(argv[0]) && !IsNumber(argv[1]))
        return ResultText(ctx, ArgText(argv[0]) + ArgText(argv[1]));
    // A text beside a number becomes a number of the number's kind, or the server's error.
    Value a = ArgValue(argv[0]), b = ArgValue(argv[1]);
    try {
        if (a.IsText())
            a = Store(StoredTypeOf(b.GetKind() == Value::Kind::Integer ? "int" : "float"), a);
        if (b.IsText())
            b = Store(StoredTypeOf(a.GetKind() == Value::Kind::Integer ? "int" : "float"), b);
    } catch (const LumoError& e) {
        return Fail(ctx, e);
    }
    if (a.GetKind() == Value::Kind::Integer && b.GetKind() == Value::Kind::Integer)
        return sqlite3_result_int64(ctx, a.AsInteger() + b.AsInteger());
    sqlite3_result_double(ctx, a.Number() + b.Number());
}

void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::optional<char32_t> escape;
    // The optional escape must decode to exactly one character; an empty escape is an error as
    // well.
    if (argc > 2) {
        const std::u32string e = Decode(ArgText(argv[2]));
        if (e.size() != 1) return Fail(ctx, "The escape character of LIKE must be one character.");
        escape = e[0];
    }
    sqlite3_result_int(ctx, TsqlLike(ArgText(argv[0]), ArgText(argv[1]), escape) ? 1 : 0);
}

void Str(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    // Missing arguments default to a length of 10 and no decimals.
    const long long length = argc > 1 ? sqlite3_value_int64(argv[1]) : 10;
    const long long decimals = argc > 2 ? sqlite3_value_int64(argv[2]) : 0;
    auto text = TsqlStr(sqlite3_value_double(argv[0]), length, decimals);
    if (!text) return sqlite3_result_null(ctx);
    ResultText(ctx, *text);
}

// Finds matches in lowered copies and applies their offsets to s, so the text between matches
// keeps its own spelling. The search resumes after each match, so matches never overlap: in "aaa",
// "aa" is replaced once. An empty find returns s unchanged.
void Replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string s = ArgText(argv[0]), find = ArgText(argv[1]), with = ArgText(argv[2]);
    if (find.empty()) return ResultText(ctx, s);
    const std::string lower = ToLowerAscii(s), lowerFind = ToLowerAscii(find);
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = lower.find(lowerFind, at)) != std::string::npos;
         at = hit + find.size())
        out += s.substr(at, hit - at) + with;
    ResultText(ctx, out + s.substr(at));
}

// Keeps the last n characters, counted in UTF-8: "héllo" with 2 starts at character 3 and gives
// "lo". An n at or past the length returns the whole text, and a negative n raises the server's
// error.
void Right(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string s = ArgText(argv[0]);
    const long long n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return ServerFail(ctx, 536, "Invalid length parameter passed to the RIGHT function.");
    const std::size_t length = Utf8Length(s);
    if (static_cast<std::size_t>(n) >= length) return ResultText(ctx, s);
    ResultText(ctx, s.substr(Utf8Prefix(s, length - static_cast<std::size_t>(n))));
}

// Returns the 1-based position of find in s after ASCII folding, or 0. A start below 1 counts from
// 1, and an empty find or a start past the end gives 0. Example: ('B', 'abcb', 3) searches from
// index 2 and returns 4.
void CharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::u32string find = Decode(ArgText(argv[0])), s = Decode(ArgText(argv[1]));
    for (auto& c : find) c = Fold(c);
    for (auto& c : s) c = Fold(c);
    const long long start = argc > 2 ? std::max<long long>(1, sqlite3_value_int64(argv[2])) : 1;
    if (find.empty() || static_cast<std::size_t>(start - 1) > s.size())
        return sqlite3_result_int(ctx, 0);
    const std::size_t at = s.find(find, static_cast<std::size_t>(start - 1));
    sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<long long>(at) + 1);
}

void GetDate(sqlite3_context* ctx, int, sqlite3_value**) {
    // Registered without the deterministic flag, so SQLite does not treat repeated calls as one
    // value.
    ResultText(ctx, DateTime::Now().DateTimeText());
}

void NewId(sqlite3_context* ctx, int, sqlite3_value**) {
    // Each thread has its own generator, seeded once from random_device.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t a = random(), b = random();
    char buf[40];
    // Two 64-bit draws fill the fields in upper-case hex. The third group's top nibble is forced
    // to 4 and the fourth group's top two bits to 10, the version and variant marks of a random
    // UUID.
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF),
                  static_cast<unsigned>(0x4000 | (a & 0x0FFF)),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    ResultText(ctx, buf);
}

// On a value that cannot be read as a date, sets the server's conversion error on ctx and returns
// false; the caller must then return without setting another result.
bool DateArg(sqlite3_context* ctx, sqlite3_value* v, DateTime& out) {
    auto d = ParseTsqlDate(ArgValue(v));
    if (!d) {
        ServerFail(ctx, 241,
                   "Conversion failed when converting date and/or time from character string.");
        return false;
    }
    out = *d;
    return true;
}

// Rewrites anything readable as a date into StoredDateText, so dates written differently compare
// equal as text.
void NormalisedDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto d = ParseTsqlDate(ArgValue(argv[0]));
    if (!d) return sqlite3_result_value(ctx, argv[0]);  // no date: compared as written
    ResultText(ctx, StoredDateText(*d));
}

// The arguments are the part, the start and the end. The part text is compared exactly, so it must
// be lower-case and written in full.
void DateDiffFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    DateTime a, b;
    if (!DateArg(ctx, argv[1], a) || !DateArg(ctx, argv[2], b)) return;
    auto n = DateDiff(ArgText(argv[0]), a, b);
    if (!n) return Fail(ctx, "DATEDIFF does not know the date part " + ArgText(argv[0]));
    sqlite3_result_int64(ctx, *n);
}

void DateAddFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    if (!DateArg(ctx, argv[2], d)) return;
    // The count is truncated toward zero from a double, so 1.9 days adds one day. The result is
    // then snapped to datetime's 1/300 s steps.
    auto r = DateAdd(ArgText(argv[0]), static_cast<long long>(sqlite3_value_double(argv[1])), d);
    if (!r) return Fail(ctx, "DATEADD does not know the date part " + ArgText(argv[0]));
    ResultText(ctx, StoredDateText(DateTimeSteps(*r)));
}

// tsql_add_days(date, n): a date plus a number of days, fractions being part of a day.
void AddDaysFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A text count is converted as float first, with float's conversion error. Example: 1.5 adds
    // 129,600,000 ms, which is 36 hours; the sum is snapped to datetime steps.
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    if (!DateArg(ctx, argv[0], d)) return;
    Value days = ArgValue(argv[1]);
    if (days.IsText()) {
        try {
            days = Store(StoredTypeOf("float"), days);
        } catch (const LumoError& e) {
            return Fail(ctx, e);
        }
    }
    const auto ms = static_cast<long long>(std::llround(days.Number() * 86400000.0));
    ResultText(ctx, StoredDateText(
                        DateTimeSteps(DateTime::FromUnixMilliseconds(d.UnixMilliseconds() + ms))));
}

void DatePartFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    if (!DateArg(ctx, argv[1], d)) return;
    // As in DATEDIFF, the part text must match a lower-case name exactly.
    auto n = DatePart(ArgText(argv[0]), d);
    if (!n) return Fail(ctx, "DATEPART does not know the date part " + ArgText(argv[0]));
    sqlite3_result_int64(ctx, *n);
}

// tsql_to_text(value, length, flags, style, source): flags 1 blank-padded, 2 Unicode; source 1 a
// date, 2 an integer, 3 another number, 0 anything else.
void ToText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A source-1 value that ParseTsqlDate can read is formatted by style, with a NULL style
    // meaning 0. Doubles go through NumberText, and anything else is taken as text. A negative
    // length means no limit. A number longer than length raises the overflow error, unless it is
    // an integer going to a non-Unicode type, which shows as "*": tsql_to_text(123, 2, 0, NULL, 2)
    // gives "*", and with flags 2 it fails. The text is then cut to length characters and, with
    // flag 1, padded with blanks.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const long long length = sqlite3_value_int64(argv[1]);
    const int flags = sqlite3_value_int(argv[2]);
    const int source = sqlite3_value_int(argv[4]);
    std::string text;
    std::optional<DateTime> date = source == 1 ? ParseTsqlDate(ArgValue(argv[0])) : std::nullopt;
    if (date) {
        const long long style =
            sqlite3_value_type(argv[3]) == SQLITE_NULL ? 0 : sqlite3_value_int64(argv[3]);
        auto styled = DateStyle(*date, style);
        if (!styled)
            return Fail(ctx, std::to_string(style) +
                                 " is not a valid style number when converting from datetime to a "
                                 "character string.");
        text = *styled;
    } else if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        text = NumberText(sqlite3_value_double(argv[0]));
    } else {
        text = ArgText(argv[0]);
    }
    if (length >= 0) {
        const std::size_t have = Utf8Length(text);
        // With source 0 the stored type decides: SQLite integers and floats count as numbers,
        // numeric texts do not.
        const bool number = source >= 2 || (source == 0 && IsNumber(argv[0]));
        if (number && have > static_cast<std::size_t>(length)) {
            // A number never loses digits: an integer shows '*' in a char or varchar, anything
            // else is an overflow.
            if ((flags & 2) || (source != 2 && sqlite3_value_type(argv[0]) != SQLITE_INTEGER))
                return ServerFail(
                    ctx, 8115,
                    std::string("Arithmetic overflow error converting expression to data type ") +
                        ((flags & 2) ? "nvarchar." : "varchar."));
            text = "*";
        }
        text.resize(Utf8Prefix(text, static_cast<std::size_t>(length)));
        const std::size_t kept = Utf8Length(text);
        if ((flags & 1) && kept < static_cast<std::size_t>(length))
            text.append(static_cast<std::size_t>(length) - kept, ' ');
    }
    ResultText(ctx, text);
}

// Stored numbers are read directly; any other value goes through ParseNumber on its text.
std::optional<double> NumberOf(sqlite3_value* v) {
    if (IsNumber(v)) return sqlite3_value_double(v);
    return ParseNumber(ArgText(v));
}

// Integers pass through and floats truncate toward zero without a range check. Texts and blobs
// convert as int, with its range and conversion errors.
void ToInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_result_value(ctx, v);
    if (sqlite3_value_type(v) == SQLITE_FLOAT)
        return sqlite3_result_int64(ctx,
                                    static_cast<long long>(std::trunc(sqlite3_value_double(v))));
    try {
        ResultValue(ctx, Store(StoredTypeOf("int"), ArgValue(v)));
    } catch (const LumoError& e) {
        Fail(ctx, e);
    }
}

// Rounds to argv[1] places with std::round on the binary value, halves away from zero, and returns
// whole results as integers. Example: 1.25 with scale 1 rounds 12.5 to 13 and gives 1.3. Text that
// NumberOf cannot read gives a message quoting it.
void ToDecimal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto n = NumberOf(argv[0]);
    if (!n)
        return Fail(ctx,
                    "Error converting data type varchar to numeric: '" + ArgText(argv[0]) + "'.");
    const double scale = std::pow(10.0, static_cast<double>(sqlite3_value_int(argv[1])));
    const double rounded = std::round(*n * scale) / scale;
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 9.2e18)
        return sqlite3_result_int64(ctx, static_cast<long long>(rounded));
    sqlite3_result_double(ctx, rounded);
}

void ToDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    try {
        // A non-zero third argument selects date, zero selects datetime; the second argument is
        // not read here.
        ResultValue(ctx, Store(StoredTypeOf(sqlite3_value_int(argv[2]) ? "date" : "datetime"),
                               ArgValue(argv[0])));
    } catch (const LumoError& e) {
        Fail(ctx, e);
    }
}

void ToBit(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // true and false are recognised in any case and around blanks. Anything else must be numeric
    // through NumberOf and gives 1 when non-zero. The error quotes the trimmed, lowered text.
    const std::string text = ToLowerAscii(TrimBlanks(ArgText(argv[0])));
    if (text == "true") return sqlite3_result_int(ctx, 1);
    if (text == "false") return sqlite3_result_int(ctx, 0);
    auto n = NumberOf(argv[0]);
    if (!n)
        return Fail(ctx, "Conversion failed when converting the varchar value '" + text +
                             "' to data type bit.");
    sqlite3_result_int(ctx, *n != 0 ? 1 : 0);
}

// ---- catalogue -------------------------------------------------------------------------------

std::string PlainObjectName(std::string_view text, std::string& database) {
    // Splits on dots outside [ ] or double quotes, returns the last part and writes the part three
    // from the end to database. Example: "[db].dbo.[My.Table]" gives "My.Table" with database
    // "db"; "dbo.T" gives "T" and an empty database.
    std::vector<std::string> parts{""};
    char close = 0;
    for (char c : TrimBlanks(text)) {
        if (close) {
            if (c == close)
                close = 0;
            else
                parts.back() += c;
        } else if (c == '[') {
            close = ']';
        } else if (c == '"') {
            close = '"';
        } else if (c == '.') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    database = parts.size() >= 3 ? parts[parts.size() - 3] : "";
    return parts.back();
}

enum class ObjectKind { None, Table, View, Procedure };

struct ObjectEntry {
    std::string name;
    ObjectKind kind;
};

// Lists the tables and views of the temp schema. For the main schema it lists them without
// SQLite's internal tables and appends the catalogue's procedures. A statement that fails to
// prepare gives no table rows, and sqlite3_finalize accepts the null statement.
std::vector<ObjectEntry> Objects(sqlite3* db, ProcedureCatalog* catalog, bool temporary) {
    std::vector<ObjectEntry> out;
    const char* sql =
        temporary ? "SELECT name, type FROM temp.sqlite_master WHERE type IN ('table','view')"
                  : "SELECT name, type FROM main.sqlite_master WHERE type IN ('table','view') "
                    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            out.push_back(
                {name ? name : "", type == "view" ? ObjectKind::View : ObjectKind::Table});
        }
    }
    sqlite3_finalize(stmt);
    if (!temporary)
        for (std::string& name : catalog->ProcedureNames())
            out.push_back({std::move(name), ObjectKind::Procedure});
    return out;
}

// Returns ObjectIdOf for the first object whose name equals the plain name without regard to case,
// or NULL. Names beginning with # or qualified with tempdb are looked up in the temp schema only,
// where procedures are not listed.
void ObjectId(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto* catalog = static_cast<ProcedureCatalog*>(sqlite3_user_data(ctx));
    std::string database;
    const std::string name = PlainObjectName(ArgText(argv[0]), database);
    const bool temporary = name.starts_with('#') || EqualsNoCase(database, "tempdb");
    for (const ObjectEntry& o : Objects(sqlite3_context_db_handle(ctx), catalog, temporary))
        if (EqualsNoCase(o.name, name)) return sqlite3_result_int(ctx, ObjectIdOf(o.name));
    sqlite3_result_null(ctx);
}

// Finds the object whose ObjectIdOf equals id among the main objects and procedures; if several
// share the id, the last one listed decides. Temporary objects are not searched. isusertable and
// istable both test for a table. Unknown properties and unknown ids give NULL.
void ObjectProperty(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    auto* catalog = static_cast<ProcedureCatalog*>(sqlite3_user_data(ctx));
    const long long id = sqlite3_value_int64(argv[0]);
    const std::string property = ToLowerAscii(ArgText(argv[1]));
    ObjectKind kind = ObjectKind::None;
    for (const ObjectEntry& o : Objects(sqlite3_context_db_handle(ctx), catalog, false))
        if (ObjectIdOf(o.name) == id) kind = o.kind;
    if (kind == ObjectKind::None) return sqlite3_result_null(ctx);
    if (property == "isusertable" || property == "istable")
        return sqlite3_result_int(ctx, kind == ObjectKind::Table);
    if (property == "isprocedure") return sqlite3_result_int(ctx, kind == ObjectKind::Procedure);
    if (property == "isview") return sqlite3_result_int(ctx, kind == ObjectKind::View);
    sqlite3_result_null(ctx);
}

// Quotes and backslashes are escaped; control characters below 0x20 are dropped rather than
// escaped.
std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// Returns a JSON array of the catalogue's procedure names, or "[]" when there are none; a comma
// goes before every name after the first.
void ProcedureNames(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* catalog = static_cast<ProcedureCatalog*>(sqlite3_user_data(ctx));
    std::string json = "[";
    for (const std::string& name : catalog->ProcedureNames())
        json += (json.size() > 1 ? "," : "") + JsonString(name);
    ResultText(ctx, json + "]");
}

}  // namespace

// The stored form of a date-time, "YYYY-MM-DD HH:MM:SS.mmm" with zero-padded fields. For
// four-digit years, sorting this text sorts the dates.
std::string StoredDateText(const DateTime& d) {
    return Four(d.Year()) + "-" + Two(d.Month()) + "-" + Two(d.Day()) + " " + Two(d.Hour()) + ":" +
           Two(d.Minute()) + ":" + Two(d.Second()) + "." + Millis(d.Millisecond());
}

// Performs the same conversion as tsql_store for a Value already held, parsing the declared type
// on every call.
Value StoreValue(std::string_view declared, const Value& v) {
    return Store(StoredTypeOf(declared), v);
}

// Conversion failures map to CannotConvert and overflows and truncation to DataOverflow. Every
// other number, such as divide by zero or a bad length, maps to SyntaxError. The server number
// travels with the error.
LumoError ServerFailure(std::int32_t serverNumber, const std::string& message) {
    std::int32_t number = ErrorNumber::SyntaxError;
    switch (serverNumber) {
        case 235:
        case 241:
        case 245:
        case 8114:
            number = ErrorNumber::CannotConvert;
            break;
        case 242:
        case 248:
        case 8115:
        case 8152:
            number = ErrorNumber::DataOverflow;
            break;
        default:
            break;
    }
    return LumoError(number, message).WithServerNumber(serverNumber);
}

// Returns the recorded number only when SQLite's message equals the last one stored on this
// thread, and 0 otherwise. It must be called on the thread that ran the statement, before another
// server error replaces the record.
std::int32_t ServerNumberOf(std::string_view sqliteMessage) {
    return LastFailure().message == sqliteMessage ? LastFailure().number : 0;
}

// Numbers are days since 1 January 1900, with fractions as the time of day, and dates are returned
// as they are. Texts go through DateTime::Parse after the rewrites below. Any other kind, and any
// text that fails, gives no result.
std::optional<DateTime> ParseTsqlDate(const Value& value) {
    if (value.IsNumber()) return FromDays(value.Number());
    if (value.IsDate()) return value.AsDate();
    if (!value.IsText()) return std::nullopt;
    std::string text = TrimBlanks(value.AsText());
    // Eight digits are read as yyyymmdd and checked for a real month and day: "20240230" is
    // rejected and "20240229" accepted.
    if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos) {
        const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)),
                  d = std::stoi(text.substr(6, 2));
        if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
        return DateTime::FromParts(y, m, d);
    }
    // A T between the date and the time, as in 2024-01-05T10:00, becomes a blank before parsing.
    if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
    // M-D-YY (and M/D/YY, M.D.YY): two-digit years up to 49 are 20xx, as on the server.
    static const std::regex shortYear(R"(^(\d{1,2})([-/.])(\d{1,2})\2(\d{2})(?=$| ))");
    std::smatch m;
    // The same separator must appear twice, and the match must end the text or be followed by a
    // blank: "3/4/25 10:00" becomes "3/4/2025 10:00", and "1-2-75" becomes "1/2/1975".
    if (std::regex_search(text, m, shortYear)) {
        const int yy = std::stoi(m[4].str());
        text = m[1].str() + "/" + m[3].str() + "/" +
               std::to_string(yy < 50 ? 2000 + yy : 1900 + yy) + m.suffix().str();
    }
    return DateTime::Parse(text);
}

// Hashes the name with ASCII capitals folded to lower case, so names that differ only in case
// share an id. Each byte is mixed in by exclusive or and a multiplication modulo 2^32. The top bit
// is cleared to keep the id positive, and 0 becomes 1 so that no object gets id 0.
int ObjectIdOf(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        h *= 16777619u;
    }
    const int id = static_cast<int>(h & 0x7FFFFFFF);
    return id == 0 ? 1 : id;
}

namespace {

// Business-database text comparison: case-insensitive, trailing blanks ignored.
int CompareTsql(void*, int n1, const void* p1, int n2, const void* p2) {
    // SQLite passes lengths, not zero-terminated strings, so the views are built from n1 and n2.
    return CompareTextNoCase(
        std::string_view(static_cast<const char*>(p1), static_cast<std::size_t>(n1)),
        std::string_view(static_cast<const char*>(p2), static_cast<std::size_t>(n2)));
}

}  // namespace

// Entries with one name and different argument counts are separate SQLite functions, which is how
// optional arguments are offered; tsql_int_chain takes any count (-1) and checks it itself. All
// are marked innocuous, and all but tsql_getdate and tsql_newid are deterministic, which lets
// SQLite treat equal arguments as giving equal results.
void RegisterBusinessFunctions(sqlite3* db) {
    sqlite3_create_collation(db, "TSQL", SQLITE_UTF8, nullptr, &CompareTsql);
    struct Entry {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Entry entries[] = {
        {"tsql_add", 2, Add, true},
        {"tsql_like", 2, Like, true},
        {"tsql_like", 3, Like, true},
        {"tsql_str", 1, Str, true},
        {"tsql_str", 2, Str, true},
        {"tsql_str", 3, Str, true},
        {"tsql_replace", 3, Replace, true},
        {"tsql_right", 2, Right, true},
        {"tsql_charindex", 2, CharIndex, true},
        {"tsql_charindex", 3, CharIndex, true},
        {"tsql_getdate", 0, GetDate, false},
        {"tsql_newid", 0, NewId, false},
        {"tsql_date", 1, NormalisedDate, true},
        {"tsql_datediff", 3, DateDiffFn, true},
        {"tsql_dateadd", 3, DateAddFn, true},
        {"tsql_datepart", 2, DatePartFn, true},
        {"tsql_to_text", 5, ToText, true},
        {"tsql_to_int", 1, ToInt, true},
        {"tsql_to_decimal", 2, ToDecimal, true},
        {"tsql_to_date", 3, ToDate, true},
        {"tsql_to_bit", 1, ToBit, true},
        {"tsql_store", 2, StoreFn, true},
        {"tsql_number", 2, NumberFn, true},
        {"tsql_divisor", 1, DivisorFn, true},
        {"tsql_int", 1, IntFn, true},
        {"tsql_numeric", 1, NumericFn, true},
        {"tsql_add_days", 2, AddDaysFn, true},
        {"tsql_int_chain", -1, IntChainFn, true},
        {"tsql_length", 1, LengthFn, true},
    };
    for (const Entry& e : entries)
        sqlite3_create_function_v2(
            db, e.name, e.args,
            SQLITE_UTF8 | SQLITE_INNOCUOUS | (e.deterministic ? SQLITE_DETERMINISTIC : 0), nullptr,
            e.fn, nullptr, nullptr, nullptr);
}

// The catalogue functions receive catalog as user data and read it on every call, so it must
// outlive their use on db. They carry neither the deterministic nor the innocuous flag; their
// results depend on the schema and the catalogue at the time of the call.
void RegisterCatalogFunctions(sqlite3* db, ProcedureCatalog* catalog) {
    sqlite3_create_function_v2(db, "tsql_object_id", 1, SQLITE_UTF8, catalog, ObjectId, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_objectproperty", 2, SQLITE_UTF8, catalog, ObjectProperty,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_procedure_names", 0, SQLITE_UTF8, catalog, ProcedureNames,
                               nullptr, nullptr, nullptr);
}

void RegisterDialectFunctions(sqlite3* db, ProcedureCatalog* catalog) {
    // Registers the business functions first, then the catalogue functions bound to catalog.
    RegisterBusinessFunctions(db);
    RegisterCatalogFunctions(db, catalog);
}

}  // namespace LumoBusiness63::Tsql
