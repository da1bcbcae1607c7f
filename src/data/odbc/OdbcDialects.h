#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Field.h"
#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/data/odbc/OdbcConnection.h"

namespace LumoBusiness63::Odbc {

struct Diagnostic;

//! What the driver says of one result column.
struct DescribedColumn {
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    std::string typeName;   //!< the driver's type name ("money", "varchar", ...)
    std::string baseTable;  //!< "" for expressions
    //! The declared type the statement's translation knows for the column, or nullptr.
    const std::string* declared = nullptr;
};

//! A field type from the ODBC SQL type and the driver's type name (SQL Server and most
//! drivers): money is currency, tinyint unsigned, a variable length of 0 long text.
void MapSqlType(FieldDef& f, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits,
                const std::string& typeName);

//! Everything that differs between the kinds of data source behind an ODBC connection. One
//! stateless instance per kind, from For; the base class is what any ODBC source understands.
class Dialect {
  public:
    virtual ~Dialect() = default;

    //! The dialect of a kind of data source.
    static const Dialect& For(OdbcDialect kind);
    //! The kind of data source by the DBMS name its driver reports.
    static OdbcDialect KindOf(const std::string& dbmsName);

    virtual OdbcDialect Kind() const { return OdbcDialect::Other; }

    // ---- connecting ----

    //! The string to connect again with right after connecting; "" to keep the connection.
    virtual std::string ReconnectString(const std::string& /*driverManagerString*/) const {
        return {};
    }
    //! Statements run once right after connecting.
    virtual std::vector<std::string> SessionSetUp() const { return {}; }
    //! Whether a statement that found the database busy is tried again until the command
    //! time-out has passed, because the driver itself does not wait.
    virtual bool RetriesWhenBusy() const { return false; }
    //! The error number of a diagnostic record: time-outs (and busy databases), statement
    //! errors, everything else a database error.
    virtual std::int32_t ErrorNumberOf(const Diagnostic& record) const;

  protected:
    //! A statement or connection that ran out of its time.
    static bool IsTimeout(const Diagnostic& record);

  public:
    // ---- statements ----

    //! Whether batches are written in the business dialect and must be translated first.
    virtual bool TranslatesBatches() const { return false; }
    //! Whether the data source keeps stored procedures.
    virtual bool HasProcedures() const { return true; }

    //! A column or savepoint name, quoted.
    virtual std::string QuotedName(const std::string& name) const;
    //! A table name as the base-table property gives it, quoted.
    virtual std::string TableName(const std::string& table) const { return QuotedName(table); }
    //! The search condition that finds a column's original value; its parameters are added.
    virtual std::string Matches(const std::string& quotedColumn, const Value& value,
                                std::vector<Value>& parameters) const;
    //! Whether a column of this type cannot be compared, so a search by all values leaves it out.
    virtual bool IsLongColumn(SQLSMALLINT sqlType, SQLULEN size) const;
    //! The update and delete of at most one of the rows that match: for tables without a key.
    //! Throws LumoError (not supported) where the data source has no way to say so.
    virtual std::string UpdateOneRow(const std::string& table, const std::string& sets,
                                     const std::string& where) const;
    virtual std::string DeleteOneRow(const std::string& table, const std::string& where) const;

    virtual std::string SavepointStatement(const std::string& quoted) const {
        return "SAVEPOINT " + quoted;
    }
    //! "" where savepoints last until the transaction ends.
    virtual std::string ReleaseSavepointStatement(const std::string& quoted) const {
        return "RELEASE SAVEPOINT " + quoted;
    }
    virtual std::string RollbackToSavepointStatement(const std::string& quoted) const {
        return "ROLLBACK TO SAVEPOINT " + quoted;
    }

    // ---- values ----

    //! Whether parameters are bound in the server's own types (timestamps, decimals, wide
    //! texts); otherwise as numbers and texts, the way the value is stored.
    virtual bool BindsTypedValues() const { return false; }
    //! Whether dates come back as texts rather than timestamps.
    virtual bool ReadsDatesAsText() const { return false; }
    //! Sets the field type of a result column; leaves DataType::Empty for an expression whose
    //! type must be taken from its values.
    virtual void TypeField(FieldDef& field, const DescribedColumn& column) const;

  protected:
    Dialect() = default;
};

}  // namespace LumoBusiness63::Odbc
