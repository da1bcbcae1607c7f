/*
 * Runs T-SQL batches on one SQLite connection by interpreting compiled Programs instruction by
 * instruction. Run lexes the text and takes a Program from a cache keyed by the text with its
 * literals taken out, compiling on a miss, then executes it in a Frame that holds the literals,
 * variables, counters and the results gathered so far. EXEC reaches agent procedures in msdb,
 * procedures built into the engine, or procedures created by CREATE PROCEDURE, which are compiled
 * from their stored definition and run in a child Frame with their own #tables. A stack of BEGIN
 * and savepoint levels, kept beside SQLite's autocommit state, gives @@trancount and what a
 * failure unwinds. Failures are reworded as the server words them and tagged with the failing
 * statement's text, and Invalidate must follow anything that may change the schema, because the
 * caches describe it.
 */
#include "TsqlRunner.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "LumoBusiness63/data/Assert.h"
#include "LumoBusiness63/data/LumoError.h"
#include "Maintenance.h"
#include "Msdb.h"
#include "ServerError.h"
#include "TsqlParser.h"

namespace LumoBusiness63::Tsql {

namespace {

// Cap on the number of entries in both the translation cache and the field cache; reaching it
// empties the whole map rather than evicting one entry.
constexpr std::size_t CacheLimit = 2000;
// What the kept translations may hold; a script's long batches are run once and not kept.
constexpr std::size_t CacheBudgetBytes = 16u << 20;
// 2 MiB, one eighth of the budget: a translation bigger than this is returned to run but never
// stored.
constexpr std::size_t LargestCachedBytes = CacheBudgetBytes / 8;
// Depth of nested Execute calls; each call of a created procedure adds one, so the 33rd level
// fails.
constexpr int NestingLimit = 32;

// Joins the source text of each literal the program wrote into its SQL, each followed by the 0x1F
// separator; literals bound as parameters are left out, since they can change without recompiling.
// Example: literals 'a' and 5 with embedded {1, 0} give "'a'" plus the separator. It stops at the
// shorter of the two vectors.
std::string ValuesKey(std::string_view text, const std::vector<Literal>& literals,
                      const std::vector<char>& embedded) {
    std::string key;
    for (std::size_t k = 0; k < literals.size() && k < embedded.size(); ++k)
        if (embedded[k])
            key.append(text.substr(literals[k].begin, literals[k].end - literals[k].begin)) +=
                '\x1f';
    return key;
}

// "no such table: x" and its kind, as the server words them.
// A failure of SQLite told as the server tells it: the server's message and number, SQLite's own
// words after it in parentheses. Failures the server has no counterpart for keep SQLite's text.
struct ServerWords {
    // The reworded text, SQLite's own words in parentheses at its end.
    std::string message;
    std::int32_t number = 0;     //!< the server's error number, 0 when none matches
    bool failedCommand = false;  //!< the server refuses the statement (0x80040E14)
};

// Cuts any " [statement: ...]" suffix first, so a message already located is not quoted twice,
// then tests each known SQLite wording in turn; the first match decides. A message that matches
// none comes back unchanged with number 0 and failedCommand false.
ServerWords ServerMessage(std::string message) {
    if (auto cut = message.find(" [statement: "); cut != std::string::npos) message.erase(cut);
    // Gives the rest of the message only when it begins with prefix; a name beginning "main."
    // keeps just what follows its last dot, so "no such table: main.t" gives "t", while "temp.t"
    // stays whole.
    auto after = [&](const char* prefix) -> std::optional<std::string> {
        if (message.rfind(prefix, 0) != 0) return std::nullopt;
        std::string name = message.substr(std::string(prefix).size());
        if (auto dot = name.rfind('.');
            dot != std::string::npos && name.compare(0, 5, "main.") == 0)
            name.erase(0, dot + 1);
        return name;
    };
    // Drops the first and last characters when the name begins with a double quote.
    auto unquoted = [](std::string name) {
        return name.size() > 1 && name.front() == '"' ? name.substr(1, name.size() - 2) : name;
    };
    // Builds "words (sqlite message)." from the message as already cut; failedCommand defaults to
    // true, making Located report a syntax error.
    auto said = [&](std::string words, std::int32_t number, bool failedCommand = true) {
        return ServerWords{words + " (" + message + ").", number, failedCommand};
    };
    if (auto n = after("no such table: ")) return said("Invalid object name '" + *n + "'", 208);
    if (auto n = after("no such column: ")) return said("Invalid column name '" + *n + "'", 207);
    if (auto n = after("ambiguous column name: "))
        return said("Ambiguous column name '" + *n + "'", 209);
    // The name sits between "table " (6 characters) and " already exists": `table "T" already
    // exists` gives T.
    if (message.rfind("table ", 0) == 0 && message.find(" already exists") != std::string::npos)
        return said("There is already an object named '" +
                        unquoted(message.substr(6, message.find(" already exists") - 6)) +
                        "' in the database",
                    2714);
    if (message.find("do not have the same number of result columns") != std::string::npos)
        return said(
            "All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal "
            "number of "
            "expressions in their target lists",
            205);
    if (message.rfind("table ", 0) == 0 &&
        message.find(" values were supplied") != std::string::npos)
        return said("Column name or number of supplied values does not match table definition",
                    213);
    // Reads SQLite's "N values for M columns"; more values than columns gives 110, fewer gives
    // 109. Example: "3 values for 2 columns" gives 110.
    if (long long values = 0, columns = 0;
        std::sscanf(message.c_str(), "%lld values for %lld columns", &values, &columns) == 2)
        return values > columns ? said(
                                      "There are fewer columns in the INSERT statement than values "
                                      "specified in the "
                                      "VALUES clause",
                                      110)
                                : said(
                                      "There are more columns in the INSERT statement than values "
                                      "specified in the "
                                      "VALUES clause",
                                      109);
    // The rest is "table.column", split at its first dot. Without a dot, find gives npos, so the
    // column part is the whole name (npos + 1 wraps to 0) and so is the table part. failedCommand
    // false keeps the caller's own error number.
    if (auto n = after("NOT NULL constraint failed: ")) {
        const std::size_t dot = n->find('.');
        return said("Cannot insert the value NULL into column '" + n->substr(dot + 1) +
                        "', table '" + n->substr(0, dot) + "'; column does not allow nulls",
                    515, false);
    }
    // Names the table, the part before the first dot of the first listed column.
    if (auto n = after("UNIQUE constraint failed: "))
        return said(
            "Violation of PRIMARY KEY or UNIQUE KEY constraint. Cannot insert duplicate key in "
            "object '" +
                n->substr(0, n->find('.')) + "'",
            2627, false);
    // No match: number 0 and failedCommand false.
    return {message};
}

// Owns the values duplicated by sqlite3_value_dup and frees each one on destruction, so the copies
// outlive the reset of their statement and are not lost when a later step throws.
struct ValueCopies {
    std::vector<std::vector<sqlite3_value*>> rows;
    ~ValueCopies() {
        for (auto& row : rows)
            for (sqlite3_value* v : row) sqlite3_value_free(v);
    }
};

// Picks a column declaration from the copied values of one column. NULLs are skipped; the first
// non-null value sets the type, text then replaces any type and a float replaces an integer.
// Integers beyond 32 bits give bigint, and text width is the longest byte length, at least 1.
// Example: 1, 2.5, 'abc' go integer, float, text, giving varchar(3). No rows or only NULLs give
// int.
std::string DeclarationFromValues(const ValueCopies& copies, int column) {
    int type = SQLITE_NULL;
    long long longest = 1;
    bool wide = false;
    for (const auto& row : copies.rows) {
        sqlite3_value* v = row[static_cast<std::size_t>(column)];
        const int t = sqlite3_value_type(v);
        if (t == SQLITE_NULL) continue;
        if (type == SQLITE_NULL || t == SQLITE_TEXT ||
            (t == SQLITE_FLOAT && type == SQLITE_INTEGER))
            type = t;
        if (t == SQLITE_TEXT) longest = std::max<long long>(longest, sqlite3_value_bytes(v));
        if (t == SQLITE_INTEGER) wide = wide || std::llabs(sqlite3_value_int64(v)) > 2147483647LL;
    }
    switch (type) {
        case SQLITE_INTEGER:
            return wide ? "bigint" : "int";
        case SQLITE_FLOAT:
            return "float";
        case SQLITE_TEXT:
            return "varchar(" + std::to_string(longest) + ")";
        case SQLITE_BLOB:
            return "varbinary(max)";
        default:
            return "int";
    }
}

// Roughly what a translation holds: its instructions with their texts, and the key it is kept by.
std::size_t Footprint(const Program& program, std::size_t keyBytes) {
    // Fixed sizes plus the lengths of the main texts; capacities and the other vectors are not
    // counted.
    std::size_t bytes = sizeof(Program) + program.embedded.size() + keyBytes;
    for (const Instruction& ins : program.code) {
        bytes += sizeof(Instruction) + ins.sql.sql.size() +
                 ins.sql.params.size() * sizeof(ParamSource) + ins.targetSql.size() +
                 ins.definition.size();
        for (const std::string& s : ins.statements) bytes += s.size();
    }
    return bytes;
}

// Both scans must find the same literals; the cache relies on it.
bool SameLiterals(const std::vector<Literal>& a, const std::vector<Literal>& b) {
    // Compares kind and position only; the values of the literals may differ.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].begin != b[i].begin || a[i].end != b[i].end)
            return false;
    return true;
}

// Keeps the part after the last dot, without one pair of square brackets: "dbo.[Get Items]" gives
// "Get Items".
std::string PlainProcedureName(const std::string& text) {
    std::string name = TrimBlanks(text);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
    if (name.size() > 1 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    return name;
}

// Only computed columns (no base table) are retyped, and only when their lower-cased name maps to
// a DateTime or Money type. Their field definition is remapped to that declaration, money values
// become Currency from their number, and dates are parsed; a value that does not parse as a date
// is left as it was.
void ApplyTypes(QueryResult& result, const std::map<std::string, SqlType>& types) {
    for (std::size_t c = 0; c < result.fields.size(); ++c) {
        FieldDef& f = result.fields[c];
        if (!f.baseTable.empty()) continue;
        auto it = types.find(ToLowerAscii(f.name));
        if (it == types.end() ||
            (it->second.cls != TypeClass::DateTime && it->second.cls != TypeClass::Money))
            continue;
        SqliteMapDeclaredType(it->second.Declaration(), f);
        for (auto& row : result.rows) {
            Value& v = row[c];
            if (v.IsNull()) continue;
            if (it->second.cls == TypeClass::Money) {
                v = Value(Currency::FromDouble(v.Number()));
            } else if (auto d = ParseTsqlDate(v)) {
                v = Value(*d);
            }
        }
    }
}

// A variable keeps its declared type: the rules of a column of that type, except that a text
// too long is cut without a word.
Value Converted(const Value& value, const SqlType& type) {
    // NULL or empty gives NULL; a variable without a declared type keeps the value as given.
    if (value.IsNullOrEmpty()) return Value::Null();
    if (type.decl.empty()) return value;
    // Counts characters as UTF-8 lead bytes (those not of form 10xxxxxx) and cuts before the one
    // after the length. Example: length 3 and "héllo" stop at the second 'l', giving "hél". The
    // cut text then goes through the column rules of StoreValue.
    if (type.IsText() && type.length > 0) {
        std::string text = value.Text();
        std::size_t i = 0, n = 0;
        for (; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
                n++ == static_cast<std::size_t>(type.length))
                break;
        text.resize(i);
        return StoreValue(type.decl, Value(std::move(text)));
    }
    return StoreValue(type.decl, value);
}

}  // namespace

// The connection's catalog decides where procedures and agent data live: msdbSchema_ is "main"
// when the catalog is msdb itself, otherwise the attached "msdb" schema.
TsqlRunner::TsqlRunner(SqliteConnection& connection)
    : c_(connection), schema_(connection), catalog_(CatalogOf(connection)) {
    msdbSchema_ = EqualsNoCase(catalog_, "msdb") ? "main" : "msdb";
    // A name in double quotes is a name, never a text: a missing column must be an error.
    sqlite3_db_config(connection.Handle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // A non-empty msdbProblem_ makes every msdb feature refuse: procedure lookup, procedure names,
    // CREATE/DROP PROCEDURE and agent calls.
    msdbProblem_ = AttachMsdb(connection);
    // The engine's driver has defined the business functions when it opened the connection.
    RegisterCatalogFunctions(connection.Handle(), this);
}

// Drops compiled batches, the schema catalog and the field descriptions. procedures_ is not
// cleared; it is keyed by definition text.
void TsqlRunner::Invalidate() {
    cache_.clear();
    cacheBytes_ = 0;
    schema_.Clear();
    fields_.clear();
}

namespace {
// SQLite's null pointer compares as the empty text.
bool Same(const std::string& known, const char* now) {
    return known == (now ? now : "");
}
}  // namespace

// A default KnownFields has no columns, so it matches only a statement without columns. Otherwise
// each column's name, declared type, table and origin column must equal what was recorded.
bool TsqlRunner::StillDescribes(const KnownFields& known, sqlite3_stmt* stmt) const {
    const int columns = sqlite3_column_count(stmt);
    if (static_cast<std::size_t>(columns) != known.columns.size() ||
        known.fields.size() != known.columns.size())
        return false;
    for (int c = 0; c < columns; ++c) {
        const ColumnSignature& k = known.columns[static_cast<std::size_t>(c)];
        if (!Same(k.name, sqlite3_column_name(stmt, c)) ||
            !Same(k.declared, sqlite3_column_decltype(stmt, c)) ||
            !Same(k.table, sqlite3_column_table_name(stmt, c)) ||
            !Same(k.origin, sqlite3_column_origin_name(stmt, c)))
            return false;
    }
    return true;
}

// Descriptions are kept per SQL text; the entry is created on first use and rebuilt whenever the
// statement no longer matches it.
std::vector<FieldDef> TsqlRunner::Fields(sqlite3_stmt* stmt, const std::string& sql) {
    if (fields_.size() >= CacheLimit) fields_.clear();
    KnownFields& known = fields_[sql];
    if (StillDescribes(known, stmt)) return known.fields;
    known = {};
    auto text = [](const char* p) { return std::string(p ? p : ""); };
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        known.columns.push_back(
            {text(sqlite3_column_name(stmt, c)), text(sqlite3_column_decltype(stmt, c)),
             text(sqlite3_column_table_name(stmt, c)), text(sqlite3_column_origin_name(stmt, c))});
        known.fields.push_back(SqliteFieldOf(c_, stmt, c));
    }
    return known.fields;
}

// A statement object that has run since we last read it, or was made anew, may describe other
// columns; one that has not is the one we read.
QueryResult TsqlRunner::Read(sqlite3_stmt* stmt, const BoundSql& sql) {
    // Fields are described again only when the statement object differs, or has run or been
    // reprepared since it was last read.
    StatementMemo& memo = sql.memo;
    const int runs = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_RUN, 0);
    const int reprepares = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (memo.statement != stmt || memo.runs != runs || memo.reprepares != reprepares)
        memo.fields = Fields(stmt, sql.sql);
    QueryResult result = c_.ReadRows(stmt, sql.sql, memo.fields);
    // The counters are recorded after ReadRows, whose stepping counts as a run; recording them
    // before would make every next call describe the columns anew.
    memo.statement = stmt;
    memo.runs = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_RUN, 0);
    memo.reprepares = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    return result;
}

// ---- translation cache -----------------------------------------------------------------------

std::shared_ptr<const Program> TsqlRunner::Lookup(const std::string& text,
                                                  std::vector<Literal>& literals) {
    // The quick scan fills literals and the skeleton used as key. A plain entry serves every value
    // of the literals; otherwise the text of the embedded literals picks among the entry's
    // programs.
    std::string skeleton;
    LexLiterals(text, literals, skeleton);
    if (auto it = cache_.find(skeleton); it != cache_.end()) {
        if (it->second.plain) return it->second.plain;
        auto hit = it->second.byValues.find(ValuesKey(text, literals, it->second.embedded));
        if (hit != it->second.byValues.end()) return hit->second;
    }
    // On a miss the full lexer and compiler run; a program whose embedded values have not been
    // seen is added beside the skeleton's others.
    const LexResult lex = Lex(text);
    std::shared_ptr<const Program> program = CompileBatch(lex);
    // The literal slots of the program follow the full lexer, so when the quick scan disagrees,
    // the caller's literals are replaced and the program is not stored.
    if (!SameLiterals(literals, lex.literals)) {
        literals = lex.literals;  // a form the quick scan reads otherwise: compiled each time
        return program;
    }
    const bool plain = std::none_of(program->embedded.begin(), program->embedded.end(),
                                    [](char e) { return e != 0; });
    const std::string valuesKey =
        plain ? std::string() : ValuesKey(text, literals, program->embedded);
    const std::size_t bytes = Footprint(*program, skeleton.size() + valuesKey.size());
    if (bytes > LargestCachedBytes) return program;
    // When storing would pass the count or the byte budget, the whole cache is emptied first and
    // this program becomes its first entry.
    if (cache_.size() >= CacheLimit || cacheBytes_ + bytes > CacheBudgetBytes) {
        cache_.clear();
        cacheBytes_ = 0;
    }
    cacheBytes_ += bytes;
    CacheEntry& entry = cache_[skeleton];
    // The embedded flags of the newest program for the skeleton decide how later lookups build
    // their values key.
    entry.embedded = program->embedded;
    if (plain)
        entry.plain = program;
    else
        entry.byValues[valuesKey] = program;
    return program;
}

std::shared_ptr<const Program> TsqlRunner::CompileBatch(const LexResult& lex) {
    const Batch batch = Parse(lex);
    // One flag per literal, starting at zero, handed to the translation context.
    std::vector<char> embedded(lex.literals.size(), 0);
    TranslationContext ctx{lex,         schema_,      embedded, catalog_,
                           msdbSchema_, msdbProblem_, {},       nullptr};
    return std::make_shared<const Program>(Compile(ctx, batch.statements));
}

std::shared_ptr<const ProcedurePlan> TsqlRunner::Procedure(const std::string& name) {
    // No procedure when msdb is unavailable or no definition is stored under the name.
    if (!msdbProblem_.empty()) return nullptr;
    std::optional<std::string> definition = StoredProcedure(c_, msdbSchema_, catalog_, name);
    if (!definition) return nullptr;
    // Plans are kept by definition text, so a changed definition compiles anew and an unchanged
    // one is compiled once.
    auto& plan = procedures_[*definition];
    if (!plan)
        plan = std::make_shared<const ProcedurePlan>(
            CompileProcedure(*definition, schema_, catalog_, msdbSchema_, msdbProblem_));
    return plan;
}

// ---- batches ---------------------------------------------------------------------------------

QueryResult TsqlRunner::Run(SqliteConnection&, const std::string& text) {
    // In autocommit no transaction is open, so any recorded levels are stale and are forgotten.
    if (sqlite3_get_autocommit(c_.Handle())) transactions_.clear();
    std::vector<Literal> literals;
    const std::shared_ptr<const Program> program = Lookup(text, literals);
    Frame frame{*program, literals, text};
    // A batch run inside an atomic one uses the outer savepoint.
    const bool atomic = program->atomic && !atomicActive_;
    // Marked before BeginAtomic, so Unwind returns to the caller's own transaction state.
    const TransactionMark mark = Mark();
    if (atomic) BeginAtomic();
    try {
        Execute(frame);
        // Errors that let the batch go on (from agent procedures) fail it at its end with the
        // first one, undoing an atomic batch.
        if (!frame.softErrors.empty()) throw frame.softErrors.front();
        if (atomic) EndAtomic();
    } catch (...) {
        if (atomic) AbandonAtomic();
        Unwind(mark);
        throw;
    }
    QueryResult out = frame.hasResult ? std::move(frame.result) : QueryResult{};
    out.recordsAffected = frame.affected;
    return out;
}

// Whether no transaction was open, and how many levels were recorded.
TsqlRunner::TransactionMark TsqlRunner::Mark() const {
    return {sqlite3_get_autocommit(c_.Handle()) != 0, transactions_.size()};
}

// Nothing to do when no level was opened since the mark. If SQLite already ended the transaction,
// the levels are just forgotten; if the mark found none open, everything is rolled back; otherwise
// the first savepoint opened after the mark, tsql_<depth>, is rolled back to and released. A
// failure here is swallowed.
void TsqlRunner::Unwind(const TransactionMark& mark) noexcept {
    if (transactions_.size() <= mark.depth) return;
    try {
        if (sqlite3_get_autocommit(c_.Handle())) {
            transactions_.clear();
        } else if (mark.autocommit) {
            c_.RunNative("ROLLBACK");
            transactions_.clear();
        } else {
            const std::string savepoint = "tsql_" + std::to_string(mark.depth);
            c_.RunNative("ROLLBACK TO " + savepoint);
            c_.RunNative("RELEASE " + savepoint);
            transactions_.resize(mark.depth);
        }
    } catch (const LumoError&) {
        // The failure that brought us here is the one to report.
    }
}

// A batch of several changes writes: its own transaction takes the write lock at once (waiting
// for it), so that no later statement of the batch finds the lock taken.
void TsqlRunner::BeginAtomic() {
    // The batch owns the transaction only when none is open; inside the caller's transaction it is
    // a savepoint alone.
    atomicOwnsTransaction_ = sqlite3_get_autocommit(c_.Handle()) != 0;
    c_.RunNative(atomicOwnsTransaction_ ? "BEGIN IMMEDIATE; SAVEPOINT lumo_batch"
                                        : "SAVEPOINT lumo_batch");
    atomicActive_ = true;
}

void TsqlRunner::EndAtomic() {
    // Cleared first, so it is off however the release below ends.
    atomicActive_ = false;
    // The batch itself committed or rolled back, leaving nothing to release.
    if (sqlite3_get_autocommit(c_.Handle())) return;
    c_.RunNative(atomicOwnsTransaction_ ? "RELEASE lumo_batch; COMMIT" : "RELEASE lumo_batch");
}

void TsqlRunner::AbandonAtomic() {
    atomicActive_ = false;
    if (sqlite3_get_autocommit(c_.Handle())) return;  // the engine rolled back already
    try {
        if (atomicOwnsTransaction_) {
            c_.RunNative("ROLLBACK");
            return;
        }
        c_.RunNative("ROLLBACK TO lumo_batch");
        c_.RunNative("RELEASE lumo_batch");
    } catch (const LumoError&) {
        // The original failure is the one to report.
    }
}

void TsqlRunner::Execute(Frame& frame) {
    // Counted before the check and undone on failure; the Leave guard undoes it on every other
    // exit.
    if (++depth_ > NestingLimit) {
        --depth_;
        throw LumoError(ErrorNumber::SyntaxError,
                        "Maximum stored procedure nesting level exceeded (limit 32).");
    }
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    const std::vector<Instruction>& code = frame.program.code;
    // Step gives the next index: jumps give an instruction index, and Return gives code.size(),
    // which ends the loop.
    for (std::size_t pc = 0; pc < code.size();) {
        const Instruction& ins = code[pc];
        try {
            c_.CheckCommandTime();  // a batch may loop by GOTO without running SQLite at all
            pc = Step(ins, frame, pc);
        } catch (const LumoError& e) {
            // An Exec error is already located, either in the procedure's own frame or by Exec
            // itself.
            if (ins.op == Instruction::Op::Exec) throw;  // located by the procedure itself
            throw Located(e, frame, ins);
        }
    }
}

LumoError TsqlRunner::Located(const LumoError& error, const Frame& frame,
                              const Instruction& ins) const {
    // Falls back to quoting the whole source.
    std::string statement(frame.source);
    try {
        // The source is parsed again to find the statement by its pre-order index; a procedure
        // frame's source is its CREATE PROCEDURE text, whose body holds the statements counted.
        const LexResult lex = Lex(frame.source);
        const Batch batch = Parse(lex);
        const std::vector<StmtPtr>* body = &batch.statements;
        if (frame.procedure) {
            LUMO_ASSERT(
                !batch.statements.empty() && batch.statements[0]->kind == StmtKind::CreateProcedure,
                "a procedure's frame holds the text of its CREATE PROCEDURE");
            body = &static_cast<const CreateProcedureStmt&>(*batch.statements[0]).body;
        }
        const std::vector<const Stmt*> flat = Flatten(*body);
        if (ins.statement >= 0 && static_cast<std::size_t>(ins.statement) < flat.size())
            statement = StatementText(lex, *flat[static_cast<std::size_t>(ins.statement)]);
    } catch (const LumoError&) {
        // The batch ran once, so it parses; if not, the whole text is quoted.
    }
    const ServerWords words = ServerMessage(error.Description());
    // A refused command reports a syntax error, otherwise the error keeps its number; the error's
    // own server number wins over the matched one, which is 0 when none matched.
    return LumoError(words.failedCommand ? ErrorNumber::SyntaxError : error.Number(),
                     words.message + " [statement: " + statement + "]")
        .WithServerNumber(error.ServerNumber() ? error.ServerNumber() : words.number);
}

std::size_t TsqlRunner::Step(const Instruction& ins, Frame& frame, std::size_t pc) {
    using Op = Instruction::Op;
    switch (ins.op) {
        case Op::Query:
            return Query(ins, frame, pc);
        case Op::Assign:
            return AssignRows(ins, frame, pc);
        case Op::SelectInto:
            return SelectInto(ins, frame, pc);
        case Op::Statements:
            for (const std::string& sql : ins.statements) {
                // Inside a procedure, a #table that would hide one of its caller's is first set
                // aside.
                if (frame.procedure) CreateLocalTable(frame, sql);
                c_.RunNative(sql);
            }
            // Definitions change the schema, so compiled batches and descriptions are dropped.
            Invalidate();
            frame.lastError = 0;
            return pc + 1;
        case Op::Truncate:
            return Truncate(ins, frame, pc);
        case Op::JumpIfNot: {
            // Only a non-zero condition value continues with the next instruction; otherwise
            // control goes to the target.
            const bool holds = Scalar(ins.sql, frame).Number() != 0;
            frame.lastError = 0;
            return holds ? pc + 1 : static_cast<std::size_t>(ins.target);
        }
        case Op::Jump:
            return static_cast<std::size_t>(ins.target);
        case Op::Declare:
            for (std::size_t i = 0; i < ins.variables.size(); ++i) {
                // Each variable starts as NULL of its type; initial values run in order, so a
                // later one can read an earlier variable.
                frame.variables[ins.variables[i]] = {Value::Null(), ins.types[i]};
                if (ins.initial[i]) Assign(frame, ins.variables[i], Scalar(*ins.initial[i], frame));
            }
            return pc + 1;
        case Op::SetVariable:
            Assign(frame, ins.variables[0], Scalar(ins.sql, frame));
            frame.lastError = 0;
            return pc + 1;
        case Op::Exec:
            return Exec(ins, frame, pc);
        case Op::BeginTransaction:
        case Op::Commit:
        case Op::Rollback:
            return Transaction(ins, frame, pc);
        case Op::Return:
            // Only the whole part of the value becomes the return code.
            if (ins.hasValue) frame.returnCode = static_cast<int>(Scalar(ins.sql, frame).Whole());
            return frame.program.code.size();
        case Op::CreateProcedure:
        case Op::DropProcedure:
            return ProcedureDefinition(ins, frame, pc);
        case Op::Backup:
        case Op::Restore:
            return Device(ins, frame, pc);
    }
    return pc + 1;
}

// ---- values ----------------------------------------------------------------------------------

Value TsqlRunner::VariableValue(const Frame& frame, const std::string& name) const {
    // System names are answered before the frame's variables.
    if (name == "@@error") return Value(frame.lastError);
    if (name == "@@trancount") return Value(TransactionCount());
    if (name == "@@rowcount") return Value(static_cast<long long>(frame.rowCount));
    if (name == "@@identity")
        return Value(static_cast<long long>(sqlite3_last_insert_rowid(c_.Handle())));
    if (name == "@@servername") return Value("(local)");
    if (name == "@@version")
        return Value(std::string("LumoBusiness63 embedded engine, SQLite ") + sqlite3_libversion());
    auto it = frame.variables.find(name);
    if (it == frame.variables.end())
        throw LumoError(ErrorNumber::SyntaxError,
                        "Must declare the scalar variable \"" + name + "\".");
    return it->second.value;
}

void TsqlRunner::Assign(Frame& frame, const std::string& name, const Value& value) {
    // Creates the entry when absent; the value is converted to the variable's declared type.
    Variable& v = frame.variables[name];
    v.value = Converted(value, v.type);
}

// Parameters are bound in order from 1: literal slots from the frame's literals, variables by
// their current value.
sqlite3_stmt* TsqlRunner::Prepare(const BoundSql& sql, Frame& frame) {
    sqlite3_stmt* stmt = c_.Prepared(sql.sql);
    for (std::size_t i = 0; i < sql.params.size(); ++i) {
        const ParamSource& p = sql.params[i];
        const int index = static_cast<int>(i + 1);
        if (p.kind == ParamSource::Kind::Literal)
            SqliteConnection::Bind(stmt, index,
                                   frame.literals[static_cast<std::size_t>(p.slot)].value);
        else
            SqliteConnection::Bind(stmt, index, VariableValue(frame, p.variable));
    }
    return stmt;
}

// The first column of the first row, or NULL when there is none; column types are applied first so
// money and dates come typed.
Value TsqlRunner::Scalar(const BoundSql& sql, Frame& frame) {
    QueryResult r = Read(Prepare(sql, frame), sql);
    ApplyTypes(r, sql.columnTypes);
    return r.rows.empty() || r.rows[0].empty() ? Value::Null() : r.rows[0][0];
}

Value TsqlRunner::Resolve(const ValueRef& ref, Frame& frame) {
    switch (ref.kind) {
        case ValueRef::Kind::Null:
            return Value::Null();
        case ValueRef::Kind::Literal:
            return frame.literals[static_cast<std::size_t>(ref.slot)].value;
        case ValueRef::Kind::Variable:
            return VariableValue(frame, ref.text);
        case ValueRef::Kind::Text:
            // The bare word itself as text.
            return Value(ref.text);
        case ValueRef::Kind::Expression:
            return Scalar(ref.expression, frame);
    }
    return Value::Null();
}

// ---- statements ------------------------------------------------------------------------------

// The first row-returning statement gives the batch's result; the later ones follow it.
void TsqlRunner::KeepResult(Frame& frame, QueryResult result) {
    // Results come back flat: the given result's followers are placed right after it. Example: the
    // batch holds A, a procedure returns B following C, and A's followers become B, C.
    std::vector<QueryResult> later = std::move(result.following);
    result.following.clear();
    if (!frame.hasResult) {
        frame.result = std::move(result);
        frame.hasResult = true;
    } else {
        frame.result.following.push_back(std::move(result));
    }
    for (QueryResult& r : later) frame.result.following.push_back(std::move(r));
}

std::size_t TsqlRunner::Query(const Instruction& ins, Frame& frame, std::size_t pc) {
    sqlite3_stmt* stmt = Prepare(ins.sql, frame);
    if (ins.returnsRows) {
        // A row-returning statement sets @@rowcount but not the affected count.
        QueryResult r = Read(stmt, ins.sql);
        ApplyTypes(r, ins.sql.columnTypes);
        frame.rowCount = static_cast<std::int64_t>(r.rows.size());
        KeepResult(frame, std::move(r));
    } else {
        int rc;
        // Any rows are stepped past unread.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            // The error is taken before the reset, while the connection still describes the
            // failure.
            LumoError error = c_.MakeError(ins.sql.sql);
            sqlite3_reset(stmt);
            throw error;
        }
        sqlite3_reset(stmt);
        // Both counts come from SQLite's changes of the last statement.
        frame.affected = frame.rowCount = sqlite3_changes64(c_.Handle());
    }
    frame.lastError = 0;
    return pc + 1;
}

std::size_t TsqlRunner::AssignRows(const Instruction& ins, Frame& frame, std::size_t pc) {
    QueryResult r = Read(Prepare(ins.sql, frame), ins.sql);
    // No rows leave the variables as they were; variables beyond the row's columns are untouched.
    for (const auto& row : r.rows)  // as the server does: the last row's values stay
        for (std::size_t i = 0; i < ins.variables.size() && i < row.size(); ++i)
            Assign(frame, ins.variables[i], row[i]);
    frame.rowCount = static_cast<std::int64_t>(r.rows.size());
    frame.lastError = 0;
    return pc + 1;
}

std::size_t TsqlRunner::SelectInto(const Instruction& ins, Frame& frame, std::size_t pc) {
    sqlite3_stmt* stmt = Prepare(ins.sql, frame);
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::string> names, declared;
    for (int i = 0; i < columns; ++i) {
        names.emplace_back(sqlite3_column_name(stmt, i));
        const char* decl = sqlite3_column_decltype(stmt, i);
        declared.emplace_back(decl ? decl : "");
    }
    // All rows are copied and the statement reset before the table is made, since CREATE TABLE
    // changes the schema the source statement was prepared on.
    ValueCopies copies;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        for (int i = 0; i < columns; ++i)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(stmt, i)));
        copies.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        LumoError error = c_.MakeError(ins.sql.sql);
        sqlite3_reset(stmt);
        throw error;
    }
    sqlite3_reset(stmt);

    int identity = -1;
    std::string definition, marks;
    for (int i = 0; i < columns; ++i) {
        // Checked after the rows are read; a nameless column fails before anything is created.
        if (names[static_cast<std::size_t>(i)].empty())
            throw LumoError(ErrorNumber::SyntaxError,
                            "An object or column name is missing or empty. For SELECT INTO "
                            "statements, verify each column has a name.");
        std::string decl = declared[static_cast<std::size_t>(i)];
        // Only the first column matching the identity name becomes the identity; it is numbered
        // here rather than copied.
        if (identity < 0 && !ins.identityName.empty() &&
            EqualsNoCase(names[static_cast<std::size_t>(i)], ins.identityName)) {
            identity = i;
            decl = ins.identityDecl + " NOT NULL";
        } else if (decl.empty()) {
            // An untyped column takes the known type of its lower-cased name, or else the one
            // inferred from its values.
            auto known = ins.sql.columnTypes.find(ToLowerAscii(names[static_cast<std::size_t>(i)]));
            decl = known != ins.sql.columnTypes.end() && known->second.IsKnown()
                       ? known->second.Declaration()
                       : DeclarationFromValues(copies, i);
        }
        // Each value is stored as its new column keeps it (dates in their one form).
        marks += std::string(i ? "," : "") +
                 (i == identity ? "?" : "tsql_store(?, '" + ToLowerAscii(decl) + "')");
        if (SqlType::FromDeclared(decl).IsText()) decl += " COLLATE TSQL";
        definition += (i ? ", " : "") + Quote(names[static_cast<std::size_t>(i)]) + " " + decl;
    }
    c_.RunNative(std::string("CREATE ") + (ins.temporary ? "TEMP " : "") + "TABLE " +
                 ins.targetSql + " (" + definition + ")");
    // The new table changes the schema.
    Invalidate();
    sqlite3_stmt* insert = c_.Prepared("INSERT INTO " + ins.targetSql + " VALUES (" + marks + ")");
    // Identity numbers run seed, seed + increment, and so on: seed 1, increment 1 gives 1, 2, 3.
    long long number = ins.seed;
    for (const auto& row : copies.rows) {
        for (int i = 0; i < columns; ++i) {
            if (i == identity)
                sqlite3_bind_int64(insert, i + 1, number);
            else
                sqlite3_bind_value(insert, i + 1, row[static_cast<std::size_t>(i)]);
        }
        number += ins.increment;
        if (sqlite3_step(insert) != SQLITE_DONE) {
            LumoError error = c_.MakeError("INSERT INTO " + ins.targetSql);
            sqlite3_reset(insert);
            throw error;
        }
        sqlite3_reset(insert);
    }
    // Both counts are the number of rows copied.
    frame.affected = frame.rowCount = static_cast<std::int64_t>(copies.rows.size());
    frame.lastError = 0;
    return pc + 1;
}

std::size_t TsqlRunner::Truncate(const Instruction& ins, Frame& frame, std::size_t pc) {
    // Every row goes, leaving the table in place.
    c_.RunNative("DELETE FROM " + ins.targetSql);
    // Emptying a table also restarts its identity numbering.
    QueryResult sequence = c_.RunNative("SELECT 1 FROM " + Quote(ins.schema) +
                                        ".sqlite_master WHERE name = 'sqlite_sequence'");
    // sqlite_sequence exists only once an AUTOINCREMENT table does, so it is checked for first;
    // its row for the table is removed.
    if (!sequence.rows.empty())
        c_.RunNative("DELETE FROM " + Quote(ins.schema) + ".sqlite_sequence WHERE name = ?",
                     {Value(ins.tableName)});
    // Only @@rowcount is set; the affected count is left as it was.
    frame.rowCount = 0;
    frame.lastError = 0;
    return pc + 1;
}

// ---- procedures ------------------------------------------------------------------------------

std::size_t TsqlRunner::Exec(const Instruction& ins, Frame& frame, std::size_t pc) {
    const std::string db = ins.procedure.Database();
    const std::string& name = ins.procedure.Name();
    frame.returnCode = 0;
    // Only the runner's own catalog, msdb, or no database part reaches a procedure.
    if (!db.empty() && !EqualsNoCase(db, catalog_) && !EqualsNoCase(db, "msdb"))
        throw Located(LumoError(ErrorNumber::NotSupported,
                                "The embedded engine reaches no database '" + db + "'."),
                      frame, ins);
    try {
        // msdb names agent procedures unless msdb is the connection's own catalog; then the
        // engine's built-ins are tried first, then created procedures.
        if (EqualsNoCase(db, "msdb") && !EqualsNoCase(catalog_, "msdb")) {
            ExecAgent(ins, frame);
        } else if (const SqliteProcedure* proc = SqliteProcedures::Find(name)) {
            ExecEngineProcedure(ins, frame, *proc);
        } else if (auto plan = Procedure(name)) {
            ExecCreatedProcedure(ins, frame, *plan);
        } else {
            throw LumoError(ErrorNumber::SyntaxError,
                            "Could not find stored procedure '" + ins.procedure.Text() + "'.");
        }
    } catch (const LumoError& e) {
        // An error from a procedure's own statements already carries its statement.
        if (e.Description().find("[statement: ") != std::string::npos) throw;
        throw Located(e, frame, ins);
    }
    // Runs only after a call that did not throw.
    Invalidate();  // a procedure may change the schema
    return pc + 1;
}

void TsqlRunner::ExecAgent(const Instruction& ins, Frame& frame) {
    // The agent procedure's parameter names, in order; none means it is unknown.
    const std::vector<std::string>* parameters = AgentProcedureParameters(ins.procedure.Name());
    if (!parameters)
        throw LumoError(ErrorNumber::SyntaxError,
                        "Could not find stored procedure '" + ins.procedure.Text() + "'.");
    if (!msdbProblem_.empty())
        throw LumoError(ErrorNumber::DatabaseError, "msdb is not available: " + msdbProblem_);
    std::map<std::string, Value> arguments;
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < ins.args.size(); ++i) {
        const ExecArg& a = ins.args[i];
        if (a.name.empty() && i >= parameters->size())
            throw LumoError(ErrorNumber::SyntaxError, "Procedure or function " +
                                                          ins.procedure.Name() +
                                                          " has too many arguments specified.");
        // A positional argument takes the name at its position; named ones are lower-cased.
        keys.push_back(a.name.empty() ? (*parameters)[i] : ToLowerAscii(a.name));
        // DEFAULT arguments are left out, letting the procedure use its own default.
        if (!a.isDefault) arguments[keys.back()] = Resolve(a.value, frame);
    }
    AgentOutcome outcome = RunAgentProcedure(c_, msdbSchema_, ins.procedure.Name(), arguments);
    // Outputs are read back from the map after the call, only for keys it holds.
    for (std::size_t i = 0; i < ins.args.size(); ++i)
        if (ins.args[i].output && arguments.count(keys[i]))
            Assign(frame, ins.args[i].value.text, arguments[keys[i]]);
    frame.returnCode = outcome.returnCode;
    frame.lastError = outcome.errorNumber;
    // The agent's error does not stop the batch: it sets @@error and is raised when the batch
    // ends.
    if (outcome.error) frame.softErrors.push_back(*outcome.error);
    if (!ins.returnVariable.empty()) Assign(frame, ins.returnVariable, Value(outcome.returnCode));
}

void TsqlRunner::ExecEngineProcedure(const Instruction& ins, Frame& frame,
                                     const SqliteProcedure& proc) {
    std::vector<Parameter> parameters;
    for (std::size_t i = 0; i < ins.args.size(); ++i) {
        const ExecArg& a = ins.args[i];
        if (a.name.empty() && i >= proc.parameters.size())
            throw LumoError(ErrorNumber::SyntaxError, "Procedure or function " + proc.name +
                                                          " has too many arguments specified.");
        // DEFAULT arguments are not passed, so parameters holds only given ones in argument order.
        if (a.isDefault) continue;
        Parameter p;
        // A positional argument is named by its position among the procedure's parameters.
        p.name = a.name.empty() ? proc.parameters[i].name : a.name;
        p.direction = a.output ? ParameterDirection::InputOutput : ParameterDirection::Input;
        p.value = Resolve(a.value, frame);
        parameters.push_back(std::move(p));
    }
    QueryResult r = c_.CallProcedure(proc.name, parameters);
    std::size_t next = 0;
    // next walks parameters in the same order they were added, to read back each output.
    for (const ExecArg& a : ins.args) {
        if (a.isDefault) continue;
        if (a.output) Assign(frame, a.value.text, parameters[next].value);
        ++next;
    }
    if (r.hasRows) {
        KeepResult(frame, std::move(r));
    } else if (r.recordsAffected >= 0) {
        frame.affected = r.recordsAffected;
    }
    frame.lastError = 0;
    // Built-in procedures always report return code 0.
    if (!ins.returnVariable.empty()) Assign(frame, ins.returnVariable, Value(0));
}

void TsqlRunner::ExecCreatedProcedure(const Instruction& ins, Frame& frame,
                                      const ProcedurePlan& plan) {
    // The child runs the plan's program with the plan's own literals and definition text, marked
    // as a procedure frame.
    Frame child{plan.program, plan.literals, plan.definition, true};
    for (std::size_t i = 0; i < plan.parameters.size(); ++i) {
        const ProcedureParameter& p = plan.parameters[i];
        // Defaults are evaluated in the child, after the parameters before them have been
        // declared.
        child.variables[ToLowerAscii(p.name)] = {Value::Null(),
                                                 SqlType::FromDeclared(p.type.Text())};
        if (plan.defaults[i].kind != ValueRef::Kind::Null)
            Assign(child, ToLowerAscii(p.name), Resolve(plan.defaults[i], child));
    }
    std::vector<std::string> targets(ins.args.size());
    for (std::size_t i = 0; i < ins.args.size(); ++i) {
        const ExecArg& a = ins.args[i];
        // A named argument must be one of the procedure's parameters, checked by its lower-cased
        // name.
        if (a.name.empty() && i >= plan.parameters.size())
            throw LumoError(ErrorNumber::SyntaxError, "Procedure or function " +
                                                          ins.procedure.Name() +
                                                          " has too many arguments specified.");
        targets[i] = ToLowerAscii(a.name.empty() ? plan.parameters[i].name : a.name);
        if (!child.variables.count(targets[i]))
            throw LumoError(
                ErrorNumber::SyntaxError,
                a.name + " is not a parameter for procedure " + ins.procedure.Name() + ".");
        // Arguments are evaluated in the caller's frame.
        if (!a.isDefault) Assign(child, targets[i], Resolve(a.value, frame));
    }
    ExecuteProcedure(child);
    for (std::size_t i = 0; i < ins.args.size(); ++i)
        if (ins.args[i].output)
            Assign(frame, ins.args[i].value.text, child.variables[targets[i]].value);
    // The child's soft errors pass on to the caller, which raises them when its batch ends;
    // @@error takes the child's value only when it had one.
    frame.softErrors.insert(frame.softErrors.end(), child.softErrors.begin(),
                            child.softErrors.end());
    frame.lastError = child.softErrors.empty() ? 0 : child.lastError;
    if (child.hasResult) KeepResult(frame, std::move(child.result));
    if (child.affected >= 0) frame.affected = child.affected;
    // The return variable receives the child's return code, 0 unless the procedure returned one.
    if (!ins.returnVariable.empty()) Assign(frame, ins.returnVariable, Value(child.returnCode));
}

// ---- a procedure's own temporary tables ------------------------------------------------------

std::vector<std::string> TsqlRunner::LocalTemporaryTables() {
    // Temp tables whose names begin with # but not ##.
    std::vector<std::string> names;
    for (const auto& row :
         c_.RunNative("SELECT name FROM temp.sqlite_master WHERE type = 'table' AND name LIKE '#%' "
                      "AND name NOT LIKE '##%'")
             .rows)
        names.push_back(row[0].Text());
    return names;
}

// A procedure that creates a #t its caller has gets its own: the caller's is set aside under a
// hidden name until the procedure ends.
void TsqlRunner::CreateLocalTable(Frame& frame, const std::string& sql) {
    // Only definitions beginning exactly with CREATE TEMP TABLE "# and not "## are looked at; the
    // name keeps its #. Example: CREATE TEMP TABLE "#t" (a int) gives #t.
    static const std::string create = "CREATE TEMP TABLE \"#";
    if (sql.compare(0, create.size(), create) != 0 || sql.compare(create.size(), 1, "#") == 0)
        return;
    const std::size_t end = sql.find('"', create.size());
    if (end == std::string::npos) return;
    const std::string name = sql.substr(create.size() - 1, end - create.size() + 1);
    auto named = [](const std::string& n) {
        return [&n](const std::string& t) { return EqualsNoCase(t, n); };
    };
    const bool callers =
        std::any_of(frame.callerTables.begin(), frame.callerTables.end(), named(name));
    const bool aside = std::any_of(frame.setAside.begin(), frame.setAside.end(),
                                   [&](const auto& s) { return EqualsNoCase(s.second, name); });
    // Nothing to hide when the caller has no table of that name, or it was already set aside in
    // this procedure.
    if (!callers || aside) return;
    // The hidden name holds the nesting depth, so each level's set-aside tables differ: #t at
    // depth 2 becomes #~2~#t.
    const std::string hidden = "#~" + std::to_string(depth_) + "~" + name;
    c_.RunNative("ALTER TABLE temp." + Quote(name) + " RENAME TO " + Quote(hidden));
    frame.setAside.emplace_back(hidden, name);
    Invalidate();
}

void TsqlRunner::ExecuteProcedure(Frame& frame) {
    // Recorded before the body runs, so the guard can tell the caller's tables from the
    // procedure's.
    frame.callerTables = LocalTemporaryTables();
    struct End {
        TsqlRunner& r;
        Frame& f;
        ~End() {
            // However the procedure ends, its #tables go and its caller's come back; a rollback
            // may have done part of that already.
            try {
                for (const std::string& t : r.LocalTemporaryTables()) {
                    const auto same = [&](const std::string& known) {
                        return EqualsNoCase(known, t);
                    };
                    const bool hidden = std::any_of(f.setAside.begin(), f.setAside.end(),
                                                    [&](const auto& s) { return same(s.first); });
                    const bool ownOfACallersName =
                        std::any_of(f.setAside.begin(), f.setAside.end(),
                                    [&](const auto& s) { return same(s.second); });
                    // A table is dropped when it is not a hidden caller's table and it either
                    // takes a caller's name or did not exist in the caller.
                    if (!hidden && (ownOfACallersName || std::none_of(f.callerTables.begin(),
                                                                      f.callerTables.end(), same)))
                        r.c_.RunNative("DROP TABLE IF EXISTS temp." + Quote(t));
                }
                // Read again after the drops; a hidden table the rollback already renamed back is
                // not found and stays as it is.
                const std::vector<std::string> now = r.LocalTemporaryTables();
                for (const auto& aside : f.setAside) {
                    const std::string& hidden = aside.first;
                    if (std::any_of(now.begin(), now.end(),
                                    [&](const std::string& t) { return EqualsNoCase(t, hidden); }))
                        r.c_.RunNative("ALTER TABLE temp." + Quote(hidden) + " RENAME TO " +
                                       Quote(aside.second));
                }
            } catch (const LumoError&) {
                // The connection reports its own failure on the next statement.
            }
            // Runs however the procedure ends, since tables were dropped or renamed.
            r.Invalidate();
        }
    } end{*this, frame};
    Execute(frame);
}

// Runs a created procedure called through the driver, outside any batch and without an atomic
// savepoint.
QueryResult TsqlRunner::RunProcedure(const ProcedurePlan& plan,
                                     std::vector<Parameter>& parameters) {
    Frame frame{plan.program, plan.literals, plan.definition, true};
    for (std::size_t i = 0; i < plan.parameters.size(); ++i) {
        const std::string name = ToLowerAscii(plan.parameters[i].name);
        frame.variables[name] = {Value::Null(),
                                 SqlType::FromDeclared(plan.parameters[i].type.Text())};
        const Parameter* given = nullptr;
        // Parameters match by name, ignoring case; the last match wins.
        for (const Parameter& p : parameters)
            if (EqualsNoCase(p.name, name)) given = &p;
        // A parameter with an empty value falls back to the procedure's default.
        if (given && !given->value.IsEmpty())
            Assign(frame, name, given->value);
        else if (plan.defaults[i].kind != ValueRef::Kind::Null)
            Assign(frame, name, Resolve(plan.defaults[i], frame));
    }
    // Stale levels are forgotten before the mark, as in Run.
    if (sqlite3_get_autocommit(c_.Handle())) transactions_.clear();
    const TransactionMark mark = Mark();
    try {
        ExecuteProcedure(frame);
        if (!frame.softErrors.empty()) throw frame.softErrors.front();
    } catch (...) {
        Unwind(mark);
        throw;
    }
    // Every parameter not purely input takes back the variable's final value.
    for (Parameter& p : parameters)
        if (p.direction != ParameterDirection::Input)
            p.value = frame.variables[ToLowerAscii(p.name)].value;
    QueryResult out = frame.hasResult ? std::move(frame.result) : QueryResult{};
    out.recordsAffected = frame.affected;
    Invalidate();
    return out;
}

std::optional<SqliteProcedure> TsqlRunner::DefinedProcedure(SqliteConnection&,
                                                            const std::string& name) {
    // The name loses any schema part and brackets before lookup.
    std::shared_ptr<const ProcedurePlan> plan = Procedure(PlainProcedureName(name));
    if (!plan) return std::nullopt;
    SqliteProcedure proc;
    proc.name = PlainProcedureName(name);
    for (const ProcedureParameter& p : plan->parameters) {
        FieldDef f;
        SqliteMapDeclaredType(p.type.Text(), f);
        proc.parameters.push_back(
            {p.name,
             f.type,
             p.output ? ParameterDirection::InputOutput : ParameterDirection::Input,
             f.definedSize,
             {}});
    }
    // The body keeps the plan alive but captures this, so the runner must outlive the procedure
    // returned.
    proc.body = [this, plan](SqliteConnection&, std::vector<Parameter>& parameters) {
        return RunProcedure(*plan, parameters);
    };
    return proc;
}

std::vector<std::string> TsqlRunner::ProcedureNames() {
    // Built-in names come first, then stored ones when msdb is available; duplicates are not
    // removed.
    std::vector<std::string> names = SqliteProcedures::Names();
    if (msdbProblem_.empty())
        for (std::string& n : StoredProcedureNames(c_, msdbSchema_, catalog_))
            names.push_back(std::move(n));
    return names;
}

std::size_t TsqlRunner::ProcedureDefinition(const Instruction& ins, Frame& frame, std::size_t pc) {
    if (!msdbProblem_.empty())
        throw LumoError(ErrorNumber::DatabaseError, "msdb is not available: " + msdbProblem_);
    const bool engine = SqliteProcedures::Find(ins.procedureName) != nullptr;
    if (ins.op == Instruction::Op::CreateProcedure) {
        // A built-in's name refuses CREATE as an existing object, and CREATE OR ALTER as not
        // alterable.
        if (engine && !ins.replace)
            throw LumoError(ErrorNumber::SyntaxError, "There is already an object named '" +
                                                          ins.procedureName + "' in the database.");
        if (engine)
            throw LumoError(ErrorNumber::NotSupported,
                            "The procedure " + ins.procedureName +
                                " is part of the engine and cannot be altered.");
        StoreProcedure(c_, msdbSchema_, catalog_, ins.procedureName, ins.definition, ins.replace);
    } else if (engine || (!DropStoredProcedure(c_, msdbSchema_, catalog_, ins.procedureName) &&
                          !ins.ifExists)) {
        throw LumoError(ErrorNumber::SyntaxError,
                        "Cannot drop the procedure '" + ins.procedureName +
                            "', because it does not exist or you do not have permission.");
    }
    frame.lastError = 0;
    return pc + 1;
}

// ---- transactions ----------------------------------------------------------------------------

int TsqlRunner::TransactionCount() const {
    const bool open = sqlite3_get_autocommit(c_.Handle()) == 0;
    // A transaction open but not recorded, or recorded only as savepoints, counts as one more
    // level. Example: a caller's open transaction with nothing recorded gives 1.
    bool underneath =
        open && (transactions_.empty() || transactions_.front() == Nesting::Savepoint);
    // The transaction an atomic batch opened for itself is not counted.
    if (atomicActive_ && atomicOwnsTransaction_ && transactions_.empty()) underneath = false;
    return static_cast<int>(transactions_.size()) + (underneath ? 1 : 0);
}

std::size_t TsqlRunner::Transaction(const Instruction& ins, Frame& frame, std::size_t pc) {
    const bool open = sqlite3_get_autocommit(c_.Handle()) == 0;
    switch (ins.op) {
        case Instruction::Op::BeginTransaction:
            // Savepoints are named by depth before the push: BEGIN, BEGIN gives BEGIN IMMEDIATE
            // then SAVEPOINT tsql_1, and two COMMITs release tsql_1, then commit.
            if (!open) {
                c_.RunNative("BEGIN IMMEDIATE");
                transactions_.push_back(Nesting::Begin);
            } else {
                c_.RunNative("SAVEPOINT tsql_" + std::to_string(transactions_.size()));
                transactions_.push_back(Nesting::Savepoint);
            }
            break;
        case Instruction::Op::Commit:
            if (!open)
                throw LumoError(
                    ErrorNumber::SyntaxError,
                    "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
            // An open transaction with nothing recorded is committed whole.
            if (transactions_.empty()) {
                c_.RunNative("COMMIT");
            } else {
                const Nesting kind = transactions_.back();
                transactions_.pop_back();
                c_.RunNative(kind == Nesting::Begin
                                 ? std::string("COMMIT")
                                 : "RELEASE tsql_" + std::to_string(transactions_.size()));
            }
            break;
        default:
            // As on the server, ROLLBACK undoes the whole transaction, however deeply nested.
            if (!open)
                throw LumoError(
                    ErrorNumber::SyntaxError,
                    "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
            // Every level goes, the recorded ones included.
            c_.RunNative("ROLLBACK");
            transactions_.clear();
            break;
    }
    frame.lastError = 0;
    return pc + 1;
}

// ---- backup and restore ----------------------------------------------------------------------

std::size_t TsqlRunner::Device(const Instruction& ins, Frame& frame, std::size_t pc) {
    const char* verb = ins.op == Instruction::Op::Backup ? "BACKUP" : "RESTORE";
    // Refused inside any transaction, including an atomic batch's.
    if (!sqlite3_get_autocommit(c_.Handle()))
        throw ServerError(
            3021,
            std::string("Cannot perform a backup or restore operation within a transaction.\n") +
                verb + " DATABASE is terminating abnormally.");
    // The file and every option are evaluated before the operation starts.
    const std::string file = Resolve(ins.file, frame).Text();
    DeviceOptions options;
    for (const auto& [name, ref] : ins.options) options.emplace_back(name, Resolve(ref, frame));
    try {
        if (ins.op == Instruction::Op::Backup)
            BackupDatabase(c_, ins.database, file, options);
        else
            RestoreDatabase(c_, ins.database, file, options);
    } catch (const std::filesystem::filesystem_error& e) {
        // A file system failure is told as the server tells it, with the system's error code and
        // message.
        throw ServerError(3201, "Cannot open backup device '" + file +
                                    "'. Operating system error " +
                                    std::to_string(e.code().value()) + "(" + e.code().message() +
                                    ").\n" + verb + " DATABASE is terminating abnormally.");
    }
    frame.lastError = 0;
    return pc + 1;
}

}  // namespace LumoBusiness63::Tsql
