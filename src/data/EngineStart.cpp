// Installs the drivers, and the business dialect and procedures of the embedded engine, when the
// program starts.
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/odbc/OdbcConnection.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "sqlite/bridge/BusinessDialect.h"
#include "sqlite/procedures/BusinessProcedures.h"

namespace LumoBusiness63 {
namespace {

struct EngineStart {
    EngineStart() {
        SqliteConnection::SetBusinessDialect(&MakeBusinessDialectRunner);
        RegisterBusinessProcedures();
        // A driver registered later is asked first: SQLite before ODBC.
        Connection::RegisterDriver("ODBC", &OdbcConnection::Accepts, &OdbcConnection::Create);
        Connection::RegisterDriver("SQLite", &SqliteConnection::Accepts, &SqliteConnection::Create);
    }
};

const EngineStart start;

}  // namespace
}  // namespace LumoBusiness63
