// The sqlite3 shell reads a business database with the extension lumo_sqlite loaded: text
// compares and orders as the library compares it, and the tsql_* functions answer.
#include <gtest/gtest.h>

#include "BridgeFixture.h"
#include "DemoDatabase.h"
#include "OsqlRun.h"

namespace LumoBusiness63::Testing {
namespace {

class SqliteShell : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = DemoData::CopySmallDemoDatabase(folder_.Path(), "Shop").string();
    }

    //! Runs the sqlite3 shell on the demo database: the extension first when asked, then sql.
    ToolRun Shell(const std::string& sql, bool withExtension = true) const {
        // The load command goes on the shell's command line ahead of the SQL, so the TSQL
        // collation and the tsql_* functions exist before the statement runs; with withExtension
        // false it is empty and the shell runs bare.
        const std::string load =
            withExtension ? " \".load " + std::string(LUMO_SQLITE_EXTENSION_PATH) + "\"" : "";
        // With -bail the shell stops at the first error and exits nonzero, which the failing tests
        // rely on; the path sits in single quotes and the SQL in double quotes, so SQL holding a
        // double quote would split the command.
        return RunCommand("sqlite3 -batch -bail '" + path_ + "'" + load + " \"" + sql + "\"");
    }

    ServerFolder folder_;
    std::string path_;
};

// Joins each row's first column with a newline, the shape of the shell's one-column output, so a
// library result compares to the shell's text as one string; at(0) throws on a row with no
// columns.
std::string Lines(const Grid& grid) {
    std::string out;
    for (const auto& row : grid) out += row.at(0) + "\n";
    return out;
}

TEST_F(SqliteShell, WithoutTheExtensionTextCannotBeCompared) {
    const ToolRun run = Shell("SELECT COUNT(*) FROM Goods WHERE Goods_No = 'x';", false);
    EXPECT_NE(run.exitCode, 0);
    // Without the extension the database's TSQL collation is unknown, so even a plain equality on
    // text fails at once.
    EXPECT_NE(run.output.find("no such collation sequence: TSQL"), std::string::npos) << run.output;
}

TEST_F(SqliteShell, ComparesTextWithoutCaseAndTrailingBlanks) {
    // Each row must equal its own lowercased value followed by two blanks, and the query yields 1
    // only when that matching count equals the table's row count.
    const ToolRun run = Shell(
        "SELECT COUNT(*) = (SELECT COUNT(*) FROM Goods) FROM Goods "
        "WHERE Goods_No = lower(Goods_No) || '  ';");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "1\n");
}

TEST_F(SqliteShell, OrdersTextAsTheLibraryDoes) {
    // The expected order comes from the library over the same Shop database, and TOP 8 there
    // matches LIMIT 8 here; Goods_No breaks ties between equal names, so both sides list rows in
    // one fixed order.
    auto db = Connection::Open(folder_.ConnectionString("Shop", false));
    const std::string expected = Lines(Rows(*db,
                                            "SELECT TOP 8 Goods_Name FROM Goods WHERE Goods_Name "
                                            "IS NOT NULL ORDER BY Goods_Name, Goods_No"));
    const ToolRun run = Shell(
        "SELECT Goods_Name FROM Goods WHERE Goods_Name IS NOT NULL "
        "ORDER BY Goods_Name, Goods_No LIMIT 8;");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, expected);
}

TEST_F(SqliteShell, DialectFunctionsAnswer) {
    // Expected: tsql_like ignores case and trailing blanks and matches b against [b-c]; the
    // compact date is stored as a full datetime; 28 Feb to 1 Mar 2024 spans 2 days because 2024
    // has 29 Feb; the last column only shows datepart answers for the rows.
    const ToolRun run = Shell(
        "SELECT tsql_like('Abc  ', 'a[b-c]%'), tsql_store('20240302', 'datetime'), "
        "tsql_datediff('day', '2024-02-28', '2024-03-01'), "
        "COUNT(DISTINCT tsql_datepart('year', CreateDate)) > 0 FROM Goods;");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "1|2024-03-02 00:00:00.000|2|1\n");
    // A text that is no date is refused with the server's conversion message and a nonzero exit.
    const ToolRun refused = Shell("SELECT tsql_store('soon', 'datetime');");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.output.find("Conversion failed when converting date"), std::string::npos)
        << refused.output;
}

}  // namespace
}  // namespace LumoBusiness63::Testing
