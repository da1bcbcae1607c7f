// The string accumulator, identifiers, files and process waits.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <set>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/StringBuilder.h"
#include "LumoBusiness63/services/Utilities.h"
#include "ServicesTestSupport.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

// The split text starts empty and, once set, follows every part, the last one included. Clear
// empties the text but keeps the split text.
TEST(StringBuilder, SplitCharFollowsEveryPartAndSurvivesClear) {
    StringBuilder sb;
    EXPECT_EQ(sb.SplitChar(), "");
    sb.SplitChar(",");
    sb.Append("x");
    sb.Append("y");
    EXPECT_EQ(sb.ToString(), "x,y,");
    sb.Clear();
    EXPECT_EQ(sb.ToString(), "");
    EXPECT_EQ(sb.SplitChar(), ",");
}

// AppendLine ends its part with CR LF in place of the split text, which still follows parts added
// with Append.
TEST(StringBuilder, AppendLineEndsEachClauseWithCrLf) {
    StringBuilder sb;
    sb.SplitChar(";");
    sb.AppendLine("SELECT *");
    sb.Append("FROM Goods");
    EXPECT_EQ(sb.ToString(), "SELECT *\r\nFROM Goods;");
}

// The form is three groups of 8, 4 and 4 hex digits and a last group of 16, all upper case. Two
// calls give different values.
TEST(Identifiers, GuidIs8_4_4_16UpperCaseHex) {
    const std::string id = GUID();
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{16}")))
        << id;
    EXPECT_NE(GUID(), id);
}

// With true, the ten hex digits get a ## prefix, 12 characters in all. 200 calls in a row give 200
// different ids.
TEST(Identifiers, ShortIdsAreTenHexDigitsWithOptionalHashes) {
    const std::string table = NewShortId(true);
    ASSERT_EQ(table.size(), 12u);
    EXPECT_EQ(table.substr(0, 2), "##");
    EXPECT_TRUE(std::regex_match(NewShortId(false), std::regex("[0-9A-F]{10}")));
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) seen.insert(NewShortId(false));
    EXPECT_EQ(seen.size(), 200u);
}

// FileExists tries the exact path first, then a case-insensitive match in the same folder;
// ResolveFileName returns that file's real name. A longer name does not count, and neither does a
// folder.
TEST(Files, FileExistsFallsBackToACaseInsensitiveMatchInTheFolder) {
    LumoTest::TempDir dir;
    LumoTest::WriteBytes(dir.File("Qorm.INI"), "x");
    EXPECT_TRUE(FileExists(dir.File("Qorm.INI")));
    EXPECT_TRUE(FileExists(dir.File("qorm.ini")));
    EXPECT_EQ(ResolveFileName(dir.File("QORM.ini")), dir.File("Qorm.INI"));
    EXPECT_FALSE(FileExists(dir.File("Qorm.ini.bak")));
    EXPECT_FALSE(FileExists(dir.Path().string()));  // a folder is no file
}

// A second call on an existing folder does nothing. A missing parent is not created; instead, a
// LumoError with number 76 is raised.
TEST(Files, EnsureFolderCreatesOneLevelAndKeepsAnExistingOne) {
    LumoTest::TempDir dir;
    const std::string form = dir.File("Form");
    EnsureFolder(form);
    EnsureFolder(form);
    EXPECT_TRUE(std::filesystem::is_directory(form));
    try {
        EnsureFolder(dir.File("Data/Form"));
        FAIL() << "a missing parent must fail";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), 76);
    }
}

namespace {

// argv must hold non-const char*, so the program name is copied into a local array. The child
// inherits this process's environment.
pid_t Start(const char* seconds) {
    pid_t pid = 0;
    char sleep[] = "sleep";
    char* argv[] = {sleep, const_cast<char*>(seconds), nullptr};
    EXPECT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    return pid;
}

}  // namespace

// WaitForProcess returns true both when the process ends and when the time-out passes. It returns
// false when the wait itself fails, as with a pid already killed and reaped.
TEST(Processes, WaitForProcessWaitsForTheEndOrTheTimeOut) {
    using Clock = std::chrono::steady_clock;
    const pid_t quick = Start("0.2");
    auto begin = Clock::now();
    EXPECT_TRUE(WaitForProcess(quick, InfiniteWait));
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(150));
    // The test reaps each child itself with waitpid, so the slow child's pid names no process by
    // the final check.
    waitpid(quick, nullptr, 0);

    const pid_t slow = Start("5");
    begin = Clock::now();
    EXPECT_TRUE(WaitForProcess(slow, 100));  // a time-out is no failure
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(3));
    kill(slow, SIGKILL);
    waitpid(slow, nullptr, 0);

    EXPECT_FALSE(WaitForProcess(slow, 100));  // gone: the wait itself fails
}
