#pragma once

#include <memory>

#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

namespace LumoBusiness63 {

//! The runner that makes the business database's dialect run on an embedded connection; it may
//! also register the functions and collations that dialect needs on the connection.
std::unique_ptr<SqliteBatchRunner> MakeBusinessDialectRunner(SqliteConnection& connection);

}  // namespace LumoBusiness63
