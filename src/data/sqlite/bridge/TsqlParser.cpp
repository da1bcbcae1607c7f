/*
 * Turns the tokens of one lexed T-SQL batch into a tree of statements and expressions by recursive
 * descent. Parse builds a Parser over a LexResult. The Parser walks the token vector with a single
 * cursor and picks each statement's method from its leading keyword. Expressions descend through
 * OR, AND, NOT, predicates, additive, multiplicative, unary and primary levels, from loosest to
 * tightest binding. The parser holds the LexResult by reference and keeps only the cursor, the
 * start of the current statement and two nesting counters. Failures are thrown as LumoError:
 * syntax errors quote the whole batch, refused constructs quote the rest of the batch from the
 * current statement, and excess nesting raises server error 191.
 */
#include "TsqlParser.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "LumoBusiness63/data/LumoError.h"
#include "ServerError.h"

namespace LumoBusiness63::Tsql {

// Joins the parts with dots and adds no quotes, so an empty middle part shows as a double dot:
// {"db", "", "t"} gives "db..t".
std::string ObjectName::Text() const {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "." : "") + parts[i];
    return out;
}

// Any negative argument prints as "max", which is how Type records MAX. For example base "varchar"
// with args {-1} gives "varchar(max)", and "decimal" with {18, 4} gives "decimal(18,4)".
std::string TypeName::Text() const {
    std::string out = base;
    if (args.empty()) return out;
    out += "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        out += (i ? "," : "") + (args[i] < 0 ? std::string("max") : std::to_string(args[i]));
    return out + ")";
}

namespace {

// Words that Name and AtName refuse as plain identifiers, compared without regard to case through
// InList. Because JOIN keywords, FROM, WHERE and the like are listed here, they end an alias or an
// argument list instead of being taken as a name. The same word written as a quoted name is still
// accepted.
constexpr std::string_view ReservedWords[] = {
    "ADD",        "ALL",
    "ALTER",      "AND",
    "ANY",        "AS",
    "ASC",        "BACKUP",
    "BEGIN",      "BETWEEN",
    "BREAK",      "BY",
    "CASCADE",    "CASE",
    "CHECK",      "CLOSE",
    "CLUSTERED",  "COLLATE",
    "COLUMN",     "COMMIT",
    "COMPUTE",    "CONSTRAINT",
    "CONTINUE",   "CREATE",
    "CROSS",      "CURRENT_TIMESTAMP",
    "CURSOR",     "DEALLOCATE",
    "DECLARE",    "DEFAULT",
    "DELETE",     "DESC",
    "DISTINCT",   "DROP",
    "ELSE",       "END",
    "ESCAPE",     "EXCEPT",
    "EXEC",       "EXECUTE",
    "EXISTS",     "FETCH",
    "FOR",        "FOREIGN",
    "FROM",       "FULL",
    "GOTO",       "GRANT",
    "GROUP",      "HAVING",
    "IDENTITY",   "IF",
    "IN",         "INDEX",
    "INNER",      "INSERT",
    "INTERSECT",  "INTO",
    "IS",         "JOIN",
    "KEY",        "LEFT",
    "LIKE",       "MERGE",
    "NOT",        "NULL",
    "OF",         "OFF",
    "ON",         "OPEN",
    "OPTION",     "OR",
    "ORDER",      "OUTER",
    "PERCENT",    "PRIMARY",
    "PRINT",      "PROC",
    "PROCEDURE",  "RAISERROR",
    "REFERENCES", "RESTORE",
    "RETURN",     "RIGHT",
    "ROLLBACK",   "SELECT",
    "SET",        "TABLE",
    "THEN",       "TOP",
    "TRAN",       "TRANSACTION",
    "TRUNCATE",   "UNION",
    "UNIQUE",     "UPDATE",
    "USE",        "VALUES",
    "VIEW",       "WHEN",
    "WHERE",      "WHILE",
};

// Words that open a statement. AtExpressionStart uses them so that RETURN followed by a new
// statement on the next line takes no value.
constexpr std::string_view StatementWords[] = {
    "SELECT", "INSERT", "UPDATE", "DELETE",   "TRUNCATE", "CREATE",  "DROP",  "ALTER",
    "IF",     "ELSE",   "BEGIN",  "END",      "DECLARE",  "SET",     "EXEC",  "EXECUTE",
    "GOTO",   "RETURN", "COMMIT", "ROLLBACK", "BACKUP",   "RESTORE", "PRINT", "WHILE",
};

// Hint words recognised inside a bare parenthesised group after a table name. Only a group whose
// first word is one of these is skipped as a hint; the WITH ( ... ) form is skipped whatever it
// holds.
constexpr std::string_view TableHints[] = {
    "NOLOCK",   "READUNCOMMITTED", "UPDLOCK",  "HOLDLOCK", "ROWLOCK", "TABLOCK",
    "TABLOCKX", "PAGLOCK",         "READPAST", "XLOCK",    "NOWAIT",  "READCOMMITTED",
};

// Linear scan that compares without regard to case. The list may be any range whose elements
// convert to string_view.
bool InList(std::string_view word, const auto& list) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](std::string_view w) { return EqualsNoCase(w, word); });
}

// Variables, labels, type names and date parts are stored through this. The same name written in
// different case therefore yields the same string, so a GOTO can match its label.
std::string Lower(std::string_view s) {
    return ToLowerAscii(s);
}

// Expressions and queries nested deeper than this are refused, and statements (IF, ELSE IF,
// BEGIN ... END) nested deeper than the second: the parser, the translation and SQLite all work
// recursively and must not run out of stack on any text.
constexpr int MaxNesting = 64;
constexpr int MaxStatementNesting = 256;
// Operands of one chain of operators (a + b + ..., a AND b AND ...); SQLite takes no deeper
// expression.
constexpr int MaxChain = 1000;

// Single-use parser over one LexResult. Each parsing method either consumes the tokens of its
// construct and returns a node, or throws. No method backtracks after a failure, so one error ends
// the whole parse.
class Parser {
  public:
    // Requires a token vector that ends with an End token. Peek and Next index from size() - 1 and
    // would misbehave on an empty vector.
    explicit Parser(const LexResult& lex) : lx_(lex), src_(lex.source) {}

    // Runs of semicolons between statements are skipped as empty statements. Only the first
    // statement of the batch gets first = true, so only it may call a procedure by its bare name.
    // For example "Save 1, 2" is an EXEC when it opens the batch and a syntax error anywhere
    // later.
    Batch ParseBatch() {
        Batch batch;
        bool first = true;
        for (;;) {
            while (AcceptSymbol(";")) {
            }
            if (Peek().kind == TokenKind::End) break;
            batch.statements.push_back(Statement(first));
            first = false;
        }
        return batch;
    }

  private:
    // ---- tokens ---------------------------------------------------------------------------

    const Token& Peek(std::size_t ahead = 0) const {
        // Lookahead past the end is clamped to the final End token. Any ahead value therefore
        // returns a valid token, and reading far ahead near the end sees End.
        const std::size_t i = std::min(pos_ + ahead, lx_.tokens.size() - 1);
        return lx_.tokens[i];
    }
    const Token& Next() {
        const Token& t = Peek();
        // The cursor never moves past End, so calling Next at the end keeps returning the End
        // token. Loops that meet End stop only by Fail or by an explicit End test. The returned
        // reference stays valid because the token vector is never modified.
        if (pos_ < lx_.tokens.size() - 1) ++pos_;
        return t;
    }
    std::string_view Text(const Token& t) const { return TokenText(src_, t); }
    // Only Word tokens can match a keyword, so a quoted [SELECT] or "END" is never treated as a
    // keyword.
    bool IsWord(const Token& t, std::string_view kw) const {
        return t.kind == TokenKind::Word && EqualsNoCase(Text(t), kw);
    }
    bool AtWord(std::string_view kw, std::size_t ahead = 0) const {
        return IsWord(Peek(ahead), kw);
    }
    bool AcceptWord(std::string_view kw) {
        if (!AtWord(kw)) return false;
        Next();
        return true;
    }
    void ExpectWord(std::string_view kw) {
        // The error names the token that was found instead of the keyword that was expected.
        if (!AcceptWord(kw)) Fail(Peek());
    }
    bool AtSymbol(std::string_view s, std::size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == TokenKind::Symbol && Text(t) == s;
    }
    bool AcceptSymbol(std::string_view s) {
        if (!AtSymbol(s)) return false;
        Next();
        return true;
    }
    void ExpectSymbol(std::string_view s) {
        if (!AcceptSymbol(s)) Fail(Peek());
    }
    bool IsReserved(const Token& t) const {
        return t.kind == TokenKind::Word && IsReservedWord(Text(t));
    }
    // A word followed by ':' defines a label such as "retry:". AtName excludes it, so the label is
    // not taken as an alias, an argument or a bare procedure name ending the previous statement.
    bool IsLabelAhead(std::size_t ahead = 0) const {
        return Peek(ahead).kind == TokenKind::Word && AtSymbol(":", ahead + 1);
    }
    //! A plain name: a quoted name, or a word that is neither reserved nor a label.
    bool AtName(std::size_t ahead = 0) const {
        // A quoted name is a name even when its text is a reserved word.
        const Token& t = Peek(ahead);
        if (t.kind == TokenKind::QuotedName) return true;
        return t.kind == TokenKind::Word && !IsReserved(t) && !IsLabelAhead(ahead);
    }

    // Returns everything from the current statement's first token to the end of the batch, not
    // only up to the cursor. Trailing bytes at or below the space character are trimmed.
    std::string StatementSoFar() const {
        std::string_view rest = src_.substr(stmtBegin_);
        while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ')
            rest.remove_suffix(1);
        return std::string(rest);
    }

    // The message quotes the offending token, or says "the end of the batch", and then appends the
    // entire batch with trailing whitespace and control bytes removed.
    [[noreturn]] void Fail(const Token& at) const {
        const std::string near =
            at.kind == TokenKind::End ? "the end of the batch" : "'" + std::string(Text(at)) + "'";
        std::string_view batch = src_;
        while (!batch.empty() && static_cast<unsigned char>(batch.back()) <= ' ')
            batch.remove_suffix(1);
        throw LumoError(ErrorNumber::SyntaxError, "Incorrect syntax near " + near +
                                                      ". [statement: " + std::string(batch) + "]");
    }

    [[noreturn]] void Unsupported(const std::string& what) const {
        throw LumoError(ErrorNumber::NotSupported, "The embedded engine does not support " + what +
                                                       ". [statement: " + StatementSoFar() + "]");
    }

    // Takes its number and text from ServerError 191. It appends at most the first 200 bytes of
    // the batch and marks a cut with " ...".
    [[noreturn]] void TooDeep() const {
        std::string_view batch = src_.substr(0, std::min<std::size_t>(src_.size(), 200));
        const LumoError error =
            ServerError(191,
                        "Some part of your SQL statement is nested too deeply. Rewrite the "
                        "query or break it up into smaller queries.");
        throw LumoError(error.Number(), error.Description() + " [statement: " + std::string(batch) +
                                            (batch.size() < src_.size() ? " ...]" : "]"));
    }

    //! One level of nesting for as long as it lives.
    struct Nested {
        // Picks the statement counter or the expression counter and raises it. When the limit is
        // passed it lowers the counter before throwing, because a destructor does not run for an
        // object whose constructor threw. With MaxNesting at 64, the 65th nested Expression, NOT,
        // unary sign or query throws.
        explicit Nested(Parser& parser, bool statement = false)
            : p(parser), depth(statement ? parser.statementDepth_ : parser.depth_) {
            if (++depth > (statement ? MaxStatementNesting : MaxNesting)) {
                --depth;
                p.TooDeep();
            }
        }
        ~Nested() { --depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        const Parser& p;
        int& depth;
    };

    // Each loop starts at one operand and counts again before every further operator. The 999th
    // operator raises the count to 1000 and throws, so a chain of 999 operands is the longest
    // accepted. Each precedence level counts its own chain, with a fresh count per call.
    void CountChain(int& operands) const {
        if (++operands >= MaxChain) TooDeep();
    }

    // Reads a single unqualified name; a following dot is left for the caller.
    std::string NameToken() {
        if (!AtName()) Fail(Peek());
        return TokenName(src_, Next());
    }

    // ---- statements -----------------------------------------------------------------------

    StmtPtr Statement(bool first) {
        // stmtBegin_ is saved and restored because statements nested in IF, BEGIN ... END or a
        // procedure body overwrite it. Without the restore, errors raised after a nested statement
        // would quote from the wrong place.
        const Nested nested(*this, true);
        const std::size_t savedBegin = stmtBegin_;
        stmtBegin_ = Peek().begin;
        StmtPtr stmt = StatementBody(first);
        stmt->begin = static_cast<std::uint32_t>(stmtBegin_);
        // end is the end offset of the last consumed token. Semicolons not yet accepted are
        // excluded, so StatementText returns the statement without its terminator.
        stmt->end = pos_ > 0 ? lx_.tokens[pos_ - 1].end : stmt->begin;
        stmtBegin_ = savedBegin;
        return stmt;
    }

    // The label test runs first, so any word followed by ':' is a label, even a keyword. WHILE,
    // WITH and USE are refused by name. Any other word falls through to the bare procedure call,
    // which is allowed only for the first statement, or else to a syntax error.
    StmtPtr StatementBody(bool first) {
        const Token& t = Peek();
        if (IsLabelAhead()) return Label();
        if (t.kind == TokenKind::Word) {
            const std::string word = ToUpperAscii(Text(t));
            if (word == "SELECT") return SelectStatement();
            if (word == "INSERT") return Insert();
            if (word == "UPDATE") return Update();
            if (word == "DELETE") return Delete();
            if (word == "TRUNCATE") return Truncate();
            if (word == "CREATE") return Create();
            if (word == "DROP") return Drop();
            if (word == "ALTER") return Alter();
            if (word == "IF") return If();
            if (word == "BEGIN") return Begin();
            if (word == "DECLARE") return Declare();
            if (word == "SET") return Set();
            if (word == "EXEC" || word == "EXECUTE") return Exec(true);
            if (word == "GOTO") return Goto();
            if (word == "RETURN") return Return();
            if (word == "COMMIT") return Transaction<CommitStmt>();
            if (word == "ROLLBACK") return Transaction<RollbackStmt>();
            if (word == "BACKUP" || word == "RESTORE") return Device(word == "BACKUP");
            if (word == "PRINT") return Print();
            if (word == "WHILE") Unsupported("WHILE loops");
            if (word == "WITH") Unsupported("common table expressions (WITH)");
            if (word == "USE") Unsupported("USE (open a connection to the other database)");
        }
        if (first && AtName()) return Exec(false);
        Fail(t);
    }

    // IsLabelAhead has already guaranteed the colon. The label name is lower-cased so it matches
    // the form that Goto stores.
    StmtPtr Label() {
        auto s = std::make_unique<LabelStmt>();
        s->label = Lower(Text(Next()));
        Next();  // ':'
        return s;
    }

    // Only a statement-level SELECT may carry INTO; every nested query passes false.
    StmtPtr SelectStatement() {
        auto s = std::make_unique<SelectStmt>();
        s->select = SelectQuery(true);
        return s;
    }

    // INTO is optional, as in "INSERT t VALUES (1)". A '(' after the target opens a column list
    // unless SELECT follows it, in which case it opens a parenthesised query. VALUES may list
    // several rows: "VALUES (1, 'a'), (2, 'b')" gives two rows of two expressions each.
    StmtPtr Insert() {
        Next();
        auto s = std::make_unique<InsertStmt>();
        AcceptWord("INTO");
        s->target = Name();
        if (AtSymbol("(") && !AtWord("SELECT", 1)) {
            Next();
            do s->columns.push_back(NameToken());
            while (AcceptSymbol(","));
            ExpectSymbol(")");
        }
        if (AcceptWord("VALUES")) {
            do {
                ExpectSymbol("(");
                std::vector<ExprPtr> row;
                do row.push_back(Expression());
                while (AcceptSymbol(","));
                ExpectSymbol(")");
                s->rows.push_back(std::move(row));
            } while (AcceptSymbol(","));
        } else if (AtWord("SELECT")) {
            s->select = SelectQuery(false);
        } else if (AtSymbol("(") && AtWord("SELECT", 1)) {
            Next();
            s->select = SelectQuery(false);
            ExpectSymbol(")");
        } else if (AcceptWord("DEFAULT")) {
            ExpectWord("VALUES");
            s->defaultValues = true;
        } else if (AtWord("EXEC") || AtWord("EXECUTE")) {
            Unsupported("INSERT ... EXECUTE");
        } else {
            Fail(Peek());
        }
        return s;
    }

    // TOP is refused before anything is built. Table hints between the target and SET are skipped.
    // The optional FROM adds join sources, as in "UPDATE t SET a = u.b FROM t JOIN u ON ...".
    StmtPtr Update() {
        Next();
        if (AtWord("TOP")) Unsupported("UPDATE TOP");
        auto s = std::make_unique<UpdateStmt>();
        s->target = Name();
        SkipTableHints();
        ExpectWord("SET");
        do s->assignments.push_back(SetAssignment());
        while (AcceptSymbol(","));
        if (AcceptWord("FROM")) s->from = FromList();
        if (AcceptWord("WHERE")) s->where = Expression();
        return s;
    }

    // SET @v = expr inside UPDATE assigns a variable. The compound form "@v = column = expr" is
    // recognised by a name followed by a second '=' and refused.
    Assignment SetAssignment() {
        Assignment a;
        if (Peek().kind == TokenKind::Variable) {
            a.variable = Lower(Text(Next()));
            ExpectSymbol("=");
            if (AtName() && AtSymbol("=", 1)) Unsupported("SET @variable = column = expression");
        } else {
            ObjectName column = Name();
            a.column = column.Name();
            ExpectSymbol("=");
        }
        a.value = Expression();
        return a;
    }

    // Both "DELETE t" and "DELETE FROM t" name the target. A second FROM then introduces sources,
    // as in "DELETE FROM t FROM t JOIN u ON t.k = u.k WHERE ...".
    StmtPtr Delete() {
        Next();
        if (AtWord("TOP")) Unsupported("DELETE TOP");
        auto s = std::make_unique<DeleteStmt>();
        AcceptWord("FROM");
        s->target = Name();
        SkipTableHints();
        if (AcceptWord("FROM")) s->from = FromList();
        if (AcceptWord("WHERE")) s->where = Expression();
        return s;
    }

    // The TABLE keyword is required; "TRUNCATE t" is a syntax error.
    StmtPtr Truncate() {
        Next();
        ExpectWord("TABLE");
        auto s = std::make_unique<TruncateStmt>();
        s->table = Name();
        return s;
    }

    // UNIQUE and CLUSTERED or NONCLUSTERED lead only to INDEX, so "CREATE UNIQUE NONCLUSTERED
    // INDEX ix ON t (a)" gives a unique index, while "CREATE UNIQUE TABLE" fails at TABLE. PROC is
    // tested with AtWord and not consumed, because CreateProcedure consumes that word itself.
    StmtPtr Create() {
        Next();
        if (AcceptWord("TABLE")) return CreateTable();
        if (AcceptWord("VIEW")) return CreateView();
        if (AtWord("PROC") || AtWord("PROCEDURE")) return CreateProcedure(false);
        bool unique = AcceptWord("UNIQUE");
        if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
        if (AcceptWord("INDEX")) return CreateIndex(unique);
        if (AtWord("FUNCTION") || AtWord("TRIGGER"))
            Unsupported("CREATE " + std::string(Text(Peek())));
        Fail(Peek());
    }

    // The filegroup after ON and the TEXTIMAGE_ON target are each skipped as one token of any kind
    // and are not recorded.
    StmtPtr CreateTable() {
        auto s = std::make_unique<CreateTableStmt>();
        s->name = Name();
        ExpectSymbol("(");
        do TableElement(*s);
        while (AcceptSymbol(","));
        ExpectSymbol(")");
        if (AcceptWord("ON")) Next();  // file group
        if (AcceptWord("TEXTIMAGE_ON")) Next();
        return s;
    }

    // Used for key and index column lists. ASC and DESC are accepted and dropped, so the sort
    // direction of a key column is not kept.
    std::vector<std::string> ColumnList() {
        std::vector<std::string> columns;
        ExpectSymbol("(");
        do {
            columns.push_back(NameToken());
            if (!AcceptWord("ASC")) AcceptWord("DESC");
        } while (AcceptSymbol(","));
        ExpectSymbol(")");
        return columns;
    }

    // Constraint names are read and discarded. A table-level PRIMARY KEY assigns primaryKey, so a
    // second one replaces the first, while UNIQUE lists accumulate. Anything not starting a
    // PRIMARY KEY or UNIQUE constraint, and not refused here, is parsed as a column definition.
    void TableElement(CreateTableStmt& table) {
        if (AcceptWord("CONSTRAINT")) NameToken();
        if (AcceptWord("PRIMARY")) {
            ExpectWord("KEY");
            if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
            table.primaryKey = ColumnList();
            return;
        }
        if (AcceptWord("UNIQUE")) {
            if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
            table.uniques.push_back(ColumnList());
            return;
        }
        if (AtWord("FOREIGN") || AtWord("CHECK"))
            Unsupported("table constraints other than PRIMARY KEY and UNIQUE");
        table.columns.push_back(Column());
    }

    // Column attributes may come in any order and may repeat. NULL is accepted and ignored, so
    // "NOT NULL NULL" still leaves notNull set. The loop returns at the first unrecognised token,
    // normally the ',' or ')' the caller expects. IDENTITY without parentheses leaves seed and
    // increment at their ColumnDef defaults.
    ColumnDef Column() {
        ColumnDef c;
        c.name = NameToken();
        c.type = Type();
        for (;;) {
            if (AcceptWord("NULL")) continue;
            if (AtWord("NOT") && AtWord("NULL", 1)) {
                Next();
                Next();
                c.notNull = true;
                continue;
            }
            if (AcceptWord("CONSTRAINT")) {
                NameToken();
                continue;
            }
            if (AcceptWord("DEFAULT")) {
                c.defaultValue = Expression();
                continue;
            }
            if (AcceptWord("IDENTITY")) {
                c.identity = true;
                if (AcceptSymbol("(")) {
                    c.seed = WholeNumber();
                    ExpectSymbol(",");
                    c.increment = WholeNumber();
                    ExpectSymbol(")");
                }
                continue;
            }
            if (AcceptWord("PRIMARY")) {
                ExpectWord("KEY");
                if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
                c.primaryKey = true;
                continue;
            }
            if (AcceptWord("UNIQUE")) {
                if (!AcceptWord("CLUSTERED")) AcceptWord("NONCLUSTERED");
                c.unique = true;
                continue;
            }
            if (AcceptWord("COLLATE")) {
                Next();  // every text column compares as the business database does
                continue;
            }
            if (AcceptWord("ROWGUIDCOL")) continue;
            if (AtWord("REFERENCES") || AtWord("CHECK") || AtWord("FOREIGN"))
                Unsupported(
                    "column constraints other than NULL, DEFAULT, IDENTITY, PRIMARY KEY and "
                    "UNIQUE");
            return c;
        }
    }

    // Accepts an optional leading '-' and then a Number token whose literal is an Integer. "-5"
    // gives -5, while "1.5" or "+5" is a syntax error. The value comes from the literal slot that
    // the token refers to.
    long long WholeNumber() {
        const bool negative = AcceptSymbol("-");
        const Token& t = Next();
        if (t.kind != TokenKind::Number ||
            lx_.literals[static_cast<std::size_t>(t.literal)].kind != LiteralKind::Integer)
            Fail(t);
        const long long v = lx_.literals[static_cast<std::size_t>(t.literal)].value.AsInteger();
        return negative ? -v : v;
    }

    // The base name is lower-cased and unquoted, so [INT] and int both give "int", and "double
    // precision" becomes "float". Any word, reserved or not, is taken as a type, and whether the
    // type exists is not checked here. For example NVARCHAR(MAX) gives base "nvarchar" with args
    // {-1}, and DECIMAL(18, 4) gives {18, 4}.
    TypeName Type() {
        TypeName type;
        const Token& t = Peek();
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName) Fail(t);
        type.base = Lower(TokenName(src_, Next()));
        if (type.base == "double" && AcceptWord("PRECISION")) type.base = "float";
        if (AcceptSymbol("(")) {
            do {
                if (AcceptWord("MAX"))
                    type.args.push_back(-1);
                else
                    type.args.push_back(static_cast<int>(WholeNumber()));
            } while (AcceptSymbol(","));
            ExpectSymbol(")");
        }
        return type;
    }

    StmtPtr CreateView() {
        auto s = std::make_unique<CreateViewStmt>();
        s->name = Name();
        ExpectWord("AS");
        s->select = SelectQuery(false);
        return s;
    }

    // A WITH ( ... ) option group after the column list is skipped whole. The filegroup after a
    // trailing ON is skipped as one token.
    StmtPtr CreateIndex(bool unique) {
        auto s = std::make_unique<CreateIndexStmt>();
        s->unique = unique;
        s->name = NameToken();
        ExpectWord("ON");
        s->table = Name();
        s->columns = ColumnList();
        if (AtWord("WITH") && AtSymbol("(", 1)) SkipParenthesised(1);
        if (AcceptWord("ON")) Next();
        return s;
    }

    // Consumes prefix tokens first, then one balanced parenthesised group, nested groups included,
    // such as "WITH (FILLFACTOR = 80, PAD_INDEX = ON)" with prefix 1. If the token after the
    // prefix is not '(', only that token is consumed, so callers test for '(' first. Reaching End
    // inside the group is a syntax error.
    void SkipParenthesised(std::size_t prefix) {
        for (std::size_t i = 0; i < prefix; ++i) Next();
        int depth = 0;
        do {
            const Token& t = Next();
            if (t.kind == TokenKind::End) Fail(t);
            if (t.kind == TokenKind::Symbol && Text(t) == "(") ++depth;
            if (t.kind == TokenKind::Symbol && Text(t) == ")") --depth;
        } while (depth > 0);
    }

    // The parameter list may be wrapped in parentheses or left bare. A single token after WITH,
    // such as RECOMPILE, is skipped. The body is every statement up to the end of the batch, so a
    // procedure definition ends its batch. Body statements get first = false, so a procedure call
    // inside the body needs EXEC.
    StmtPtr CreateProcedure(bool alter) {
        Next();  // PROC or PROCEDURE
        auto s = std::make_unique<CreateProcedureStmt>();
        s->alter = alter;
        s->name = Name();
        const bool parenthesised = AcceptSymbol("(");
        if (Peek().kind == TokenKind::Variable) {
            do s->parameters.push_back(ProcedureParam());
            while (AcceptSymbol(","));
        }
        if (parenthesised) ExpectSymbol(")");
        if (AcceptWord("WITH")) Next();
        ExpectWord("AS");
        while (AcceptSymbol(";")) {
        }
        while (Peek().kind != TokenKind::End) {
            s->body.push_back(Statement(false));
            while (AcceptSymbol(";")) {
            }
        }
        return s;
    }

    // The parameter name keeps its '@' and its case as written, unlike declared variables, which
    // are lower-cased. A default goes through Unary, so "= -1", "= 'x'" or "= NULL" is accepted,
    // but a binary expression stops after its first operand.
    ProcedureParameter ProcedureParam() {
        ProcedureParameter p;
        p.name = std::string(Text(Next()));
        AcceptWord("AS");
        p.type = Type();
        AcceptWord("VARYING");
        if (AcceptSymbol("=")) p.defaultValue = Unary();
        if (AcceptWord("OUTPUT") || AcceptWord("OUT")) p.output = true;
        return p;
    }

    // The object kind comes first, then an optional IF EXISTS, then one or more names: "DROP TABLE
    // IF EXISTS a, dbo.b" gives two names with ifExists set.
    StmtPtr Drop() {
        Next();
        auto s = std::make_unique<DropStmt>();
        if (AcceptWord("TABLE"))
            s->what = DropStmt::What::Table;
        else if (AcceptWord("VIEW"))
            s->what = DropStmt::What::View;
        else if (AcceptWord("PROC") || AcceptWord("PROCEDURE"))
            s->what = DropStmt::What::Procedure;
        else if (AcceptWord("INDEX"))
            s->what = DropStmt::What::Index;
        else
            Fail(Peek());
        if (AtWord("IF") && AtWord("EXISTS", 1)) {
            Next();
            Next();
            s->ifExists = true;
        }
        do s->names.push_back(Name());
        while (AcceptSymbol(","));
        return s;
    }

    // ALTER PROC reuses the CREATE PROCEDURE path with alter set. ALTER TABLE supports only ADD of
    // one or more column definitions and DROP COLUMN of one or more names; every other form is
    // refused with its leading word in the message.
    StmtPtr Alter() {
        Next();
        if (AtWord("PROC") || AtWord("PROCEDURE")) return CreateProcedure(true);
        if (!AcceptWord("TABLE")) Unsupported("ALTER " + std::string(Text(Peek())));
        ObjectName table = Name();
        if (AcceptWord("ADD")) {
            if (AtWord("CONSTRAINT") || AtWord("PRIMARY") || AtWord("UNIQUE") || AtWord("FOREIGN"))
                Unsupported("ALTER TABLE ... ADD CONSTRAINT");
            auto s = std::make_unique<AlterAddStmt>();
            s->table = std::move(table);
            do s->columns.push_back(Column());
            while (AcceptSymbol(","));
            return s;
        }
        if (AcceptWord("DROP")) {
            if (!AcceptWord("COLUMN")) Unsupported("ALTER TABLE ... DROP CONSTRAINT");
            auto s = std::make_unique<AlterDropColumnStmt>();
            s->table = std::move(table);
            do s->columns.push_back(NameToken());
            while (AcceptSymbol(","));
            return s;
        }
        Unsupported("ALTER TABLE ... " + std::string(Text(Peek())));
    }

    // Semicolons after the THEN branch are skipped, so "IF @x = 1 SELECT 1; ELSE SELECT 2" still
    // pairs the ELSE. ELSE IF chains nest through Statement, and each link counts toward
    // MaxStatementNesting.
    StmtPtr If() {
        Next();
        auto s = std::make_unique<IfStmt>();
        s->condition = Expression();
        s->then = Statement(false);
        while (AcceptSymbol(";")) {
        }
        if (AcceptWord("ELSE")) s->otherwise = Statement(false);
        return s;
    }

    // BEGIN TRAN and BEGIN TRANSACTION start a transaction; any other BEGIN opens a block that
    // runs until its END. Reaching the end of the batch inside a block is a syntax error reported
    // at the end.
    StmtPtr Begin() {
        Next();
        if (AcceptWord("TRAN") || AcceptWord("TRANSACTION")) {
            SkipTransactionName();
            return std::make_unique<BeginTransactionStmt>();
        }
        if (AtWord("TRY") || AtWord("CATCH") || AtWord("DISTRIBUTED"))
            Unsupported("BEGIN " + std::string(Text(Peek())));
        auto s = std::make_unique<BlockStmt>();
        for (;;) {
            while (AcceptSymbol(";")) {
            }
            if (AcceptWord("END")) return s;
            if (Peek().kind == TokenKind::End) Fail(Peek());
            s->body.push_back(Statement(false));
        }
    }

    // An optional transaction name or @variable is consumed and discarded. A following reserved
    // word, such as the next statement's SELECT, is not a name and is left alone.
    void SkipTransactionName() {
        if (Peek().kind == TokenKind::Variable || AtName()) Next();
    }

    template <typename T>
    StmtPtr Transaction() {
        Next();
        if (!AcceptWord("TRAN") && !AcceptWord("TRANSACTION")) AcceptWord("WORK");
        SkipTransactionName();
        return std::make_unique<T>();
    }

    // A non-variable after DECLARE is reported as a cursor, because that is the form a cursor
    // declaration takes. Variable names are lower-cased, and each may carry "= expr" as its
    // initial value.
    StmtPtr Declare() {
        Next();
        auto s = std::make_unique<DeclareStmt>();
        do {
            if (Peek().kind != TokenKind::Variable) Unsupported("cursors");
            DeclaredVariable v;
            v.name = Lower(Text(Next()));
            AcceptWord("AS");
            if (AtWord("TABLE")) Unsupported("table variables");
            if (AtWord("CURSOR")) Unsupported("cursors");
            v.type = Type();
            if (AcceptSymbol("=")) v.initial = Expression();
            s->variables.push_back(std::move(v));
        } while (AcceptSymbol(","));
        return s;
    }

    // Three forms are handled: SET @v = expr assigns a variable, while SET TRANSACTION ISOLATION
    // LEVEL and the option forms all yield an empty SetOptionStmt, so their settings are not kept.
    // An option form ends with an optional '-' and one value token that must not be a symbol or
    // the end. For example "SET NOCOUNT ON" takes ON, "SET LOCK_TIMEOUT -1" takes the '-' and 1,
    // and "SET IDENTITY_INSERT t ON" reads the table name first.
    StmtPtr Set() {
        Next();
        if (Peek().kind == TokenKind::Variable) {
            auto s = std::make_unique<SetVariableStmt>();
            s->variable = Lower(Text(Next()));
            ExpectSymbol("=");
            s->value = Expression();
            return s;
        }
        if (AcceptWord("TRANSACTION")) {
            ExpectWord("ISOLATION");
            ExpectWord("LEVEL");
            while (AtWord("READ") || AtWord("COMMITTED") || AtWord("UNCOMMITTED") ||
                   AtWord("REPEATABLE") || AtWord("SERIALIZABLE") || AtWord("SNAPSHOT"))
                Next();
            return std::make_unique<SetOptionStmt>();
        }
        if (AtWord("IDENTITY_INSERT")) {
            Next();
            Name();
        } else {
            SetOptionNames();
        }
        AcceptSymbol("-");
        const Token& value = Next();
        if (value.kind == TokenKind::End || value.kind == TokenKind::Symbol) Fail(value);
        return std::make_unique<SetOptionStmt>();
    }

    // Several options may share one value, as in "SET ANSI_NULLS, QUOTED_IDENTIFIER ON". ROWCOUNT
    // is accepted only when the next token is a number literal equal to 0, so "SET ROWCOUNT @n" is
    // refused. DATEFORMAT is accepted only with ymd or mdy.
    void SetOptionNames() {
        do {
            const Token& option = Next();
            if (option.kind != TokenKind::Word) Fail(option);
            const std::string name = ToUpperAscii(Text(option));
            if (name == "ROWCOUNT" &&
                !(Peek().kind == TokenKind::Number &&
                  lx_.literals[static_cast<std::size_t>(Peek().literal)].value.Number() == 0))
                Unsupported("SET ROWCOUNT other than 0");
            if (name == "DATEFORMAT" && !AtWord("ymd") && !AtWord("mdy"))
                Unsupported("SET DATEFORMAT other than ymd and mdy");
        } while (AcceptSymbol(","));
    }

    // keyword is false for a bare call that opens the batch. "EXEC @rc = dbo.p @a = 1, @b OUTPUT"
    // stores "@rc" lower-cased as the return variable. EXEC ('text') and EXEC @name are refused.
    // When no argument can start after the procedure name, the call has no arguments.
    StmtPtr Exec(bool keyword) {
        auto s = std::make_unique<ExecStmt>();
        if (keyword) {
            Next();
            if (AtSymbol("(")) Unsupported("EXECUTE of a statement text");
            if (Peek().kind == TokenKind::Variable && AtSymbol("=", 1)) {
                s->returnVariable = Lower(Text(Next()));
                Next();
            }
            if (Peek().kind == TokenKind::Variable)
                Unsupported("EXECUTE of a procedure named by a variable");
        }
        s->procedure = Name();
        if (!AtArgumentStart()) return s;
        do s->arguments.push_back(ExecArg());
        while (AcceptSymbol(","));
        return s;
    }

    // A word starts an argument only if it is NULL, DEFAULT or a plain name. A reserved word such
    // as SELECT therefore ends the EXEC, and a statement that follows on the same line is parsed
    // separately. '-' starts a negative number argument.
    bool AtArgumentStart() const {
        const Token& t = Peek();
        switch (t.kind) {
            case TokenKind::Variable:
            case TokenKind::String:
            case TokenKind::Number:
            case TokenKind::QuotedName:
                return true;
            case TokenKind::Symbol:
                return Text(t) == "-";
            case TokenKind::Word:
                return IsWord(t, "NULL") || IsWord(t, "DEFAULT") || AtName();
            default:
                return false;
        }
    }

    // The parameter name keeps its '@' and case as written. DEFAULT leaves value empty, and OUTPUT
    // or OUT sets output.
    ExecArgument ExecArg() {
        ExecArgument a;
        if (Peek().kind == TokenKind::Variable && AtSymbol("=", 1)) {
            a.name = std::string(Text(Next()));
            Next();
        }
        if (!AcceptWord("DEFAULT")) a.value = ArgumentValue();
        if (AcceptWord("OUTPUT") || AcceptWord("OUT")) a.output = true;
        return a;
    }

    // A quoted name is unquoted, while a bare word keeps its raw text. Everything else goes
    // through Unary, so an argument cannot hold an operator. In "EXEC p 1 + 2" the argument list
    // ends at '+', and '+' then fails as the start of the next statement.
    ExprPtr ArgumentValue() {
        const Token& t = Peek();
        if (t.kind == TokenKind::Word && !IsWord(t, "NULL")) {
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Column;  // a bare word stands for its own text
            e->name = {std::string(Text(Next()))};
            return e;
        }
        if (t.kind == TokenKind::QuotedName) {
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Column;
            e->name = {TokenName(src_, Next())};
            return e;
        }
        return Unary();
    }

    // Any word is taken as the target, even a reserved one, lower-cased to match the form Label
    // stores.
    StmtPtr Goto() {
        Next();
        auto s = std::make_unique<GotoStmt>();
        if (Peek().kind != TokenKind::Word) Fail(Peek());
        s->label = Lower(Text(Next()));
        return s;
    }

    StmtPtr Return() {
        Next();
        auto s = std::make_unique<ReturnStmt>();
        if (AtExpressionStart()) s->value = Expression();
        return s;
    }

    // Decides whether RETURN has a value. End never starts one. A symbol starts one only if it is
    // '(', '-' or '+', so ';' does not. A word starts one unless it opens a statement or is a
    // label. Strings, numbers, variables and quoted names always start one. So "RETURN @rc"
    // returns a value, while "RETURN" followed by "SELECT 1" does not.
    bool AtExpressionStart() const {
        const Token& t = Peek();
        switch (t.kind) {
            case TokenKind::End:
                return false;
            case TokenKind::Symbol:
                return Text(t) == "(" || Text(t) == "-" || Text(t) == "+";
            case TokenKind::Word:
                return !InList(Text(t), StatementWords) && !IsLabelAhead();
            default:
                return true;
        }
    }

    StmtPtr Print() {
        Next();
        auto s = std::make_unique<PrintStmt>();
        s->value = Expression();
        return s;
    }

    // Expects "BACKUP DATABASE db TO DISK = expr" or "RESTORE DATABASE db FROM DISK = expr" with
    // one device only. Option names are upper-cased, and each takes an optional "= value" read by
    // Unary. "WITH INIT, STATS = 10" gives INIT with no value and STATS with 10.
    StmtPtr Device(bool backup) {
        Next();
        auto s = std::make_unique<DeviceStmt>(backup ? StmtKind::Backup : StmtKind::Restore);
        if (!AcceptWord("DATABASE"))
            Unsupported(std::string(backup ? "BACKUP " : "RESTORE ") + std::string(Text(Peek())));
        s->database = NameToken();
        if (!AcceptWord(backup ? "TO" : "FROM")) Fail(Peek());
        if (!AcceptWord("DISK")) Unsupported("devices other than DISK");
        ExpectSymbol("=");
        s->file = Unary();
        if (AtSymbol(",")) Unsupported("more than one backup device");
        if (AcceptWord("WITH")) {
            do {
                MaintenanceOption o;
                if (Peek().kind != TokenKind::Word) Fail(Peek());
                o.name = ToUpperAscii(Text(Next()));
                if (o.name == "MOVE") Unsupported("RESTORE ... WITH MOVE");
                if (AcceptSymbol("=")) o.value = Unary();
                s->options.push_back(std::move(o));
            } while (AcceptSymbol(","));
        }
        return s;
    }

    // ---- names ----------------------------------------------------------------------------

    ObjectName Name() {
        // Reads one to four dot-separated parts, as in "srv.db.dbo.t". Only the first part is
        // checked against reserved words. Consecutive dots insert an empty part: "db..t" gives
        // {"db", "", "t"}. More than four parts is a syntax error.
        ObjectName name;
        const Token& t = Peek();
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName) Fail(t);
        if (IsReserved(t)) Fail(t);
        name.parts.push_back(TokenName(src_, Next()));
        while (AtSymbol(".")) {
            Next();
            if (AtSymbol(".")) {
                name.parts.push_back("");
                continue;
            }
            const Token& part = Next();
            if (part.kind != TokenKind::Word && part.kind != TokenKind::QuotedName) Fail(part);
            name.parts.push_back(TokenName(src_, part));
        }
        if (name.parts.size() > 4 || name.Name().empty()) Fail(Peek());
        return name;
    }

    // Hints are skipped, not recorded. The bare form is skipped only when its first word is a
    // known hint, so "t (NOLOCK)" is skipped while other parentheses are left for the caller.
    // Source calls this both before and after the alias, so "t WITH (NOLOCK) a" and "t a WITH
    // (NOLOCK)" both parse.
    void SkipTableHints() {
        if (AtWord("WITH") && AtSymbol("(", 1)) {
            SkipParenthesised(1);
            return;
        }
        if (AtSymbol("(") && Peek(1).kind == TokenKind::Word && InList(Text(Peek(1)), TableHints))
            SkipParenthesised(0);
    }

    // ---- queries --------------------------------------------------------------------------

    SelectPtr SelectQuery(bool allowInto) {
        // Only the first core may carry INTO. Each UNION, UNION ALL, EXCEPT or INTERSECT adds a
        // core to compounds. ORDER BY is read once, after the last core, and attaches to the whole
        // query. In "SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY 1", orderBy belongs to the
        // outer Select, which holds one compound.
        const Nested nested(*this);
        SelectPtr select = SelectCore(allowInto);
        for (;;) {
            std::string op;
            if (AcceptWord("UNION"))
                op = AcceptWord("ALL") ? "UNION ALL" : "UNION";
            else if (AcceptWord("EXCEPT"))
                op = "EXCEPT";
            else if (AcceptWord("INTERSECT"))
                op = "INTERSECT";
            else
                break;
            select->compounds.emplace_back(op, SelectCore(false));
        }
        if (AtWord("ORDER") && AtWord("BY", 1)) {
            Next();
            Next();
            do {
                OrderItem item;
                item.expr = Expression();
                if (AcceptWord("DESC"))
                    item.descending = true;
                else
                    AcceptWord("ASC");
                select->orderBy.push_back(std::move(item));
            } while (AcceptSymbol(","));
        }
        if (AtWord("FOR") || AtWord("OPTION"))
            Unsupported("SELECT ... " + std::string(Text(Peek())));
        return select;
    }

    // TOP without parentheses reads only a Primary, so "TOP 10" works but "TOP @n + 1" stops after
    // @n. "TOP (@n + 1)" takes a full expression. INTO where it is not allowed, such as in a
    // subquery or a union branch, is a syntax error.
    SelectPtr SelectCore(bool allowInto) {
        ExpectWord("SELECT");
        auto s = std::make_unique<Select>();
        if (AcceptWord("DISTINCT"))
            s->distinct = true;
        else
            AcceptWord("ALL");
        if (AcceptWord("TOP")) {
            if (AcceptSymbol("(")) {
                s->top = Expression();
                ExpectSymbol(")");
            } else {
                s->top = Primary();
            }
            if (AtWord("PERCENT")) Unsupported("TOP ... PERCENT");
            if (AtWord("WITH") && AtWord("TIES", 1)) Unsupported("TOP ... WITH TIES");
        }
        do s->items.push_back(SelectListItem());
        while (AcceptSymbol(","));
        if (AtWord("INTO")) {
            if (!allowInto) Fail(Peek());
            Next();
            s->hasInto = true;
            s->into = Name();
        }
        if (AcceptWord("FROM")) s->from = FromList();
        if (AcceptWord("WHERE")) s->where = Expression();
        if (AtWord("GROUP") && AtWord("BY", 1)) {
            Next();
            Next();
            do s->groupBy.push_back(Expression());
            while (AcceptSymbol(","));
        }
        if (AcceptWord("HAVING")) s->having = Expression();
        return s;
    }

    // The tests run in order: '*', then "t.*", then "@v = expr" as an assignment, then "alias =
    // expr", and only then a plain expression. The alias test must come before Expression, which
    // would otherwise read "total = a + b" as a comparison. An alias after the expression may
    // follow AS or stand bare; a bare alias must be a plain name or a string, so FROM or a comma
    // ends the item.
    SelectItem SelectListItem() {
        SelectItem item;
        if (AcceptSymbol("*")) {
            item.kind = SelectItem::Kind::Star;
            return item;
        }
        if ((Peek().kind == TokenKind::Word || Peek().kind == TokenKind::QuotedName) &&
            AtSymbol(".", 1) && AtSymbol("*", 2)) {
            item.kind = SelectItem::Kind::Star;
            item.qualifier = TokenName(src_, Next());
            Next();
            Next();
            return item;
        }
        if (Peek().kind == TokenKind::Variable && AtSymbol("=", 1)) {
            item.kind = SelectItem::Kind::Assign;
            item.variable = Lower(Text(Next()));
            Next();
            item.expr = Expression();
            return item;
        }
        // A string may serve as the alias, as in "'Total' = SUM(x)".
        if ((AtName() || Peek().kind == TokenKind::String) && AtSymbol("=", 1)) {
            item.alias = AliasText(Next());
            item.hasAlias = true;
            Next();
            item.expr = Expression();
            return item;
        }
        item.expr = AtWord("IDENTITY") ? IdentityColumn() : Expression();
        if (AcceptWord("AS")) {
            if (!AtName() && Peek().kind != TokenKind::String) Fail(Peek());
            item.alias = AliasText(Next());
            item.hasAlias = true;
        } else if (AtName() || Peek().kind == TokenKind::String) {
            item.alias = AliasText(Next());
            item.hasAlias = true;
        }
        return item;
    }

    // A string alias yields the literal's text value; any other alias is unquoted through
    // TokenName.
    std::string AliasText(const Token& t) const {
        if (t.kind == TokenKind::String)
            return lx_.literals[static_cast<std::size_t>(t.literal)].value.AsText();
        return TokenName(src_, t);
    }

    // Reads IDENTITY(type [, seed, increment]) in a select list. Seed and increment default to 1
    // and are stored as decimal strings in name: IDENTITY(int, 100, 5) gives {"100", "5"}, and
    // IDENTITY(int) gives {"1", "1"}.
    ExprPtr IdentityColumn() {
        Next();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Identity;
        ExpectSymbol("(");
        e->type = Type();
        long long seed = 1, increment = 1;
        if (AcceptSymbol(",")) {
            seed = WholeNumber();
            ExpectSymbol(",");
            increment = WholeNumber();
        }
        ExpectSymbol(")");
        e->name = {std::to_string(seed), std::to_string(increment)};
        return e;
    }

    // Comma-separated items each hold one source and the chain of joins after it. CROSS JOIN takes
    // no ON, and every other join requires one.
    std::vector<FromItem> FromList() {
        std::vector<FromItem> items;
        do {
            FromItem item;
            item.first = Source();
            while (auto type = JoinAhead()) {
                Join join;
                join.type = *type;
                join.source = Source();
                if (join.type != JoinType::Cross) {
                    ExpectWord("ON");
                    join.on = Expression();
                }
                item.joins.push_back(std::move(join));
            }
            items.push_back(std::move(item));
        } while (AcceptSymbol(","));
        return items;
    }

    // When a join is found, its keywords and JOIN are consumed. When none is found, nothing is
    // consumed and nullopt is returned. The APPLY forms are checked before CROSS is taken, so
    // CROSS APPLY is refused instead of failing at a missing JOIN. LEFT, RIGHT and FULL take an
    // optional OUTER, so "LEFT OUTER JOIN" consumes two words before JOIN, and INNER not followed
    // by JOIN is a syntax error.
    std::optional<JoinType> JoinAhead() {
        auto take = [&](int words, JoinType type) {
            for (int i = 0; i < words; ++i) Next();
            ExpectWord("JOIN");
            return std::optional<JoinType>(type);
        };
        if (AtWord("JOIN")) return take(0, JoinType::Inner);
        if (AtWord("INNER")) return take(1, JoinType::Inner);
        if (AtWord("CROSS") && AtWord("APPLY", 1)) Unsupported("CROSS APPLY");
        if (AtWord("OUTER") && AtWord("APPLY", 1)) Unsupported("OUTER APPLY");
        if (AtWord("CROSS")) return take(1, JoinType::Cross);
        for (auto [word, type] :
             {std::pair{"LEFT", JoinType::Left}, std::pair{"RIGHT", JoinType::Right},
              std::pair{"FULL", JoinType::Full}}) {
            if (!AtWord(word)) continue;
            return take(AtWord("OUTER", 1) ? 2 : 1, type);
        }
        return std::nullopt;
    }

    // A '(' must open a derived query, and that query must have an alias, otherwise the parse
    // fails at the next token. An alias may follow AS or stand bare, and table hints are skipped
    // on either side of it.
    TableSource Source() {
        TableSource source;
        if (AtSymbol("(")) {
            if (!AtWord("SELECT", 1)) Unsupported("parenthesised joins");
            Next();
            source.derived = SelectQuery(false);
            ExpectSymbol(")");
        } else {
            source.name = Name();
        }
        SkipTableHints();
        if (AcceptWord("AS"))
            source.alias = NameToken();
        else if (AtName())
            source.alias = TokenName(src_, Next());
        SkipTableHints();
        if (source.derived && source.alias.empty()) Fail(Peek());
        return source;
    }

    // ---- expressions ----------------------------------------------------------------------

    ExprPtr Make(ExprKind kind, std::string op = {}) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->op = std::move(op);
        return e;
    }

    // The left operand is stored as args[0] and the right operand as args[1].
    ExprPtr Binary(ExprKind kind, std::string op, ExprPtr left, ExprPtr right) {
        ExprPtr e = Make(kind, std::move(op));
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        return e;
    }

    // OR binds loosest and groups to the left: "a OR b OR c" becomes Or(Or(a, b), c). Every call
    // counts one nesting level, which bounds parenthesised and nested expressions.
    ExprPtr Expression() {
        const Nested nested(*this);
        ExprPtr left = AndExpr();
        for (int operands = 1; AcceptWord("OR");) {
            CountChain(operands);
            left = Binary(ExprKind::Or, "OR", std::move(left), AndExpr());
        }
        return left;
    }

    // AND binds tighter than OR: "a OR b AND c" becomes Or(a, And(b, c)).
    ExprPtr AndExpr() {
        ExprPtr left = NotExpr();
        for (int operands = 1; AcceptWord("AND");) {
            CountChain(operands);
            left = Binary(ExprKind::And, "AND", std::move(left), NotExpr());
        }
        return left;
    }

    // Each prefix NOT adds a node and a nesting level: "NOT NOT x" becomes Not(Not(x)). A NOT
    // after an operand, as in "x NOT LIKE y", is handled in Predicate instead.
    ExprPtr NotExpr() {
        if (!AcceptWord("NOT")) return Predicate();
        const Nested nested(*this);
        ExprPtr e = Make(ExprKind::Not);
        e->args.push_back(NotExpr());
        return e;
    }

    // Returns the operator without consuming it. The alternative spellings are normalised: "!="
    // becomes "<>", "!<" becomes ">=", and "!>" becomes "<=".
    std::optional<std::string> ComparisonAhead() const {
        if (Peek().kind != TokenKind::Symbol) return std::nullopt;
        const std::string_view s = Text(Peek());
        if (s == "=" || s == "<>" || s == "<" || s == ">" || s == "<=" || s == ">=")
            return std::string(s);
        if (s == "!=") return "<>";
        if (s == "!<") return ">=";
        if (s == "!>") return "<=";
        return std::nullopt;
    }

    // A comparison takes a single right operand and returns at once, so comparisons do not chain.
    // NOT is consumed here only when LIKE, IN or BETWEEN follows it. LIKE may add an ESCAPE
    // expression as a third argument. The bounds of BETWEEN are Additive, so its AND is consumed
    // here: "x BETWEEN 1 AND 5 AND y = 2" becomes And(Between(x, 1, 5), Compare(y, 2)).
    ExprPtr Predicate() {
        ExprPtr left = Additive();
        if (auto op = ComparisonAhead()) {
            Next();
            return Binary(ExprKind::Compare, *op, std::move(left), Additive());
        }
        if (AcceptWord("IS")) {
            ExprPtr e = Make(ExprKind::IsNull);
            e->negated = AcceptWord("NOT");
            ExpectWord("NULL");
            e->args.push_back(std::move(left));
            return e;
        }
        const bool negated =
            AtWord("NOT") && (AtWord("LIKE", 1) || AtWord("IN", 1) || AtWord("BETWEEN", 1));
        if (negated) Next();
        if (AcceptWord("LIKE")) {
            ExprPtr e = Binary(ExprKind::Like, "LIKE", std::move(left), Additive());
            if (AcceptWord("ESCAPE")) e->args.push_back(Additive());
            e->negated = negated;
            return e;
        }
        if (AcceptWord("IN")) return In(std::move(left), negated);
        if (AcceptWord("BETWEEN")) {
            ExprPtr e = Make(ExprKind::Between);
            e->args.push_back(std::move(left));
            e->args.push_back(Additive());
            ExpectWord("AND");
            e->args.push_back(Additive());
            e->negated = negated;
            return e;
        }
        if (negated) Fail(Peek());
        return left;
    }

    // args[0] is always the tested value, followed by the list items for InList. "x NOT IN (1, 2)"
    // gives InList with args {x, 1, 2} and negated set. A subquery is stored in query instead.
    ExprPtr In(ExprPtr left, bool negated) {
        ExpectSymbol("(");
        ExprPtr e;
        if (AtWord("SELECT")) {
            e = Make(ExprKind::InQuery);
            e->query = SelectQuery(false);
            e->args.push_back(std::move(left));
        } else {
            e = Make(ExprKind::InList);
            e->args.push_back(std::move(left));
            do e->args.push_back(Expression());
            while (AcceptSymbol(","));
        }
        ExpectSymbol(")");
        e->negated = negated;
        return e;
    }

    // '+', '-' and the bitwise '&', '|' and '^' share one level and group to the left: "a - b + c"
    // is (a - b) + c, and "a & b + c" is (a & b) + c.
    ExprPtr Additive() {
        ExprPtr left = Multiplicative();
        for (int operands = 1;;) {
            const Token& t = Peek();
            if (t.kind != TokenKind::Symbol) return left;
            const std::string_view s = Text(t);
            if (s != "+" && s != "-" && s != "&" && s != "|" && s != "^") return left;
            CountChain(operands);
            Next();
            left = Binary(ExprKind::Binary, std::string(s), std::move(left), Multiplicative());
        }
    }

    // These operators bind tighter than the additive level: "a + b * c" becomes a + (b * c).
    ExprPtr Multiplicative() {
        ExprPtr left = Unary();
        for (int operands = 1;;) {
            const Token& t = Peek();
            if (t.kind != TokenKind::Symbol) return left;
            const std::string_view s = Text(t);
            if (s != "*" && s != "/" && s != "%") return left;
            CountChain(operands);
            Next();
            left = Binary(ExprKind::Binary, std::string(s), std::move(left), Unary());
        }
    }

    // Signs bind tighter than '*': "-a * b" is (-a) * b. "-5" becomes a Unary node over the
    // literal 5, not a negative literal. Each sign counts one nesting level, so long runs such as
    // "- - - x" are bounded.
    ExprPtr Unary() {
        if (AtSymbol("-") || AtSymbol("+") || AtSymbol("~")) {
            const Nested nested(*this);
            ExprPtr e = Make(ExprKind::Unary, std::string(Text(Next())));
            e->args.push_back(Unary());
            return e;
        }
        return Primary();
    }

    // A literal node keeps only the token's slot in the literal list, not the value itself.
    // Variable names are lower-cased. '(' opens a parenthesised expression or subquery, and any
    // other symbol is a syntax error.
    ExprPtr Primary() {
        const Token& t = Peek();
        switch (t.kind) {
            case TokenKind::String:
            case TokenKind::Number: {
                ExprPtr e = Make(ExprKind::Literal);
                e->literal = Next().literal;
                return e;
            }
            case TokenKind::Variable:
            case TokenKind::SystemVariable: {
                ExprPtr e = Make(t.kind == TokenKind::Variable ? ExprKind::Variable
                                                               : ExprKind::SystemVariable);
                e->name = {Lower(Text(Next()))};
                return e;
            }
            case TokenKind::Symbol:
                if (AcceptSymbol("(")) return Parenthesised();
                Fail(t);
            case TokenKind::Word:
                return WordPrimary();
            case TokenKind::QuotedName:
                return ColumnRef();
            case TokenKind::End:
                break;
        }
        Fail(t);
    }

    // A parenthesised SELECT becomes a scalar Subquery. Any other parenthesised expression is
    // returned without a node of its own, so grouping shows only in the shape of the tree.
    ExprPtr Parenthesised() {
        ExprPtr e;
        if (AtWord("SELECT")) {
            e = Make(ExprKind::Subquery);
            e->query = SelectQuery(false);
        } else {
            e = Expression();
        }
        ExpectSymbol(")");
        return e;
    }

    // A word followed by '(' is a function call even when reserved, which lets LEFT(s, 2) and
    // RIGHT(s, 2) parse; that test must stay before the reserved-word check. CURRENT_TIMESTAMP
    // becomes a GETDATE call with no arguments. Any other reserved word fails, and the remaining
    // words are column references.
    ExprPtr WordPrimary() {
        const Token& t = Peek();
        const std::string word = ToUpperAscii(Text(t));
        if (word == "NULL") {
            Next();
            return Make(ExprKind::Null);
        }
        if (word == "CASE") return Case();
        if (word == "EXISTS") {
            Next();
            ExpectSymbol("(");
            ExprPtr e = Make(ExprKind::Exists);
            e->query = SelectQuery(false);
            ExpectSymbol(")");
            return e;
        }
        if (word == "CAST" && AtSymbol("(", 1)) return Cast();
        if (word == "CONVERT" && AtSymbol("(", 1)) return Convert();
        if (word == "CURRENT_TIMESTAMP") {
            Next();
            return Make(ExprKind::Function, "GETDATE");
        }
        if (AtSymbol("(", 1)) return Function();
        if (IsReserved(t)) Fail(t);
        return ColumnRef();
    }

    // A dot that is not followed by a name, as in "t.*", ends the reference and is left for the
    // caller. More than four parts is a syntax error.
    ExprPtr ColumnRef() {
        ExprPtr e = Make(ExprKind::Column);
        e->name.push_back(TokenName(src_, Next()));
        while (AtSymbol(".") &&
               (Peek(1).kind == TokenKind::Word || Peek(1).kind == TokenKind::QuotedName)) {
            Next();
            e->name.push_back(TokenName(src_, Next()));
        }
        if (e->name.size() > 4) Fail(Peek());
        return e;
    }

    // The args layout is: the operand when hasOperand is set, then a WHEN and THEN pair for each
    // branch, then the ELSE value when hasElse is set. "CASE x WHEN 1 THEN 'a' ELSE 'b' END" gives
    // {x, 1, 'a', 'b'}. At least one WHEN is required.
    ExprPtr Case() {
        Next();
        ExprPtr e = Make(ExprKind::Case);
        if (!AtWord("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(Expression());
        }
        if (!AtWord("WHEN")) Fail(Peek());
        while (AcceptWord("WHEN")) {
            e->args.push_back(Expression());
            ExpectWord("THEN");
            e->args.push_back(Expression());
        }
        if (AcceptWord("ELSE")) {
            e->hasElse = true;
            e->args.push_back(Expression());
        }
        ExpectWord("END");
        return e;
    }

    // Skips CAST and '('. CAST shares the Convert kind with CONVERT; op tells them apart, and the
    // single argument is the converted value.
    ExprPtr Cast() {
        Next();
        Next();
        ExprPtr e = Make(ExprKind::Convert, "CAST");
        e->args.push_back(Expression());
        ExpectWord("AS");
        e->type = Type();
        ExpectSymbol(")");
        return e;
    }

    // The type comes first, then the value, then an optional style as a second argument:
    // CONVERT(varchar(10), d, 120) gives args {d, 120}.
    ExprPtr Convert() {
        Next();
        Next();
        ExprPtr e = Make(ExprKind::Convert, "CONVERT");
        e->type = Type();
        ExpectSymbol(",");
        e->args.push_back(Expression());
        if (AcceptSymbol(",")) e->args.push_back(Expression());
        ExpectSymbol(")");
        return e;
    }

    // The function name is upper-cased. For the four date functions the first argument is read as
    // a bare date-part word and stored lower-cased as a Column node, not parsed as an expression:
    // DATEADD(Day, 1, d) gives args {day, 1, d}. COUNT(*) sets star instead of adding arguments,
    // and GETDATE() gets an empty argument list.
    ExprPtr Function() {
        ExprPtr e = Make(ExprKind::Function, ToUpperAscii(Text(Next())));
        Next();  // (
        if (e->op == "DATEDIFF" || e->op == "DATEADD" || e->op == "DATEPART" ||
            e->op == "DATENAME") {
            if (Peek().kind != TokenKind::Word) Fail(Peek());
            ExprPtr part = Make(ExprKind::Column);
            part->name = {Lower(Text(Next()))};
            e->args.push_back(std::move(part));
            if (!AtSymbol(")")) ExpectSymbol(",");
        }
        if (AcceptSymbol("*")) {
            e->star = true;
        } else if (!AtSymbol(")")) {
            if (AcceptWord("DISTINCT"))
                e->distinct = true;
            else
                AcceptWord("ALL");
            do e->args.push_back(Expression());
            while (AcceptSymbol(","));
        }
        ExpectSymbol(")");
        return e;
    }

    // Held by reference, so the LexResult must outlive the parser.
    const LexResult& lx_;
    std::string_view src_;
    // Index of the next unread token; it never goes past the final End token.
    std::size_t pos_ = 0;
    // Byte offset in the source of the current statement's first token, used for statement spans
    // and for the text quoted by Unsupported.
    std::size_t stmtBegin_ = 0;
    // Shared by expressions, prefix NOT, unary signs and queries, and bounded by MaxNesting.
    int depth_ = 0;
    // Raised only by Statement, and bounded by MaxStatementNesting.
    int statementDepth_ = 0;
};

}  // namespace

// Compares without regard to case, so "select" and "Select" are both reserved.
bool IsReservedWord(std::string_view word) {
    return InList(word, ReservedWords);
}

// Builds a fresh parser for each call. Any failure throws out of this function; no partial batch
// is returned.
Batch Parse(const LexResult& lex) {
    return Parser(lex).ParseBatch();
}

// The offsets index into lex.source, so lex must be the LexResult the statement was parsed from.
// The slice excludes any trailing semicolon.
std::string StatementText(const LexResult& lex, const Stmt& stmt) {
    return std::string(lex.source.substr(stmt.begin, stmt.end - stmt.begin));
}

}  // namespace LumoBusiness63::Tsql
