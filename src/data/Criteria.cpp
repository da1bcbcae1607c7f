/*
 * Compiles a filter text such as [Qty] >= 5 AND Name LIKE 'ab*' against a list of field
 * definitions into a tree, then tests rows of values against it. The Lexer turns the text into
 * tokens that end with an End token. The Parser builds a tree of clauses joined by flat AND or OR
 * lists; it resolves each field name to its index and checks each literal against the field's
 * type, so errors surface at Compile. Evaluate walks the tree for each row, and a value that
 * cannot be compared, null or empty included, makes its clause false.
 */
#include "Criteria.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

enum class TokKind { Name, Op, Text, Number, Date, LParen, RParen, And, Or, End };

// pos is the byte offset where the token starts; number is set only for Number tokens, and op only
// for Op tokens.
struct Token {
    TokKind kind;
    std::string text;  // name, literal text, operator spelling
    Op op = Op::Eq;
    double number = 0.0;
    std::size_t pos = 0;
};

// Every parse error becomes an InvalidArgument LumoError that quotes the whole criterion.
[[noreturn]] void Fail(std::string_view criteria, const std::string& why) {
    throw LumoError(ErrorNumber::InvalidArgument,
                    "Invalid criterion \"" + std::string(criteria) + "\": " + why);
}

bool IsNameChar(unsigned char c) {
    // Any byte from 0x80 up counts, so a multibyte UTF-8 name lexes as one word. '.' is allowed,
    // so a qualified name such as t.Qty stays whole.
    return c >= 0x80 || std::isalnum(c) || c == '_' || c == '$' || c == '@' || c == '.';
}

class Lexer {
  public:
    explicit Lexer(std::string_view text) : s_(text) {}

    // The End token, placed at the text's length, lets the parser peek past the last real token
    // without bounds checks.
    std::vector<Token> Run() {
        std::vector<Token> out;
        for (;;) {
            SkipBlanks();
            if (i_ >= s_.size()) break;
            out.push_back(Next());
        }
        out.push_back(Token{TokKind::End, {}, Op::Eq, 0.0, s_.size()});
        return out;
    }

  private:
    void SkipBlanks() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
    }

    // Dispatches on the first character. A sign or '.' starts a number, and '$' starts one only
    // when a digit or '.' follows, so $5 is a number and $x is a name.
    Token Next() {
        const std::size_t start = i_;
        const char c = s_[i_];
        if (c == '(') return ++i_, Token{TokKind::LParen, "(", Op::Eq, 0, start};
        if (c == ')') return ++i_, Token{TokKind::RParen, ")", Op::Eq, 0, start};
        if (c == '=') return ++i_, Token{TokKind::Op, "=", Op::Eq, 0, start};
        if (c == '<' || c == '>') return Comparison(start);
        if (c == '[') return Bracketed(start);
        if (c == '\'') return Quoted(start);
        if (c == '#') return Hashed(start);
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
            (c == '$' && i_ + 1 < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[i_ + 1])) || s_[i_ + 1] == '.')))
            return NumberToken(start);
        if (IsNameChar(static_cast<unsigned char>(c))) return Word(start);
        Fail(s_, "unexpected character '" + std::string(1, c) + "' at position " +
                     std::to_string(start + 1));
    }

    // Reads <, >, <=, >= and <>; a '>' followed by '<' is two tokens.
    Token Comparison(std::size_t start) {
        const char c = s_[i_++];
        if (i_ < s_.size() && s_[i_] == '=') {
            ++i_;
            return Token{TokKind::Op, c == '<' ? "<=" : ">=", c == '<' ? Op::Le : Op::Ge, 0, start};
        }
        if (c == '<' && i_ < s_.size() && s_[i_] == '>') {
            ++i_;
            return Token{TokKind::Op, "<>", Op::Ne, 0, start};
        }
        return Token{TokKind::Op, std::string(1, c), c == '<' ? Op::Lt : Op::Gt, 0, start};
    }

    // Everything up to the first ']' is the name, spaces included, so [Unit Price] names one
    // field; brackets do not nest.
    Token Bracketed(std::size_t start) {
        const std::size_t close = s_.find(']', i_);
        if (close == std::string_view::npos) Fail(s_, "unclosed '['");
        std::string name(s_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        return Token{TokKind::Name, name, Op::Eq, 0, start};
    }

    // Two quotes in a row stand for one: 'O''Neil' gives O'Neil.
    Token Quoted(std::size_t start) {
        std::string text;
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) Fail(s_, "unclosed quote");
            if (s_[i_] == '\'') {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                    text += '\'';
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            text += s_[i_++];
        }
        return Token{TokKind::Text, text, Op::Eq, 0, start};
    }

    // The inner text is kept raw here; MakeLiteral later parses it as a date and fails if it is
    // not one.
    Token Hashed(std::size_t start) {
        const std::size_t close = s_.find('#', i_ + 1);
        if (close == std::string_view::npos) Fail(s_, "unclosed '#'");
        std::string inner(s_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        // #'text'# delimits a text that itself starts and ends with a quote.
        if (inner.size() >= 2 && inner.front() == '\'' && inner.back() == '\'')
            return Token{TokKind::Text, inner, Op::Eq, 0, start};
        return Token{TokKind::Date, inner, Op::Eq, 0, start};
    }

    // A number runs to the next space, tab or parenthesis, and the whole run must parse: in 5) the
    // run stops before ')'.
    Token NumberToken(std::size_t start) {
        std::size_t j = i_;
        while (j < s_.size() && !(s_[j] == ' ' || s_[j] == '\t' || s_[j] == ')' || s_[j] == '('))
            ++j;
        std::string raw(s_.substr(i_, j - i_));
        auto v = ParseNumber(raw);
        if (!v) Fail(s_, "'" + raw + "' is not a number");
        i_ = j;
        return Token{TokKind::Number, raw, Op::Eq, *v, start};
    }

    // Keywords are matched without regard to case, so and, AND and And all join clauses. Any other
    // word is a field name, null included.
    Token Word(std::size_t start) {
        std::size_t j = i_;
        while (j < s_.size() && IsNameChar(static_cast<unsigned char>(s_[j]))) ++j;
        std::string w(s_.substr(i_, j - i_));
        i_ = j;
        const std::string lower = ToLowerAscii(w);
        if (lower == "and") return Token{TokKind::And, w, Op::Eq, 0, start};
        if (lower == "or") return Token{TokKind::Or, w, Op::Eq, 0, start};
        if (lower == "like") return Token{TokKind::Op, w, Op::Like, 0, start};
        return Token{TokKind::Name, w, Op::Eq, 0, start};
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// How a LIKE pattern matches once its wildcards are stripped: 'ab' exactly, 'ab*' as a prefix,
// '*ab*' as a substring, and '*' any value that is not null or empty.
enum class LikeShape { Exact, Prefix, Contains, All };

// Holds every reading of a value that a comparison might need, computed once at compile time; a
// text literal also keeps its number and date readings when it has them.
struct Literal {
    enum class Kind { Text, Number, Date } kind;
    std::string text;
    double number = 0.0;
    std::optional<double> textAsNumber;  // a text literal read as a number
    std::optional<DateTime> date;        // a date literal, or a text literal read as a date
    LikeShape like = LikeShape::Exact;
    std::string likeBody;  // the pattern without its wildcards
};

bool IsWildcard(char c) {
    return c == '*' || c == '%';
}

}  // namespace

// A clause holds a field index, an operator and a literal; And and Or nodes own their parts.
struct Criteria::Node {
    enum class Kind { Clause, And, Or } kind = Kind::Clause;
    // clause
    int field = -1;
    Op op = Op::Eq;
    Literal literal{};
    // and / or: the clauses or groups joined, in order (a chain stays flat, however long)
    std::vector<std::unique_ptr<Node>> parts;
    bool orGroup = false;  // a parenthesised group whose top level joins by OR
};

namespace {

// Groups in parentheses deeper than this are refused: a criterion is a few clauses, and the
// parser must not run out of stack on any text.
constexpr int MaxGroupNesting = 100;

// Recursive descent over the token list: Expression handles AND/OR chains, Unit handles
// parentheses, and Clause handles field, operator, value. Tokens are returned by reference into
// toks_, which is never changed after construction.
class Parser {
  public:
    Parser(std::string_view text, const std::vector<FieldDef>& fields)
        : text_(text), fields_(fields), toks_(Lexer(text).Run()) {}

    // singleClause refuses anything but one comparison.
    std::unique_ptr<Criteria::Node> ParseAll(bool singleClause) {
        auto node = Expression();
        if (Peek().kind != TokKind::End) Fail(text_, "unexpected '" + Peek().text + "'");
        if (singleClause && node->kind != Criteria::Node::Kind::Clause)
            Fail(text_, "a search takes a single comparison on one field");
        return node;
    }

  private:
    const Token& Peek() const { return toks_[k_]; }
    const Token& Take() { return toks_[k_++]; }

    // A node counts as having OR at its top if it is an Or chain or a parenthesised OR group.
    static bool HasTopLevelOr(const Criteria::Node& n) {
        return n.kind == Criteria::Node::Kind::Or || n.orGroup;
    }

    // AND and OR have no precedence, so AND next to an OR is refused: A OR B AND C fails, and so
    // does (A OR B) AND C because the group keeps its OR. A AND B OR C is accepted and becomes
    // Or(And(A,B), C).
    std::unique_ptr<Criteria::Node> Expression() {
        auto left = Unit();
        bool leftHasOr = HasTopLevelOr(*left);
        while (Peek().kind == TokKind::And || Peek().kind == TokKind::Or) {
            const bool isAnd = Take().kind == TokKind::And;
            auto right = Unit();
            if (isAnd && (leftHasOr || HasTopLevelOr(*right)))
                Fail(text_,
                     "clauses joined by OR cannot be joined to another clause by AND; "
                     "write (A AND C) OR (B AND C)");
            const auto kind = isAnd ? Criteria::Node::Kind::And : Criteria::Node::Kind::Or;
            // A chain of the same joiner is extended in place, so A OR B OR C is one Or node with
            // three parts. A parenthesised OR group is wrapped instead of extended, which keeps
            // its parts apart.
            if (left->kind != kind || left->orGroup) {
                auto node = std::make_unique<Criteria::Node>();
                node->kind = kind;
                node->parts.push_back(std::move(left));
                left = std::move(node);
            }
            left->parts.push_back(std::move(right));
            if (!isAnd) leftHasOr = true;
        }
        return left;
    }

    std::unique_ptr<Criteria::Node> Unit() {
        if (Peek().kind == TokKind::LParen) {
            Take();
            // The depth count bounds the recursion, since each '(' nests one more Expression call.
            if (++depth_ > MaxGroupNesting) Fail(text_, "the groups are nested too deeply");
            auto inner = Expression();
            --depth_;
            if (Take().kind != TokKind::RParen) Fail(text_, "missing ')'");
            // Only an OR group is marked; a bracketed AND chain is used as if unbracketed, so (A
            // AND B) AND C becomes one And with three parts.
            if (inner->kind == Criteria::Node::Kind::Or) inner->orGroup = true;
            return inner;
        }
        return Clause();
    }

    std::unique_ptr<Criteria::Node> Clause() {
        const Token& name = Take();
        if (name.kind != TokKind::Name)
            Fail(text_, name.kind == TokKind::End
                            ? "a comparison is missing"
                            : "expected a field name before '" + name.text + "'");
        // Field names are matched without regard to case; if two definitions differ only in case,
        // the first wins.
        int field = FindField(name.text);
        if (field < 0) Fail(text_, "unknown field '" + name.text + "'");
        const Token& op = Take();
        if (op.kind != TokKind::Op)
            Fail(text_, "expected one of = <> < > <= >= LIKE after '" + name.text + "'");
        const Token& value = Take();
        auto node = std::make_unique<Criteria::Node>();
        node->field = field;
        node->op = op.op;
        node->literal = MakeLiteral(value, fields_[static_cast<std::size_t>(field)], op.op);
        return node;
    }

    int FindField(const std::string& name) const {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (EqualsNoCase(fields_[i].name, name)) return static_cast<int>(i);
        return -1;
    }

    // A text literal that reads as neither a number nor a date keeps both of those readings empty.
    // A name in value position fails, with a plainer message when it is null.
    Literal MakeLiteral(const Token& t, const FieldDef& field, Op op) {
        Literal lit{};
        switch (t.kind) {
            case TokKind::Text:
                lit.kind = Literal::Kind::Text;
                lit.text = t.text;
                lit.textAsNumber = ParseNumber(t.text);
                lit.date = DateTime::Parse(t.text);
                break;
            case TokKind::Number:
                lit.kind = Literal::Kind::Number;
                lit.number = t.number;
                lit.text = t.text;
                break;
            case TokKind::Date: {
                lit.kind = Literal::Kind::Date;
                lit.text = t.text;
                lit.date = DateTime::Parse(t.text);
                if (!lit.date) Fail(text_, "#" + t.text + "# is not a date");
                break;
            }
            case TokKind::Name:
                if (EqualsNoCase(t.text, "null")) Fail(text_, "a value cannot be null");
                Fail(text_, "expected a value after the operator, found '" + t.text + "'");
            case TokKind::End:
                Fail(text_, "a value is missing after the operator");
            default:
                Fail(text_, "expected a value, found '" + t.text + "'");
        }
        CheckTypes(lit, field);
        if (op == Op::Like) ShapeLike(lit);
        return lit;
    }

    // A mismatch is reported by Compile as CriteriaMismatch, before any row is tested. Numeric and
    // boolean fields take numbers and texts that read as numbers, and a boolean field also takes
    // 'true' or 'false'. Date fields take # dates and texts that read as dates. Other field types
    // accept any literal.
    void CheckTypes(const Literal& lit, const FieldDef& field) {
        const auto mismatch = [&] {
            throw LumoError(ErrorNumber::CriteriaMismatch,
                            "Invalid criterion \"" + std::string(text_) + "\": the value '" +
                                lit.text + "' cannot be compared with field '" + field.name + "'");
        };
        if (IsNumericType(field.type) || field.type == DataType::Boolean) {
            if (lit.kind == Literal::Kind::Date) mismatch();
            if (lit.kind == Literal::Kind::Text && !lit.textAsNumber &&
                !(field.type == DataType::Boolean &&
                  (EqualsNoCase(lit.text, "true") || EqualsNoCase(lit.text, "false"))))
                mismatch();
        } else if (IsDateType(field.type)) {
            if (lit.kind == Literal::Kind::Number || !lit.date) mismatch();
        }
    }

    // Strips one wildcard from each end and refuses any left inside. '*ab' alone is refused;
    // '*ab*' becomes Contains ab, 'ab%' becomes Prefix ab, and '*' or '**' becomes All.
    void ShapeLike(Literal& lit) {
        if (lit.kind != Literal::Kind::Text) Fail(text_, "LIKE needs a quoted pattern");
        std::string body = lit.text;
        const bool lead = !body.empty() && IsWildcard(body.front());
        if (lead) body.erase(0, 1);
        const bool trail = !body.empty() && IsWildcard(body.back());
        if (trail) body.pop_back();
        for (char c : body)
            if (IsWildcard(c))
                Fail(text_, "a wildcard may stand only at the end or at both ends of a pattern");
        if (lead && !trail && !body.empty())
            Fail(text_, "a wildcard may stand only at the end or at both ends of a pattern");
        lit.likeBody = body;
        if (body.empty() && (lead || trail))
            lit.like = LikeShape::All;
        else if (lead)
            lit.like = LikeShape::Contains;
        else if (trail)
            lit.like = LikeShape::Prefix;
        else
            lit.like = LikeShape::Exact;
    }

    std::string_view text_;
    const std::vector<FieldDef>& fields_;
    std::vector<Token> toks_;
    std::size_t k_ = 0;
    int depth_ = 0;
};

int Sign(double a, double b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// Compares a record value with a literal; nothing when they cannot be compared.
std::optional<int> CompareWith(const Value& v, const Literal& lit) {
    // A text value is compared as a number when the literal is a number and the text parses, and
    // otherwise as text without case. A text that is not a date never matches a date literal.
    switch (v.GetKind()) {
        case Value::Kind::Empty:
        case Value::Kind::Null:
            return std::nullopt;
        case Value::Kind::Text: {
            const std::string& s = v.AsText();
            if (lit.kind == Literal::Kind::Number) {
                if (auto n = ParseNumber(s)) return Sign(*n, lit.number);
                return CompareTextNoCase(s, lit.text);
            }
            if (lit.kind == Literal::Kind::Date) {
                if (auto d = DateTime::Parse(s))
                    return *d < *lit.date ? -1 : *d > *lit.date ? 1 : 0;
                return std::nullopt;
            }
            return CompareTextNoCase(s, lit.text);
        }
        case Value::Kind::Date: {
            // A number literal, or a text that did not read as a date, has no date, so it cannot
            // be compared with a date value.
            if (!lit.date) return std::nullopt;
            const DateTime& d = v.AsDate();
            return d < *lit.date ? -1 : d > *lit.date ? 1 : 0;
        }
        case Value::Kind::Boolean:
            // Against 'true' or 'false', false ranks below true. Other literals fall through to
            // the boolean's numeric value.
            if (lit.kind == Literal::Kind::Text && !lit.textAsNumber) {
                if (EqualsNoCase(lit.text, "true")) return v.AsBoolean() ? 0 : -1;
                if (EqualsNoCase(lit.text, "false")) return v.AsBoolean() ? 1 : 0;
                return std::nullopt;
            }
            [[fallthrough]];
        default: {
            const double n = v.Number();
            if (lit.kind == Literal::Kind::Number) return Sign(n, lit.number);
            if (lit.kind == Literal::Kind::Text && lit.textAsNumber)
                return Sign(n, *lit.textAsNumber);
            return std::nullopt;
        }
    }
}

// Both sides are lowered with ASCII rules, so case folding applies only to A to Z; a value that is
// not text is matched on its Text() form.
bool MatchLike(const Value& v, const Literal& lit) {
    if (v.IsNullOrEmpty()) return false;
    const std::string text = ToLowerAscii(v.Text());
    const std::string body = ToLowerAscii(lit.likeBody);
    switch (lit.like) {
        case LikeShape::All:
            return true;
        case LikeShape::Exact:
            return CompareTextNoCase(text, body) == 0;
        case LikeShape::Prefix:
            return text.compare(0, body.size(), body) == 0;
        case LikeShape::Contains:
            return text.find(body) != std::string::npos;
    }
    return false;
}

// AND and OR stop early through all_of and any_of; the parser always gives them at least two
// parts.
bool Evaluate(const Criteria::Node& n, const std::vector<Value>& row) {
    switch (n.kind) {
        case Criteria::Node::Kind::And:
            return std::all_of(n.parts.begin(), n.parts.end(),
                               [&](const auto& p) { return Evaluate(*p, row); });
        case Criteria::Node::Kind::Or:
            return std::any_of(n.parts.begin(), n.parts.end(),
                               [&](const auto& p) { return Evaluate(*p, row); });
        case Criteria::Node::Kind::Clause:
            break;
    }
    // The field index was resolved at compile time, so the row must be laid out as the field list
    // given to Compile.
    const Value& v = row[static_cast<std::size_t>(n.field)];
    if (n.op == Op::Like) return MatchLike(v, n.literal);
    const auto c = CompareWith(v, n.literal);
    // A value that cannot be compared fails every operator, <> included, so a null field never
    // matches Qty <> 5.
    if (!c) return false;
    switch (n.op) {
        case Op::Eq:
            return *c == 0;
        case Op::Ne:
            return *c != 0;
        case Op::Lt:
            return *c < 0;
        case Op::Gt:
            return *c > 0;
        case Op::Le:
            return *c <= 0;
        case Op::Ge:
            return *c >= 0;
        case Op::Like:
            break;
    }
    return false;
}

}  // namespace

// All parsing happens here, and a bad text throws before anything is returned. The field list is
// read only while parsing; the result keeps field indexes, not the definitions.
std::shared_ptr<Criteria> Criteria::Compile(std::string_view text,
                                            const std::vector<FieldDef>& fields,
                                            bool singleClause) {
    auto c = std::shared_ptr<Criteria>(new Criteria);
    c->root_ = Parser(text, fields).ParseAll(singleClause);
    return c;
}

bool Criteria::Matches(const std::vector<Value>& row) const {
    return Evaluate(*root_, row);
}

// Gives the field index and literal text only when the whole criterion is one = clause with a
// quoted text; a number, a date, another operator or any AND/OR gives nothing.
std::optional<std::pair<int, std::string>> Criteria::TextEquality() const {
    const Node& n = *root_;
    if (n.kind != Node::Kind::Clause || n.op != Op::Eq || n.literal.kind != Literal::Kind::Text)
        return std::nullopt;
    return std::make_pair(n.field, n.literal.text);
}

// Defined here, where Node is a complete type, so root_ can be destroyed.
Criteria::~Criteria() = default;

}  // namespace LumoBusiness63
