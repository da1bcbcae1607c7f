#include "OdbcSqlite.h"

#include <sqlite3.h>

#include <mutex>
#include <string_view>

#include "LumoBusiness63/data/Value.h"
#include "sqlite/bridge/TsqlFunctions.h"

namespace LumoBusiness63::Odbc {

namespace {

int CompareTsql(void*, int n1, const void* p1, int n2, const void* p2) {
    return CompareTextNoCase(std::string_view(static_cast<const char*>(p1), static_cast<std::size_t>(n1)),
                             std::string_view(static_cast<const char*>(p2), static_cast<std::size_t>(n2)));
}

// A data source reached through ODBC has no procedures of the embedded engine.
class NoProcedures : public Tsql::ProcedureCatalog {
public:
    std::vector<std::string> ProcedureNames() override { return {}; }
};

extern "C" int LumoSqliteDialect(sqlite3* db, char**, const sqlite3_api_routines*) {
    static NoProcedures none;
    sqlite3_create_collation(db, "TSQL", SQLITE_UTF8, nullptr, &CompareTsql);
    Tsql::RegisterDialectFunctions(db, &none);
    return SQLITE_OK;
}

}  // namespace

void ProvideSqliteDialect() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&LumoSqliteDialect));
    });
}

}  // namespace LumoBusiness63::Odbc
