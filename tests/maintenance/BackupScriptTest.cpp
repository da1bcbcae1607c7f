// The backup statements and the job script as the server receives them.
#include <gtest/gtest.h>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/maintenance/BackupScript.h"
#include "maintenance/DailySampleJobScript.h"

using namespace LumoBusiness63;

namespace {

// A daily scheduled sample on the fixed clock; LumoTest::DailySampleJobScript holds its expected
// lines.
BackupOptions DailySample() {
    BackupOptions o = BackupOptions::Defaults(DateTime::FromParts(2024, 3, 1, 8, 5, 0));
    o.fileName = "D:\\x.bak";
    o.scheduled = true;
    return o;
}

// Splits on CR LF. A last piece without CR LF gets "<no CR LF>" appended, so a missing terminator
// fails the comparison: "a\r\nb" gives {"a", "b<no CR LF>"}, while "a\r\n" gives {"a"}.
std::vector<std::string> Lines(const std::string& script) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < script.size()) {
        const std::size_t end = script.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(script.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(script.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

// The direct form trims the spaces around the file name and keeps single quotes. The nested form
// doubles every quote so the statement can sit inside an outer literal.
TEST(BackupStatement, DirectAndNestedFormsForTheSample) {
    EXPECT_EQ(
        GetBackupScript("Shop", " D:\\x.bak ", /*direct=*/true),
        "BACKUP DATABASE  [Shop] TO DISK=N'D:\\x.bak' WITH  DESCRIPTION=N'Backup by CorvaneSoft',"
        "INIT,NOUNLOAD,NAME = N'Backup by CorvaneSoft',SKIP,STATS=10,NOFORMAT");
    EXPECT_EQ(GetBackupScript("Shop", "D:\\x.bak", /*direct=*/false),
              "BACKUP DATABASE  [Shop] TO DISK=N''D:\\x.bak'' WITH  DESCRIPTION=N''Backup by "
              "CorvaneSoft'',"
              "INIT,NOUNLOAD,NAME = N''Backup by CorvaneSoft'',SKIP,STATS=10,NOFORMAT");
}

TEST(BackupStatement, MissingCatalogGivesEmptyBrackets) {
    // rfind with position 0 is a starts-with test; only the opening of the statement is checked.
    EXPECT_EQ(GetBackupScript("", "D:\\x.bak", true).rfind("BACKUP DATABASE  [] TO DISK=N'", 0),
              0u);
}

// A quote in the file name or a bracket in the catalog must not end the literal or the name: the
// direct statement doubles them once, the job step's nested copy once more for its outer literal.
TEST(BackupStatement, QuotesAndBracketsAreDoubled) {
    EXPECT_EQ(GetBackupScript("Sh]op", "/srv/o'brien.bak", true).substr(0, 58),
              "BACKUP DATABASE  [Sh]]op] TO DISK=N'/srv/o''brien.bak' WIT");
    // In the nested form, the catalog's quote is doubled once. The file name's quote is already
    // doubled in the literal, then doubled again, which gives four.
    EXPECT_EQ(GetBackupScript("Sh'op", "/srv/o'brien.bak", false).substr(0, 63),
              "BACKUP DATABASE  [Sh''op] TO DISK=N''/srv/o''''brien.bak'' WITH");
}

// Comparing vectors of lines makes a failure point at the line that differs.
TEST(BackupJobScript, DailySampleLineByLine) {
    const std::vector<std::string> lines = Lines(BackupJobScript(DailySample(), "Shop", "001"));
    const std::vector<std::string> expected(std::begin(LumoTest::DailySampleJobScript),
                                            std::end(LumoTest::DailySampleJobScript));
    EXPECT_EQ(lines, expected);
}

TEST(BackupJobScript, OperatorLineBreakStaysInsideTheComment) {
    // Here the CR LF in the operator text becomes two spaces, so the injected text stays on the
    // "-- By:" comment line.
    const std::string script = BackupJobScript(DailySample(), "Shop", "001\r\nDROP TABLE Goods");
    EXPECT_NE(script.find("-- By: 001  DROP TABLE Goods\r\n"), std::string::npos);
}

struct ScheduleCase {
    const char* name;
    void (*set)(BackupOptions&);
    std::vector<std::string> lines69to78;
};

class BackupSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(BackupSchedule, LinesOfTheJobSchedule) {
    BackupOptions o = DailySample();
    GetParam().set(o);
    const std::vector<std::string> lines = Lines(BackupJobScript(o, "Shop", "001"));
    ASSERT_EQ(lines.size(), 91u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 68, lines.begin() + 78),
              GetParam().lines69to78);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BackupSchedule,
    ::testing::Values(ScheduleCase{"WeeklyWithoutWeekday",
                                   [](BackupOptions& o) {
                                       // With no day ticked, freq_interval is 0, and weekly "2"
                                       // becomes recurrence factor 2. AgentTest shows such a
                                       // schedule is never due.
                                       o.backupType = 1;
                                       o.weekly = "2";
                                   },
                                   {"@freq_type=8,", "@active_start_date = 20240301,",
                                    "@active_start_time = 080500,", "@freq_interval=0,",
                                    "@freq_subday_type=1,", "@freq_subday_interval=0,",
                                    "@freq_relative_interval=0,", "@freq_recurrence_factor=2,",
                                    "@active_end_date =99991231,", "@active_end_time = 235959"}},
                      ScheduleCase{"WeeklyMondayAndSunday",
                                   [](BackupOptions& o) {
                                       o.backupType = 1;
                                       // Monday 2 plus Sunday 1 gives 3. With the end date
                                       // enabled, 20241231 appears, instead of "=99991231" written
                                       // without a space.
                                       o.weekDays[0] = o.weekDays[6] = true;
                                       o.endDateEnabled = true;
                                       o.endDate = DateTime::FromParts(2024, 12, 31);
                                   },
                                   {"@freq_type=8,", "@active_start_date = 20240301,",
                                    "@active_start_time = 080500,", "@freq_interval=3,",
                                    "@freq_subday_type=1,", "@freq_subday_interval=0,",
                                    "@freq_relative_interval=0,", "@freq_recurrence_factor=1,",
                                    "@active_end_date = 20241231,", "@active_end_time = 235959"}},
                      ScheduleCase{"MonthlyOnDay",
                                   [](BackupOptions& o) {
                                       // The day number 15 becomes freq_interval, relative
                                       // interval 1 is sent, and months1 becomes the recurrence
                                       // factor.
                                       o.backupType = 2;
                                       o.months1 = "3";
                                       o.daySN = "15";
                                   },
                                   {"@freq_type=16,", "@active_start_date = 20240301,",
                                    "@active_start_time = 080500,", "@freq_interval=15,",
                                    "@freq_subday_type=1,", "@freq_subday_interval=0,",
                                    "@freq_relative_interval=1,", "@freq_recurrence_factor=3,",
                                    "@active_end_date =99991231,", "@active_end_time = 235959"}},
                      ScheduleCase{"MonthlyThirdFriday",
                                   [](BackupOptions& o) {
                                       // Gives freq_interval RelativeWeekDay(4) = 6 and relative
                                       // interval 4, with months2 as the recurrence factor.
                                       o.backupType = 2;
                                       o.monthMode = 1;
                                       o.months2 = "2";
                                       o.weekSN = 2;  // 第三个
                                       o.week = 4;    // 星期五
                                   },
                                   {"@freq_type=32,", "@active_start_date = 20240301,",
                                    "@active_start_time = 080500,", "@freq_interval=6,",
                                    "@freq_subday_type=1,", "@freq_subday_interval=0,",
                                    "@freq_relative_interval=4,", "@freq_recurrence_factor=2,",
                                    "@active_end_date =99991231,", "@active_end_time = 235959"}},
                      ScheduleCase{"MonthlyLastSunday",
                                   [](BackupOptions& o) {
                                       // weekSN 4 gives relative interval 16, and list index 6
                                       // gives day 1.
                                       o.backupType = 2;
                                       o.monthMode = 1;
                                       o.weekSN = 4;  // 最后一个
                                       o.week = 6;    // 星期日
                                   },
                                   {"@freq_type=32,", "@active_start_date = 20240301,",
                                    "@active_start_time = 080500,", "@freq_interval=1,",
                                    "@freq_subday_type=1,", "@freq_subday_interval=0,",
                                    "@freq_relative_interval=16,", "@freq_recurrence_factor=1,",
                                    "@active_end_date =99991231,", "@active_end_time = 235959"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list index of CmbWeek (Monday 0) is no day of the Agent's schedule, which counts Sunday 1
// to Saturday 7 (a Monday of 0 is refused, a Tuesday of 1 would run on Sundays).
TEST(BackupJobScript, MonthlyRelativeDayUsesTheAgentsNumbering) {
    // Expected Agent day for each list index from Monday 0: Monday is 2 and so on up to Sunday,
    // which is 1.
    const int expected[] = {2, 3, 4, 5, 6, 7, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(RelativeWeekDay(i), expected[i]) << WeekDayItems()[static_cast<std::size_t>(i)];
}

TEST(BackupJobScript, NoFrequencySelectedSendsNothing) {
    BackupOptions o = DailySample();
    // -1 selects no frequency: the script is empty and no commands are sent.
    o.backupType = -1;
    EXPECT_EQ(BackupJobScript(o, "Shop", "001"), "");
    EXPECT_TRUE(WriteScriptCommands(o, "Shop", "001").empty());
}

TEST(BackupJobScript, FourCommandsInOrder) {
    // In order: drop any existing BackupData procedure, then the job script, then reset the
    // session settings, and last the name BackupData as the fourth command.
    const auto commands = WriteScriptCommands(DailySample(), "Shop", "001");
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0],
              "if exists (select * from sysobjects where id = object_id(N'[dbo].[BackupData]') and "
              "OBJECTPROPERTY(id, N'IsProcedure') = 1)  drop procedure [dbo].[BackupData]  SET "
              "QUOTED_IDENTIFIER  ON"
              "    SET ANSI_NULLS  ON");
    EXPECT_EQ(commands[1], BackupJobScript(DailySample(), "Shop", "001"));
    EXPECT_EQ(commands[2], "SET QUOTED_IDENTIFIER  OFF    SET ANSI_NULLS  ON");
    EXPECT_EQ(commands[3], "BackupData");
}
