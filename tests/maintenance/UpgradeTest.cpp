// The database upgrade: the query tool's command line, the splitting rule, the package and the
// upgrade on the demo database with SQLite packages the tests build.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/maintenance/DatabaseUpgrade.h"
#include "LumoBusiness63/maintenance/frmUpdate.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/FailureSweep.h"

using namespace LumoBusiness63;

namespace {

std::string ReadText(const std::string& path) {
    // Binary mode keeps CRLF line ends; a file that is missing gives "".
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

struct CommandLineCase {
    const char* name;
    const char* connectionString;
    const char* expected;  // nullptr: refused with -100
};

class QueryToolCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(QueryToolCommandLine, FromTheConnectionString) {
    const CommandLineCase& c = GetParam();
    // A null expected line means refusal: error -100 with "数据库连接错误", raised from GetCommandLine.
    if (!c.expected) {
        try {
            GetCommandLine(c.connectionString, "/opt/qorm/", "/opt/qorm/A1.sql");
            FAIL() << "refused expected";
        } catch (const LumoError& e) {
            EXPECT_EQ(e.Number(), -100);
            EXPECT_EQ(e.Description(), "数据库连接错误");
            EXPECT_NE(e.Source().find("GetCommandLine"), std::string::npos);
        }
        return;
    }
    EXPECT_EQ(GetCommandLine(c.connectionString, "/opt/qorm/", "/opt/qorm/A1.sql"), c.expected);
}

// Each case sets one rule: user login adds -U and -P, and integrated security adds -E and ignores
// any user. Values are trimmed. A lower-case key is not recognised. A missing user without
// integrated security, or a missing server, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryToolCommandLine,
    ::testing::Values(
        CommandLineCase{"ServerLogin",
                        "Provider=SQLOLEDB;Persist Security Info=False;User "
                        "ID=sa;PassWord=pw;Initial Catalog=Shop;"
                        "Data Source=SRV",
                        "/opt/qorm/osql.exe -S SRV -d Shop -U sa -P pw -i \"/opt/qorm/A1.sql\""},
        CommandLineCase{"EmptyPasswordAllowed", "Data Source=SRV;Initial Catalog=Shop;User ID=sa",
                        "/opt/qorm/osql.exe -S SRV -d Shop -U sa -P  -i \"/opt/qorm/A1.sql\""},
        CommandLineCase{"IntegratedSecurity",
                        "Provider=SQLOLEDB;Integrated Security=SSPI;Persist Security "
                        "Info=False;Initial Catalog=Shop;"
                        "Data Source=SRV;User ID=sa;PassWord=pw",
                        "/opt/qorm/osql.exe -E -S SRV -d Shop -i \"/opt/qorm/A1.sql\""},
        CommandLineCase{"ValuesTrimmed",
                        "Data Source=SRV ;Initial Catalog= Shop;User ID=sa;PassWord=pw",
                        "/opt/qorm/osql.exe -S SRV -d Shop -U sa -P pw -i \"/opt/qorm/A1.sql\""},
        CommandLineCase{"KeysCompareWithCase", "data source=SRV;Initial Catalog=Shop;User ID=sa",
                        nullptr},
        CommandLineCase{"NoUserNoIntegratedSecurity",
                        "Data Source=SRV;Initial Catalog=Shop;PassWord=pw", nullptr},
        CommandLineCase{"IntegratedSecurityWithoutServer",
                        "Initial Catalog=Shop;Integrated Security=SSPI", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionBatches, SplitsAtGoEndingALine) {
    using V = std::vector<std::string>;
    // A "*GO*" line splits too, and the last batch gets a CRLF appended.
    EXPECT_EQ(ConnectionBatches("A\r\n*GO*\r\nB"), (V{"A\r\n", "B\r\n"}));
    // Any line ending in "go" counts, so "ergo" loses its last two letters.
    EXPECT_EQ(ConnectionBatches("SELECT 1 AS ergo\r\nB"), (V{"SELECT 1 AS er", "B\r\n"}));
    // The match ignores case, and a batch holding only a blank line is dropped.
    EXPECT_EQ(ConnectionBatches("SELECT 1 go\r\nSELECT 2 GO\r\n\r\n"),
              (V{"SELECT 1 ", "SELECT 2 "}));
    // GO that does not end its line, as in "GO ahead" or "GO 2", does not split.
    EXPECT_EQ(ConnectionBatches("PRINT 'GO ahead'\r\nGO 2\r\nB"),
              (V{"PRINT 'GO ahead'\r\nGO 2\r\nB\r\n"}));
    // Text of blanks only gives no batch.
    EXPECT_TRUE(ConnectionBatches("  \r\n").empty());
}

TEST(UpgradeSettings, ReadFromTheLibrarysQormIniWithDefaults) {
    LumoTest::TempDir library;
    // The library path points at an empty folder, so Read has nothing to read and returns its
    // defaults.
    LumoTest::ScopedEnv path("LUMO_LIBRARY_PATH", library.Path().string() + "/");
    UpgradeSettings defaults = UpgradeSettings::Read();
    EXPECT_EQ(defaults.packagePassword, "kq80467kq");
    EXPECT_EQ(defaults.queryToolTimeoutSeconds, 1800);
    // The package connection string puts the password and the package path in the application
    // folder.
    EXPECT_EQ(PackageConnectionString("/opt/qorm/", defaults.packagePassword),
              "Provider=MSDASQL.1;Persist Security Info=False;User ID=Admin;PassWord=kq80467kq;"
              "Data Source=MS Access Database;Initial Catalog=/opt/qorm/UpdateDB.MDB");
    // Written without a file argument, so the values go where Read looks for them.
    WriteIni("s3cret", "PackagePassword", "Update");
    WriteIni("90", "QueryToolTimeout", "Update");
    const UpgradeSettings set = UpgradeSettings::Read();
    EXPECT_EQ(set.packagePassword, "s3cret");
    EXPECT_EQ(set.queryToolTimeoutSeconds, 90);
}

// ---- the upgrade on the demo database --------------------------------------------------------

namespace {

struct Row {
    int id;
    std::string remark;
    std::string script;
};

class UpgradeTest : public LumoTest::MaintenanceTest {
  protected:
    void SetUp() override {
        MaintenanceTest::SetUp();
        // LUMO_OSQL names the query tool for the whole test.
        osql.emplace("LUMO_OSQL", LUMO_OSQL_TOOL);
        // The flag starts at 1 so each test can see whether the upgrade cleared it or kept it.
        WriteIni("1", "MustUpdateDatabase", "Startup", AppPath() + "Config.ini");
    }

    //! An SQLite upgrade package "UpdateDB.MDB" in the application folder.
    void WritePackage(const std::vector<Row>& rows) {
        // An SQLite file under the package's .MDB name.
        const std::string path = AppPath() + "UpdateDB.MDB";
        // Removed first so each call builds a fresh package.
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_exec(
            db, "CREATE TABLE UpDateScript (UpDateID smallint, Remark varchar(50), SqlScript text)",
            nullptr, nullptr, nullptr);
        for (const Row& r : rows) {
            sqlite3_stmt* s = nullptr;
            // Bound parameters keep scripts with quotes and CRLF exactly as written.
            sqlite3_prepare_v2(db, "INSERT INTO UpDateScript VALUES (?, ?, ?)", -1, &s, nullptr);
            sqlite3_bind_int(s, 1, r.id);
            sqlite3_bind_text(s, 2, r.remark.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, r.script.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }

    //! A stand-in for the query tool in the application folder, found before the real one.
    void WriteTool(const std::string& shellBody) {
        const std::string path = AppPath() + "osql";
        std::ofstream(path) << "#!/bin/sh\n" << shellBody << "\n";
        // 0755 makes the script executable, so it can be run as the tool.
        chmod(path.c_str(), 0755);
    }

    bool Table(const std::string& name) {
        return Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" +
                      name + "'")
                   .Whole() > 0;
    }
    long long LevelRows(int id) {
        return Scalar("SELECT COUNT(*) FROM UpDateLog WHERE UpDateID = " + std::to_string(id))
            .Whole();
    }
    std::string MustUpdate() {
        return ReadIni("MustUpdateDatabase", "Startup", AppPath() + "Config.ini");
    }
    //! Runs an upgrade; false when it fails with the library's error.
    static bool UpgradeRuns() {
        // Any other exception escapes, and the test fails with it.
        try {
            DatabaseUpgrade upgrade;
            upgrade.Run();
            return true;
        } catch (const LumoError&) {
            return false;
        }
    }

    std::optional<LumoTest::ScopedEnv> osql;
};

}  // namespace

TEST_F(UpgradeTest, LevelFiveRunsRowsSixAndSeven) {
    // The demo database starts at level 5.
    ASSERT_EQ(DatabaseUpgrade::Level(), 5);
    // Row 3 is below the level and is passed over, while rows 6 and 7 run.
    WritePackage({{3, "", "CREATE TABLE T3 (a int)"},
                  {6, "新增表", "CREATE TABLE T6 (a int)\r\nGO\r\nINSERT INTO T6 (a) VALUES (6)"},
                  {7, "", "CREATE TABLE T7 (a int)"}});
    std::vector<std::string> messages;
    int maximum = 0, steps = 0;
    // The callbacks take a message, the progress maximum and each step; the fourth is null.
    DatabaseUpgrade upgrade({[&](const std::string& m) { messages.push_back(m); },
                             [&](int max) { maximum = max; }, [&] { ++steps; }, nullptr});
    upgrade.Run();
    EXPECT_FALSE(Table("T3"));
    EXPECT_TRUE(Table("T6"));
    EXPECT_TRUE(Table("T7"));
    EXPECT_EQ(Scalar("SELECT a FROM T6").Whole(), 6);
    EXPECT_EQ(DatabaseUpgrade::Level(), 7);
    EXPECT_EQ(Scalar("SELECT UpDateUser FROM UpDateLog WHERE UpDateID = 7").Text(), "001");
    EXPECT_EQ(MustUpdate(), "0");
    // The maximum and the step count are both 3, one for each row read, including row 3, which is
    // passed over.
    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(steps, 3);
    // A remark is shown only when it is not empty, so row 6's appears and row 7 adds none.
    EXPECT_EQ(messages, (std::vector<std::string>{"正在读取升级信息...", "正在升级数据库...",
                                                  "新增表", "正在更新..."}));
    // The run leaves no transaction open.
    EXPECT_FALSE(connection->InTransaction());
}

TEST_F(UpgradeTest, OperatorWithQuoteIsRecordedAsItIs) {
    // A quote in the operator number must reach UpDateLog unchanged.
    Session().operatorNo = "O'Neil";
    WritePackage({{6, "", "CREATE TABLE T6 (a int)"}});
    DatabaseUpgrade upgrade;
    upgrade.Run();
    EXPECT_EQ(Scalar("SELECT UpDateUser FROM UpDateLog WHERE UpDateID = 6").Text(), "O'Neil");
}

TEST_F(UpgradeTest, SkipRowEndsTheRun) {
    // The SKIP row stops the run before its own script, so T7 and T8 never appear and the level
    // stays at 6.
    WritePackage({{6, "", "CREATE TABLE T6 (a int)"},
                  {7, "SKIP", "CREATE TABLE T7 (a int)"},
                  {8, "", "CREATE TABLE T8 (a int)"}});
    DatabaseUpgrade upgrade;
    upgrade.Run();
    EXPECT_TRUE(Table("T6"));
    EXPECT_FALSE(Table("T7"));
    EXPECT_FALSE(Table("T8"));
    EXPECT_EQ(DatabaseUpgrade::Level(), 6);
}

TEST_F(UpgradeTest, SkipAsFirstPendingRowRecordsLevelZero) {
    WritePackage({{6, "SKIP", "CREATE TABLE T6 (a int)"}});
    DatabaseUpgrade upgrade;
    upgrade.Run();
    // A SKIP first records a level-0 row, yet Level stays 5, so that row does not lower it.
    EXPECT_EQ(LevelRows(0), 1);
    EXPECT_EQ(DatabaseUpgrade::Level(), 5);
}

TEST_F(UpgradeTest, NoPendingScriptsOnlyClearsTheFlag) {
    // Row 4 is below level 5: nothing runs and only the flag is cleared.
    WritePackage({{4, "", "CREATE TABLE T4 (a int)"}});
    const std::string before = LumoTest::DatabaseDump(*native);
    DatabaseUpgrade upgrade;
    upgrade.Run();
    EXPECT_EQ(LumoTest::DumpDifference(before, LumoTest::DatabaseDump(*native)), "");
    EXPECT_EQ(MustUpdate(), "0");
}

// A failing script rolls back every script run over the connection and the level; what the
// query tool ran stays (here a backup file it wrote), and the host is still asked to upgrade.
TEST_F(UpgradeTest, FailingScriptRollsBackAllButQueryToolScripts) {
    const std::string toolBackup = appFolder.File("by-tool.bak");
    WritePackage({{6, "", "CREATE TABLE T6 (a int)\r\nGO\r\nUPDATE Goods SET Goods_Name = 'x'"},
                  {7, "OSQL", "BACKUP DATABASE Shop TO DISK = N'" + toolBackup + "' WITH INIT"},
                  {8, "", "INSERT INTO NoSuchTable (a) VALUES (1)"},
                  {9, "", "CREATE TABLE T9 (a int)"}});
    const std::string before = LumoTest::DatabaseDump(*native);
    DatabaseUpgrade upgrade;
    EXPECT_THROW(upgrade.Run(), LumoError);
    // LastApplied names row 8, the failing one.
    EXPECT_EQ(upgrade.LastApplied(), 8);
    EXPECT_EQ(LumoTest::DumpDifference(before, LumoTest::DatabaseDump(*native)), "");
    // On failure, the tool's log is printed.
    EXPECT_TRUE(std::filesystem::exists(toolBackup)) << ReadText(AppPath() + "UpdateDB.log");
    // The flag stays 1 after a failed upgrade.
    EXPECT_EQ(MustUpdate(), "1");
    EXPECT_FALSE(connection->InTransaction());
}

TEST_F(UpgradeTest, ParaLenScriptRunsAfterTheCommitAndToolFailuresAreReported) {
    // Row 6's tool script fails without stopping the run. The remarks match whatever their case.
    // Row 8's script runs after the commit, and row 7's never runs.
    WritePackage({{6, "OSQL", "SELECT * FROM NoSuchTable"},
                  {7, "osql-updateparalen", "CREATE TABLE Early (a int)"},
                  {8, "OSQL-UpdateParaLen",
                   "CREATE TABLE ParaLen (a int, b varchar(10))\r\n*GO*\r\nINSERT INTO ParaLen "
                   "VALUES (8, N'全部')"},
                  {9, "", "CREATE TABLE T9 (a int)"}});
    DatabaseUpgrade upgrade;
    upgrade.Run();
    EXPECT_TRUE(Table("T9"));
    EXPECT_FALSE(Table("Early")) << "only the last one's script runs";
    EXPECT_EQ(Scalar("SELECT a FROM ParaLen").Whole(), 8);
    // The script file is in the code page; the tool reads it back as the same text.
    EXPECT_EQ(Scalar("SELECT b FROM ParaLen").Text(), "全部");
    // Level 9 counts the rows that ran, including the one that failed in the tool.
    EXPECT_EQ(DatabaseUpgrade::Level(), 9);
    EXPECT_EQ(upgrade.FailedToolScripts(), std::vector<int>{6});
    const std::string log = ReadText(AppPath() + "UpdateDB.log");
    EXPECT_NE(log.find("script 6"), std::string::npos);
    EXPECT_NE(log.find("NoSuchTable"), std::string::npos) << log;
    // The success text starts with "更新成功!" and names the failed row and the log path.
    const std::string text = UpgradeSucceededText(upgrade.FailedToolScripts(), AppPath());
    EXPECT_EQ(text.rfind("更新成功!", 0), 0u);
    EXPECT_NE(text.find("6"), std::string::npos);
    EXPECT_NE(text.find(AppPath() + "UpdateDB.log"), std::string::npos);
    // The script files are gone.
    for (const auto& entry : std::filesystem::directory_iterator(appFolder.Path()))
        EXPECT_NE(entry.path().extension(), ".sql");
}

TEST_F(UpgradeTest, PasswordReachesTheToolThroughItsEnvironmentOnly) {
    Session().connectionString = "Provider=SQLite;Data Source=" + folder.Path().string() +
                                 ";Initial Catalog=Shop;User ID=sa;PassWord=s3cret";
    WriteTool(
        "echo \"args: $*\" > \"$(dirname \"$0\")/tool-call.txt\"; echo \"env: $OSQLPASSWORD\" >> "
        "\"$(dirname \"$0\")/tool-call.txt\"");
    WritePackage({{6, "OSQL", "SELECT 1"}});
    DatabaseUpgrade upgrade;
    upgrade.Run();
    const std::string call = ReadText(AppPath() + "tool-call.txt");
    // -U is given the user, and no -P appears between it and -i.
    EXPECT_NE(call.find("args: -S " + folder.Path().string() + " -d Shop -U sa -i " + AppPath()),
              std::string::npos)
        << call;
    // The only "s3cret" line after "args:" begins five characters into the env line, so the
    // password appears only there.
    EXPECT_EQ(call.find("s3cret\n", call.find("args:")), call.find("env: s3cret") + 5) << call;
    // The arguments line never holds the password.
    EXPECT_EQ(call.substr(0, call.find('\n')).find("s3cret"), std::string::npos) << call;
}

TEST_F(UpgradeTest, QueryToolThatDoesNotFinishIsEndedAndTheUpgradeRollsBack) {
    // exec makes sleep the tool process itself, so ending the tool ends the sleep.
    WriteTool("exec sleep 600");
    WritePackage({{6, "", "CREATE TABLE T6 (a int)"}, {7, "OSQL", "SELECT 1"}});
    const std::string before = LumoTest::DatabaseDump(*native);
    UpgradeSettings settings;
    // A one-second limit lets the wait run out quickly.
    settings.queryToolTimeoutSeconds = 1;
    DatabaseUpgrade upgrade({}, settings);
    try {
        upgrade.Run();
        FAIL() << "the wait must end the upgrade";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::Timeout);
        EXPECT_NE(e.Source().find("UpdateByOSQL"), std::string::npos);
    }
    // Row 6, run before the tool, is rolled back.
    EXPECT_EQ(LumoTest::DumpDifference(before, LumoTest::DatabaseDump(*native)), "");
    EXPECT_EQ(MustUpdate(), "1");
}

TEST_F(UpgradeTest, MissingUserStopsTheQueryToolScriptWithConnectionError) {
    // This connection string has neither a user nor integrated security, so building row 7's
    // command line is refused.
    Session().connectionString = ConnectionString();
    WritePackage({{6, "", "CREATE TABLE T6 (a int)"}, {7, "OSQL", "SELECT 1"}});
    DatabaseUpgrade upgrade;
    try {
        upgrade.Run();
        FAIL();
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), -100);
        EXPECT_NE(e.Source().find("GetCommandLine"), std::string::npos);
    }
    EXPECT_FALSE(Table("T6"));
}

// ---- the window ----------------------------------------------------------------------------

TEST_F(UpgradeTest, WindowWithoutPackageOnlySaysTheFileIsMissing) {
    const std::string before = LumoTest::DatabaseDump(*native);
    frmUpdate form;
    // Yes answers the confirmation, and the missing package is reported next.
    ui->AnswerNext(MessageResult::Yes);
    form.CmdUpdate().click();
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[0].text, "确认升级数据库吗?");
    EXPECT_EQ(ui->Messages()[0].defaultButton, DefaultButton::Second);
    EXPECT_EQ(ui->Messages()[1].text, "升级信息文件UpDateDB.MDB不存在,请检查后再升级数据库!");
    EXPECT_EQ(ui->Messages()[1].title, "文件丢失");
    EXPECT_EQ(LumoTest::DumpDifference(before, LumoTest::DatabaseDump(*native)), "");
    EXPECT_EQ(MustUpdate(), "1");
}

TEST_F(UpgradeTest, WindowRunsTheUpgradeOrReportsTheFailedNumber) {
    WritePackage({{6, "", "CREATE TABLE T6 (a int)"}, {7, "", "CREATE TABLE T7 (a int)"}});
    frmUpdate form;
    // No ends the run before anything is read.
    ui->AnswerNext(MessageResult::No);
    form.CmdUpdate().click();
    EXPECT_FALSE(Table("T6")) << "No ends it";
    ui->Clear();
    ui->AnswerNext(MessageResult::Yes);
    form.CmdUpdate().click();
    EXPECT_EQ(MessageTexts(), "确认升级数据库吗? | 更新成功!");
    EXPECT_TRUE(Table("T7"));
    // The progress bar is hidden again after the run.
    EXPECT_FALSE(form.Pb().isVisible());

    // A second package in which row 12 fails, so the message starts with 12 and row 8's table is
    // rolled back.
    WritePackage({{8, "", "CREATE TABLE T8 (a int)"}, {12, "", "bad statement"}});
    ui->Clear();
    ui->AnswerNext(MessageResult::Yes);
    form.CmdUpdate().click();
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[1].text.rfind("12 数据库升级失败!", 0), 0u) << ui->Messages()[1].text;
    EXPECT_EQ(ui->Messages()[1].title, "错误");
    EXPECT_FALSE(Table("T8"));
}

// ---- failure injection over the connection part -------------------------------------------

TEST_F(UpgradeTest, FailureAtAnyStatementLeavesTheDatabaseWhole) {
    WritePackage({{6, "", "CREATE TABLE T6 (a int)\r\nGO\r\nINSERT INTO T6 (a) VALUES (6)"},
                  {7, "", "UPDATE Goods SET Goods_Name = Goods_Name + 'x'"}});
    const int statements = LumoTest::SweepEveryStatement(
        *connection, [&] { return LumoTest::DatabaseDump(*native); }, UpgradeRuns,
        [&](const LumoTest::SweepRun&) { EXPECT_EQ(MustUpdate(), "1"); });
    // More than five statements shows that the sweep really went through both rows' batches.
    EXPECT_GT(statements, 5);
}

TEST_F(UpgradeTest, FailedCommitLeavesTheDatabaseAndTheFlag) {
    WritePackage({{6, "", "CREATE TABLE T6 (a int)"}, {7, "", "DELETE FROM Customer"}});
    LumoTest::FailTheCommit(
        *connection, [&] { return LumoTest::DatabaseDump(*native); }, UpgradeRuns);
    // The flag also stays 1 when only the commit fails.
    EXPECT_EQ(MustUpdate(), "1");
}
