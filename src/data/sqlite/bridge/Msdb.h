#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {
class SqliteConnection;
}

namespace LumoBusiness63::Tsql {

//! The folder of the connection's database file: the "server" of the embedded engine.
std::string ServerFolderOf(const SqliteConnection& connection);
//! The connection's database name (its catalog, or the file's stem).
std::string CatalogOf(const SqliteConnection& connection);

//! Attaches <server folder>/msdb.db as schema "msdb", creating the Agent tables and the table
//! of procedures created by statement. Returns "" on success, else why msdb is not available.
std::string AttachMsdb(SqliteConnection& connection);

// ---- procedures created with CREATE PROCEDURE --------------------------------------------------

std::optional<std::string> StoredProcedure(SqliteConnection& c, const std::string& schema,
                                           const std::string& database, const std::string& name);
std::vector<std::string> StoredProcedureNames(SqliteConnection& c, const std::string& schema,
                                              const std::string& database);
//! replace: ALTER PROCEDURE (the procedure must exist); else it must not exist yet.
void StoreProcedure(SqliteConnection& c, const std::string& schema, const std::string& database,
                    const std::string& name, const std::string& definition, bool replace);
//! False when there was no such procedure.
bool DropStoredProcedure(SqliteConnection& c, const std::string& schema,
                         const std::string& database, const std::string& name);

// ---- SQL Server Agent procedures of msdb ------------------------------------------------------

//! The declared parameters ("@name", lower case) of an Agent procedure; nullptr when the name
//! is none of them.
const std::vector<std::string>* AgentProcedureParameters(const std::string& name);

struct AgentOutcome {
    int returnCode = 0;
    std::optional<LumoError> error;  //!< reported to the client; the batch goes on
    int errorNumber = 0;             //!< SQL Server's message number, for @@ERROR
};

//! Runs an Agent procedure on the msdb tables. arguments: "@name" (lower case) -> value, only
//! those given; output parameters are written back into it.
AgentOutcome RunAgentProcedure(SqliteConnection& c, const std::string& schema,
                               const std::string& name, std::map<std::string, Value>& arguments);

}  // namespace LumoBusiness63::Tsql
