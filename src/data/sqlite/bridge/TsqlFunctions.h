#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Value.h"

struct sqlite3;

namespace LumoBusiness63::Tsql {

//! What the catalogue functions (OBJECT_ID, OBJECTPROPERTY, sysobjects) ask the runner.
class ProcedureCatalog {
  public:
    virtual ~ProcedureCatalog() = default;
    //! Every procedure the connection can run: the engine's own and those created by statement.
    virtual std::vector<std::string> ProcedureNames() = 0;
};

//! Registers the business database's text collation TSQL and the functions that need no
//! catalog (tsql_like, tsql_str, tsql_store, ...): what any tool needs to read and write a
//! business database as the library does.
void RegisterBusinessFunctions(sqlite3* db);

//! Registers the functions that ask the catalog (tsql_object_id, ...). The catalog must outlive
//! the connection's use of them.
void RegisterCatalogFunctions(sqlite3* db, ProcedureCatalog* catalog);

//! Registers the business functions and those that ask the catalog, for a connection that the
//! engine's driver did not open (it defines the business functions itself).
void RegisterDialectFunctions(sqlite3* db, ProcedureCatalog* catalog);

//! The value a column of the declared type keeps when v is written into it, converted as SQL
//! Server converts on INSERT and UPDATE: dates in one canonical text form, texts checked against
//! their length (char blank-padded), numbers truncated to integers or rounded to their scale.
//! Throws LumoError carrying the server's error number (241, 245, 8152, 8115, ...).
Value StoreValue(std::string_view declared, const Value& v);

//! The server's error number of the failure SQLite reports with this message, when it was raised
//! by one of the business functions on this thread; 0 otherwise.
std::int32_t ServerNumberOf(std::string_view sqliteMessage);

//! The error the data layer raises for a server error number and its message.
LumoError ServerFailure(std::int32_t serverNumber, const std::string& message);

//! The text form a datetime column keeps: "YYYY-MM-DD HH:MM:SS.mmm".
std::string StoredDateText(const DateTime& d);

//! SQL Server's id of a named object: stable for the name, positive.
int ObjectIdOf(std::string_view name);

//! LIKE as SQL Server matches: %, _, [set], [^set], optional escape character; case
//! insensitive; trailing blanks of the value do not count.
bool TsqlLike(std::string_view value, std::string_view pattern, std::optional<char32_t> escape);

//! STR(number, length, decimals); nothing when the result is NULL.
std::optional<std::string> TsqlStr(double number, long long length, long long decimals);

//! A date value as text, number of days since 1900-01-01, or nothing.
std::optional<DateTime> ParseTsqlDate(const Value& value);

}  // namespace LumoBusiness63::Tsql
