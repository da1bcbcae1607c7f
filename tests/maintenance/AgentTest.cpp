// The agent of scheduled backups: the schedule arithmetic with a given clock, and due jobs run
// on the embedded engine with their outcome in msdb.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Agent.h"
#include "AgentSchedule.h"
#include "LumoBusiness63/maintenance/BackupScript.h"
#include "maintenance/MaintenanceFixture.h"

using namespace LumoAgent;

namespace {

// Dereferences the parse result without a check, so every text passed here must parse; all texts
// in this file use the form "YYYY-MM-DD hh:mm:ss".
DateTime At(const char* text) {
    return *DateTime::Parse(text);
}

// Every case starts on Friday 1 March 2024 at 08:05:00, with 80500 read as hhmmss. The default end
// date 99991231 leaves the schedule open, so cases differ only in their frequency fields and,
// where given, their end date.
JobSchedule Schedule(int type, int interval, int relative, int factor, int endDate = 99991231) {
    JobSchedule s;
    s.freqType = type;
    s.freqInterval = interval;
    s.freqRelativeInterval = relative;
    s.freqRecurrenceFactor = factor;
    s.activeStartDate = 20240301;  // a Friday
    s.activeStartTime = 80500;
    s.activeEndDate = endDate;
    return s;
}

// One row of the table: the schedule, the clock given to IsDue as now, the previous run, and the
// answer IsDue must give.
struct DueCase {
    const char* name;
    JobSchedule schedule;
    const char* now;
    const char* lastRun;  // "" for none
    bool due;
};

}  // namespace

// The fixture only carries the DueCase parameter, and the name lambda below turns each row into
// its own named test.
class AgentSchedule : public ::testing::TestWithParam<DueCase> {};

TEST_P(AgentSchedule, DueOrNot) {
    const DueCase& c = GetParam();
    // *c.lastRun tests the first character, so a row with no text for the last run reaches IsDue
    // as std::nullopt, meaning the job never ran.
    const std::optional<DateTime> last =
        *c.lastRun ? std::optional<DateTime>(At(c.lastRun)) : std::nullopt;
    // The clock is passed in rather than read, so each case gives the same result whatever the
    // real date.
    EXPECT_EQ(IsDue(c.schedule, At(c.now), last), c.due);
}

// Each pair differs in one input. Every 2 days from 1 March makes 3 March a run day and 4 March
// not. At 08:04:59 on the run day of 5 March the job is still before its time. A daily job last
// run on 5 March is due at 07:00 on 9 March, before that day's time, because the 6 to 8 March runs
// have passed. Day 31 falls on 30 April. On the end date of 10 March the run is still due; on 20
// March it is not.
INSTANTIATE_TEST_SUITE_P(
    Forms, AgentSchedule,
    ::testing::Values(
        // every 2 days from 1 March 08:05
        DueCase{"DailyOnItsDay", Schedule(4, 2, 0, 0), "2024-03-03 08:06:00", "2024-03-01 08:05:20",
                true},
        DueCase{"DailyBetweenItsDays", Schedule(4, 2, 0, 0), "2024-03-04 09:00:00",
                "2024-03-03 08:05:20", false},
        DueCase{"DailyBeforeTheTime", Schedule(4, 2, 0, 0), "2024-03-05 08:04:59",
                "2024-03-03 08:05:20", false},
        DueCase{"DailyMissedRunCaughtUpOnce", Schedule(4, 1, 0, 0), "2024-03-09 07:00:00",
                "2024-03-05 08:05:20", true},
        DueCase{"BeforeTheStartDate", Schedule(4, 1, 0, 0), "2024-02-29 09:00:00", "", false},
        // weekly on Monday (2) and Thursday (16)
        DueCase{"WeeklyThursday", Schedule(8, 18, 0, 1), "2024-03-07 08:05:10",
                "2024-03-04 08:06:00", true},
        DueCase{"WeeklyWednesday", Schedule(8, 18, 0, 1), "2024-03-06 12:00:00",
                "2024-03-04 08:06:00", false},
        DueCase{"WeeklyNoDayTicked", Schedule(8, 0, 0, 1), "2024-03-20 12:00:00", "", false},
        // every 2 weeks on Monday, weeks counted from the start date's (25 February to 2 March):
        // 11 and 25 March, not 4 or 18 March
        DueCase{"FortnightlyFirstMondayIsOffWeek", Schedule(8, 2, 0, 2), "2024-03-04 08:10:00", "",
                false},
        DueCase{"FortnightlyInItsWeek", Schedule(8, 2, 0, 2), "2024-03-25 08:10:00",
                "2024-03-11 08:06:00", true},
        DueCase{"FortnightlyOffWeek", Schedule(8, 2, 0, 2), "2024-03-18 08:10:00",
                "2024-03-11 08:06:00", false},
        // monthly on day 15 every 2 months
        DueCase{"MonthlyDayInItsMonth", Schedule(16, 15, 1, 2), "2024-05-15 08:05:00",
                "2024-03-15 08:06:00", true},
        DueCase{"MonthlyDayOffMonth", Schedule(16, 15, 1, 2), "2024-04-15 09:00:00",
                "2024-03-15 08:06:00", false},
        DueCase{"MonthlyDay31InApril", Schedule(16, 31, 1, 1), "2024-04-30 08:05:00",
                "2024-03-31 08:06:00", true},
        // monthly on the third Friday (6, relative 4): 15 March 2024
        DueCase{"ThirdFriday", Schedule(32, 6, 4, 1), "2024-03-15 08:05:00", "2024-03-01 08:06:00",
                true},
        DueCase{"SecondFridayIsNot", Schedule(32, 6, 4, 1), "2024-03-08 23:00:00",
                "2024-03-01 08:06:00", false},
        // monthly on the last Sunday (1, relative 16): 31 March 2024
        DueCase{"LastSunday", Schedule(32, 1, 16, 1), "2024-03-31 08:05:00", "2024-03-24 09:00:00",
                true},
        DueCase{"FourthSundayIsNotTheLast", Schedule(32, 1, 16, 1), "2024-03-24 08:06:00",
                "2024-03-01 09:00:00", false},
        // end date 10 March: nothing after it
        DueCase{"AfterTheEndDate", Schedule(4, 1, 0, 0, 20240310), "2024-03-20 09:00:00",
                "2024-03-10 08:06:00", false},
        DueCase{"OnTheEndDate", Schedule(4, 1, 0, 0, 20240310), "2024-03-10 08:05:30",
                "2024-03-09 08:06:00", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- due jobs on the embedded engine ---------------------------------------------------------

namespace {

// Adds 86,400,000 ms (one day) to midnight of the real today. For example, 1 March 10:30 becomes 2
// March 00:00. The date part is cut again so the result is midnight.
DateTime TomorrowDate() {
    const DateTime t =
        DateTime::FromUnixMilliseconds(DateTime::Now().DatePart().UnixMilliseconds() + 86400000LL);
    return t.DatePart();
}

// The base fixture's folder holds the embedded engine's databases, including the msdb catalog
// where the jobs and their history are kept.
class AgentRunTest : public LumoTest::MaintenanceTest {
  protected:
    //! Creates the backup job through the backup window's procedure, starting today at 00:00:00.
    void CreateJob(const std::string& file,
                   const std::function<void(LumoBusiness63::BackupOptions&)>& form) {
        using namespace LumoBusiness63;
        // The options start from the defaults for the real clock, and the start time is then set
        // to today's midnight. The test expects nothing to be due for the rest of today and the
        // first run at tomorrow 00:00.
        BackupOptions o = BackupOptions::Defaults(DateTime::Now());
        o.fileName = file;
        o.scheduled = true;
        o.startTime = DateTime::Now().DatePart();
        // The form is applied last, so its frequency fields override the defaults set above.
        form(o);
        // With scheduled set, RunBackup only creates the job in msdb and writes no backup file;
        // the agent writes the file when the job runs.
        RunBackup(o, "Shop", AppPath() + "Setting.ini");
    }
    // Tomorrow at the given hour and minute, with seconds at zero. It serves as the agent's clock,
    // so the test never waits for real time.
    static DateTime Tomorrow(int hour, int minute) {
        const DateTime t = TomorrowDate();
        return DateTime::FromParts(t.Year(), t.Month(), t.Day(), hour, minute, 0);
    }
    // Counts job-level rows (step_id 0) in sysjobhistory with the given run_status. The tests
    // expect 1 after successful runs and 0 after a failed one. A new msdb connection is opened on
    // each call.
    long long History(int status) {
        auto msdb = LumoBusiness63::Connection::Open(
            "Provider=SQLite;Data Source=" + folder.Path().string() +
            ";Initial Catalog=msdb;Dialect=SQLite");
        return msdb
            ->Execute("SELECT COUNT(*) FROM sysjobhistory WHERE step_id = 0 AND run_status = " +
                      std::to_string(status))
            ->GetValue(0)
            .Whole();
    }
};

// A name for SCOPED_TRACE and a setter that turns BackupOptions into one schedule form.
struct RunForm {
    const char* name;
    std::function<void(LumoBusiness63::BackupOptions&)> set;
};

// Each form the backup window writes, set so that tomorrow is a day of the schedule.
std::vector<RunForm> FormsRunningTomorrow() {
    // Every form is derived from tomorrow's date, so tomorrow is a run day for each form whatever
    // day the test runs.
    const DateTime t = TomorrowDate();
    // The +4 shifts the day count so that Sunday gives 0 and Saturday gives 6.
    const int weekday = static_cast<int>((t.DayNumber() + 4) % 7);  // 0 Sunday
    // Moves to the list order where Monday is 0: Sunday 0 becomes 6, and Monday 1 becomes 0.
    const int listIndex = (weekday + 6) % 7;                        // CmbWeek: 0 Monday
    // Gives the occurrence of tomorrow's weekday in its month. Days 1 to 7 give 0 and 8 to 14 give
    // 1; day 15 gives 14/7 = 2, the third; days 29 to 31 give 4.
    const int occurrence = (t.Day() - 1) / 7;                       // 0 first ... 4 fifth
    return {
        {"daily", [](LumoBusiness63::BackupOptions& o) { o.backupType = 0; }},
        {"weekly",
         [listIndex](LumoBusiness63::BackupOptions& o) {
             // Ticks only tomorrow's weekday; weekDays uses the same Monday-0 index as the list.
             o.backupType = 1;
             o.weekDays[static_cast<std::size_t>(listIndex)] = true;
         }},
        {"monthly on a day",
         [t](LumoBusiness63::BackupOptions& o) {
             o.backupType = 2;
             o.monthMode = 0;
             // Stores the day of the month as text, as the window keeps it; for example, day 9 is
             // stored as "9".
             o.daySN = std::to_string(t.Day());
         }},
        {"monthly on a weekday",
         [listIndex, occurrence](LumoBusiness63::BackupOptions& o) {
             // monthMode 1 picks a weekday occurrence instead of a day number. weekSN 4 is what
             // the job script turns into relative interval 16, the last occurrence.
             o.backupType = 2;
             o.monthMode = 1;
             o.week = listIndex;
             o.weekSN = occurrence >= 4 ? 4 : occurrence;  // a fifth weekday is the last
         }},
    };
}

}  // namespace

// The forms share one msdb. Each CreateJob replaces the previous job, so only the current form's
// job can be due. Each form writes its own file, agent1.bak to agent4.bak, so a file left by an
// earlier form cannot satisfy a later check.
TEST_F(AgentRunTest, DueJobRunsOnceAndRecordsItsOutcomeForEachForm) {
    int n = 0;
    for (const RunForm& form : FormsRunningTomorrow()) {
        SCOPED_TRACE(form.name);
        const std::string file = appFolder.File("agent" + std::to_string(++n) + ".bak");
        CreateJob(file, form.set);
        // Created today after midnight: the first run is tomorrow at 00:00.
        EXPECT_TRUE(RunDueJobs(folder.Path().string(), DateTime::Now()).empty());
        // No file yet: creating the job must not run a backup.
        EXPECT_FALSE(std::filesystem::exists(file));
        // 00:01 is after tomorrow's 00:00 run time, so the job is due exactly once.
        const auto runs = RunDueJobs(folder.Path().string(), Tomorrow(0, 1));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].job, "Backup by CorvaneSoft");
        EXPECT_TRUE(runs[0].succeeded) << runs[0].message;
        EXPECT_TRUE(std::filesystem::exists(file));
        // The 00:01 run now counts as the last run, so at 00:02 the next run time has not come.
        EXPECT_TRUE(RunDueJobs(folder.Path().string(), Tomorrow(0, 2)).empty()) << "already run";
    }
    // History keeps a row for each form's run across job replacements: four job-level successes.
    EXPECT_EQ(History(1), 4);
}

// A backup file inside a folder that does not exist makes the job step fail. The run is still
// returned and recorded, with run_status 0, and its message names the file.
TEST_F(AgentRunTest, FailingStepIsRecordedAsFailed) {
    CreateJob(appFolder.File("missing-folder/x.bak"),
              [](LumoBusiness63::BackupOptions& o) { o.backupType = 0; });
    const auto runs = RunDueJobs(folder.Path().string(), Tomorrow(0, 1));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].succeeded);
    EXPECT_NE(runs[0].message.find("x.bak"), std::string::npos) << runs[0].message;
    EXPECT_EQ(History(0), 1);
}
