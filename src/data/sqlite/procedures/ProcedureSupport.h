#pragma once

#include <string>
#include <vector>

#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

namespace LumoBusiness63 {

//! Declarations of procedure parameters.
Parameter InputParameter(const std::string& name, DataType type, std::int64_t size = 0);
Parameter OutputParameter(const std::string& name, DataType type, std::int64_t size = 0);

//! The declared parameter of that name; throws when the procedure declares none.
Parameter& ParameterNamed(std::vector<Parameter>& parameters, const std::string& name);
const Value& ParameterValue(std::vector<Parameter>& parameters, const std::string& name);

//! A table name as callers pass it: blanks, single quotes around it, [brackets] and a "dbo."
//! owner removed.
std::string PlainTableName(const std::string& text);
//! The name as an SQLite identifier in double quotes.
std::string QuoteName(const std::string& name);

// The size procedures (SizeProcedures.cpp).
QueryResult GetSizeCount(SqliteConnection& db, std::vector<Parameter>& parameters);
QueryResult GetGoodsSizeCount(SqliteConnection& db, std::vector<Parameter>& parameters);
QueryResult AlterSizeColumns(SqliteConnection& db, std::vector<Parameter>& parameters);

}  // namespace LumoBusiness63
