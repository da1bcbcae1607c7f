#pragma once

#include <cstdint>

#include "LumoBusiness63/data/Driver.h"

namespace LumoBusiness63::Odbc {

class Catalogue;
class Session;

//! Writes one row change of a record set with a statement of its own; returns the rows touched.
//! The table's column types decide which columns cannot be compared and give NULL a type.
std::int64_t WriteRow(Session& session, Catalogue& catalogue, const RowWrite& write);

}  // namespace LumoBusiness63::Odbc
