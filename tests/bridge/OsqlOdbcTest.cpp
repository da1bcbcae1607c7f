// The query tool over ODBC: what -S names decides the connection, and a script run through the
// ODBC driver never prints the password.
#include <gtest/gtest.h>

#include <fstream>

#include "BridgeFixture.h"
#include "LumoBusiness63/data/LumoError.h"
#include "OsqlRun.h"
#include "OsqlScript.h"
#include "data/SqliteFixture.h"

namespace LumoBusiness63::Testing {
namespace {

// A trusted login carries no user or password; otherwise it logs in as sa with pw.
Osql::Options Login(const std::string& server, bool trusted) {
    Osql::Options o;
    o.server = server;
    o.database = "Shop";
    o.trusted = trusted;
    if (!trusted) {
        o.user = "sa";
        o.password = "pw";
    }
    return o;
}

TEST(OsqlServer, WhatTheServerNamesChoosesTheConnection) {
    ServerFolder folder;
    // Only "ShopDsn" counts as a data source name here.
    const auto isDataSource = [](const std::string& name) { return name == "ShopDsn"; };
    struct Case {
        Osql::Options options;
        std::string expected;
    } cases[] = {
        {Login(folder.Path().string(), true),
         "Provider=SQLite;Data Source=" + folder.Path().string() + ";Initial Catalog=Shop"},
        {Login("Driver={FreeTDS};Server=srv", false),
         "Driver={FreeTDS};Server=srv;Database={Shop};UID={sa};PWD={pw}"},
        {Login("Driver=x;Database=/f.db;PWD=own;", false),
         "Driver=x;Database=/f.db;PWD=own;UID={sa}"},
        {Login("ShopDsn", true), "DSN=ShopDsn;Database={Shop};Trusted_Connection=Yes"},
        {Login("SHOP-SRV", false),
         "Provider=SQLOLEDB;Data Source=SHOP-SRV;Initial Catalog=Shop;User ID=sa;Password={pw}"},
        {Login("SHOP-SRV\\QORM", true),
         "Provider=SQLOLEDB;Data Source=SHOP-SRV\\QORM;Initial Catalog=Shop;Integrated "
         "Security=SSPI"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Osql::ConnectionString(c.options, isDataSource), c.expected);
    // A path that does not exist throws instead of passing to SQLOLEDB as a server name.
    EXPECT_THROW(Osql::ConnectionString(Login("/nonexistent/server", true), isDataSource),
                 LumoError);
    // ShownServer replaces the PWD value with *** and leaves plain server names as they are.
    EXPECT_EQ(Osql::ShownServer("Driver=x;PWD=pw"), "Driver=x;PWD=***");
    EXPECT_EQ(Osql::ShownServer("SHOP-SRV"), "SHOP-SRV");
}

class OsqlOverOdbc : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests need the SQLite ODBC driver; the script is written in binary with CRLF line
        // ends and has three GO batches, the last on a missing table.
        driver_ = LumoTest::SqliteOdbcDriverPath();
        ASSERT_FALSE(driver_.empty()) << "libsqliteodbc is not installed (./run setup installs it)";
        script_ = (folder_.Path() / "script.sql").string();
        std::ofstream(script_, std::ios::binary)
            << "CREATE TABLE T (A int, B varchar(10))\r\nINSERT INTO T VALUES (1, "
               "N'全部')\r\nGO\r\n"
               "SELECT A, B FROM T\r\nGO\r\nSELECT * FROM Missing\r\nGO\r\n";
    }

    void ExpectTheScriptRan(const ToolRun& run) {
        // Exit code 1 comes from the last batch; the N'全部' text must come back intact and the
        // password never appear.
        EXPECT_EQ(run.exitCode, 1) << run.output;  // the batch on Missing fails
        EXPECT_NE(run.output.find("全部"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("no such table: Missing"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("s3cr3t"), std::string::npos) << run.output;
    }

    ServerFolder folder_;
    std::string driver_;
    std::string script_;
};

TEST_F(OsqlOverOdbc, AFullOdbcConnectionString) {
    // The password sits inside the -S string, so the error line naming the server must show it
    // masked.
    const std::string server =
        "Driver=" + driver_ + ";Database=" + (folder_.Path() / "Shop.db").string() + ";PWD=s3cr3t";
    const ToolRun run = RunOsql("-S '" + server + "' -U sa -i " + script_);
    ExpectTheScriptRan(run);
    EXPECT_NE(run.output.find("PWD=***"), std::string::npos)
        << "the failed batch names its server: " << run.output;
}

TEST_F(OsqlOverOdbc, ADataSourceName) {
    const auto ini = folder_.Path() / "odbc.ini";
    // The odbc.ini defines a data source for the driver and Shop.db; ODBCINI points the run at it,
    // and the password comes through -P.
    std::ofstream(ini) << "[LumoOsqlShop]\nDriver=" << driver_
                       << "\nDatabase=" << (folder_.Path() / "Shop.db").string() << "\n";
    ExpectTheScriptRan(
        RunOsql("-S LumoOsqlShop -U sa -P s3cr3t -i " + script_, "ODBCINI=" + ini.string()));
}

}  // namespace
}  // namespace LumoBusiness63::Testing
