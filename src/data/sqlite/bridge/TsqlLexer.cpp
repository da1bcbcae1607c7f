/*
 * Splits T-SQL statement text in one forward pass into tokens and literals, and builds a skeleton:
 * the text with each string or number literal replaced by a one-byte marker of its kind. Lex keeps
 * tokens and ends them with an End token. LexLiterals passes no token vector, so the Scanner takes
 * a path that inspects only bytes that can open a literal, a comment or a quoted name. Both paths
 * find the same literals and build the same skeleton. Unclosed quotes, quoted names and block
 * comments throw LumoError with SyntaxError and the whole statement.
 */
#include "TsqlLexer.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::Tsql {

namespace {

// Bit flags per byte: Start may begin a name, Part may continue one, Digit is 0-9, MayOpenLiteral
// marks bytes the literals-only pass must stop at.
enum : std::uint8_t { Start = 1, Part = 2, Digit = 4, MayOpenLiteral = 8 };

// Built at compile time. Bytes 0x80 and above count as letters so the bytes of a UTF-8 name stay
// inside one word; '$' and '@' may continue a name but not start it, and digits likewise only
// continue it.
constexpr std::array<std::uint8_t, 256> CharClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool letter =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#' || c >= 0x80;
        const bool digit = c >= '0' && c <= '9';
        const bool opens =
            digit || c == '\'' || c == '"' || c == '[' || c == '-' || c == '/' || c == '.';
        t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
            (letter ? Start | Part : 0) | (digit ? Digit | Part : 0) |
            (c == '$' || c == '@' ? Part : 0) | (opens ? MayOpenLiteral : 0));
    }
    return t;
}();

inline bool IsDigit(unsigned char c) {
    return CharClasses[c] & Digit;
}
inline bool StartsName(unsigned char c) {
    return CharClasses[c] & Start;
}
inline bool ContinuesName(unsigned char c) {
    return CharClasses[c] & Part;
}

// Shows up to 20 characters from offset at, then the full statement.
[[noreturn]] void Unclosed(std::string_view text, std::size_t at, const char* what) {
    throw LumoError(ErrorNumber::SyntaxError, std::string(what) + " near '" +
                                                  std::string(text.substr(at, 20)) +
                                                  "'. [statement: " + std::string(text) + "]");
}

// The byte that stands for a literal in the skeleton: the kind's value plus one, so the first kind
// gives byte 1 rather than 0.
char MarkerOf(LiteralKind kind) {
    return static_cast<char>(1 + static_cast<int>(kind));
}

// Collapses each doubled quote to one, so the body It''s with quote ' gives It's; a single quote
// is kept as it is.
std::string Unescape(std::string_view body, char quote) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        out += body[i];
        if (body[i] == quote && i + 1 < body.size() && body[i + 1] == quote) ++i;
    }
    return out;
}

// An Integer literal that from_chars cannot read whole as long long, such as 99999999999999999999,
// is read again as a double and the caller's kind becomes Decimal.
Value NumberValue(std::string_view digits, LiteralKind& kind) {
    if (kind == LiteralKind::Integer) {
        long long v = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec == std::errc() && p == digits.data() + digits.size()) return Value(v);
        kind = LiteralKind::Decimal;  // too large for a whole number
    }
    return Value(std::strtod(std::string(digits).c_str(), nullptr));
}

// One pass over the text; tokens are kept only when asked for.
class Scanner {
  public:
    Scanner(std::string_view text, std::vector<Token>* tokens, std::vector<Literal>& literals,
            std::string& skeleton)
        : s_(text), tokens_(tokens), literals_(literals), skeleton_(skeleton) {}

    // Clearing first lets a caller reuse the same literals vector and skeleton string.
    void Run() {
        skeleton_.clear();
        skeleton_.reserve(s_.size() + 8);
        literals_.clear();
        if (!tokens_) return RunLiteralsOnly();
        const std::size_t n = s_.size();
        while (i_ < n) {
            // Blanks and plain words are most of a statement: pass them without a call.
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c <= ' ') {
                ++i_;
                continue;
            }
            // N or n followed by a quote is the Unicode string prefix, so it is left to Step
            // instead of being read as a word.
            if (StartsName(c) && !((c == 'N' || c == 'n') && i_ + 1 < n && s_[i_ + 1] == '\'')) {
                const std::size_t begin = i_++;
                while (i_ < n && ContinuesName(static_cast<unsigned char>(s_[i_]))) ++i_;
                Emit(TokenKind::Word, begin);
                continue;
            }
            Step();
        }
        // Copies the text after the last literal, or all of it when there was none.
        skeleton_.append(s_.substr(copied_));
        if (tokens_) tokens_->push_back({TokenKind::End, Pos(s_.size()), Pos(s_.size()), -1});
    }

  private:
    static std::uint32_t Pos(std::size_t p) { return static_cast<std::uint32_t>(p); }

    bool NameCharAt(std::size_t p) const {
        return p < s_.size() && ContinuesName(static_cast<unsigned char>(s_[p]));
    }

    // The same literals as the token pass, found by looking only at the characters that can
    // begin one (or a comment or a quoted name that hides one).
    void RunLiteralsOnly() {
        const std::size_t n = s_.size();
        while (i_ < n) {
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (!(CharClasses[c] & MayOpenLiteral)) {
                ++i_;
                continue;
            }
            // A digit right after a name character belongs to that name, as in t1, so it is
            // skipped instead of read as a number.
            const bool afterName = i_ > 0 && NameCharAt(i_ - 1);
            if (CharClasses[c] & Digit) {
                if (afterName) {
                    while (i_ < n && NameCharAt(i_)) ++i_;
                } else {
                    Number(i_);
                }
            } else if (c == '.') {
                if (i_ + 1 < n && IsDigit(static_cast<unsigned char>(s_[i_ + 1])))
                    Number(i_);
                else
                    ++i_;
            } else if (c == '\'') {
                // N' opens a Unicode string only when the N does not end a longer name; in xN'a'
                // the string starts at the quote and is plain Text.
                const bool unicode = i_ > 0 && (s_[i_ - 1] == 'N' || s_[i_ - 1] == 'n') &&
                                     !(i_ > 1 && NameCharAt(i_ - 2));
                String(unicode ? i_ - 1 : i_, i_, unicode);
            } else if (c == '"' || c == '[') {
                // Skipped whole so quotes, digits or comment marks inside a quoted name are not
                // taken as literals.
                i_ = Closing(i_ + 1, c == '[' ? ']' : '"', "Unclosed quoted name") + 1;
            } else if ((c == '-' && i_ + 1 < n && s_[i_ + 1] == '-') ||
                       (c == '/' && i_ + 1 < n && s_[i_ + 1] == '*')) {
                // Skipped so quotes inside comments are not read as strings.
                Comment();
            } else {
                ++i_;
            }
        }
        skeleton_.append(s_.substr(copied_));
    }

    void Emit(TokenKind kind, std::size_t begin, std::int32_t literal = -1) {
        if (tokens_) tokens_->push_back({kind, Pos(begin), Pos(i_), literal});
    }

    // Appends the text since the previous literal, then the marker; callers have already moved i_
    // past the literal, so copied_ lands just after it. Kinds ordered at or below UnicodeText
    // become String tokens, the rest Number tokens.
    void AddLiteral(LiteralKind kind, Value value, std::size_t begin) {
        skeleton_.append(s_.substr(copied_, begin - copied_));
        skeleton_ += MarkerOf(kind);
        copied_ = i_;
        literals_.push_back({kind, std::move(value), Pos(begin), Pos(i_)});
        Emit(kind <= LiteralKind::UnicodeText ? TokenKind::String : TokenKind::Number, begin,
             static_cast<std::int32_t>(literals_.size() - 1));
    }

    // Returns the index of the closing quote, stepping over doubled ones; from - 1 is the opening
    // quote, where the error text starts.
    std::size_t Closing(std::size_t from, char quote, const char* what) {
        for (std::size_t j = from; j < s_.size(); ++j) {
            if (s_[j] != quote) continue;
            if (j + 1 < s_.size() && s_[j + 1] == quote) {
                ++j;
                continue;
            }
            return j;
        }
        Unclosed(s_, from - 1, what);
    }

    void String(std::size_t begin, std::size_t quote, bool unicode) {
        const std::size_t close = Closing(quote + 1, '\'', "Unclosed quotation mark");
        i_ = close + 1;
        AddLiteral(unicode ? LiteralKind::UnicodeText : LiteralKind::Text,
                   Value(Unescape(s_.substr(quote + 1, close - quote - 1), '\'')), begin);
    }

    // Digits, an optional fraction and an optional exponent: 1.5E-3 becomes Float, 2. becomes
    // Decimal. An e not followed by a digit after an optional sign is left to the next token, so
    // 1e gives Integer 1 then the word e.
    void Number(std::size_t begin) {
        LiteralKind kind = LiteralKind::Integer;
        while (i_ < s_.size() && IsDigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            kind = LiteralKind::Decimal;
            ++i_;
            while (i_ < s_.size() && IsDigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            std::size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && IsDigit(static_cast<unsigned char>(s_[j]))) {
                kind = LiteralKind::Float;
                i_ = j;
                while (i_ < s_.size() && IsDigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            }
        }
        Value v = NumberValue(s_.substr(begin, i_ - begin), kind);
        AddLiteral(kind, std::move(v), begin);
    }

    void Comment() {
        if (s_[i_] == '-') {
            while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            return;
        }
        const std::size_t start = i_;
        int depth = 0;
        while (i_ + 1 < s_.size()) {
            if (s_[i_] == '/' && s_[i_ + 1] == '*') {
                ++depth;
                i_ += 2;
            } else if (s_[i_] == '*' && s_[i_ + 1] == '/') {
                i_ += 2;
                if (--depth == 0) return;
            } else {
                ++i_;
            }
        }
        Unclosed(s_, start, "Missing end comment mark '*/'");
    }

    // <= >= <> != !< !> are one symbol each.
    void Symbol(std::size_t begin) {
        const char c = s_[i_];
        const char next = i_ + 1 < s_.size() ? s_[i_ + 1] : '\0';
        // A pair such as <> consumes two characters; every other byte becomes a one-character
        // symbol.
        const bool pair = (c == '<' && (next == '=' || next == '>')) || (c == '>' && next == '=') ||
                          (c == '!' && (next == '=' || next == '<' || next == '>'));
        i_ += pair ? 2 : 1;
        Emit(TokenKind::Symbol, begin);
    }

    // Handles what Run's fast path does not: comments, strings, numbers, quoted names, variables
    // and symbols.
    void Step() {
        const std::size_t begin = i_;
        const unsigned char c = static_cast<unsigned char>(s_[i_]);
        const unsigned char next = i_ + 1 < s_.size() ? static_cast<unsigned char>(s_[i_ + 1]) : 0;
        if (c <= ' ') {
            ++i_;
        } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
            Comment();
        } else if (c == '\'') {
            String(begin, begin, false);
        } else if ((c == 'N' || c == 'n') && next == '\'') {
            String(begin, begin + 1, true);
        } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            Number(begin);
        } else if (c == '[' || c == '"') {
            i_ = Closing(i_ + 1, c == '[' ? ']' : '"', "Unclosed quoted name") + 1;
            Emit(TokenKind::QuotedName, begin);
        } else if (c == '@') {
            // @@ starts a system variable and one @ a variable; the rest of the name runs over
            // Part characters, so @a$1 is one variable.
            const bool system = next == '@';
            i_ += system ? 2 : 1;
            while (i_ < s_.size() && ContinuesName(static_cast<unsigned char>(s_[i_]))) ++i_;
            Emit(system ? TokenKind::SystemVariable : TokenKind::Variable, begin);
        } else if (StartsName(c)) {
            while (i_ < s_.size() && ContinuesName(static_cast<unsigned char>(s_[i_]))) ++i_;
            Emit(TokenKind::Word, begin);
        } else {
            Symbol(begin);
        }
    }

    std::string_view s_;
    std::vector<Token>* tokens_;
    std::vector<Literal>& literals_;
    std::string& skeleton_;
    // i_ is the scan position; copied_ is where the next copy into the skeleton starts.
    std::size_t i_ = 0;
    std::size_t copied_ = 0;
};

}  // namespace

bool IsIdentifierStart(unsigned char c) {
    return StartsName(c);
}

bool IsIdentifierPart(unsigned char c) {
    return ContinuesName(c);
}

LexResult Lex(std::string_view text) {
    LexResult result;
    result.source = text;
    // Reserves roughly one token per four characters of text.
    result.tokens.reserve(text.size() / 4 + 4);
    Scanner(text, &result.tokens, result.literals, result.skeleton).Run();
    return result;
}

void LexLiterals(std::string_view text, std::vector<Literal>& literals, std::string& skeleton) {
    Scanner(text, nullptr, literals, skeleton).Run();
}

std::string_view TokenText(std::string_view source, const Token& token) {
    return source.substr(token.begin, token.end - token.begin);
}

// A quoted name loses its delimiters and each doubled closing delimiter, so [a]]b] gives a]b and
// "x""y" gives x"y; other tokens return their text unchanged.
std::string TokenName(std::string_view source, const Token& token) {
    std::string_view text = TokenText(source, token);
    if (token.kind != TokenKind::QuotedName) return std::string(text);
    const char close = text.front() == '[' ? ']' : '"';
    return Unescape(text.substr(1, text.size() - 2), close);
}

}  // namespace LumoBusiness63::Tsql
