// The query tool: splitting scripts into batches, and the built tool run on a script.
#include <gtest/gtest.h>

#include <fstream>

#include "BridgeFixture.h"
#include "LumoBusiness63/data/LumoError.h"
#include "OsqlRun.h"
#include "OsqlScript.h"

namespace LumoBusiness63::Testing {
namespace {

// Each batch loses leading and trailing spaces, tabs, CR and LF, so expected batches can be
// written without the line ends around GO. An all-blank batch becomes "" instead of vanishing, so
// a splitter that kept empty batches still fails EmptyBatchesAreLeftOut. For example, "\nA\r\n"
// gives first = 1 and last = 1, so substr(1, 1) is "A".
std::vector<std::string> Trimmed(const std::vector<std::string>& batches) {
    std::vector<std::string> out;
    for (const std::string& b : batches) {
        const auto first = b.find_first_not_of(" \t\r\n");
        out.push_back(first == std::string::npos
                          ? ""
                          : b.substr(first, b.find_last_not_of(" \t\r\n") - first + 1));
    }
    return out;
}

// The name becomes the test name through the instantiation's name generator, so each one must be
// unique and usable as a gtest name.
struct BatchCase {
    const char* name;
    const char* script;
    std::vector<std::string> batches;
};

// GO ends a batch only alone on its line, as osql reads scripts.
const BatchCase BatchCases[] = {
    {"GoAloneInAnyCaseWithBlanks", "A\r\nGO\r\nB\r\n  go  \r\nC\n\tGo\t\n", {"A", "B", "C"}},
    {"EmptyBatchesAreLeftOut", "GO\nA\nGO\n\nGO\n", {"A"}},
    {"GoEndingALineDoesNotSplit",
     "INSERT INTO T VALUES (1) GO\r\nINSERT INTO T VALUES (2)\tgo",
     {"INSERT INTO T VALUES (1) GO\nINSERT INTO T VALUES (2)\tgo"}},
    {"CommentEndingInGoStaysInTheProcedure",
     "CREATE PROCEDURE P AS\n-- here we go\nSELECT 1\n/* and so we go\n*/ SELECT 2\nGO\nEXEC P",
     {"CREATE PROCEDURE P AS\n-- here we go\nSELECT 1\n/* and so we go\n*/ SELECT 2", "EXEC P"}},
    {"GoInsideALineOrAWord",
     "SELECT 1 AS GOOD\nSELECT 'GO'\nGOTO Ago\nSELECT 'x' AS [a GO b]\nA *GO* B",
     {"SELECT 1 AS GOOD\nSELECT 'GO'\nGOTO Ago\nSELECT 'x' AS [a GO b]\nA *GO* B"}},
    {"GoWithMoreOnItsLine", "A\nGO 2\nGO -- done\nB", {"A\nGO 2\nGO -- done\nB"}},
};

class OsqlBatches : public ::testing::TestWithParam<BatchCase> {};

// Trimming touches only the ends of each batch. GoEndingALineDoesNotSplit still expects "\n" where
// its script has "\r\n", so SplitBatches must also turn CRLF inside a batch into LF.
TEST_P(OsqlBatches, SplitAtGoAloneOnALine) {
    EXPECT_EQ(Trimmed(Osql::SplitBatches(GetParam().script)), GetParam().batches);
}

// The lambda names each instance after its case, for example
// Scripts/OsqlBatches.EmptyBatchesAreLeftOut.
INSTANTIATE_TEST_SUITE_P(Scripts, OsqlBatches, ::testing::ValuesIn(BatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The second argument of ParseOptions is the password found in the environment, or nullptr when
// there is none. An explicit -P wins over it. Values may come either attached ("-Ssrv") or as the
// next argument ("-S srv"). -E sets trusted, and the last two argument sets must be refused with
// invalid_argument.
TEST(OsqlOptions, PasswordFromTheEnvironmentUnlessGiven) {
    auto o = Osql::ParseOptions({"-S", "srv", "-d", "Shop", "-U", "sa", "-i", "f.sql"}, "secret");
    EXPECT_EQ(o.password, "secret");
    o = Osql::ParseOptions({"-Ssrv", "-dShop", "-Usa", "-Pmine", "-if.sql"}, "secret");
    EXPECT_EQ(o.password, "mine");
    EXPECT_EQ(o.server, "srv");
    EXPECT_TRUE(
        Osql::ParseOptions({"-E", "-S", "srv", "-d", "Shop", "-i", "f.sql"}, nullptr).trusted);
    EXPECT_THROW(Osql::ParseOptions({"-S", "srv", "-i", "f.sql"}, nullptr), std::invalid_argument)
        << "no login";
    EXPECT_THROW(Osql::ParseOptions({"-S", "srv", "-E", "-x", "1", "-i", "f"}, nullptr),
                 std::invalid_argument);
}

// SetUp opens the Shop database in the fixture's folder before each test, so the tool has a
// database to connect to.
class OsqlTool : public ::testing::Test {
  protected:
    void SetUp() override { Connection::Open(folder_.ConnectionString("Shop")); }
    std::string Script(const std::string& text) {
        const auto path = folder_.Path() / "script.sql";
        // The file is opened in binary mode so the script's "\r\n" line ends reach the tool
        // unchanged. The temporary stream is closed at the end of this statement, so the file is
        // complete before the tool reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    ServerFolder folder_;
};

// One script covers several things: mixed "go", "GO" and padded "  go ", a non-ASCII N'' value
// that must come back in the output, and a batch that fails on a missing table. A failed batch
// gives exit code 1 but does not stop the run. The password passed through the environment must
// never be echoed.
TEST_F(OsqlTool, RunsBatchesPrintsRowsAndReportsAFailedBatch) {
    const std::string script = Script(
        "CREATE TABLE T (A int, B varchar(10))\r\nINSERT INTO T VALUES (1, 'x')\r\nINSERT INTO T "
        "VALUES (2, N'全部')\r\n"
        "go\r\nSELECT A, B FROM T ORDER BY A\r\nGO\r\nSELECT * FROM Missing\r\nGO\r\n"
        "INSERT INTO T VALUES (3, 'z')\r\n  go \r\nSELECT COUNT(*) AS N FROM T\r\nGO\r\n");
    // RunOsql puts the environment text before the binary, so the shell sets OSQLPASSWORD for this
    // one command only.
    const ToolRun run = RunOsql("-S " + folder_.Path().string() + " -d Shop -U sa -i " + script,
                                "OSQLPASSWORD=s3cr3t");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("全部"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Msg -2147217900"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Invalid object name 'Missing'"), std::string::npos) << run.output;
    // COUNT(*) is 3: rows 1 and 2 come from the first batch and row 3 from the batch after the
    // failed SELECT. Seeing 3 therefore proves the run went on.
    EXPECT_NE(run.output.find("\n 3 "), std::string::npos)
        << "batches after the failed one still run:\n"
        << run.output;
    EXPECT_EQ(run.output.find("s3cr3t"), std::string::npos);
}

TEST_F(OsqlTool, TrustedConnectionAndStopOnError) {
    const std::string script =
        Script("SELECT 1 AS One\nGO\nSELECT * FROM Missing\nGO\nCREATE TABLE Later (A int)\nGO\n");
    const ToolRun run =
        RunOsql("-E -S " + folder_.Path().string() + " -d Shop -b -i " + script + " -P hidden");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.find("hidden"), std::string::npos);
    // A separate connection checks that Later was never created. Execute throwing LumoError is how
    // its absence shows.
    auto db = Connection::Open(folder_.ConnectionString("Shop", false));
    EXPECT_THROW(db->Execute("SELECT * FROM Later"), LumoError) << "-b stops at the failed batch";
    EXPECT_EQ(
        RunOsql("-E -S " + folder_.Path().string() + " -d Shop -i " + Script("SELECT 1\nGO\n"))
            .exitCode,
        0);
}

// The UPDATE produces no result set, so exactly three blocks are expected. The values 8 and 9 are
// 7 and 8 after the +1. NULL is printed as the text NULL. The count line says "row" for one and
// "rows" for two. A SELECT under IF is printed like any other.
TEST_F(OsqlTool, PrintsEveryResultSetOfABatchInOrder) {
    const std::string script = Script(
        "CREATE TABLE T (A int)\nINSERT INTO T VALUES (7)\nINSERT INTO T VALUES (8)\nGO\n"
        "SELECT 'first' AS One\nUPDATE T SET A = A + 1\nSELECT A AS Two FROM T ORDER BY A\n"
        "IF 1 = 1 SELECT 'third' AS Three, NULL AS Nothing\nGO\n");
    const ToolRun run = RunOsql("-E -S " + folder_.Path().string() + " -d Shop -i " + script);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::size_t one = run.output.find(" One  \n -----\n first\n\n(1 row affected)\n");
    const std::size_t two = run.output.find(" Two \n ----\n 8   \n 9   \n\n(2 rows affected)\n");
    const std::size_t three =
        run.output.find(" Three Nothing\n ----- -------\n third NULL   \n\n(1 row affected)\n");
    ASSERT_NE(one, std::string::npos) << run.output;
    ASSERT_NE(two, std::string::npos) << run.output;
    ASSERT_NE(three, std::string::npos) << run.output;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
}

// Without -d or a login the options are refused with exit code 2. A server path that does not
// exist is a run failure instead: exit code 1 and a "does not exist" message.
TEST_F(OsqlTool, RefusesBadOptionsAndAMissingServer) {
    EXPECT_EQ(RunOsql("-S " + folder_.Path().string() + " -i x.sql").exitCode, 2);
    const ToolRun missing = RunOsql("-E -S /nonexistent/server -d Shop -i " + Script("SELECT 1\n"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("does not exist"), std::string::npos) << missing.output;
}

}  // namespace
}  // namespace LumoBusiness63::Testing
