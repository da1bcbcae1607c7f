#include "OdbcSqlite.h"

#include <sqlite3.h>

#include <mutex>
#include <string_view>

#include "LumoBusiness63/data/Value.h"
#include "sqlite/bridge/TsqlFunctions.h"

namespace LumoBusiness63::Odbc {

namespace {

// A data source reached through ODBC has no procedures of the embedded engine.
class NoProcedures : public Tsql::ProcedureCatalog {
  public:
    std::vector<std::string> ProcedureNames() override { return {}; }
};

extern "C" int LumoSqliteDialect(sqlite3* db, char**, const sqlite3_api_routines*) {
    static NoProcedures none;
    Tsql::RegisterDialectFunctions(db, &none);
    return SQLITE_OK;
}

}  // namespace

void ProvideSqliteDialect() {
    static std::once_flag once;
    std::call_once(
        once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&LumoSqliteDialect)); });
}

}  // namespace LumoBusiness63::Odbc
