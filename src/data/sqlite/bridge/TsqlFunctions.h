#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

//! Registers the functions that the translated statements call (tsql_like, tsql_str, ...).
//! The catalog must outlive the connection's use of them.
void RegisterDialectFunctions(sqlite3* db, ProcedureCatalog* catalog);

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
