#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TsqlAst.h"
#include "TsqlTranslator.h"

namespace LumoBusiness63::Tsql {

//! Where a value the interpreter needs (a procedure argument, a file name) comes from.
struct ValueRef {
    enum class Kind : std::uint8_t { Null, Literal, Variable, Text, Expression };
    Kind kind = Kind::Null;
    int slot = -1;        //!< Literal
    std::string text;     //!< Variable name ("@x") or the bare word of Text
    BoundSql expression;  //!< Expression: SELECT value
};

struct ExecArg {
    std::string name;  //!< "@x" as written; "" for a positional argument
    ValueRef value;
    bool isDefault = false;
    bool output = false;
};

//! One step of a compiled batch.
struct Instruction {
    enum class Op {
        Query,        // sql; returnsRows
        Assign,       // sql; variables receive the columns of each row
        SelectInto,   // sql; target, temporary, identity*
        Statements,   // statements (definitions), run in order
        Truncate,     // target, schema
        JumpIfNot,    // sql (condition); target
        Jump,         // target
        Declare,      // variables, types, initial
        SetVariable,  // variables[0]; sql (value)
        Exec,         // procedure, args, returnVariable
        BeginTransaction,
        Commit,
        Rollback,
        Return,           // sql (value) when hasValue
        CreateProcedure,  // procedureName, definition, replace
        DropProcedure,    // procedureName, ifExists
        Backup,           // database, file, options
        Restore,
    };
    Op op = Op::Query;
    int statement = -1;  //!< index of the statement in the batch (pre-order), for messages
    BoundSql sql;
    bool returnsRows = false;
    bool hasValue = false;
    std::vector<std::string> statements;
    std::vector<std::string> variables;
    std::vector<SqlType> types;
    std::vector<std::optional<BoundSql>> initial;
    int target = -1;
    std::string targetSql;  //!< SelectInto, Truncate: the SQLite table name
    std::string schema;     //!< Truncate: the schema holding the table
    std::string tableName;  //!< Truncate: the table's own name
    bool temporary = false;
    std::string identityName;
    std::string identityDecl;
    long long seed = 1;
    long long increment = 1;
    ObjectName procedure;
    std::vector<ExecArg> args;
    std::string returnVariable;
    std::string procedureName;
    std::string definition;
    bool replace = false;
    bool ifExists = false;
    std::string database;
    ValueRef file;
    std::vector<std::pair<std::string, ValueRef>> options;
};

//! A batch ready to run: instructions plus what the cache needs to know about it.
struct Program {
    std::vector<Instruction> code;
    std::vector<char> embedded;  //!< literal slots written into SQL text
    bool atomic = false;         //!< runs inside a savepoint: a failure undoes the whole batch
    bool changesSchema = false;
};

//! A procedure created by CREATE PROCEDURE, ready to run.
struct ProcedurePlan {
    std::string definition;
    std::vector<Literal> literals;
    std::vector<ProcedureParameter> parameters;  // default values are evaluated from literals
    std::vector<ValueRef> defaults;
    Program program;
};

//! The statements of a batch in pre-order (an IF before its branches), as Instruction::statement
//! counts them.
std::vector<const Stmt*> Flatten(const std::vector<StmtPtr>& statements);

//! Compiles a parsed batch. parameters: variables known before the first statement (a
//! procedure's parameters). Throws LumoError quoting the statement for unsupported forms.
Program Compile(TranslationContext& context, const std::vector<StmtPtr>& statements,
                bool procedureBody = false);

//! Compiles the definition text of a created procedure.
ProcedurePlan CompileProcedure(const std::string& definition, SchemaCatalog& schema,
                               const std::string& catalog, const std::string& msdbSchema,
                               const std::string& msdbProblem);

}  // namespace LumoBusiness63::Tsql
