#include "BusinessDialect.h"

namespace LumoBusiness63 {

namespace {
// Until the dialect bridge lands, statements run as SQLite's own dialect.
class PassThroughRunner : public SqliteBatchRunner {
public:
    QueryResult Run(SqliteConnection& connection, const std::string& text) override {
        return connection.RunNative(text);
    }
};
}  // namespace

std::unique_ptr<SqliteBatchRunner> MakeBusinessDialectRunner(SqliteConnection&) {
    return std::make_unique<PassThroughRunner>();
}

}  // namespace LumoBusiness63
