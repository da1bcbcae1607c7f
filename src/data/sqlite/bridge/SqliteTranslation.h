#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! One statement in SQLite's dialect with the values of its parameters ?1..?n.
struct SqliteStatement {
    std::string sql;
    std::vector<Value> parameters;
    bool returnsRows = false;
    //! Declared types ("money", "datetime") of result columns that SQLite cannot type itself,
    //! by lower-case column name.
    std::map<std::string, std::string> columnTypes;
    //! When not empty: a query; the statement runs only when it gives a row.
    std::string condition;
};

//! A batch translated for an SQLite database that the bridge does not run itself.
struct SqliteTranslation {
    std::vector<SqliteStatement> statements;
    bool atomic = false;  //!< several changes: a failure should undo the whole batch
};

//! Reads the (name, declared type) pairs of a table's columns, none when it does not exist;
//! schema is "" (temporary tables first), "main" or "temp".
using SqliteColumnReader = std::function<std::vector<std::pair<std::string, std::string>>(
    const std::string& schema, const std::string& table)>;

//! Translates a batch of the business dialect for an SQLite database reached through another
//! API (ODBC): the statements to run in order. Throws LumoError naming the statement for forms
//! that need the bridge's own interpreter (variables, IF, EXEC, transactions, SELECT ... INTO,
//! procedures, backup and restore).
SqliteTranslation TranslateForSqlite(const std::string& batch, const SqliteColumnReader& columns);

}  // namespace LumoBusiness63
