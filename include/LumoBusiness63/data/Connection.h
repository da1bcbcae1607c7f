#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "LumoBusiness63/data/Driver.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

//! Schema constants of OpenSchema.
namespace Schema {
inline constexpr int Tables = 20;
}

//! A connection to a database through the driver its connection string names:
//! "Provider=SQLite;Data Source=<server folder>;Initial Catalog=<name>" opens
//! <server folder>/<name>.db on the embedded engine; "Driver=...", "DSN=..." and SQL Server's
//! "Provider=SQLOLEDB;..." go through the ODBC driver (docs/odbc.md). Failures throw LumoError.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    static std::shared_ptr<Connection> Create() {
        return std::shared_ptr<Connection>(new Connection);
    }
    //! Creates and opens in one step.
    static std::shared_ptr<Connection> Open(const std::string& connectionString);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void OpenWith(const std::string& connectionString);
    void Close();
    bool IsOpen() const { return driver_ != nullptr; }
    const std::string& ConnectionString() const { return connectionString_; }

    //! Runs a statement or batch; a row-returning statement gives a forward-only, read-only
    //! record set, anything else an empty closed one. options: CommandOption values.
    std::shared_ptr<Recordset> Execute(const std::string& text,
                                       std::int64_t* recordsAffected = nullptr,
                                       int options = CommandOption::Unspecified);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    //! A transaction begun by BeginTrans is still open; false once a statement sent as text or
    //! the engine has ended it.
    bool InTransaction() const;

    //! How deep the open transaction is: 0 without one, 1 for the transaction of BeginTrans and
    //! one more for each savepoint open inside it.
    int TransactionLevel() const;
    //! Opens a savepoint inside the open transaction and returns its level (2 for the first).
    //! Throws LumoError when no transaction is open.
    int BeginSavepoint();
    //! Keeps the writes since the savepoint of that level, which must be the innermost open one.
    //! Throws LumoError when the transaction has ended meanwhile (the writes went with it).
    void ReleaseSavepoint(int level);
    //! Undoes the writes since the savepoint of that level, the innermost open one, and closes
    //! it. Nothing is left to undo when the transaction has ended meanwhile.
    void RollbackToSavepoint(int level);

    //! For a stretch of statements that only read: one read snapshot on the embedded engine,
    //! so that they do not each open a read transaction (see ReadSnapshot). False when none was
    //! begun: another driver, a transaction open, or a snapshot held already.
    bool BeginReadSnapshot();
    //! Ends the snapshot that BeginReadSnapshot began; never throws.
    void EndReadSnapshot() noexcept;

    int CommandTimeout() const { return commandTimeout_; }
    void CommandTimeout(int seconds);

    //! Schema rowsets; only Schema::Tables is provided.
    std::shared_ptr<Recordset> OpenSchema(int schema);

    //! The driver; throws LumoError when the connection is closed.
    DriverConnection& Driver();

    //! A driver factory for connection strings that the accept test recognises.
    using DriverFactory =
        std::function<std::unique_ptr<DriverConnection>(const ConnectionStringParts&)>;
    using DriverAccepts = std::function<bool(const ConnectionStringParts&)>;
    static void RegisterDriver(const std::string& name, DriverAccepts accepts,
                               DriverFactory factory);

  private:
    Connection() = default;

    std::unique_ptr<DriverConnection> driver_;
    std::string connectionString_;
    int commandTimeout_ = 30;
    mutable bool inTransaction_ = false;
    mutable int savepoints_ = 0;  // open inside the transaction, innermost last
    bool inSnapshot_ = false;
};

}  // namespace LumoBusiness63
