// The data module's start-up installs the business dialect and both drivers; without the dialect
// an embedded connection in the business dialect is refused instead of running SQLite's own.
#include <gtest/gtest.h>

#include <fstream>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "sqlite/bridge/BusinessDialect.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

namespace {

// An empty catalogue "Shop" in the folder, as a connection string names it.
std::string EmptyShop(const LumoTest::TempDir& dir) {
    std::ofstream(dir.File("Shop.db")).flush();
    return "Provider=SQLite;Data Source=" + dir.Path().string() + ";Initial Catalog=Shop";
}

TEST(EngineStart, InstallsTheBusinessDialectAndTheProcedures) {
    LumoTest::TempDir dir;
    auto db = Connection::Open(EmptyShop(dir));
    EXPECT_EQ(db->Execute("SELECT n = 1 + 1")->Collect("n").Text(), "2");
    EXPECT_TRUE(SqliteProcedures::Find("p_SetAndGet_Options"));
}

TEST(EngineStart, WithoutTheDialectOnlySqlitesOwnDialectOpens) {
    LumoTest::TempDir dir;
    const std::string where = EmptyShop(dir);
    SqliteConnection::SetBusinessDialect(nullptr);
    try {
        Connection::Open(where);
        ADD_FAILURE() << "opened without the business dialect";
    } catch (const LumoError& e) {
        EXPECT_NE(std::string(e.what()).find("business dialect is not installed"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_NO_THROW(Connection::Open(where + ";Dialect=SQLite"));
    SqliteConnection::SetBusinessDialect(&MakeBusinessDialectRunner);
    EXPECT_NO_THROW(Connection::Open(where));
}

}  // namespace
