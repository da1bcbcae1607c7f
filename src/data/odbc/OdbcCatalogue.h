#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LumoBusiness63/data/Driver.h"
#include "OdbcSupport.h"

namespace LumoBusiness63::Odbc {

class Session;

//! A described procedure parameter with what binding it needs.
struct ProcedureParameter {
    Parameter parameter;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

//! The SQL type and size of each column of a table, by lower-case column name.
using ColumnTypes = std::map<std::string, std::pair<SQLSMALLINT, SQLULEN>>;

//! What the catalogue functions say of tables and procedures, kept per name until a batch that
//! may change tables (Forget).
class Catalogue {
  public:
    explicit Catalogue(Session& session) : session_(session) {}

    //! Whether a batch may change tables, so that what is kept must be read again.
    static bool MayChangeSchema(const std::string& batch);
    void Forget();

    //! The table list: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE.
    QueryResult Tables();
    //! The primary key's columns in order; none when the table has none or it is not known.
    const std::vector<std::string>& PrimaryKey(const std::string& table);
    //! The columns' types; none known when the driver cannot tell.
    const ColumnTypes& ColumnsOf(const std::string& table);
    //! The parameters of a stored procedure, the return value first as the driver lists it;
    //! none when there is no such procedure.
    const std::vector<ProcedureParameter>& Procedure(const std::string& name);
    //! Marks the key columns of the result's base tables.
    void MarkKeys(QueryResult& result);

  private:
    std::string Pattern(const std::string& name) const;

    Session& session_;
    std::map<std::string, std::vector<std::string>> keys_;               // by lower table name
    std::map<std::string, ColumnTypes> columns_;                         // by lower table name
    std::map<std::string, std::vector<ProcedureParameter>> procedures_;  // by lower name
};

}  // namespace LumoBusiness63::Odbc
