/*
 * Translates a batch of the business dialect into plain SQLite statements for a database the
 * bridge does not run itself. The batch is lexed, parsed and compiled by the shared Tsql compiler,
 * then each compiled instruction is walked in order. Queries, statement groups and truncates
 * become SqliteStatement entries. Any other instruction throws a LumoError that quotes the source
 * statement. The program's atomic flag is copied into the result unchanged.
 */
#include "SqliteTranslation.h"

#include "LumoBusiness63/data/LumoError.h"
#include "TsqlParser.h"
#include "TsqlProgram.h"

namespace LumoBusiness63 {

namespace {

// Gives the plural phrase that completes the "... need the embedded engine" message. Query,
// Statements and Truncate fall through to the generic phrase because the translator handles them
// itself and never asks for them.
std::string Describe(Tsql::Instruction::Op op) {
    using Op = Tsql::Instruction::Op;
    switch (op) {
        case Op::Assign:
        case Op::Declare:
        case Op::SetVariable:
            return "variables";
        case Op::SelectInto:
            return "SELECT ... INTO statements";
        case Op::JumpIfNot:
        case Op::Jump:
        case Op::Return:
            return "control flow (IF, GOTO, RETURN)";
        case Op::Exec:
            return "procedure calls";
        case Op::BeginTransaction:
        case Op::Commit:
        case Op::Rollback:
            return "transaction statements";
        case Op::CreateProcedure:
        case Op::DropProcedure:
            return "procedure definitions";
        case Op::Backup:
        case Op::Restore:
            return "BACKUP and RESTORE statements";
        case Op::Query:
        case Op::Statements:
        case Op::Truncate:
            break;
    }
    return "such statements";
}

}  // namespace

SqliteTranslation TranslateForSqlite(const std::string& batch, const SqliteColumnReader& columns) {
    using Op = Tsql::Instruction::Op;
    const Tsql::LexResult lex = Tsql::Lex(batch);
    const Tsql::Batch parsed = Tsql::Parse(lex);
    Tsql::SchemaCatalog schema(columns);
    // One zero flag per lexed literal, handed to the compiler through the context.
    std::vector<char> embedded(lex.literals.size(), 0);
    Tsql::TranslationContext ctx{lex, schema, embedded,
                                 {},  "msdb", "msdb is not reached through this connection",
                                 {},  nullptr};
    const Tsql::Program program = Tsql::Compile(ctx, parsed.statements);
    // Flattened so that an instruction's statement index can pick out its source statement for
    // error messages.
    const std::vector<const Tsql::Stmt*> flat = Tsql::Flatten(parsed.statements);

    SqliteTranslation out;
    out.atomic = program.atomic;
    for (const Tsql::Instruction& ins : program.code) {
        switch (ins.op) {
            case Op::Query: {
                SqliteStatement s;
                s.sql = ins.sql.sql;
                s.returnsRows = ins.returnsRows;
                for (const Tsql::ParamSource& p : ins.sql.params) {
                    // Only literal values can be bound here; a parameter fed from any other
                    // source, such as a variable, has no value outside the interpreter.
                    if (p.kind != Tsql::ParamSource::Kind::Literal)
                        throw LumoError(
                            ErrorNumber::NotSupported,
                            "An SQLite data source reached through ODBC takes plain statements; "
                            "variables need the embedded engine [statement: " +
                                Tsql::StatementText(
                                    lex, *flat[static_cast<std::size_t>(ins.statement)]) +
                                "]");
                    // The slot indexes the lexer's literal table; parameters are appended in
                    // order, so the i-th one binds to ?i.
                    s.parameters.push_back(lex.literals[static_cast<std::size_t>(p.slot)].value);
                }
                // Only money and datetime declarations are kept, since SQLite reports neither type
                // itself; every other column type is left out of the map.
                for (const auto& [name, type] : ins.sql.columnTypes)
                    if (type.cls == Tsql::TypeClass::Money || type.cls == Tsql::TypeClass::DateTime)
                        s.columnTypes[name] = type.Declaration();
                out.statements.push_back(std::move(s));
                break;
            }
            case Op::Statements:
                // Each statement runs as it is, with no parameters, no result rows and no
                // condition.
                for (const std::string& sql : ins.statements)
                    out.statements.push_back({sql, {}, false, {}, {}});
                break;
            case Op::Truncate: {
                // Emptying a table also restarts its identity numbering.
                out.statements.push_back({"DELETE FROM " + ins.targetSql, {}, false, {}, {}});
                // The sequence row is deleted only when the schema has a sqlite_sequence table,
                // which SQLite creates only for AUTOINCREMENT tables. For example, truncating T
                // yields "DELETE FROM <T>" followed by the sequence delete with ?1 = "T", guarded
                // by the existence query.
                const std::string schemaName = Tsql::Quote(ins.schema);
                out.statements.push_back(
                    {"DELETE FROM " + schemaName + ".sqlite_sequence WHERE name = ?1",
                     {Value(ins.tableName)},
                     false,
                     {},
                     "SELECT 1 FROM " + schemaName +
                         ".sqlite_master WHERE name = 'sqlite_sequence'"});
                break;
            }
            // A procedure call is reported as an unknown procedure, because this path keeps no
            // procedures at all.
            case Op::Exec:
                throw LumoError(
                    ErrorNumber::SyntaxError,
                    "Could not find stored procedure '" + ins.procedure.Name() +
                        "': an SQLite data source reached through ODBC keeps no procedures "
                        "[statement: " +
                        Tsql::StatementText(lex, *flat[static_cast<std::size_t>(ins.statement)]) +
                        "]");
            // Every remaining instruction, such as variables, control flow, transactions,
            // procedure definitions and backup or restore, is refused by the category that
            // Describe names.
            default:
                throw LumoError(
                    ErrorNumber::NotSupported,
                    "An SQLite data source reached through ODBC takes plain statements; " +
                        Describe(ins.op) + " need the embedded engine [statement: " +
                        Tsql::StatementText(lex, *flat[static_cast<std::size_t>(ins.statement)]) +
                        "]");
        }
    }
    return out;
}

}  // namespace LumoBusiness63
