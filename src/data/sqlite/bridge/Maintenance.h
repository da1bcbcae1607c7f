#pragma once

#include <string>
#include <utility>
#include <vector>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {
class SqliteConnection;
}

namespace LumoBusiness63::Tsql {

using DeviceOptions = std::vector<std::pair<std::string, Value>>;  //!< upper-case name, value

//! BACKUP DATABASE database TO DISK = file: an SQLite copy of the database in the file (a path
//! on the server; relative paths start in the server folder). Without INIT an existing file is
//! refused, since a second backup set cannot be appended. Throws LumoError naming the file.
void BackupDatabase(SqliteConnection& connection, const std::string& database,
                    const std::string& file, const DeviceOptions& options);

//! RESTORE DATABASE database FROM DISK = file: copies the backup into
//! <server folder>/<database>.db; an existing database needs REPLACE.
void RestoreDatabase(SqliteConnection& connection, const std::string& database,
                     const std::string& file, const DeviceOptions& options);

}  // namespace LumoBusiness63::Tsql
