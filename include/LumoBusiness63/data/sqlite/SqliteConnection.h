#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LumoBusiness63/data/Driver.h"
#include "LumoBusiness63/data/LumoError.h"

struct sqlite3;
struct sqlite3_stmt;

namespace LumoBusiness63 {

class SqliteConnection;

//! A stored procedure of the embedded engine, written in C++.
struct SqliteProcedure {
    std::string name;
    std::vector<Parameter> parameters;  //!< names with "@", directions and types
    //! Reads inputs from and writes outputs to the parameters (all declared ones are present).
    std::function<QueryResult(SqliteConnection&, std::vector<Parameter>&)> body;
};

//! Turns a batch of statement text into work on an SQLite connection. The embedded engine runs
//! the business database's dialect through one of these.
class SqliteBatchRunner {
  public:
    virtual ~SqliteBatchRunner() = default;
    virtual QueryResult Run(SqliteConnection& connection, const std::string& text) = 0;
    //! A procedure the runner keeps itself (created by a statement); nothing when it has none
    //! of that name.
    virtual std::optional<SqliteProcedure> DefinedProcedure(SqliteConnection&, const std::string&) {
        return std::nullopt;
    }
};

//! The procedures every embedded connection knows; names compare without regard to case.
class SqliteProcedures {
  public:
    static void Register(SqliteProcedure procedure);
    //! nullptr when no procedure has that name.
    static const SqliteProcedure* Find(const std::string& name);
    //! The names of all registered procedures.
    static std::vector<std::string> Names();
};

//! The embedded engine's connection: one SQLite database file.
//! Connection strings: "Provider=SQLite;Data Source=<server folder>;Initial Catalog=<name>"
//! opens <server folder>/<name>.db; without Initial Catalog, Data Source names the file.
//! "Dialect=SQLite" runs statements as SQLite's own dialect instead of the business dialect.
class SqliteConnection : public DriverConnection {
  public:
    static bool Accepts(const ConnectionStringParts& parts);
    static std::unique_ptr<DriverConnection> Create(const ConnectionStringParts& parts);

    //! Makes the runner of the business dialect for a connection that does not ask for SQLite's
    //! own. The library installs it at start-up; without it such a connection cannot be opened.
    using DialectFactory = std::function<std::unique_ptr<SqliteBatchRunner>(SqliteConnection&)>;
    static void SetBusinessDialect(DialectFactory factory);

    SqliteConnection(const std::string& path, std::string serverFolder, std::string catalog,
                     bool nativeDialect);
    ~SqliteConnection() override;

    sqlite3* Handle() const;
    const std::string& Path() const { return path_; }
    const std::string& ServerFolder() const { return serverFolder_; }
    const std::string& Catalog() const { return catalog_; }

    // DriverConnection
    QueryResult Execute(const std::string& text) override;
    QueryResult CallProcedure(const std::string& name, std::vector<Parameter>& parameters) override;
    std::vector<Parameter> DescribeProcedure(const std::string& name) override;
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    void Savepoint(const std::string& name) override;
    void ReleaseSavepoint(const std::string& name) override;
    void RollbackToSavepoint(const std::string& name) override;
    void SetCommandTimeout(int seconds) override;
    bool TransactionOpen() override;
    bool BeginReadSnapshot() override;
    void EndReadSnapshot() noexcept override;
    QueryResult Tables() override;
    std::int64_t WriteRow(const RowWrite& write) override;
    void Close() override;

    //! Runs SQLite's own dialect: every statement of the text in turn, with parameters bound to
    //! the first one. Returns the first row-returning statement's rows.
    QueryResult RunNative(const std::string& sql, const std::vector<Value>& parameters = {});
    //! Runs one prepared statement to its end, reading its rows.
    QueryResult ReadStatement(sqlite3_stmt* stmt, const std::string& sqlForErrors);
    //! The same with the statement's field definitions known already (SqliteFieldOf of each
    //! column), as a caller that keeps them between runs has them.
    QueryResult ReadRows(sqlite3_stmt* stmt, const std::string& sqlForErrors,
                         std::vector<FieldDef> fields);
    static void Bind(sqlite3_stmt* stmt, int index, const Value& value);
    //! Throws a LumoError with SQLite's message for the last failure, quoting the statement.
    [[noreturn]] void Fail(const std::string& statement) const;
    LumoError MakeError(const std::string& statement) const;
    //! The primary-key columns of a table (empty for none), cached per table.
    const std::vector<std::string>& PrimaryKey(const std::string& table);
    //! Forgets cached prepared statements and keys (after the schema changed).
    void ForgetSchema();

    //! Prepared statements cached by text; the connection owns them.
    sqlite3_stmt* Prepared(const std::string& sql);

    //! Throws the time-out error when the command running now has used up the command
    //! time-out; for work between SQLite statements (a batch's own loops).
    void CheckCommandTime();
    //! The time one command (a batch, a procedure call, a row written, a transaction begun or
    //! committed) may take, from the outermost clock to its end; 0 seconds is no limit. SQLite
    //! statements running past it are interrupted, waits for another connection's lock end with it.
    class CommandClock {
      public:
        explicit CommandClock(SqliteConnection& connection);
        ~CommandClock();
        CommandClock(const CommandClock&) = delete;
        CommandClock& operator=(const CommandClock&) = delete;

      private:
        SqliteConnection& c_;
    };

  private:
    static std::unique_ptr<DriverConnection> CreateConnection(const ConnectionStringParts& parts);
    QueryResult Call(const std::string& name, std::vector<Parameter>& parameters);
    static int OnProgress(void* connection);
    static int OnBusy(void* connection, int attempts);
    bool PastDeadline();

    using Clock = std::chrono::steady_clock;
    int timeoutSeconds_ = 30;
    int clockDepth_ = 0;
    Clock::time_point deadline_{};
    Clock::time_point busySince_{};
    bool timedOut_ = false;

    sqlite3* db_ = nullptr;
    std::string path_, serverFolder_, catalog_;
    std::unique_ptr<SqliteBatchRunner> runner_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::unordered_map<std::string, std::vector<std::string>> keys_;
    //! Declared types of a table's columns by lower-case name, for values written by WriteRow.
    const std::unordered_map<std::string, std::string>& DeclaredTypes(const std::string& table);
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> declaredTypes_;
    int transactionDepth_ = 0;
};

//! Field definition for a column of a prepared statement (type from the declared type,
//! base table and column, key flag).
FieldDef SqliteFieldOf(SqliteConnection& connection, sqlite3_stmt* stmt, int column);
//! Reads one column of the current row as a value of the field's type.
Value SqliteReadColumn(sqlite3_stmt* stmt, int column, const FieldDef& field);
//! Maps a declared column type ("varchar(20)", "money", ...) to a field type and size.
void SqliteMapDeclaredType(const std::string& declared, FieldDef& field);

}  // namespace LumoBusiness63
