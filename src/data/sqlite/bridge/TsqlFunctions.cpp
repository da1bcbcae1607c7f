#include "TsqlFunctions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace LumoBusiness63::Tsql {

namespace {

// ---- UTF-8 ------------------------------------------------------------------------------------

std::u32string Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out += cp;
    }
    return out;
}

char32_t Fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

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

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// ---- LIKE ------------------------------------------------------------------------------------

struct PatternToken {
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

std::vector<PatternToken> CompilePattern(const std::u32string& p, std::optional<char32_t> escape) {
    std::vector<PatternToken> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (escape && p[i] == *escape && i + 1 < p.size()) {
            out.push_back(CharToken(Fold(p[++i])));
        } else if (p[i] == '%') {
            if (out.empty() || out.back().kind != PatternToken::Any) out.push_back(Token(PatternToken::Any));
        } else if (p[i] == '_') {
            out.push_back(Token(PatternToken::One));
        } else if (p[i] == '[' && p.find(']', i + 1) != std::u32string::npos) {
            const std::size_t close = p.find(']', i + 1);
            PatternToken set = Token(PatternToken::Set);
            std::size_t j = i + 1;
            if (j < close && p[j] == '^') {
                set.negate = true;
                ++j;
            }
            for (; j < close; ++j) {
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

bool MatchOne(const PatternToken& t, char32_t c) {
    c = Fold(c);
    switch (t.kind) {
        case PatternToken::One: return true;
        case PatternToken::Char: return t.c == c;
        case PatternToken::Set: {
            bool in = false;
            for (auto [lo, hi] : t.ranges) in = in || (c >= lo && c <= hi);
            return in != t.negate;
        }
        case PatternToken::Any: return false;
    }
    return false;
}

}  // namespace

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

std::optional<std::string> TsqlStr(double number, long long length, long long decimals) {
    if (length <= 0 || length > 8000 || decimals < 0) return std::nullopt;
    decimals = std::min<long long>(decimals, 16);
    for (long long d = decimals; d >= 0; --d) {
        const double scale = std::pow(10.0, static_cast<double>(d));
        const double rounded = std::round(number * scale) / scale;  // halves away from zero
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
    static const DateTime epoch = DateTime::FromParts(1900, 1, 1);
    return epoch;
}

DateTime FromDays(double days) {
    const auto ms = static_cast<std::int64_t>(std::llround(days * 86400000.0));
    return DateTime::FromUnixMilliseconds(Epoch1900().UnixMilliseconds() + ms);
}

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
std::string Four(int v) {
    std::string s = std::to_string(v);
    return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
}

std::string Millis(int ms) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", ms);
    return buf;
}

std::string CanonicalText(const DateTime& d) {
    return d.DateText() + " " + Two(d.Hour()) + ":" + Two(d.Minute()) + ":" + Two(d.Second()) + "." +
           Millis(d.Millisecond());
}

long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

DateTime AddMonths(const DateTime& d, long long months) {
    long long total = d.Year() * 12LL + (d.Month() - 1) + months;
    const int year = static_cast<int>(FloorDiv(total, 12));
    const int month = static_cast<int>(total - year * 12LL) + 1;
    const int day = std::min(d.Day(), DaysInMonth(year, month));
    return DateTime::FromParts(year, month, day, d.Hour(), d.Minute(), d.Second(), d.Millisecond());
}

long long WeekIndex(const DateTime& d) { return FloorDiv(d.DayNumber() + 4, 7); }  // weeks start on Sunday

std::optional<long long> DateDiff(const std::string& part, const DateTime& a, const DateTime& b) {
    const long long ma = a.UnixMilliseconds(), mb = b.UnixMilliseconds();
    if (part == "year") return b.Year() - a.Year();
    if (part == "quarter") return (b.Year() * 4LL + (b.Month() - 1) / 3) - (a.Year() * 4LL + (a.Month() - 1) / 3);
    if (part == "month") return (b.Year() * 12LL + b.Month()) - (a.Year() * 12LL + a.Month());
    if (part == "day" || part == "dayofyear" || part == "weekday") return b.DayNumber() - a.DayNumber();
    if (part == "week") return WeekIndex(b) - WeekIndex(a);
    if (part == "hour") return FloorDiv(mb, 3600000) - FloorDiv(ma, 3600000);
    if (part == "minute") return FloorDiv(mb, 60000) - FloorDiv(ma, 60000);
    if (part == "second") return FloorDiv(mb, 1000) - FloorDiv(ma, 1000);
    if (part == "millisecond") return mb - ma;
    return std::nullopt;
}

std::optional<DateTime> DateAdd(const std::string& part, long long n, const DateTime& d) {
    const long long ms = d.UnixMilliseconds();
    if (part == "year") return AddMonths(d, n * 12);
    if (part == "quarter") return AddMonths(d, n * 3);
    if (part == "month") return AddMonths(d, n);
    if (part == "day" || part == "dayofyear" || part == "weekday") return DateTime::FromUnixMilliseconds(ms + n * 86400000LL);
    if (part == "week") return DateTime::FromUnixMilliseconds(ms + n * 7 * 86400000LL);
    if (part == "hour") return DateTime::FromUnixMilliseconds(ms + n * 3600000LL);
    if (part == "minute") return DateTime::FromUnixMilliseconds(ms + n * 60000LL);
    if (part == "second") return DateTime::FromUnixMilliseconds(ms + n * 1000LL);
    if (part == "millisecond") return DateTime::FromUnixMilliseconds(ms + n);
    return std::nullopt;
}

std::optional<long long> DatePart(const std::string& part, const DateTime& d) {
    const long long dayOfYear = d.DayNumber() - DateTime::FromParts(d.Year(), 1, 1).DayNumber() + 1;
    if (part == "year") return d.Year();
    if (part == "quarter") return (d.Month() - 1) / 3 + 1;
    if (part == "month") return d.Month();
    if (part == "dayofyear") return dayOfYear;
    if (part == "day") return d.Day();
    if (part == "week") return WeekIndex(d) - WeekIndex(DateTime::FromParts(d.Year(), 1, 1)) + 1;
    if (part == "weekday") return (d.DayNumber() + 4) % 7 + 1;
    if (part == "hour") return d.Hour();
    if (part == "minute") return d.Minute();
    if (part == "second") return d.Second();
    if (part == "millisecond") return d.Millisecond();
    return std::nullopt;
}

std::optional<std::string> DateStyle(const DateTime& d, long long style) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const bool century = style >= 100 || style == 0 || style == 20 || style == 21 || style == 23;
    const std::string y = century ? Four(d.Year()) : Two(d.Year() % 100);
    const std::string m = Two(d.Month()), dd = Two(d.Day());
    const std::string time = Two(d.Hour()) + ":" + Two(d.Minute()) + ":" + Two(d.Second());
    switch (style % 100 == 0 ? 0 : style) {
        case 0: {
            const int h12 = d.Hour() % 12 == 0 ? 12 : d.Hour() % 12;
            const std::string day = (d.Day() < 10 ? " " : "") + std::to_string(d.Day());
            const std::string hour = (h12 < 10 ? " " : "") + std::to_string(h12);
            return std::string(months[d.Month() - 1]) + " " + day + " " + Four(d.Year()) + " " + hour +
                   ":" + Two(d.Minute()) + (d.Hour() < 12 ? "AM" : "PM");
        }
        case 1: case 101: return m + "/" + dd + "/" + y;
        case 2: case 102: return y + "." + m + "." + dd;
        case 3: case 103: return dd + "/" + m + "/" + y;
        case 4: case 104: return dd + "." + m + "." + y;
        case 5: case 105: return dd + "-" + m + "-" + y;
        case 8: case 108: return time;
        case 10: case 110: return m + "-" + dd + "-" + y;
        case 11: case 111: return y + "/" + m + "/" + dd;
        case 12: case 112: return y + m + dd;
        case 20: case 120: return Four(d.Year()) + "-" + m + "-" + dd + " " + time;
        case 21: case 121: return Four(d.Year()) + "-" + m + "-" + dd + " " + time + "." + Millis(d.Millisecond());
        case 23: return Four(d.Year()) + "-" + m + "-" + dd;
        default: return std::nullopt;
    }
}

// ---- SQLite glue -----------------------------------------------------------------------------

Value ArgValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: return Value::Null();
        case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_value_int64(v)));
        case SQLITE_FLOAT: return Value(sqlite3_value_double(v));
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

bool AnyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void ResultText(sqlite3_context* ctx, const std::string& text) {
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Fail(sqlite3_context* ctx, const std::string& message) {
    sqlite3_result_error(ctx, message.data(), static_cast<int>(message.size()));
}

bool IsNumber(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

void Add(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    if (!IsNumber(argv[0]) && !IsNumber(argv[1])) return ResultText(ctx, ArgText(argv[0]) + ArgText(argv[1]));
    const double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER &&
        sqlite3_value_numeric_type(argv[1]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) + sqlite3_value_int64(argv[1]));
    sqlite3_result_double(ctx, a + b);
}

void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::optional<char32_t> escape;
    if (argc > 2) {
        const std::u32string e = Decode(ArgText(argv[2]));
        if (e.size() != 1) return Fail(ctx, "The escape character of LIKE must be one character.");
        escape = e[0];
    }
    sqlite3_result_int(ctx, TsqlLike(ArgText(argv[0]), ArgText(argv[1]), escape) ? 1 : 0);
}

void Str(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const long long length = argc > 1 ? sqlite3_value_int64(argv[1]) : 10;
    const long long decimals = argc > 2 ? sqlite3_value_int64(argv[2]) : 0;
    auto text = TsqlStr(sqlite3_value_double(argv[0]), length, decimals);
    if (!text) return sqlite3_result_null(ctx);
    ResultText(ctx, *text);
}

void Replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string s = ArgText(argv[0]), find = ArgText(argv[1]), with = ArgText(argv[2]);
    if (find.empty()) return ResultText(ctx, s);
    const std::string lower = ToLowerAscii(s), lowerFind = ToLowerAscii(find);
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = lower.find(lowerFind, at)) != std::string::npos; at = hit + find.size())
        out += s.substr(at, hit - at) + with;
    ResultText(ctx, out + s.substr(at));
}

void Right(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string s = ArgText(argv[0]);
    const long long n = sqlite3_value_int64(argv[1]);
    if (n < 0) return Fail(ctx, "Invalid length parameter passed to the RIGHT function.");
    const std::size_t length = Utf8Length(s);
    if (static_cast<std::size_t>(n) >= length) return ResultText(ctx, s);
    ResultText(ctx, s.substr(Utf8Prefix(s, length - static_cast<std::size_t>(n))));
}

void CharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::u32string find = Decode(ArgText(argv[0])), s = Decode(ArgText(argv[1]));
    for (auto& c : find) c = Fold(c);
    for (auto& c : s) c = Fold(c);
    const long long start = argc > 2 ? std::max<long long>(1, sqlite3_value_int64(argv[2])) : 1;
    if (find.empty() || static_cast<std::size_t>(start - 1) > s.size()) return sqlite3_result_int(ctx, 0);
    const std::size_t at = s.find(find, static_cast<std::size_t>(start - 1));
    sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<long long>(at) + 1);
}

void GetDate(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, DateTime::Now().DateTimeText()); }

void NewId(sqlite3_context* ctx, int, sqlite3_value**) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t a = random(), b = random();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(0x4000 | (a & 0x0FFF)),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    ResultText(ctx, buf);
}

bool DateArg(sqlite3_context* ctx, sqlite3_value* v, DateTime& out) {
    auto d = ParseTsqlDate(ArgValue(v));
    if (!d) {
        Fail(ctx, "Conversion failed when converting date and/or time from character string '" + ArgText(v) + "'.");
        return false;
    }
    out = *d;
    return true;
}

void NormalisedDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto d = ParseTsqlDate(ArgValue(argv[0]));
    if (!d) return sqlite3_result_value(ctx, argv[0]);  // no date: compared as written
    ResultText(ctx, CanonicalText(*d));
}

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
    auto r = DateAdd(ArgText(argv[0]), static_cast<long long>(sqlite3_value_double(argv[1])), d);
    if (!r) return Fail(ctx, "DATEADD does not know the date part " + ArgText(argv[0]));
    ResultText(ctx, r->DateTimeText());
}

void DatePartFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    DateTime d;
    if (!DateArg(ctx, argv[1], d)) return;
    auto n = DatePart(ArgText(argv[0]), d);
    if (!n) return Fail(ctx, "DATEPART does not know the date part " + ArgText(argv[0]));
    sqlite3_result_int64(ctx, *n);
}

// tsql_to_text(value, length, fixed, style, fromDate)
void ToText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const long long length = sqlite3_value_int64(argv[1]);
    std::string text;
    const bool fromDate = sqlite3_value_int(argv[4]) != 0;
    std::optional<DateTime> date = fromDate ? ParseTsqlDate(ArgValue(argv[0])) : std::nullopt;
    if (date) {
        const long long style = sqlite3_value_type(argv[3]) == SQLITE_NULL ? 0 : sqlite3_value_int64(argv[3]);
        auto styled = DateStyle(*date, style);
        if (!styled) return Fail(ctx, std::to_string(style) + " is not a valid style number when converting from datetime to a character string.");
        text = *styled;
    } else if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        text = NumberText(sqlite3_value_double(argv[0]));
    } else {
        text = ArgText(argv[0]);
    }
    if (length >= 0) {
        text.resize(Utf8Prefix(text, static_cast<std::size_t>(length)));
        const std::size_t have = Utf8Length(text);
        if (sqlite3_value_int(argv[2]) && have < static_cast<std::size_t>(length))
            text.append(static_cast<std::size_t>(length) - have, ' ');
    }
    ResultText(ctx, text);
}

std::optional<double> NumberOf(sqlite3_value* v) {
    if (IsNumber(v)) return sqlite3_value_double(v);
    return ParseNumber(ArgText(v));
}

void ToInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_result_value(ctx, v);
    if (sqlite3_value_type(v) == SQLITE_FLOAT) return sqlite3_result_int64(ctx, static_cast<long long>(std::trunc(sqlite3_value_double(v))));
    const std::string text = TrimBlanks(ArgText(v));
    auto n = ParseNumber(text);
    if (!n || text.find_first_of(".eE") != std::string::npos)
        return Fail(ctx, "Conversion failed when converting the varchar value '" + text + "' to data type int.");
    sqlite3_result_int64(ctx, static_cast<long long>(*n));
}

void ToDecimal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto n = NumberOf(argv[0]);
    if (!n) return Fail(ctx, "Error converting data type varchar to numeric: '" + ArgText(argv[0]) + "'.");
    const double scale = std::pow(10.0, static_cast<double>(sqlite3_value_int(argv[1])));
    const double rounded = std::round(*n * scale) / scale;
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 9.2e18)
        return sqlite3_result_int64(ctx, static_cast<long long>(rounded));
    sqlite3_result_double(ctx, rounded);
}

void ToDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    DateTime d;
    if (!DateArg(ctx, argv[0], d)) return;
    ResultText(ctx, sqlite3_value_int(argv[2]) ? d.DateText() : d.DateTimeText());
}

void ToBit(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string text = ToLowerAscii(TrimBlanks(ArgText(argv[0])));
    if (text == "true") return sqlite3_result_int(ctx, 1);
    if (text == "false") return sqlite3_result_int(ctx, 0);
    auto n = NumberOf(argv[0]);
    if (!n) return Fail(ctx, "Conversion failed when converting the varchar value '" + text + "' to data type bit.");
    sqlite3_result_int(ctx, *n != 0 ? 1 : 0);
}

// ---- catalogue -------------------------------------------------------------------------------

std::string PlainObjectName(std::string_view text, std::string& database) {
    std::vector<std::string> parts{""};
    char close = 0;
    for (char c : TrimBlanks(text)) {
        if (close) {
            if (c == close) close = 0;
            else parts.back() += c;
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

std::vector<ObjectEntry> Objects(sqlite3* db, ProcedureCatalog* catalog, bool temporary) {
    std::vector<ObjectEntry> out;
    const char* sql = temporary ? "SELECT name, type FROM temp.sqlite_master WHERE type IN ('table','view')"
                                : "SELECT name, type FROM main.sqlite_master WHERE type IN ('table','view') "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            out.push_back({name ? name : "", type == "view" ? ObjectKind::View : ObjectKind::Table});
        }
    }
    sqlite3_finalize(stmt);
    if (!temporary)
        for (std::string& name : catalog->ProcedureNames()) out.push_back({std::move(name), ObjectKind::Procedure});
    return out;
}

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

void ObjectProperty(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
    auto* catalog = static_cast<ProcedureCatalog*>(sqlite3_user_data(ctx));
    const long long id = sqlite3_value_int64(argv[0]);
    const std::string property = ToLowerAscii(ArgText(argv[1]));
    ObjectKind kind = ObjectKind::None;
    for (const ObjectEntry& o : Objects(sqlite3_context_db_handle(ctx), catalog, false))
        if (ObjectIdOf(o.name) == id) kind = o.kind;
    if (kind == ObjectKind::None) return sqlite3_result_null(ctx);
    if (property == "isusertable" || property == "istable") return sqlite3_result_int(ctx, kind == ObjectKind::Table);
    if (property == "isprocedure") return sqlite3_result_int(ctx, kind == ObjectKind::Procedure);
    if (property == "isview") return sqlite3_result_int(ctx, kind == ObjectKind::View);
    sqlite3_result_null(ctx);
}

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

void ProcedureNames(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* catalog = static_cast<ProcedureCatalog*>(sqlite3_user_data(ctx));
    std::string json = "[";
    for (const std::string& name : catalog->ProcedureNames()) json += (json.size() > 1 ? "," : "") + JsonString(name);
    ResultText(ctx, json + "]");
}

}  // namespace

std::optional<DateTime> ParseTsqlDate(const Value& value) {
    if (value.IsNumber()) return FromDays(value.Number());
    if (value.IsDate()) return value.AsDate();
    if (!value.IsText()) return std::nullopt;
    std::string text = TrimBlanks(value.AsText());
    if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos) {
        const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)), d = std::stoi(text.substr(6, 2));
        if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
        return DateTime::FromParts(y, m, d);
    }
    if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
    return DateTime::Parse(text);
}

int ObjectIdOf(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        h *= 16777619u;
    }
    const int id = static_cast<int>(h & 0x7FFFFFFF);
    return id == 0 ? 1 : id;
}

void RegisterDialectFunctions(sqlite3* db, ProcedureCatalog* catalog) {
    struct Entry {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Entry entries[] = {
        {"tsql_add", 2, Add, true},           {"tsql_like", 2, Like, true},
        {"tsql_like", 3, Like, true},         {"tsql_str", 1, Str, true},
        {"tsql_str", 2, Str, true},           {"tsql_str", 3, Str, true},
        {"tsql_replace", 3, Replace, true},   {"tsql_right", 2, Right, true},
        {"tsql_charindex", 2, CharIndex, true}, {"tsql_charindex", 3, CharIndex, true},
        {"tsql_getdate", 0, GetDate, false},  {"tsql_newid", 0, NewId, false},
        {"tsql_date", 1, NormalisedDate, true}, {"tsql_datediff", 3, DateDiffFn, true},
        {"tsql_dateadd", 3, DateAddFn, true}, {"tsql_datepart", 2, DatePartFn, true},
        {"tsql_to_text", 5, ToText, true},    {"tsql_to_int", 1, ToInt, true},
        {"tsql_to_decimal", 2, ToDecimal, true}, {"tsql_to_date", 3, ToDate, true},
        {"tsql_to_bit", 1, ToBit, true},
    };
    for (const Entry& e : entries)
        sqlite3_create_function_v2(db, e.name, e.args,
                                   SQLITE_UTF8 | SQLITE_INNOCUOUS | (e.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   nullptr, e.fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_object_id", 1, SQLITE_UTF8, catalog, ObjectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_objectproperty", 2, SQLITE_UTF8, catalog, ObjectProperty, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_procedure_names", 0, SQLITE_UTF8, catalog, ProcedureNames, nullptr, nullptr, nullptr);
}

}  // namespace LumoBusiness63::Tsql
