#pragma once

#include <string>
#include <unordered_set>

#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

// The box and label numbers of a work table, compared as the database compares them. Both entry
// windows refuse a number that is already in their table.

//! A number as the database compares it: letters in one case, trailing blanks ignored.
std::string NumberKey(const std::string& number);

//! The keys of the column's numbers over the table's visible lines. Reads a clone, so the table
//! keeps its place.
std::unordered_set<std::string> NumberKeys(Recordset& table, const std::string& column);

//! True when a visible line of the table has the number in the column (compared by key). Reads a
//! clone, so the table keeps its place.
bool HasNumber(Recordset& table, const std::string& column, const std::string& number);

}  // namespace LumoBusiness63
