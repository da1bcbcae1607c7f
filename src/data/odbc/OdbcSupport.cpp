/*
 * Converts text between UTF-8 and the driver manager's UTF-16, reads a handle's diagnostic records
 * and turns them into a LumoError, and owns ODBC handles. A failed call goes from
 * ErrorReporter::Check or Fail to Diagnostics and then to MakeError. MakeError filters and joins
 * the records, takes the error number from the dialect, and masks passwords and the connection's
 * secrets before the error is thrown. Handle frees its ODBC handle on destruction or Reset, and a
 * move hands that handle over. ParseCurrencyText and StatementContext are small helpers for
 * reading amounts and labelling messages.
 */
#include "OdbcSupport.h"

#include <algorithm>
#include <cctype>

#include "OdbcDialects.h"

namespace LumoBusiness63::Odbc {

// ---- texts -----------------------------------------------------------------------------------

std::vector<SQLWCHAR> Wide(std::string_view text) {
    std::vector<SQLWCHAR> out;
    // One unit per byte plus the terminator is enough, because a four-byte sequence yields only
    // two units.
    out.reserve(text.size() + 1);
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        const unsigned char c = byte(i);
        // The value starts as U+FFFD, so a stray continuation byte (0x80–0xBF) or a lead byte of
        // 0xF8 or above keeps U+FFFD and moves on by one byte.
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            // A truncated or broken sequence becomes a single U+FFFD and consumes only its lead
            // byte, so the bytes after it are decoded again on their own.
            bool ok = i + len <= n;
            for (std::size_t k = 1; ok && k < len; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
            if (ok) {
                cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
                // Example: C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9, which is é.
                for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
            } else {
                cp = 0xFFFD;
                len = 1;
            }
        }
        i += len;
        // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<SQLWCHAR>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<SQLWCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            // A four-byte lead of 0xF5–0xF7 can decode to a value past 0x10FFFF, and such values
            // become U+FFFD.
            out.push_back(static_cast<SQLWCHAR>(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    // The trailing zero lets data() be passed as a null-terminated SQLWCHAR string.
    out.push_back(0);
    return out;
}

// length counts SQLWCHAR units, not bytes, and the input need not be terminated.
std::string Narrow(const SQLWCHAR* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t cp = text[i];
        // A high surrogate pairs only with a low surrogate that directly follows it, and both
        // units are consumed: 0xD83D 0xDE00 folds back to U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A lone high or low surrogate becomes U+FFFD and is written as three bytes.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// ---- diagnostics -----------------------------------------------------------------------------

std::vector<Diagnostic> Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<Diagnostic> records;
    // A null handle yields no records, so callers may pass one without checking first.
    if (handle == SQL_NULL_HANDLE) return records;
    // Record numbers start at 1, and the loop stops at the first number that does not succeed,
    // which is normally SQL_NO_DATA after the last record.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(),
                                      static_cast<SQLSMALLINT>(message.size()), &length);
        // SQL_SUCCESS_WITH_INFO with a length at least the buffer size means the message was cut
        // off, so the buffer grows to that length plus a terminator and the same record is read
        // again.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!Succeeded(rc)) break;
        Diagnostic d;
        // A SQLSTATE is five characters; the sixth slot holds the terminator.
        d.sqlState = Narrow(state, 5);
        d.nativeError = native;
        // The reported length is clamped to zero and to the buffer minus its terminator, so Narrow
        // never reads past the buffer.
        const std::size_t used = std::min<std::size_t>(
            static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1);
        d.message = Narrow(message.data(), used);
        records.push_back(std::move(d));
    }
    return records;
}

namespace {

// Searching resumes three characters past each match, which is just after the inserted "***", so
// the mask itself is not searched again.
void MaskAll(std::string& text, const std::string& secret) {
    if (secret.size() < 3) return;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
}

// Drivers that echo a connection string echo "PWD=..." with it: mask the value up to the next
// ';' whatever it is.
void MaskPasswordKeys(std::string& text) {
    static const char* const keys[] = {"pwd=", "password="};
    // Matching runs on a lowercase copy, so "PWD=" and "Password=" are found in any case; both
    // strings get the same edit so their positions stay aligned.
    std::string lower = ToLowerAscii(text);
    for (const char* key : keys) {
        const std::size_t keyLength = std::char_traits<char>::length(key);
        for (std::size_t at = lower.find(key); at != std::string::npos;
             at = lower.find(key, at + 1)) {
            const std::size_t begin = at + keyLength;
            // The value ends at the next ';' or at the end: "UID=a;PWD=x;" becomes
            // "UID=a;PWD=***;".
            std::size_t end = text.find(';', begin);
            if (end == std::string::npos) end = text.size();
            text.replace(begin, end - begin, "***");
            lower.replace(begin, end - begin, "***");
        }
    }
}

}  // namespace

LumoError MakeError(const std::vector<Diagnostic>& records, OdbcDialect dialect,
                    const std::string& context, const std::vector<std::string>& secrets) {
    // Looks up the dialect object for this kind of data source and delegates to the other
    // overload.
    return MakeError(records, Dialect::For(dialect), context, secrets);
}

LumoError MakeError(const std::vector<Diagnostic>& records, const Dialect& dialect,
                    const std::string& context, const std::vector<std::string>& secrets) {
    std::string text;
    std::int32_t number = ErrorNumber::DatabaseError;
    bool first = true;
    // Warnings (01xxx) explain a failure only when nothing else does.
    const bool anyError = std::any_of(records.begin(), records.end(), [](const Diagnostic& d) {
        return !d.sqlState.starts_with("01");
    });
    std::vector<const Diagnostic*> shown;
    for (const Diagnostic& d : records) {
        // Example: with records 01004 and 42S02 only 42S02 is shown; with 01004 alone, 01004 is
        // shown.
        if (anyError && d.sqlState.starts_with("01")) continue;
        // Some drivers report the same failure twice.
        if (std::any_of(shown.begin(), shown.end(), [&](const Diagnostic* s) {
                return s->sqlState == d.sqlState && s->nativeError == d.nativeError &&
                       s->message == d.message;
            }))
            continue;
        // Of identical records (same state, native error and message), only the first is kept.
        shown.push_back(&d);
        if (!text.empty()) text += "; ";
        text += d.message + " (SQLSTATE " + d.sqlState + ", native error " +
                std::to_string(d.nativeError) + ")";
        // Only the first shown record decides the error number.
        if (first) number = dialect.ErrorNumberOf(d);
        first = false;
    }
    // The text is empty only when no record was shown, as for a failed allocation that has no
    // parent.
    if (text.empty()) text = "The ODBC driver reported a failure without a message";
    if (!context.empty()) text += " " + context;
    // Password values are masked before the listed secrets are.
    MaskPasswordKeys(text);
    for (const std::string& secret : secrets) MaskAll(text, secret);
    return LumoError(number, text);
}

void ErrorReporter::Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string& context) const {
    // Check calls this only for SQL_ERROR and SQL_INVALID_HANDLE, so SQL_SUCCESS_WITH_INFO and
    // SQL_NO_DATA pass through.
    throw MakeError(Diagnostics(type, handle), *dialect_, context, secrets_);
}

std::optional<Currency> ParseCurrencyText(std::string_view text) {
    // Only spaces are allowed around the number, and a leading '+' leaves the amount positive.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t whole = 0, fraction = 0;
    int fractionDigits = 0;
    bool digits = false;
    // Any digit before or after the point sets digits, so ".5" and "5." are accepted but "." and
    // "" are not.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, digits = true)
        whole = whole * 10 + (text[i] - '0');
    bool roundUp = false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
             ++i, digits = true) {
            // Four decimals are kept, the fifth decides whether to round up, and later digits are
            // ignored. For "-12.34567" the fraction is 3456, the 6 sets roundUp, and the scaled
            // value is 12 * Scale + 3457, negated.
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
    // Pads the kept decimals to four places: "1.5" has fraction 5 with one digit, which becomes
    // 5000.
    for (int k = std::min(fractionDigits, 4); k < 4; ++k) fraction *= 10;
    std::int64_t scaled = whole * Currency::Scale + fraction + (roundUp ? 1 : 0);
    return Currency{negative ? -scaled : scaled};
}

std::string StatementContext(const std::string& text) {
    constexpr std::size_t limit = 4000;
    // A statement up to 4000 bytes is quoted whole; a longer one is cut to its first 4000 bytes
    // and followed by " ...".
    if (text.size() <= limit) return "[statement: " + text + "]";
    return "[statement: " + text.substr(0, limit) + " ...]";
}

// ---- handles ---------------------------------------------------------------------------------

Handle::Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    if (!Succeeded(SQLAllocHandle(type, parent, &handle_))) {
        // A failed allocation leaves its records on the parent. A statement's parent is read as a
        // connection and any other parent as an environment; an environment allocated without a
        // parent has nothing to read.
        std::vector<Diagnostic> records =
            parent == SQL_NULL_HANDLE
                ? std::vector<Diagnostic>{}
                : Diagnostics(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent);
        handle_ = SQL_NULL_HANDLE;
        // No connection dialect or secrets are available here, so the Other dialect numbers the
        // error.
        throw MakeError(records, OdbcDialect::Other, "(allocating an ODBC handle)");
    }
}

Handle::~Handle() {
    Reset();
}

// Frees the handle this object holds before taking the other's, and empties the other so only one
// object frees that handle.
Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        Reset();
        type_ = other.type_;
        handle_ = other.handle_;
        other.handle_ = SQL_NULL_HANDLE;
    }
    return *this;
}

void Handle::Reset() {
    // Setting the handle to null makes a second Reset, or the destructor after a Reset, do
    // nothing.
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
}

}  // namespace LumoBusiness63::Odbc
