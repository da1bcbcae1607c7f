// lumo_sqlite: the business database's collation and functions for any program that loads
// SQLite extensions, so that `sqlite3` and other tools can compare, order and write text and
// dates as the library does.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <string>
#include <vector>

#include "../bridge/TsqlFunctions.h"

namespace {

// Outside the library there are no procedures of the embedded engine.
class NoProcedures : public LumoBusiness63::Tsql::ProcedureCatalog {
  public:
    std::vector<std::string> ProcedureNames() override { return {}; }
};

}  // namespace

extern "C" {

// The entry point SQLite looks for in a file named lumo_sqlite.
__attribute__((visibility("default"))) int sqlite3_lumosqlite_init(
    sqlite3* db, char**, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    static NoProcedures none;
    LumoBusiness63::Tsql::RegisterDialectFunctions(db, &none);
    return SQLITE_OK;
}
}
