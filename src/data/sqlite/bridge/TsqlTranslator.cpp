/*
 * Translates parsed T-SQL statements (queries, conditions, scalar values, INSERT, UPDATE, DELETE
 * and table, view and index definitions) into SQLite SQL text that copies SQL Server behaviour
 * through tsql_* SQL functions and a TSQL collation. Queries go through Select_, Member, From and
 * Source, which fill a Scope with the visible sources and their column types; Expression then
 * dispatches on each expression kind and returns SQL text while reporting an SqlType through an
 * out parameter. Callers use that type to choose collation, conversion and range checks. Bound
 * literals and variables become numbered ?N parameters collected in params_, which Finish moves
 * into the returned BoundSql, so one Finish belongs to each translated statement. Constructs the
 * engine cannot express throw a not-supported error through Unsupported, and server-style failures
 * throw ServerFailure with SQL Server's error numbers.
 */
#include "TsqlTranslator.h"

#include <algorithm>

#include "LumoBusiness63/data/LumoError.h"
#include "TsqlFunctions.h"
#include "TsqlParser.h"

namespace LumoBusiness63::Tsql {

// One source visible in a FROM clause. Qualifiers are matched against key without regard to case.
// A derived table has an empty table name; sysobjects has table "sysobjects" but an empty
// tableSql. Update and Delete use that empty tableSql to refuse both as targets. The columns
// supply types to ColumnTypeIn and to star expansion.
struct Translator::ScopeEntry {
    std::string key;       // alias, or the table's name when it has none
    std::string table;     // base table name; "" for a derived table
    std::string tableSql;  // the base table as SQLite names it
    std::vector<ColumnInfo> columns;
};

// The sources of one SELECT level. outer points to the enclosing query's scope, so a correlated
// subquery can resolve columns of outer levels; lookups walk from the inner level outward, so an
// inner match is found first.
struct Translator::Scope {
    std::vector<ScopeEntry> entries;
    const Scope* outer = nullptr;
};

namespace {

// The catalogue of the connection's own database as SQL Server shows it.
constexpr const char* SysObjectsSql =
    "SELECT o.name AS name, tsql_object_id(o.name) AS id, o.xtype AS xtype, o.xtype AS type, "
    "1 AS uid, 0 AS parent_obj, 0 AS status, NULL AS crdate FROM ("
    "SELECT name COLLATE TSQL AS name, 'U' COLLATE TSQL AS xtype FROM main.sqlite_master "
    "WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
    "UNION ALL SELECT name, 'V' FROM main.sqlite_master WHERE type = 'view' "
    "UNION ALL SELECT value, 'P' FROM json_each(tsql_procedure_names())) AS o";

// Column names and types in the same order as the columns SysObjectsSql selects, so star expansion
// and ColumnTypeIn see what the query actually produces.
std::vector<ColumnInfo> SysObjectsColumns() {
    return {{"name", SqlType::FromDeclared("varchar(128)")},
            {"id", SqlType::Of(TypeClass::Integer)},
            {"xtype", SqlType::FromDeclared("char(2)")},
            {"type", SqlType::FromDeclared("char(2)")},
            {"uid", SqlType::FromDeclared("smallint")},
            {"parent_obj", SqlType::Of(TypeClass::Integer)},
            {"status", SqlType::Of(TypeClass::Integer)},
            {"crdate", SqlType::Of(TypeClass::DateTime)}};
}

// Only a bare name or a two-part owner.name counts as the catalogue. A three- or four-part name
// falls through to ordinary table lookup. The comparison ignores case.
bool IsSysObjects(const ObjectName& name) {
    return name.parts.size() <= 2 && EqualsNoCase(name.Name(), "sysobjects");
}

// Builds a SQL string literal by doubling each single quote, e.g. O'Neil becomes 'O''Neil'. It
// quotes literal values as well as the type declarations passed to tsql_store.
std::string TextLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Counts UTF-8 code points by skipping continuation bytes of the form 10xxxxxx, so a two-byte
// character counts once. This gives a text literal's type length in characters rather than bytes.
int CharacterCount(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The parentheses make COLLATE apply to the whole expression and not just its last operand. It is
// added only where the compared, grouped or ordered value is not a plain column; text columns
// carry the collation from their declaration (see ColumnType).
std::string Collated(const std::string& sql) {
    return "(" + sql + ") COLLATE TSQL";
}

bool IsColumn(const Expr& e) {
    return e.kind == ExprKind::Column;
}

// Compared as text (with the business database's collation) unless a side is a number.
bool ComparesAsText(const Expr& a, const SqlType& ta, const Expr& b, const SqlType& tb) {
    // Two columns compare under their declared collations, so no COLLATE is added. Otherwise the
    // text collation is used whenever neither type is numeric, and that includes types that are
    // not known.
    if (IsColumn(a) && IsColumn(b)) return false;
    return !ta.IsNumeric() && !tb.IsNumeric();
}

// True when one side is datetime and the other is not numeric, e.g. a datetime column against a
// text literal. Both sides then pass through tsql_date so that text forms compare as dates. A
// datetime against a number is left to the plain comparison.
bool IsDateComparison(const SqlType& a, const SqlType& b) {
    return (a.cls == TypeClass::DateTime && !b.IsNumeric()) ||
           (b.cls == TypeClass::DateTime && !a.IsNumeric());
}

// The final " JOIN " is returned only for a JoinType value outside the five cases listed.
std::string JoinWord(JoinType type) {
    switch (type) {
        case JoinType::Inner:
            return " INNER JOIN ";
        case JoinType::Left:
            return " LEFT JOIN ";
        case JoinType::Right:
            return " RIGHT JOIN ";
        case JoinType::Full:
            return " FULL JOIN ";
        case JoinType::Cross:
            return " CROSS JOIN ";
    }
    return " JOIN ";
}

// A value written into a column of this type, converted as the server converts it on write.
std::string Stored(const std::string& sql, const SqlType& column) {
    switch (column.cls) {
        case TypeClass::Text:
            if (column.length < 0) return sql;
            break;
        case TypeClass::Integer:
        case TypeClass::Decimal:
        case TypeClass::Money:
        case TypeClass::Float:
        case TypeClass::DateTime:
        case TypeClass::Bit:
            break;
        default:
            return sql;
    }
    return "tsql_store(" + sql + ", " + TextLiteral(column.decl) + ")";
}

// Integer arithmetic that must stay within int (bigint has SQLite's own range).
bool IsIntArithmetic(const SqlType& a, const SqlType& b) {
    // Any Integer-class type other than bigint counts as int here. Both operands must be of this
    // kind for int range checking to apply.
    auto isInt = [](const SqlType& t) { return t.cls == TypeClass::Integer && t.decl != "bigint"; };
    return isInt(a) && isInt(b);
}

// The type a text operand of arithmetic is converted to: the other operand's.
std::string NumberFor(const std::string& sql, const SqlType& text, const SqlType& other) {
    // Only a text operand placed beside a numeric one is converted. Integer and Bit map to int,
    // Money to money and Float to float; every other numeric class maps to numeric. For example, a
    // text column c beside an int becomes tsql_number("c", 'int').
    if (!text.IsText() || !other.IsNumeric()) return sql;
    const char* kind = other.cls == TypeClass::Integer || other.cls == TypeClass::Bit ? "int"
                       : other.cls == TypeClass::Money                                ? "money"
                       : other.cls == TypeClass::Float                                ? "float"
                                                                                      : "numeric";
    return std::string("tsql_number(") + sql + ", '" + kind + "')";
}

}  // namespace

// Quotes an identifier in double quotes and doubles any embedded double quote, so a"b becomes
// "a""b".
std::string Quote(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Maps SQL Server date-part names and abbreviations, ignoring case, to the one canonical name that
// the tsql_date* functions receive. Note that "y" means dayofyear, "m" means month and "n" means
// minute. An unknown part yields an empty string, which DateFunction rejects.
std::string CanonicalDatePart(std::string_view part) {
    static const std::pair<const char*, const char*> parts[] = {
        {"year", "year"},
        {"yy", "year"},
        {"yyyy", "year"},
        {"quarter", "quarter"},
        {"qq", "quarter"},
        {"q", "quarter"},
        {"month", "month"},
        {"mm", "month"},
        {"m", "month"},
        {"dayofyear", "dayofyear"},
        {"dy", "dayofyear"},
        {"y", "dayofyear"},
        {"day", "day"},
        {"dd", "day"},
        {"d", "day"},
        {"week", "week"},
        {"wk", "week"},
        {"ww", "week"},
        {"weekday", "weekday"},
        {"dw", "weekday"},
        {"hour", "hour"},
        {"hh", "hour"},
        {"minute", "minute"},
        {"mi", "minute"},
        {"n", "minute"},
        {"second", "second"},
        {"ss", "second"},
        {"s", "second"},
        {"millisecond", "millisecond"},
        {"ms", "millisecond"},
    };
    // A linear scan that returns the first entry matching the given name.
    for (auto [name, canonical] : parts)
        if (EqualsNoCase(part, name)) return canonical;
    return {};
}

// Throws in every case; callers such as SchemaOf, Expression and Convert end with a call to it and
// have no return after it. The message quotes the current statement when ctx_.statement is set and
// the whole source text otherwise.
void Translator::Unsupported(const std::string& what) const {
    const std::string text =
        ctx_.statement ? StatementText(ctx_.lex, *ctx_.statement) : std::string(ctx_.lex.source);
    throw LumoError(ErrorNumber::NotSupported,
                    "The embedded engine does not support " + what + ". [statement: " + text + "]");
}

// Returns the 1-based position of the new parameter, which becomes the N in ?N, so the first
// parameter of a statement is ?1.
int Translator::AddParam(ParamSource source) {
    params_.push_back(std::move(source));
    return static_cast<int>(params_.size());
}

// Moves the collected parameters into the result and clears params_, so the next statement numbers
// its parameters from ?1 again. It must run after every Expression call of the statement has been
// made.
BoundSql Translator::Finish(std::string sql) {
    BoundSql out;
    out.sql = std::move(sql);
    out.params = std::move(params_);
    params_.clear();
    return out;
}

// ---- names -----------------------------------------------------------------------------------

std::string Translator::SchemaOf(const ObjectName& name) {
    // No database, or the connection's own catalog, maps to the main schema (""), or to "temp" for
    // a temporary name. msdb maps to ctx_.msdbSchema unless ctx_.msdbProblem holds a reason to
    // refuse it. tempdb maps to temp, and any other database is refused. All comparisons ignore
    // case.
    const std::string db = name.Database();
    if (db.empty() || EqualsNoCase(db, ctx_.catalog)) return name.IsTemporary() ? "temp" : "";
    if (EqualsNoCase(db, "msdb")) {
        if (!ctx_.msdbProblem.empty()) Unsupported("msdb here (" + ctx_.msdbProblem + ")");
        return ctx_.msdbSchema;
    }
    if (EqualsNoCase(db, "tempdb")) return "temp";
    Unsupported("the database '" + db +
                "' (only the connection's own database and msdb are reachable)");
}

// A schema prefix is written only for an attached schema. Main and temp names stay unqualified;
// for example, with an msdb schema of "m", msdb.dbo.x becomes "m"."x".
std::string Translator::TableName(const ObjectName& name) {
    const std::string schema = SchemaOf(name);
    const bool prefix = !schema.empty() && schema != "temp";
    return (prefix ? Quote(schema) + "." : "") + Quote(name.Name());
}

// ---- queries ---------------------------------------------------------------------------------

BoundSql Translator::Query(const Select& select) {
    // Result column types are collected by lowercased name and returned in columnTypes.
    std::map<std::string, SqlType> named;
    std::string sql = Select_(select, nullptr, nullptr, &named, false);
    BoundSql out = Finish(std::move(sql));
    out.columnTypes = std::move(named);
    return out;
}

// intoMode lets IDENTITY() items through; Item writes them as NULL placeholder columns. The loop
// then reports the identity column's name and type, and its seed and increment, which are parsed
// with stoll from name[0] and name[1]. If several IDENTITY items appear, the last one's values
// remain.
BoundSql Translator::QueryForInto(const Select& select, std::string& identityName,
                                  TypeName& identityType, long long& seed, long long& increment) {
    std::map<std::string, SqlType> named;
    std::string sql = Select_(select, nullptr, nullptr, &named, true);
    for (const SelectItem& item : select.items) {
        if (!item.expr || item.expr->kind != ExprKind::Identity) continue;
        identityName = item.alias;
        identityType = item.expr->type;
        seed = std::stoll(item.expr->name[0]);
        increment = std::stoll(item.expr->name[1]);
    }
    BoundSql out = Finish(std::move(sql));
    out.columnTypes = std::move(named);
    return out;
}

// Wraps a boolean expression so that it yields one row holding 1 or 0. The empty scope has no
// sources, so Bound accepts any qualifier and unknown names are left for SQLite to report.
BoundSql Translator::Condition(const Expr& condition) {
    Scope none;
    SqlType type;
    return Finish("SELECT CASE WHEN " + Expression(condition, none, type) + " THEN 1 ELSE 0 END");
}

// Yields a single unnamed column; its type is reported under the empty key in columnTypes.
BoundSql Translator::Scalar(const Expr& value) {
    Scope none;
    SqlType type;
    BoundSql out = Finish("SELECT " + Expression(value, none, type) + " AS \"\"");
    out.columnTypes[""] = type;
    return out;
}

// Without compounds, ORDER BY and TOP are written inside Member. With UNION and similar operators,
// only the first member reports types and names and may use INTO mode. The compound's ORDER BY is
// resolved in an empty scope whose outer is the enclosing query, so it names result columns rather
// than the members' sources.
std::string Translator::Select_(const Select& s, const Scope* outer, std::vector<SqlType>* types,
                                std::map<std::string, SqlType>* named, bool intoMode) {
    if (s.compounds.empty()) return Member(s, outer, types, named, intoMode);
    std::string first = Member(s, outer, types, named, intoMode);
    // The first member's TOP is already a LIMIT inside its text. Wrapping it in a subselect keeps
    // that LIMIT on this member instead of letting it apply to the whole compound.
    if (s.top) first = "SELECT * FROM (" + first + ")";
    for (const auto& [op, member] : s.compounds) {
        if (member->hasInto) Unsupported("INTO in a later part of a UNION");
        std::string m = Member(*member, outer, nullptr, nullptr, false);
        // A later member with TOP is wrapped in the same way, for the same reason.
        first += " " + op + " " + (member->top ? "SELECT * FROM (" + m + ")" : m);
    }
    if (s.orderBy.empty()) return first;
    Scope none;
    none.outer = outer;
    std::string order;
    for (const OrderItem& item : s.orderBy) {
        SqlType t;
        order += (order.empty() ? "" : ", ") + Expression(*item.expr, none, t) +
                 (item.descending ? " DESC" : "");
    }
    return first + " ORDER BY " + order;
}

// FROM is translated first so that the scope is filled before the items, WHERE, GROUP BY, HAVING
// and ORDER BY refer to its columns. ORDER BY is written here only when there are no compounds,
// since Select_ writes a compound's ORDER BY after all members.
std::string Translator::Member(const Select& s, const Scope* outer, std::vector<SqlType>* types,
                               std::map<std::string, SqlType>* named, bool intoMode) {
    Scope scope;
    scope.outer = outer;
    const std::string from = s.from.empty() ? "" : " FROM " + From(s.from, scope, outer);
    std::string items;
    bool assigns = false, results = false;
    for (const SelectItem& item : s.items) {
        (item.kind == SelectItem::Kind::Assign ? assigns : results) = true;
        items += (items.empty() ? "" : ", ") + Item(item, scope, types, named, intoMode);
    }
    if (assigns && results) Unsupported("a SELECT that both assigns variables and returns columns");
    std::string sql = std::string("SELECT ") + (s.distinct ? "DISTINCT " : "") + items + from;
    // t is scratch space shared by the clauses below; only GROUP BY and ORDER BY read it, to
    // decide whether to collate.
    SqlType t;
    if (s.where) sql += " WHERE " + Expression(*s.where, scope, t);
    if (!s.groupBy.empty()) {
        std::string group;
        for (const ExprPtr& g : s.groupBy) {
            std::string text = Expression(*g, scope, t);
            // A text grouping key that is not a plain column gets the TSQL collation, so that
            // groups form the way the server's collation forms them.
            if (!IsColumn(*g) && t.IsText()) text = Collated(text);
            group += (group.empty() ? "" : ", ") + text;
        }
        sql += " GROUP BY " + group;
    }
    if (s.having) sql += " HAVING " + Expression(*s.having, scope, t);
    if (s.compounds.empty() && !s.orderBy.empty()) {
        std::string order;
        for (const OrderItem& item : s.orderBy) {
            // A literal in ORDER BY is written inline and not bound, so that ORDER BY 1 keeps
            // SQLite's meaning of a result column position.
            std::string text = item.expr->kind == ExprKind::Literal
                                   ? Literal(*item.expr, t, false)
                                   : Expression(*item.expr, scope, t);
            if (!IsColumn(*item.expr) && item.expr->kind != ExprKind::Literal && t.IsText())
                text = Collated(text);
            order += (order.empty() ? "" : ", ") + text + (item.descending ? " DESC" : "");
        }
        sql += " ORDER BY " + order;
    }
    // TOP n becomes LIMIT n. A literal is written inline; any other expression, such as a
    // variable, goes through Expression and may become a bound parameter.
    if (s.top) {
        const bool literal = s.top->kind == ExprKind::Literal;
        sql += " LIMIT " + (literal ? Literal(*s.top, t, false) : Expression(*s.top, scope, t));
    }
    return sql;
}

// A star item expands the matching scope entries (only the qualified one when a qualifier is
// given) into types and named, while the SQL keeps the star itself. A computed item without an
// alias is written AS "" and is not added to named.
std::string Translator::Item(const SelectItem& item, const Scope& scope,
                             std::vector<SqlType>* types, std::map<std::string, SqlType>* named,
                             bool intoMode) {
    if (item.kind == SelectItem::Kind::Star) {
        for (const ScopeEntry& e : scope.entries) {
            if (!item.qualifier.empty() && !EqualsNoCase(e.key, item.qualifier)) continue;
            for (const ColumnInfo& c : e.columns) {
                if (types) types->push_back(c.type);
                // emplace keeps the first type recorded for a duplicate name; the assignment used
                // for ordinary items overrides it instead.
                if (named) named->emplace(ToLowerAscii(c.name), c.type);
            }
        }
        return item.qualifier.empty() ? "*" : Quote(item.qualifier) + ".*";
    }
    const Expr& e = *item.expr;
    // IDENTITY() is accepted only in SELECT ... INTO and only with an alias. The column is filled
    // with NULL, and its declared type is recorded for the new table.
    if (e.kind == ExprKind::Identity) {
        if (!intoMode)
            Unsupported("IDENTITY() outside SELECT ... INTO (SQL Server refuses it as well)");
        if (!item.hasAlias) Unsupported("an IDENTITY column without a name");
        if (named) (*named)[ToLowerAscii(item.alias)] = SqlType::FromDeclared(e.type.Text());
        return "NULL AS " + Quote(item.alias);
    }
    SqlType type;
    const std::string text = Expression(e, scope, type);
    // An item's name is its alias; a plain column reference falls back to its last name part, and
    // anything else gets an empty name.
    std::string name = item.hasAlias ? item.alias : IsColumn(e) ? e.name.back() : std::string();
    if (types) types->push_back(type);
    if (named && !name.empty()) (*named)[ToLowerAscii(name)] = type;
    return text + " AS " + Quote(name);
}

// Uses two passes. The first registers every source in the scope, so an ON condition can refer to
// a source that appears later in the FROM clause. The second writes the text; next walks sources
// in the same order the first pass filled it. FROM items are separated by commas and their joins
// are attached to them.
std::string Translator::From(const std::vector<FromItem>& from, Scope& scope, const Scope* outer) {
    // Every source is known before any ON condition is read.
    std::vector<std::string> sources;
    for (const FromItem& item : from) {
        sources.push_back(Source(item.first, scope, outer));
        for (const Join& join : item.joins) sources.push_back(Source(join.source, scope, outer));
    }
    std::string sql;
    std::size_t next = 0;
    for (const FromItem& item : from) {
        sql += (sql.empty() ? "" : ", ") + sources[next++];
        for (const Join& join : item.joins) {
            sql += JoinWord(join.type) + sources[next++];
            SqlType t;
            if (join.on) sql += " ON " + Expression(*join.on, scope, t);
        }
    }
    return sql;
}

// Handles three kinds of source. A derived table is translated against the outer scope, not the
// current one, so it cannot see its sibling sources. sysobjects becomes the catalogue subquery
// aliased by its key. A base table takes its columns from ctx_.schema. A second source with the
// same key, compared without case, raises server error 1013.
std::string Translator::Source(const TableSource& source, Scope& scope, const Scope* outer) {
    ScopeEntry entry;
    std::string sql;
    if (source.derived) {
        std::map<std::string, SqlType> named;
        sql = "(" + Select_(*source.derived, outer, nullptr, &named, false) + ") AS " +
              Quote(source.alias);
        // named is a std::map, so a derived table's columns come out in the order of their
        // lowercased names, not in select order.
        for (auto& [name, type] : named) entry.columns.push_back({name, type});
        entry.key = source.alias;
    } else if (IsSysObjects(source.name)) {
        entry.key = source.alias.empty() ? source.name.Name() : source.alias;
        entry.table = "sysobjects";
        entry.columns = SysObjectsColumns();
        sql = std::string("(") + SysObjectsSql + ") AS " + Quote(entry.key);
    } else {
        entry.key = source.alias.empty() ? source.name.Name() : source.alias;
        entry.table = source.name.Name();
        entry.tableSql = TableName(source.name);
        entry.columns = ctx_.schema.Table(SchemaOf(source.name), source.name.Name()).columns;
        sql = TableName(source.name) + (source.alias.empty() ? "" : " AS " + Quote(source.alias));
    }
    for (const ScopeEntry& other : scope.entries)
        if (EqualsNoCase(other.key, entry.key))
            throw ServerFailure(
                1013, "The objects \"" + other.key + "\" and \"" + entry.key +
                          "\" in the FROM clause have the same exposed names. Use correlation "
                          "names to distinguish them. [statement: " +
                          StatementQuoted() + "]");
    scope.entries.push_back(std::move(entry));
    return sql;
}

// Walks the scope chain from inner to outer. A qualified name matches only entries whose key
// equals the part just before the column name, so db.schema.table.col is checked against "table".
// An unqualified name takes the first column of that name in any entry. A name that is not found
// gets a default SqlType.
SqlType Translator::ColumnTypeIn(const Scope& scope, const std::vector<std::string>& parts) const {
    for (const Scope* s = &scope; s; s = s->outer)
        for (const ScopeEntry& e : s->entries) {
            if (parts.size() >= 2 && !EqualsNoCase(e.key, parts[parts.size() - 2])) continue;
            for (const ColumnInfo& c : e.columns)
                if (EqualsNoCase(c.name, parts.back())) return c.type;
        }
    return {};
}

// A qualifier names a source of the statement (its alias, or its name when it has none); where
// no source is known at all the name is left to SQLite.
bool Translator::Bound(const Scope& scope, const std::string& qualifier) const {
    bool anySource = false;
    for (const Scope* s = &scope; s; s = s->outer)
        for (const ScopeEntry& e : s->entries) {
            anySource = true;
            if (EqualsNoCase(e.key, qualifier)) return true;
        }
    return !anySource;
}

// The same statement text that Unsupported quotes, used in the messages of ServerFailure.
std::string Translator::StatementQuoted() const {
    return ctx_.statement ? StatementText(ctx_.lex, *ctx_.statement) : std::string(ctx_.lex.source);
}

// ---- expressions -----------------------------------------------------------------------------

std::string Translator::Expression(const Expr& e, const Scope& scope, SqlType& type) {
    SqlType a, b;
    // Each case sets type for its caller. a and b are scratch types for operands whose types do
    // not affect the result type.
    switch (e.kind) {
        case ExprKind::Literal:
            return Literal(e, type, false);
        case ExprKind::Null:
            type = SqlType::Of(TypeClass::Null);
            return "NULL";
        case ExprKind::Column:
            return Column(e, scope, type);
        case ExprKind::Variable:
            return Variable(e, type);
        case ExprKind::SystemVariable:
            return SystemVariable(e, type);
        case ExprKind::Unary: {
            // Unary plus and minus keep the operand's type; bitwise NOT (~) makes the result an
            // integer.
            std::string operand = Expression(*e.args[0], scope, type);
            if (e.op == "~") type = SqlType::Of(TypeClass::Integer);
            return "(" + e.op + operand + ")";
        }
        case ExprKind::Binary:
            return Chain(e, scope, type);
        case ExprKind::Compare:
            return Compare(e, scope, type);
        case ExprKind::And:
        case ExprKind::Or: {
            // One flat chain, walked without recursion: SQLite's parser takes no deeply
            // nested parentheses, and the chain may be long.
            std::vector<const Expr*> operands;
            // A AND b AND c is parsed as ((a AND b) AND c). The loop follows the left spine,
            // collecting c and then b, and stops at a, which is a different kind. Emitting the
            // collected operands in reverse then restores the order a, b, c. Only the same
            // connective is flattened, so an OR nested in an AND is translated through its own
            // call.
            const Expr* first = &e;
            for (; first->kind == e.kind; first = first->args[0].get())
                operands.push_back(first->args[1].get());
            std::string sql = "(" + Expression(*first, scope, a);
            for (auto it = operands.rbegin(); it != operands.rend(); ++it)
                sql += " " + e.op + " " + Expression(**it, scope, b);
            type = SqlType::Of(TypeClass::Bit);
            return sql + ")";
        }
        case ExprKind::Not:
            type = SqlType::Of(TypeClass::Bit);
            return "(NOT " + Expression(*e.args[0], scope, a) + ")";
        case ExprKind::IsNull:
            type = SqlType::Of(TypeClass::Bit);
            return "(" + Expression(*e.args[0], scope, a) +
                   (e.negated ? " IS NOT NULL)" : " IS NULL)");
        case ExprKind::Like:
            return Like(e, scope, type);
        case ExprKind::InList:
            return InList(e, scope, type);
        case ExprKind::InQuery: {
            type = SqlType::Of(TypeClass::Bit);
            std::string value = Expression(*e.args[0], scope, a);
            std::string query = Subquery(*e.query, scope, b);
            // The left value is collated when it is not a column and neither it nor the subquery's
            // first column is numeric.
            if (!IsColumn(*e.args[0]) && !a.IsNumeric() && !b.IsNumeric()) value = Collated(value);
            return "(" + value + (e.negated ? " NOT IN " : " IN ") + query + ")";
        }
        case ExprKind::Between:
            return Between(e, scope, type);
        case ExprKind::Exists:
            type = SqlType::Of(TypeClass::Bit);
            return "EXISTS " + Subquery(*e.query, scope, a);
        case ExprKind::Function:
            return Function(e, scope, type);
        case ExprKind::Convert:
            return Convert(e, scope, type);
        case ExprKind::Case:
            return Case(e, scope, type);
        case ExprKind::Subquery:
            // A scalar subquery takes the type of its first result column.
            return Subquery(*e.query, scope, type);
        case ExprKind::Identity:
            // A valid IDENTITY() is handled by Item before Expression is called, so reaching this
            // case means it appears in some other position.
            Unsupported("IDENTITY() outside SELECT ... INTO (SQL Server refuses it as well)");
    }
    // Reached only for an expression kind the switch does not handle. No return follows because
    // Unsupported throws.
    Unsupported("this expression");
}

// Operand binds a literal as a parameter (unless inlineOnly_ is set), where Expression writes it
// inline. It is used for comparison operands, LIKE patterns, IN list items, BETWEEN bounds,
// inserted values and SET values.
std::string Translator::Operand(const Expr& e, const Scope& scope, SqlType& type) {
    return e.kind == ExprKind::Literal ? Literal(e, type, true) : Expression(e, scope, type);
}

// The type comes from the literal's kind. Text has its length in characters; an integer outside
// the 32-bit range is bigint, so 3000000000 is bigint while 5 is int. Integer and decimal literals
// are then checked against 38 significant digits before the literal is either bound or written
// inline.
std::string Translator::Literal(const Expr& e, SqlType& type, bool asParameter) {
    const auto slot = static_cast<std::size_t>(e.literal);
    const Tsql::Literal& lit = ctx_.lex.literals[slot];
    switch (lit.kind) {
        case LiteralKind::Text:
        case LiteralKind::UnicodeText:
            type = SqlType::Text(CharacterCount(lit.value.AsText()));
            break;
        case LiteralKind::Integer: {
            const long long v = lit.value.AsInteger();
            type = v > 2147483647LL || v < -2147483648LL ? SqlType::FromDeclared("bigint")
                                                         : SqlType::Of(TypeClass::Integer);
            break;
        }
        case LiteralKind::Decimal:
            type = SqlType::Of(TypeClass::Decimal);
            break;
        case LiteralKind::Float:
            type = SqlType::Of(TypeClass::Float);
            break;
    }
    if (lit.kind == LiteralKind::Integer || lit.kind == LiteralKind::Decimal) {
        // A number of more than 38 significant digits has no numeric type.
        const std::string_view text = ctx_.lex.source.substr(lit.begin, lit.end - lit.begin);
        // Leading zeros are skipped before counting digits, and digits after a decimal point count
        // too. For example, "0001.50" counts 1, 5 and 0, which makes three digits.
        const std::size_t first = text.find_first_not_of("0");
        std::size_t digits = 0;
        for (std::size_t i = first == std::string_view::npos ? text.size() : first; i < text.size();
             ++i)
            digits += text[i] >= '0' && text[i] <= '9' ? 1 : 0;
        if (digits > 38)
            throw ServerFailure(
                1007,
                "The number '" + std::string(text) +
                    "' is out of the range for numeric representation (maximum precision 38). "
                    "[statement: " +
                    StatementQuoted() + "]");
    }
    if (asParameter && !inlineOnly_)
        return "?" + std::to_string(AddParam({ParamSource::Kind::Literal, e.literal, {}}));
    // Marks the literal's slot as written into the SQL text rather than bound.
    ctx_.embedded[slot] = 1;
    if (lit.kind == LiteralKind::Text || lit.kind == LiteralKind::UnicodeText)
        return TextLiteral(lit.value.AsText());
    // A numeric literal keeps its exact source spelling, so 1.50 stays 1.50.
    return std::string(ctx_.lex.source.substr(lit.begin, lit.end - lit.begin));
}

// The type is found first. A qualified reference whose qualifier matches no source raises server
// error 4104. Only the last two parts are written, so dbo.t.c becomes "t"."c", with the qualifier
// kept as it was written.
std::string Translator::Column(const Expr& e, const Scope& scope, SqlType& type) {
    type = ColumnTypeIn(scope, e.name);
    const std::size_t n = e.name.size();
    if (n >= 2 && !Bound(scope, e.name[n - 2])) {
        std::string name;
        for (const std::string& part : e.name) name += (name.empty() ? "" : ".") + part;
        throw ServerFailure(4104, "The multi-part identifier \"" + name +
                                      "\" could not be bound. [statement: " + StatementQuoted() +
                                      "]");
    }
    if (n == 1) return Quote(e.name[0]);
    return Quote(e.name[n - 2]) + "." + Quote(e.name[n - 1]);
}

// An undeclared variable fails with the server's message before the check on inlineOnly_ is made.
// A declared one becomes a bound parameter carrying the variable's name and no literal slot (-1),
// typed as it was declared.
std::string Translator::Variable(const Expr& e, SqlType& type) {
    auto it = ctx_.variables.find(e.name[0]);
    if (it == ctx_.variables.end()) {
        const std::string text = ctx_.statement ? StatementText(ctx_.lex, *ctx_.statement) : "";
        throw LumoError(ErrorNumber::SyntaxError, "Must declare the scalar variable \"" +
                                                      e.name[0] + "\". [statement: " + text + "]");
    }
    if (inlineOnly_) Unsupported("variables in a view or a default value");
    type = it->second;
    return "?" + std::to_string(AddParam({ParamSource::Kind::Variable, -1, e.name[0]}));
}

// Only the six names listed are accepted, compared exactly. @@servername and @@version are typed
// as text of 128 characters and the others as integer. Each is bound by name like an ordinary
// variable.
std::string Translator::SystemVariable(const Expr& e, SqlType& type) {
    const std::string& name = e.name[0];
    if (name == "@@servername" || name == "@@version")
        type = SqlType::Text(128);
    else if (name == "@@error" || name == "@@trancount" || name == "@@rowcount" ||
             name == "@@identity")
        type = SqlType::Of(TypeClass::Integer);
    else
        Unsupported("the system variable " + name);
    if (inlineOnly_) Unsupported("variables in a view or a default value");
    return "?" + std::to_string(AddParam({ParamSource::Kind::Variable, -1, name}));
}

namespace {

// + - & | ^ form one precedence level and * / % the other. Chain flattens only operators that
// share the level of the top operator.
bool IsAdditive(const std::string& op) {
    return op == "+" || op == "-" || op == "&" || op == "|" || op == "^";
}

}  // namespace

// a + b - c ..., a * b / c ...: the operators of one level, left to right. The chain is walked
// without recursion and written without nested parentheses where SQLite's precedence gives the
// same order, so that long chains translate.
std::string Translator::Chain(const Expr& e, const Scope& scope, SqlType& type) {
    // For a - b + c, parsed as ((a - b) + c), links holds + and then -, and first is a. A left
    // operand of the other level, as in a * b + c, stops the walk and is translated by its own
    // Chain call through Expression.
    std::vector<const Expr*> links;
    const Expr* first = &e;
    for (; first->kind == ExprKind::Binary && IsAdditive(first->op) == IsAdditive(e.op);
         first = first->args[0].get())
        links.push_back(first);
    // type starts as the leftmost operand's type; Combine updates it at each step to the type of
    // the chain so far.
    std::string sql = Expression(*first, scope, type);
    Run run;
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        SqlType b;
        const std::string right = Expression(*(*it)->args[1], scope, b);
        sql = Combine((*it)->op, std::move(sql), run, type, right, b);
    }
    return Closed(std::move(sql), run);
}

// The text of a chain so far as one operand: an int run checked at every step, a run of numeric
// arithmetic against numeric's 38 digits when it ends.
std::string Translator::Closed(std::string sql, Run& run) {
    // An int run writes its terms through tsql_int_chain, with the operator characters as one
    // string. For int columns x, y and z, x + y - z becomes tsql_int_chain('+-', "x", "y", "z").
    // The text passed in is ignored here, because extend returns an empty string while an int run
    // is open. A numeric run is wrapped in tsql_numeric, and any other open run is parenthesized.
    // run is reset afterward.
    if (run.check == Range::Int) {
        // Every step of int arithmetic must stay within int, as on the server: tsql_int_chain
        // computes the run left to right. SQLite takes a limited number of arguments, so a long
        // run is computed in parts, each part the first operand of the next.
        sql = run.terms[0];
        for (std::size_t i = 0; i < run.ops.size();) {
            // Each call takes at most 100 further terms. With 250 operators, the calls take 100,
            // 100 and 50 terms, each call nested as the first operand of the next.
            const std::size_t n = std::min<std::size_t>(run.ops.size() - i, 100);
            std::string call = "tsql_int_chain('" + run.ops.substr(i, n) + "', " + sql;
            for (std::size_t k = 1; k <= n; ++k) call += ", " + run.terms[i + k];
            sql = call + ")";
            i += n;
        }
    } else if (run.check == Range::Numeric) {
        sql = "tsql_numeric(" + sql + ")";
    } else if (run.open != Open::None) {
        sql = "(" + sql + ")";
    }
    run = {};
    return sql;
}

// l is the chain's text so far and a its type, which is updated. r and b are the right operand's
// text and type. The cases are tried in order: text concatenation, date plus or minus days, number
// plus date, + with neither side numeric, and then arithmetic, where a text operand is converted
// to the other operand's type.
std::string Translator::Combine(const std::string& op, std::string l, Run& run, SqlType& a,
                                const std::string& r, const SqlType& b) {
    auto extend = [&](Open kind, const char* sqlOp, Range check, const std::string& right) {
        // "||" binds tighter than "+" in SQLite: a sum becomes its left operand in parentheses.
        // Runs of arithmetic of different types are checked apart.
        if (check != run.check || (kind == Open::Concat && run.open == Open::Sum)) {
            l = Closed(std::move(l), run);
            if (check == Range::Int) run.terms = {l};
        }
        run.open = kind;
        run.check = check;
        if (check != Range::Int) return l + " " + sqlOp + " " + right;
        run.ops += sqlOp;
        run.terms.push_back(right);
        return std::string();  // the run's text is written when it closes
    };
    if (op == "+" && a.IsText() && b.IsText()) {
        // The lengths add up, so varchar(3) + varchar(4) is typed as text of 7 characters. If
        // either length is unbounded (-1), the result is unbounded.
        a = SqlType::Text(a.length < 0 || b.length < 0 ? -1 : a.length + b.length);
        return extend(Open::Concat, "||", Range::None, r);
    }
    // A date and a number of days, fractions being part of a day.
    if ((op == "+" || op == "-") && a.cls == TypeClass::DateTime && (b.IsNumeric() || b.IsText()))
        return "tsql_add_days(" + Closed(std::move(l), run) + ", " +
               (op == "+" ? r : "-(" + r + ")") + ")";
    // Number + date is written with the date first, and the chain's type becomes the date's type.
    // Number - date is not handled by this case.
    if (op == "+" && b.cls == TypeClass::DateTime && (a.IsNumeric() || a.IsText())) {
        a = b;
        return "tsql_add_days(" + r + ", " + Closed(std::move(l), run) + ")";
    }
    // Neither side is known to be numeric, for example a parameter of unknown type, so tsql_add
    // chooses between joining and adding at run time.
    if (op == "+" && !a.IsNumeric() && !b.IsNumeric()) {
        a = {};  // decided by the values: texts join, numbers add
        return "tsql_add(" + Closed(std::move(l), run) + ", " + r + ")";
    }
    // A text beside a number becomes a number of the number's type.
    if (a.IsText() && b.IsNumeric()) l = NumberFor(Closed(std::move(l), run), a, b);
    // The right operand is converted to the left operand's type, mirroring the conversion of the
    // left operand on the line above.
    std::string right = NumberFor(r, b, a);
    // The result is int arithmetic when both operands are int, or when a text operand stands
    // beside an int, since that text is converted to int. For example, '7' * intcol runs as an int
    // chain.
    const bool intResult = IsIntArithmetic(a, b) || (a.IsText() && IsIntArithmetic(b, b)) ||
                           (b.IsText() && IsIntArithmetic(a, a));
    a = Dominant(a, b);
    // When Dominant yields no known type, the arithmetic is treated as Integer.
    if (!a.IsKnown()) a = SqlType::Of(TypeClass::Integer);
    // Int arithmetic is range-checked step by step, a decimal result is checked against numeric's
    // limits when its run ends, and any other result is not checked.
    const Range check = intResult                     ? Range::Int
                        : a.cls == TypeClass::Decimal ? Range::Numeric
                                                      : Range::None;
    if (op == "+" || op == "-") return extend(Open::Sum, op.c_str(), check, right);
    // Both / and % pass their right operand through tsql_divisor before it joins the run.
    if (op == "/" || op == "%") right = "tsql_divisor(" + right + ")";
    if (op == "*" || op == "/" || op == "%") return extend(Open::Product, op.c_str(), check, right);
    // & and | close any open run and are written in their own parentheses.
    const std::string left = Closed(std::move(l), run);
    // SQLite has no XOR operator, so a ^ b is computed as (a | b) - (a & b). For 6 ^ 3 that is 7 -
    // 2, which is 5.
    if (op == "^") return "((" + left + " | " + right + ") - (" + left + " & " + right + "))";
    return "(" + left + " " + op + " " + right +
           ")";  // & and | bind more loosely in SQLite than in T-SQL
}

// Either operand may be a bound literal. Dates are compared through tsql_date. For a text
// comparison, an explicit COLLATE on the right operand sets the collation SQLite uses for the
// whole comparison.
std::string Translator::Compare(const Expr& e, const Scope& scope, SqlType& type) {
    SqlType a, b;
    const std::string l = Operand(*e.args[0], scope, a);
    const std::string r = Operand(*e.args[1], scope, b);
    type = SqlType::Of(TypeClass::Bit);
    if (IsDateComparison(a, b)) return "(tsql_date(" + l + ") " + e.op + " tsql_date(" + r + "))";
    if (ComparesAsText(*e.args[0], a, *e.args[1], b))
        return "(" + l + " " + e.op + " " + Collated(r) + ")";
    return "(" + l + " " + e.op + " " + r + ")";
}

// The value, the pattern and the optional escape are passed to tsql_like in that order; the
// pattern and the escape may be bound parameters. NOT LIKE wraps the call.
std::string Translator::Like(const Expr& e, const Scope& scope, SqlType& type) {
    SqlType t;
    std::string sql =
        "tsql_like(" + Expression(*e.args[0], scope, t) + ", " + Operand(*e.args[1], scope, t);
    if (e.args.size() > 2) sql += ", " + Operand(*e.args[2], scope, t);
    sql += ")";
    type = SqlType::Of(TypeClass::Bit);
    return e.negated ? "(NOT " + sql + ")" : sql;
}

// The list counts as numeric when the value or any item is numeric. Only a non-column value in an
// all-text list is collated.
std::string Translator::InList(const Expr& e, const Scope& scope, SqlType& type) {
    SqlType value, item;
    std::string left = Expression(*e.args[0], scope, value);
    std::string items;
    bool numeric = value.IsNumeric();
    for (std::size_t i = 1; i < e.args.size(); ++i) {
        items += (i > 1 ? ", " : "") + Operand(*e.args[i], scope, item);
        numeric = numeric || item.IsNumeric();
    }
    if (!IsColumn(*e.args[0]) && !numeric) left = Collated(left);
    type = SqlType::Of(TypeClass::Bit);
    return "(" + left + (e.negated ? " NOT IN (" : " IN (") + items + "))";
}

// All three operands go through tsql_date when the value forms a date comparison with either
// bound. The text collation depends only on the value and the low bound.
std::string Translator::Between(const Expr& e, const Scope& scope, SqlType& type) {
    SqlType v, lo, hi;
    std::string value = Expression(*e.args[0], scope, v);
    std::string low = Operand(*e.args[1], scope, lo);
    std::string high = Operand(*e.args[2], scope, hi);
    type = SqlType::Of(TypeClass::Bit);
    const char* word = e.negated ? " NOT BETWEEN " : " BETWEEN ";
    if (IsDateComparison(v, lo) || IsDateComparison(v, hi))
        return "(tsql_date(" + value + ")" + word + "tsql_date(" + low + ") AND tsql_date(" + high +
               "))";
    if (!IsColumn(*e.args[0]) && !v.IsNumeric() && !lo.IsNumeric()) value = Collated(value);
    return "(" + value + word + low + " AND " + high + ")";
}

// For CASE x WHEN 1 THEN 'a' ELSE 'b' END, args are [x, 1, 'a', 'b'], so pairs start at index 1
// and pairsEnd is 3. The type is the first known THEN type; an earlier text type is kept as it is,
// and other types are combined with Dominant. The ELSE type is used only when no THEN type is
// known.
std::string Translator::Case(const Expr& e, const Scope& scope, SqlType& type) {
    std::string sql = "CASE";
    std::size_t i = 0;
    SqlType t;
    if (e.hasOperand) {
        std::string operand = Expression(*e.args[0], scope, t);
        if (!IsColumn(*e.args[0]) && !t.IsNumeric()) operand = Collated(operand);
        sql += " " + operand;
        i = 1;
    }
    type = {};
    const std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
    for (; i < pairsEnd; i += 2) {
        sql += " WHEN " + Expression(*e.args[i], scope, t);
        SqlType result;
        sql += " THEN " + Expression(*e.args[i + 1], scope, result);
        type = type.IsKnown() ? (type.IsText() && result.IsText() ? type : Dominant(type, result))
                              : result;
    }
    if (e.hasElse) {
        SqlType result;
        sql += " ELSE " + Expression(*e.args.back(), scope, result);
        if (!type.IsKnown()) type = result;
    }
    return sql + " END";
}

// The current scope becomes the subquery's outer scope, so correlated columns resolve. The type is
// that of the first column, or unknown when the subquery reports no column types.
std::string Translator::Subquery(const Select& s, const Scope& scope, SqlType& type) {
    std::vector<SqlType> types;
    std::string sql = "(" + Select_(s, &scope, &types, nullptr, false) + ")";
    type = types.empty() ? SqlType{} : types.front();
    return sql;
}

// Translates arguments from index from onward and appends their types to types in the same order.
std::vector<std::string> Translator::Args(const Expr& e, const Scope& scope,
                                          std::vector<SqlType>& types, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < e.args.size(); ++i) {
        SqlType t;
        out.push_back(Expression(*e.args[i], scope, t));
        types.push_back(t);
    }
    return out;
}

namespace {
std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}
// A non-text argument of a string function is typed as text of 8000 characters.
SqlType TextLike(const SqlType& t) {
    return t.IsText() ? t : SqlType::Text(8000);
}
}  // namespace

// Aggregates are checked first, since only they accept DISTINCT or *. Date functions and ISNULL
// have their own translators. Every other function must appear in FunctionShape with an allowed
// argument count. LEN trims only trailing spaces, as T-SQL's LEN ignores them, and LTRIM and RTRIM
// pass ' ' so that only spaces are trimmed.
std::string Translator::Function(const Expr& e, const Scope& scope, SqlType& type) {
    const std::string& f = e.op;
    if (f == "COUNT" || f == "SUM" || f == "MIN" || f == "MAX" || f == "AVG")
        return Aggregate(e, scope, type);
    if (e.distinct || e.star) Unsupported("DISTINCT or * in " + f + "()");
    if (f == "DATEDIFF" || f == "DATEADD" || f == "DATEPART" || f == "YEAR" || f == "MONTH" ||
        f == "DAY")
        return DateFunction(e, scope, type);
    if (f == "ISNULL") return IsNull(e, scope, type);
    const auto [low, high, name] = FunctionShape(f);
    if (!name) Unsupported("the function " + f + "()");
    if (e.args.size() < low || e.args.size() > high)
        Unsupported(f + "() with " + std::to_string(e.args.size()) + " arguments");
    std::vector<SqlType> t;
    const std::vector<std::string> a = Args(e, scope, t);
    type = FunctionType(f, e, t);
    if (f == "LEFT") return "substr(" + a[0] + ", 1, tsql_length(" + a[1] + "))";
    if (f == "SUBSTRING") return "substr(" + a[0] + ", " + a[1] + ", tsql_length(" + a[2] + "))";
    if (f == "LEN") return "length(rtrim(" + a[0] + ", ' '))";
    if (f == "LTRIM" || f == "RTRIM") return std::string(name) + "(" + a[0] + ", ' ')";
    return std::string(name) + "(" + Joined(a) + ")";
}

// Gives the minimum and maximum argument counts and the SQLite function name for each supported
// function. An unknown function yields a null name.
Translator::Shape Translator::FunctionShape(const std::string& f) {
    static const std::map<std::string, Shape> shapes = {
        {"GETDATE", {0, 0, "tsql_getdate"}},
        {"STR", {1, 3, "tsql_str"}},
        {"REPLACE", {3, 3, "tsql_replace"}},
        {"LEFT", {2, 2, "substr"}},
        {"RIGHT", {2, 2, "tsql_right"}},
        {"SUBSTRING", {3, 3, "substr"}},
        {"LEN", {1, 1, "length"}},
        {"LTRIM", {1, 1, "ltrim"}},
        {"RTRIM", {1, 1, "rtrim"}},
        {"UPPER", {1, 1, "upper"}},
        {"LOWER", {1, 1, "lower"}},
        {"COALESCE", {2, 99, "COALESCE"}},
        {"NULLIF", {2, 2, "NULLIF"}},
        {"ABS", {1, 1, "abs"}},
        {"CHARINDEX", {2, 3, "tsql_charindex"}},
        {"OBJECT_ID", {1, 1, "tsql_object_id"}},
        {"OBJECTPROPERTY", {2, 2, "tsql_objectproperty"}},
        {"NEWID", {0, 0, "tsql_newid"}},
    };
    auto it = shapes.find(f);
    return it == shapes.end() ? Shape{0, 0, nullptr} : it->second;
}

// STR is typed as char with the length given by a literal second argument, 10 otherwise, and at
// least 1, so STR(x, 0) is char(1). LEFT with a literal length is typed as text of that length.
// COALESCE takes the first known type, keeping text as it is and otherwise combining with
// Dominant.
SqlType Translator::FunctionType(const std::string& f, const Expr& e,
                                 const std::vector<SqlType>& t) const {
    if (f == "GETDATE") return SqlType::Of(TypeClass::DateTime);
    if (f == "STR") {
        int length = 10;
        if (e.args.size() > 1 && e.args[1]->kind == ExprKind::Literal)
            length = static_cast<int>(
                ctx_.lex.literals[static_cast<std::size_t>(e.args[1]->literal)].value.Number());
        return SqlType::FromDeclared("char(" + std::to_string(length > 0 ? length : 1) + ")");
    }
    if (f == "REPLACE" || f == "RIGHT" || f == "SUBSTRING" || f == "LTRIM" || f == "RTRIM" ||
        f == "UPPER" || f == "LOWER")
        return TextLike(t[0]);
    if (f == "LEFT") {
        if (e.args[1]->kind == ExprKind::Literal)
            return SqlType::Text(static_cast<int>(
                ctx_.lex.literals[static_cast<std::size_t>(e.args[1]->literal)].value.Number()));
        return TextLike(t[0]);
    }
    if (f == "COALESCE") {
        SqlType type;
        for (const SqlType& x : t)
            type = type.IsKnown() ? (type.IsText() ? type : Dominant(type, x)) : x;
        return type;
    }
    if (f == "NULLIF" || f == "ABS") return t[0];
    if (f == "NEWID") return SqlType::FromDeclared("uniqueidentifier");
    return SqlType::Of(TypeClass::Integer);  // LEN, CHARINDEX, OBJECT_ID, OBJECTPROPERTY
}

// * is allowed only in COUNT(*), and every other aggregate needs exactly one argument. MIN and MAX
// keep their argument's type. SUM and AVG refuse bit and text arguments; an int-class argument
// gives Integer and other types are kept. AVG of any Integer-class argument is cast back to
// INTEGER because SQLite's avg returns a real, so the average of 1 and 2 gives 1, not 1.5.
std::string Translator::Aggregate(const Expr& e, const Scope& scope, SqlType& type) {
    const std::string& f = e.op;
    if (e.star) {
        if (f != "COUNT") Unsupported(f + "(*)");
        type = SqlType::Of(TypeClass::Integer);
        return "COUNT(*)";
    }
    if (e.args.size() != 1)
        Unsupported(f + "() with " + std::to_string(e.args.size()) + " arguments");
    SqlType arg;
    const std::string inner = (e.distinct ? "DISTINCT " : "") + Expression(*e.args[0], scope, arg);
    if (f == "COUNT") {
        type = SqlType::Of(TypeClass::Integer);
        return "COUNT(" + inner + ")";
    }
    if (f == "MIN" || f == "MAX") {
        type = arg;
        return f + "(" + inner + ")";
    }
    if (arg.cls == TypeClass::Bit || arg.IsText())
        Unsupported(f + "() of a " + arg.Declaration() + " value");
    type = arg.cls == TypeClass::Integer && arg.decl != "bigint" ? SqlType::Of(TypeClass::Integer)
                                                                 : arg;
    if (f == "AVG" && arg.cls == TypeClass::Integer) return "CAST(AVG(" + inner + ") AS INTEGER)";
    return f + "(" + inner + ")";
}

// YEAR, MONTH and DAY take the part from their own name and one argument. The others read the part
// from the first argument's name and expect three arguments for DATEDIFF and DATEADD, and two for
// DATEPART. For example, DATEADD(dd, 1, d) becomes tsql_dateadd('day', 1, "d").
std::string Translator::DateFunction(const Expr& e, const Scope& scope, SqlType& type) {
    std::string part;
    std::size_t first = 0;
    if (e.op == "YEAR" || e.op == "MONTH" || e.op == "DAY") {
        part = ToLowerAscii(e.op);
    } else {
        part = CanonicalDatePart(e.args.empty() ? "" : e.args[0]->name[0]);
        if (part.empty()) Unsupported("the date part of " + e.op + "()");
        first = 1;
    }
    const std::size_t expected = (e.op == "DATEDIFF" || e.op == "DATEADD") ? 3 : (first ? 2 : 1);
    if (e.args.size() != expected)
        Unsupported(e.op + "() with " + std::to_string(e.args.size()) + " arguments");
    std::vector<SqlType> t;
    const std::string args = Joined(Args(e, scope, t, first));
    if (e.op == "DATEDIFF") {
        type = SqlType::Of(TypeClass::Integer);
        return "tsql_datediff('" + part + "', " + args + ")";
    }
    if (e.op == "DATEADD") {
        type = SqlType::Of(TypeClass::DateTime);
        return "tsql_dateadd('" + part + "', " + args + ")";
    }
    type = SqlType::Of(TypeClass::Integer);
    return "tsql_datepart('" + part + "', " + args + ")";
}

// The replacement is converted to the checked value's type. Text is cast to NUMERIC beside a
// number. A bounded text value cuts a longer or non-text replacement to its own length, so ISNULL
// of a varchar(3) column with 'abcdef' uses substr('abcdef', 1, 3). The result takes the checked
// value's type when that type is known.
std::string Translator::IsNull(const Expr& e, const Scope& scope, SqlType& type) {
    if (e.args.size() != 2)
        Unsupported("ISNULL() with " + std::to_string(e.args.size()) + " arguments");
    SqlType check, replacement;
    const std::string a = Expression(*e.args[0], scope, check);
    std::string b = Expression(*e.args[1], scope, replacement);
    // The result has the type of the checked value; the replacement is converted to it.
    if (check.IsNumeric() && replacement.IsText())
        b = "CAST(" + b + " AS NUMERIC)";
    else if (check.IsText() && check.length > 0 &&
             (!replacement.IsText() || replacement.length > check.length))
        b = "substr(" + b + ", 1, " + std::to_string(check.length) + ")";
    type = check.IsKnown() ? check : replacement;
    return "IFNULL(" + a + ", " + b + ")";
}

// A style must be a literal and is written inline; without one the style is NULL. Text targets
// default to 30 characters, while text and ntext are unbounded. In flags, bit 1 marks a fixed char
// or nchar target and bit 2 a type whose name starts with n. The source code passed is 1 for
// datetime, 2 for int or bit, 3 for other numerics and 0 otherwise.
std::string Translator::Convert(const Expr& e, const Scope& scope, SqlType& type) {
    SqlType source;
    const std::string value = Expression(*e.args[0], scope, source);
    std::string style = "NULL";
    if (e.args.size() > 1) {
        if (e.args[1]->kind != ExprKind::Literal)
            Unsupported("a CONVERT style that is not a number");
        SqlType t;
        style = Literal(*e.args[1], t, false);
    }
    type = SqlType::FromDeclared(e.type.Text());
    const std::string& base = e.type.base;
    switch (type.cls) {
        case TypeClass::Text: {
            const bool fixed = base == "char" || base == "nchar";
            int length = e.type.args.empty() ? 30 : e.type.args[0];
            if (base == "text" || base == "ntext") length = -1;
            type = SqlType::FromDeclared(base + "(" +
                                         (length < 0 ? "max" : std::to_string(length)) + ")");
            if (base == "text" || base == "ntext") type.decl = base;
            // For example, CONVERT(nchar(5), intcol) becomes tsql_to_text("intcol", 5, 3, NULL,
            // 2).
            const int flags = (fixed ? 1 : 0) | (base.starts_with('n') ? 2 : 0);
            const char* from = source.cls == TypeClass::DateTime ? "1"
                               : source.cls == TypeClass::Integer || source.cls == TypeClass::Bit
                                   ? "2"
                               : source.IsNumeric() ? "3"
                                                    : "0";
            return "tsql_to_text(" + value + ", " + std::to_string(length) + ", " +
                   std::to_string(flags) + ", " + style + ", " + from + ")";
        }
        case TypeClass::Integer:
            return "tsql_to_int(" + value + ")";
        case TypeClass::Decimal:
            // Rounded to the scale; more whole digits than the precision leaves is an overflow.
            return "tsql_store(" + value + ", 'numeric(" +
                   std::to_string(e.type.args.empty() ? 18 : e.type.args[0]) + "," +
                   std::to_string(e.type.args.size() > 1 ? e.type.args[1] : 0) + ")')";
        case TypeClass::Money:
            return "tsql_store(" + value + ", " + TextLiteral(base) + ")";
        case TypeClass::Float:
            return "CAST(" + value + " AS REAL)";
        case TypeClass::DateTime:
            // The last argument is 1 for a date target and 0 for the other datetime types.
            return "tsql_to_date(" + value + ", " + style + ", " + (base == "date" ? "1" : "0") +
                   ")";
        case TypeClass::Bit:
            return "tsql_to_bit(" + value + ")";
        case TypeClass::Binary:
            return value;
        case TypeClass::Unknown:
        case TypeClass::Null:
            break;
    }
    // Targets of unknown or null type fall out of the switch to this error.
    Unsupported("conversion to " + e.type.Text());
}

// ---- changes ---------------------------------------------------------------------------------

BoundSql Translator::Insert(const InsertStmt& insert) {
    // The types of the target columns decide how each value is stored. With a column list, each
    // listed column's type is looked up, and an unknown column gets an unknown type. Without a
    // list, every column except the IDENTITY one is targeted, in table order.
    std::string sql = "INSERT INTO " + TableName(insert.target);
    // The types of the columns written, in the order the values come.
    const TableInfo& table = ctx_.schema.Table(SchemaOf(insert.target), insert.target.Name());
    std::vector<SqlType> targets;
    if (!insert.columns.empty()) {
        std::string columns;
        for (const std::string& c : insert.columns) {
            columns += (columns.empty() ? "" : ", ") + Quote(c);
            const ColumnInfo* info = table.Find(c);
            targets.push_back(info ? info->type : SqlType{});
        }
        sql += " (" + columns + ")";
    } else if (table.exists) {
        // Without a column list the values go to every column but the IDENTITY one, in order.
        std::string columns;
        for (const ColumnInfo& c : table.columns) {
            if (c.identity) continue;
            columns += (columns.empty() ? "" : ", ") + Quote(c.name);
            targets.push_back(c.type);
        }
        // targets being shorter than the table means an IDENTITY column was skipped, so the column
        // list must be written out. With no IDENTITY column, the list is left out and SQLite fills
        // every column.
        if (targets.size() < table.columns.size() && !insert.defaultValues)
            sql += " (" + columns + ")";
    }
    // A value beyond the known targets gets an unknown type.
    auto target = [&](std::size_t i) { return i < targets.size() ? targets[i] : SqlType{}; };
    // The number of values must fit the columns; without a list the server names the mismatch.
    // (A query's columns may not be known before it runs: SQLite names its mismatch.)
    auto checkCount = [&](std::size_t values) {
        if (!insert.columns.empty() || !table.exists || values == targets.size()) return;
        if (values == table.columns.size())
            throw ServerFailure(
                8101, "An explicit value for the identity column in table '" +
                          insert.target.Name() +
                          "' can only be specified when a column list is used and IDENTITY_INSERT "
                          "is ON. [statement: " +
                          StatementQuoted() + "]");
        throw ServerFailure(
            213,
            "Column name or number of supplied values does not match table definition. "
            "[statement: " +
                StatementQuoted() + "]");
    };
    if (insert.defaultValues) return Finish(sql + " DEFAULT VALUES");
    // When the query's column count matches the targets, the query is wrapped in a CTE "__src"
    // with columns c1 to cN, so that each value can pass through Stored for its target column.
    // Otherwise the query is inserted as it stands.
    if (insert.select) {
        std::vector<SqlType> produced;
        const std::string query = Select_(*insert.select, nullptr, &produced, nullptr, false);
        if (produced.size() != targets.size())
            return Finish(sql + " " + query);  // SQLite names the mismatch
        std::string names, values;
        for (std::size_t i = 0; i < produced.size(); ++i) {
            const std::string name = Quote("c" + std::to_string(i + 1));
            names += (i ? ", " : "") + name;
            values += (i ? ", " : "") + Stored(name, target(i));
        }
        return Finish("WITH \"__src\"(" + names + ") AS (" + query + ") " + sql + " SELECT " +
                      values + " FROM \"__src\"");
    }
    Scope none;
    std::string rows;
    // Each row is checked for its count, and each value is bound by Operand in an empty scope and
    // stored for its column's type.
    for (const auto& row : insert.rows) {
        checkCount(row.size());
        std::string values;
        for (std::size_t i = 0; i < row.size(); ++i) {
            SqlType t;
            values += (values.empty() ? "" : ", ") + Stored(Operand(*row[i], none, t), target(i));
        }
        rows += (rows.empty() ? "(" : ", (") + values + ")";
    }
    return Finish(sql + " VALUES " + rows);
}

BoundSql Translator::Update(const UpdateStmt& update) {
    // An UPDATE that sets variables is refused.
    for (const Assignment& a : update.assignments)
        if (!a.variable.empty()) Unsupported("setting variables in UPDATE");
    const std::string target = TableName(update.target);
    Scope scope;
    std::string from;
    if (!update.from.empty()) from = From(update.from, scope, nullptr);
    const ScopeEntry* instance = nullptr;
    int byTable = 0;
    // A match on key (alias or name) wins at once and clears the count. Otherwise, matches on the
    // underlying table name are counted, and more than one is ambiguous.
    for (const ScopeEntry& e : scope.entries) {
        if (EqualsNoCase(e.key, update.target.Name())) {
            instance = &e;
            byTable = 0;
            break;
        }
        if (EqualsNoCase(e.table, update.target.Name())) {
            instance = &e;
            ++byTable;
        }
    }
    if (byTable > 1) Unsupported("an UPDATE whose target appears more than once in FROM");
    // A derived table or sysobjects has an empty tableSql and cannot be the target.
    if (instance && instance->tableSql.empty())
        Unsupported("updating a derived table or sysobjects");
    SqlType t;
    // The target is not among the FROM sources, so it is added to the scope as a source of its
    // own. That lets the SET values and the WHERE clause resolve its columns; each value is stored
    // for its column's type.
    if (!instance) {
        ScopeEntry self;
        self.key = update.target.Name();
        self.table = self.key;
        self.columns = ctx_.schema.Table(SchemaOf(update.target), self.key).columns;
        // Inserted at the front so that ColumnTypeIn finds the target's columns before those of
        // the FROM sources.
        scope.entries.insert(scope.entries.begin(), std::move(self));
        std::string sets;
        for (const Assignment& a : update.assignments)
            sets += (sets.empty() ? "" : ", ") + Quote(a.column) + " = " +
                    Stored(Operand(*a.value, scope, t),
                           ColumnTypeIn(scope, {update.target.Name(), a.column}));
        std::string sql = "UPDATE " + target + " SET " + sets;
        if (!from.empty()) sql += " FROM " + from;
        if (update.where) sql += " WHERE " + Expression(*update.where, scope, t);
        return Finish(std::move(sql));
    }
    // The target is one of the FROM sources: the joined rows are computed first and the target's
    // rows are matched by row id.
    std::string values, sets;
    // Each assigned value is computed in the inner SELECT as v1, v2 and so on, next to the target
    // instance's rowid as __rid. values starts with ", " because it follows __rid.
    int n = 0;
    for (const Assignment& a : update.assignments) {
        const std::string v = "v" + std::to_string(++n);
        values +=
            ", " +
            Stored(Expression(*a.value, scope, t), ColumnTypeIn(scope, {instance->key, a.column})) +
            " AS " + Quote(v);
        sets += (sets.empty() ? "" : ", ") + Quote(a.column) + " = \"__u\"." + Quote(v);
    }
    std::string inner =
        "SELECT " + Quote(instance->key) + ".rowid AS \"__rid\"" + values + " FROM " + from;
    if (update.where) inner += " WHERE " + Expression(*update.where, scope, t);
    const std::string& table = instance->tableSql;
    // For UPDATE t SET a = x.b FROM t JOIN x ..., this writes UPDATE "t" SET "a" = "__u"."v1" FROM
    // (SELECT "t".rowid AS "__rid", ... AS "v1" FROM ...) AS "__u" WHERE "t".rowid =
    // "__u"."__rid".
    return Finish("UPDATE " + table + " SET " + sets + " FROM (" + inner + ") AS \"__u\" WHERE " +
                  table + ".rowid = \"__u\".\"__rid\"");
}

BoundSql Translator::Delete(const DeleteStmt& del) {
    const std::string target = TableName(del.target);
    Scope scope;
    SqlType t;
    // Without FROM, only the target is in scope for the WHERE clause.
    if (del.from.empty()) {
        ScopeEntry self;
        self.key = del.target.Name();
        self.columns = ctx_.schema.Table(SchemaOf(del.target), self.key).columns;
        scope.entries.push_back(std::move(self));
        std::string sql = "DELETE FROM " + target;
        if (del.where) sql += " WHERE " + Expression(*del.where, scope, t);
        return Finish(std::move(sql));
    }
    std::string from = From(del.from, scope, nullptr);
    std::string instance, table = target;
    // A match on key may replace an earlier match, but a match on the table name counts only while
    // no source has matched yet. A derived or sysobjects match is refused.
    for (const ScopeEntry& e : scope.entries)
        if (EqualsNoCase(e.key, del.target.Name()) ||
            (instance.empty() && EqualsNoCase(e.table, del.target.Name()))) {
            if (e.tableSql.empty()) Unsupported("deleting from a derived table or sysobjects");
            instance = e.key;
            table = e.tableSql;
        }
    // The target is not among the sources, so it is prepended as one more comma-joined source. Its
    // rows are then paired with the FROM rows for the WHERE clause.
    if (instance.empty()) {
        ScopeEntry self;
        self.key = instance = del.target.Name();
        self.columns = ctx_.schema.Table(SchemaOf(del.target), self.key).columns;
        scope.entries.push_back(std::move(self));
        from = target + ", " + from;
    }
    std::string inner = "SELECT " + Quote(instance) + ".rowid FROM " + from;
    if (del.where) inner += " WHERE " + Expression(*del.where, scope, t);
    // Rows are deleted by rowid, taken from the joined SELECT on the target instance.
    return Finish("DELETE FROM " + table + " WHERE rowid IN (" + inner + ")");
}

// ---- definitions -----------------------------------------------------------------------------

std::string Translator::ColumnType(const TypeName& type) {
    // Text columns are declared with COLLATE TSQL, so comparisons between columns use that
    // collation without any COLLATE in the query text.
    const SqlType t = SqlType::FromDeclared(type.Text());
    return type.Text() + (t.IsText() ? " COLLATE TSQL" : "");
}

// GETDATE() becomes local time with fractional seconds. A literal, or a signed literal such as -1,
// is written inline so that the definition holds the value itself. Every other default is refused.
std::string Translator::DefaultValue(const Expr& e) {
    SqlType t;
    if (e.kind == ExprKind::Function && e.op == "GETDATE")
        return "(strftime('%Y-%m-%d %H:%M:%f','now','localtime'))";
    if (e.kind == ExprKind::Null) return "NULL";
    if (e.kind == ExprKind::Literal) return Literal(e, t, false);
    if (e.kind == ExprKind::Unary && e.args[0]->kind == ExprKind::Literal)
        return "(" + e.op + Literal(*e.args[0], t, false) + ")";
    Unsupported("this default value");
}

// IDENTITY is allowed only while creating a table, and only as an integer IDENTITY(1,1); it
// becomes SQLite's INTEGER PRIMARY KEY AUTOINCREMENT row key. Other columns get their type
// followed by NOT NULL, PRIMARY KEY, UNIQUE and DEFAULT, in that order.
std::string Translator::ColumnDefinition(const ColumnDef& c, bool identityAllowed) {
    std::string sql = Quote(c.name) + " ";
    if (c.identity) {
        if (!identityAllowed) Unsupported("adding an IDENTITY column to an existing table");
        if (SqlType::FromDeclared(c.type.Text()).cls != TypeClass::Integer || c.seed != 1 ||
            c.increment != 1)
            Unsupported("IDENTITY other than an integer IDENTITY(1,1)");
        return sql + "INTEGER PRIMARY KEY AUTOINCREMENT";
    }
    sql += ColumnType(c.type);
    if (c.notNull) sql += " NOT NULL";
    if (c.primaryKey) sql += " PRIMARY KEY";
    if (c.unique) sql += " UNIQUE";
    if (c.defaultValue) sql += " DEFAULT " + DefaultValue(*c.defaultValue);
    return sql;
}

std::vector<std::string> Translator::CreateTable(const CreateTableStmt& create) {
    int identities = 0;
    for (const ColumnDef& c : create.columns) identities += c.identity ? 1 : 0;
    // More than one IDENTITY column is refused, and so is a column-level primary key placed beside
    // an IDENTITY column.
    if (identities > 1) Unsupported("more than one IDENTITY column");
    std::string columns;
    for (const ColumnDef& c : create.columns) {
        if (identities && c.primaryKey && !c.identity)
            Unsupported("a primary key beside an IDENTITY column");
        columns += (columns.empty() ? "" : ", ") + ColumnDefinition(c, true);
    }
    auto list = [](const std::vector<std::string>& names) {
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : ", ") + Quote(n);
        return "(" + out + ")";
    };
    // The identity column is SQLite's row key; another primary key still keeps rows unique.
    if (!create.primaryKey.empty())
        columns += (identities ? ", UNIQUE " : ", PRIMARY KEY ") + list(create.primaryKey);
    for (const auto& u : create.uniques) columns += ", UNIQUE " + list(u);
    const bool temporary = create.name.IsTemporary();
    // The statements after this one, compiled before it runs, write into its columns.
    TableInfo declared;
    // The declared columns are collected before the table exists, so that later statements of the
    // same batch, compiled before this one runs, can see them.
    for (const ColumnDef& c : create.columns)
        declared.columns.push_back({c.name, SqlType::FromDeclared(c.type.Text()), c.identity});
    std::vector<std::string> sql{std::string("CREATE ") + (temporary ? "TEMP " : "") + "TABLE " +
                                 TableName(create.name) + " (" + columns + ")"};
    // A table that exists already keeps its own columns: an upgrade script creates it only
    // where it is missing (IF OBJECT_ID(...) IS NULL CREATE TABLE ...).
    if (!ctx_.schema.Table(SchemaOf(create.name), create.name.Name()).exists)
        ctx_.schema.Declare(SchemaOf(create.name), create.name.Name(), std::move(declared));
    return sql;
}

std::string Translator::CreateView(const CreateViewStmt& create) {
    // inlineOnly_ makes literals inline and refuses variables while the view's query is
    // translated, so the stored view text holds no parameters.
    inlineOnly_ = true;
    std::string select = Select_(*create.select, nullptr, nullptr, nullptr, false);
    inlineOnly_ = false;
    return "CREATE VIEW " + TableName(create.name) + " AS " + select;
}

std::string Translator::CreateIndex(const CreateIndexStmt& create) {
    std::string columns;
    for (const std::string& c : create.columns) columns += (columns.empty() ? "" : ", ") + Quote(c);
    // The index name is written without a schema, while the table is qualified through TableName.
    return std::string("CREATE ") + (create.unique ? "UNIQUE " : "") + "INDEX " +
           Quote(create.name) + " ON " + TableName(create.table) + " (" + columns + ")";
}

std::vector<std::string> Translator::AlterAdd(const AlterAddStmt& alter) {
    std::vector<std::string> out;
    for (const ColumnDef& c : alter.columns) {
        // Each added column gets its own ALTER TABLE statement. PRIMARY KEY or UNIQUE columns, and
        // NOT NULL columns without a default, are refused; IDENTITY is refused by
        // ColumnDefinition.
        if (c.primaryKey || c.unique) Unsupported("adding a PRIMARY KEY or UNIQUE column");
        if (c.notNull && !c.defaultValue) Unsupported("adding a NOT NULL column without a default");
        out.push_back("ALTER TABLE " + TableName(alter.table) + " ADD COLUMN " +
                      ColumnDefinition(c, false));
    }
    return out;
}

std::vector<std::string> Translator::AlterDropColumn(const AlterDropColumnStmt& alter) {
    std::vector<std::string> out;
    for (const std::string& c : alter.columns)
        out.push_back("ALTER TABLE " + TableName(alter.table) + " DROP COLUMN " + Quote(c));
    return out;
}

std::vector<std::string> Translator::Drop(const DropStmt& drop) {
    std::vector<std::string> out;
    const char* what = drop.what == DropStmt::What::View    ? "VIEW "
                       : drop.what == DropStmt::What::Index ? "INDEX "
                                                            : "TABLE ";
    // One DROP statement is written for each name. An index name is quoted without a schema, while
    // tables and views go through TableName, and IF EXISTS is carried over.
    for (const ObjectName& name : drop.names) {
        const std::string target =
            drop.what == DropStmt::What::Index ? Quote(name.Name()) : TableName(name);
        out.push_back(std::string("DROP ") + what + (drop.ifExists ? "IF EXISTS " : "") + target);
    }
    return out;
}

}  // namespace LumoBusiness63::Tsql
