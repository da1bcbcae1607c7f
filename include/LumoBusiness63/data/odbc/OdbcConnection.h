#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Driver.h"

namespace LumoBusiness63 {

//! The kind of data source behind an ODBC connection, which decides its SQL dialect: from the
//! DBMS name the driver reports. Other is any source that is neither SQL Server nor SQLite; it
//! gets standard SQL only.
enum class OdbcDialect { SqlServer, Sqlite, Other };

//! A statement text with the values of its parameter markers, in order.
struct OdbcStatementText {
    std::string sql;
    std::vector<Value> parameters;
};

//! A connection through the unixODBC driver manager, in the wide-character API.
//!
//! Connection strings naming "Driver=" or "DSN=" go to the driver manager unchanged; OLE DB
//! strings for SQL Server ("Provider=SQLOLEDB;...") are mapped to the installed SQL Server
//! ODBC driver (see docs/odbc.md). Statements pass to SQL Server untouched; on an SQLite data
//! source they are translated from the business dialect first. Failures throw LumoError with
//! the SQLSTATE, the native error and the driver's message; a password never appears in them.
class OdbcConnection : public DriverConnection {
  public:
    //! Connection strings with "Driver=" or "DSN=", or naming an OLE DB provider for SQL Server
    //! (SQLOLEDB, SQLNCLI..., MSOLEDBSQL).
    static bool Accepts(const ConnectionStringParts& parts);
    static std::unique_ptr<DriverConnection> Create(const ConnectionStringParts& parts);

    //! The string the driver manager receives for a connection string of Accepts. Throws
    //! LumoError when an OLE DB string names no server or no SQL Server driver is installed.
    static std::string DriverManagerString(const std::string& connectionString);
    //! An OLE DB connection string for SQL Server written for the named ODBC driver.
    static std::string MapOleDbString(const ConnectionStringParts& parts,
                                      const std::string& driver);
    //! The ODBC driver that reaches SQL Server: $LUMO_SQLSERVER_ODBC_DRIVER when set, else the
    //! first of "ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server" and "FreeTDS"
    //! that the driver manager lists; "" when there is none.
    static std::string SqlServerDriver();
    //! Whether the driver manager knows a data source of that name (user or system odbc.ini).
    static bool IsDataSource(const std::string& name);

    //! The statement that writes one row change. A row without a key is found by all its
    //! original values, limited to one row (SQL Server: TOP (1); SQLite: by rowid; any other
    //! source has no way to say so and throws LumoError, not supported); columns for which
    //! isLongColumn is true cannot be compared and are left out of that search.
    static OdbcStatementText RowWriteStatement(
        const RowWrite& write, OdbcDialect dialect,
        const std::function<bool(const std::string&)>& isLongColumn = {});
    //! The ODBC call of a stored procedure with its return value and count parameters:
    //! "{? = call name(?,?)}". Throws LumoError for a name that is no procedure name.
    static std::string ProcedureCall(const std::string& name, std::size_t count);

    //! Connects with the driver manager string; display is what messages show of it (without
    //! passwords) and secrets the texts that must never appear in a message. The dialect is
    //! the one the DBMS name says unless one is given (a source whose name is not known, or a
    //! test of one dialect on another source).
    OdbcConnection(const std::string& driverManagerString, const std::string& display,
                   std::vector<std::string> secrets,
                   std::optional<OdbcDialect> dialect = std::nullopt);
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    OdbcDialect Dialect() const;
    //! The DBMS name the driver reports ("Microsoft SQL Server", "SQLite", ...).
    const std::string& DbmsName() const;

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
    QueryResult Tables() override;
    std::int64_t WriteRow(const RowWrite& write) override;
    void Close() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace LumoBusiness63
