/*
 * Hands out a Tsql::TsqlRunner built on the given connection as the dialect runner.
 */
#include "BusinessDialect.h"

#include "TsqlRunner.h"

namespace LumoBusiness63 {

std::unique_ptr<SqliteBatchRunner> MakeBusinessDialectRunner(SqliteConnection& connection) {
    return std::make_unique<Tsql::TsqlRunner>(connection);
}

}  // namespace LumoBusiness63
