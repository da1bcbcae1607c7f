#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "TsqlFunctions.h"
#include "TsqlProgram.h"

namespace LumoBusiness63::Tsql {

//! Runs batches of the business dialect on an embedded connection: translates each batch once
//! per text (literals that can be parameters do not count), keeps the translation, and
//! interprets the control flow, variables, procedures and maintenance statements.
class TsqlRunner final : public SqliteBatchRunner, public ProcedureCatalog {
  public:
    explicit TsqlRunner(SqliteConnection& connection);

    QueryResult Run(SqliteConnection& connection, const std::string& text) override;
    std::optional<SqliteProcedure> DefinedProcedure(SqliteConnection& connection,
                                                    const std::string& name) override;
    std::vector<std::string> ProcedureNames() override;

  private:
    struct ColumnSignature {
        std::string name, declared, table, origin;
    };
    struct KnownFields {
        std::vector<ColumnSignature> columns;
        std::vector<FieldDef> fields;
    };

    struct Variable {
        Value value;
        SqlType type;
    };

    struct Frame {
        Frame(const Program& p, const std::vector<Literal>& l, std::string_view s,
              bool inProcedure = false)
            : program(p), literals(l), source(s), procedure(inProcedure) {}
        const Program& program;
        const std::vector<Literal>& literals;
        std::string_view source;  //!< the text the program was compiled from, for messages
        bool procedure = false;
        std::map<std::string, Variable> variables;
        QueryResult result;
        bool hasResult = false;
        std::int64_t affected = -1;
        std::int64_t rowCount = 0;
        int lastError = 0;
        int returnCode = 0;
        std::vector<LumoError> softErrors;
        //! A procedure's frame: the local temporary tables (#t) there were when it began, and
        //! those of them it set aside (their hidden name, their name) by creating its own.
        std::vector<std::string> callerTables;
        std::vector<std::pair<std::string, std::string>> setAside;
    };

    struct CacheEntry {
        std::vector<char> embedded;
        std::shared_ptr<const Program> plain;  //!< when no literal is written into the SQL
        std::unordered_map<std::string, std::shared_ptr<const Program>> byValues;
    };

    std::shared_ptr<const Program> Lookup(const std::string& text, std::vector<Literal>& literals);
    std::shared_ptr<const Program> CompileBatch(const LexResult& lex);
    std::shared_ptr<const ProcedurePlan> Procedure(const std::string& name);
    QueryResult RunProcedure(const ProcedurePlan& plan, std::vector<Parameter>& parameters);
    void Invalidate();

    void Execute(Frame& frame);
    std::size_t Step(const Instruction& ins, Frame& frame, std::size_t pc);
    LumoError Located(const LumoError& error, const Frame& frame, const Instruction& ins) const;

    sqlite3_stmt* Prepare(const BoundSql& sql, Frame& frame);
    QueryResult Read(sqlite3_stmt* stmt, const BoundSql& sql);
    std::vector<FieldDef> Fields(sqlite3_stmt* stmt, const std::string& sql);
    bool StillDescribes(const KnownFields& known, sqlite3_stmt* stmt) const;
    Value Scalar(const BoundSql& sql, Frame& frame);
    Value Resolve(const ValueRef& ref, Frame& frame);
    Value VariableValue(const Frame& frame, const std::string& name) const;
    void Assign(Frame& frame, const std::string& name, const Value& value);

    static void KeepResult(Frame& frame, QueryResult result);
    std::size_t Query(const Instruction& ins, Frame& frame, std::size_t pc);
    std::size_t AssignRows(const Instruction& ins, Frame& frame, std::size_t pc);
    std::size_t SelectInto(const Instruction& ins, Frame& frame, std::size_t pc);
    std::size_t Truncate(const Instruction& ins, Frame& frame, std::size_t pc);
    std::size_t Exec(const Instruction& ins, Frame& frame, std::size_t pc);
    void ExecAgent(const Instruction& ins, Frame& frame);
    void ExecEngineProcedure(const Instruction& ins, Frame& frame, const SqliteProcedure& proc);
    void ExecCreatedProcedure(const Instruction& ins, Frame& frame, const ProcedurePlan& plan);
    //! Runs a procedure's frame; the local temporary tables it creates end with it.
    void ExecuteProcedure(Frame& frame);
    std::vector<std::string> LocalTemporaryTables();
    void CreateLocalTable(Frame& frame, const std::string& sql);
    std::size_t Transaction(const Instruction& ins, Frame& frame, std::size_t pc);
    std::size_t Device(const Instruction& ins, Frame& frame, std::size_t pc);
    std::size_t ProcedureDefinition(const Instruction& ins, Frame& frame, std::size_t pc);
    int TransactionCount() const;

    struct TransactionMark {
        bool autocommit;
        std::size_t depth;
    };
    TransactionMark Mark() const;
    //! After a failure: undoes the transactions the failed batch began and left open.
    void Unwind(const TransactionMark& mark) noexcept;

    void BeginAtomic();
    void EndAtomic();
    void AbandonAtomic();

    SqliteConnection& c_;
    SchemaCatalog schema_;
    std::string catalog_;
    std::string msdbSchema_;
    std::string msdbProblem_;
    std::unordered_map<std::string, CacheEntry> cache_;
    std::size_t cacheBytes_ = 0;  //!< Footprint of the kept translations
    std::unordered_map<std::string, std::shared_ptr<const ProcedurePlan>> procedures_;
    //! Field definitions by SQL text: finding them anew costs more than most look-ups.
    std::unordered_map<std::string, KnownFields> fields_;
    enum class Nesting { Begin, Savepoint };
    std::vector<Nesting> transactions_;
    bool atomicActive_ = false;
    bool atomicOwnsTransaction_ = false;
    int depth_ = 0;
};

}  // namespace LumoBusiness63::Tsql
