#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Field.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! The rows and columns one statement produced, fully read.
struct QueryResult {
    bool hasRows = false;  //!< a row-returning statement ran (possibly with no rows)
    std::vector<FieldDef> fields;
    std::vector<std::vector<Value>> rows;
    std::int64_t recordsAffected = -1;
    //! The results of the batch's later row-returning statements, in order.
    std::vector<QueryResult> following;
};

enum class ParameterDirection {
    Unknown = 0,
    Input = 1,
    Output = 2,
    InputOutput = 3,
    ReturnValue = 4
};

//! A named parameter of a stored-procedure command.
struct Parameter {
    std::string name;
    DataType type = DataType::Variant;
    ParameterDirection direction = ParameterDirection::Input;
    std::int64_t size = 0;
    Value value;
};

//! One pending change of a record set, as the driver writes it to the base table.
struct RowWrite {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    std::string table;
    std::vector<std::string> columns;  //!< insert: the columns set; update: the changed ones
    std::vector<Value> values;
    //! How the row is found, with original values: the primary key and, for an update, the
    //! changed columns (so that a row another writer changed in between is not found); without
    //! a key every column, in which case the driver must touch at most one row.
    std::vector<std::string> whereColumns;
    std::vector<Value> whereValues;
    bool byKey = false;
    std::size_t keyColumns = 0;  //!< how many of whereColumns, from the first, are the key
};

//! Connection string parts; keys compare without regard to case.
class ConnectionStringParts {
  public:
    explicit ConnectionStringParts(const std::string& text);
    //! "" when the key is absent.
    std::string Get(const std::string& key) const;
    bool Has(const std::string& key) const;
    const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }
    //! The string the parts were read from, unchanged.
    const std::string& Text() const { return text_; }
    //! The string with every password value replaced by "***", for messages and logs.
    static std::string Masked(const std::string& text);

  private:
    std::string text_;
    std::vector<std::pair<std::string, std::string>> items_;
};

//! What a database driver provides to Connection, Command and Recordset.
class DriverConnection {
  public:
    virtual ~DriverConnection() = default;
    //! Runs a batch; the result of the first row-returning statement is returned with those of
    //! the later ones following it, the affected count is that of the last statement that
    //! changed rows.
    virtual QueryResult Execute(const std::string& text) = 0;
    virtual QueryResult CallProcedure(const std::string& name,
                                      std::vector<Parameter>& parameters) = 0;
    virtual std::vector<Parameter> DescribeProcedure(const std::string& name) = 0;
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    virtual void Savepoint(const std::string& name) = 0;
    virtual void ReleaseSavepoint(const std::string& name) = 0;
    virtual void RollbackToSavepoint(const std::string& name) = 0;
    virtual void SetCommandTimeout(int seconds) = 0;
    //! Whether the engine still holds a transaction open on this connection (a COMMIT or
    //! ROLLBACK sent as text, or the engine itself, may have ended it). Drivers that cannot
    //! tell answer true.
    virtual bool TransactionOpen() { return true; }
    //! Begins a read snapshot when the engine keeps one cheaply and no transaction is open: the
    //! statements up to EndReadSnapshot read the database as it was at the first of them, each
    //! without a read transaction of its own. They must not write. False when nothing was begun
    //! (the statements then run each by itself, as without a snapshot).
    virtual bool BeginReadSnapshot() { return false; }
    //! Ends the snapshot begun by BeginReadSnapshot; never throws.
    virtual void EndReadSnapshot() noexcept {}
    //! The table list: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE.
    virtual QueryResult Tables() = 0;
    //! Writes one row change; returns the number of rows touched.
    virtual std::int64_t WriteRow(const RowWrite& write) = 0;
    virtual void Close() = 0;
};

}  // namespace LumoBusiness63
