/*
 * Builds and runs a database backup, either at once or as a scheduled SQL Server Agent job, from a
 * BackupOptions set that is saved to and read back from a settings file. GetBackupScript writes
 * the BACKUP statement, and ScheduleParameters turns the options into sp_add_jobschedule
 * arguments. BackupJobScript wraps both in a BackupData procedure that replaces the job;
 * WriteScriptCommands and WriteScript drop, create and run that procedure. RunBackup saves the
 * options first, then either executes the statement directly or writes the job inside a
 * transaction. LoadOption keeps defaults for blank or out-of-range entries and throws for
 * malformed ones.
 */
#include "LumoBusiness63/maintenance/BackupScript.h"

#include <cstdio>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Transaction.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/services/Registry.h"
#include "LumoBusiness63/services/Sql.h"
#include "MaintenanceText.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Section = "Backup";
constexpr int InvalidPropertyValue = 380;
constexpr int DirectBackupTimeout = 3000;
// Indent prefixes each parameter line of the stored procedure calls in the job script.
const std::string Indent(24, ' ');

std::string TwoDigits(int n) {
    char text[8];
    // Zero-pads to two digits, so 7 gives "07".
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string Digits8(const DateTime& d) {
    char text[16];
    // Dates go to the schedule as eight digits, year then month then day, as @active_start_date
    // and @active_end_date take them.
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.Year(), d.Month(), d.Day());
    return text;
}

std::string Digits6(const DateTime& t) {
    // Times go as six digits, so 9:05:03 gives "090503".
    return TwoDigits(t.Hour()) + TwoDigits(t.Minute()) + TwoDigits(t.Second());
}

// A stored value converted as a whole number: blank reads as 0, anything else that is no number
// is a type mismatch.
int StrictInteger(const std::string& text) {
    if (TrimBlanks(text).empty()) return 0;
    return Value(text).ToInteger();
}

// The numeric prefix of a stored value; a blank value has none (-1), so that it keeps the default.
long long NumericPrefix(const std::string& text) {
    if (TrimBlanks(text).empty()) return -1;
    return Value(text).Whole();
}

DateTime StoredDate(const std::string& text) {
    // The trimmed text must parse as a date, or a type mismatch is thrown; any time part is
    // dropped.
    auto parsed = DateTime::Parse(TrimBlanks(text));
    if (!parsed)
        throw LumoError(ErrorNumber::TypeMismatch, "Type mismatch: '" + text + "' is no date");
    return parsed->DatePart();
}

DateTime StoredTime(const std::string& text, const DateTime& today) {
    const std::string trimmed = TrimBlanks(text);
    // A time stored on its own is parsed with today's date put in front. A value that already
    // holds a date fails that parse and is parsed alone. Either way only the hour, minute and
    // second are kept, set on today's date.
    auto parsed = DateTime::Parse(today.DateText() + " " + trimmed);
    if (!parsed) parsed = DateTime::Parse(trimmed);
    if (!parsed)
        throw LumoError(ErrorNumber::TypeMismatch, "Type mismatch: '" + text + "' is no time");
    return DateTime::FromParts(today.Year(), today.Month(), today.Day(), parsed->Hour(),
                               parsed->Minute(), parsed->Second());
}

// A line of the comment in the job script: a line break in the value would end the comment.
std::string CommentText(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

int RelativeWeekDay(int weekIndex) {
    // Maps a list index (Monday 0 to Sunday 6) to the schedule's day numbers. Monday 0 gives 1 % 7
    // + 1 = 2, Saturday 5 gives 7, and Sunday 6 gives 7 % 7 + 1 = 1.
    return (weekIndex + 1) % 7 + 1;
}

BackupOptions BackupOptions::Defaults(const DateTime& now) {
    BackupOptions o;
    // Start time is now and both dates are today; LoadOption resets to these before it reads
    // anything.
    o.startTime = now;
    o.startDate = now.DatePart();
    o.endDate = now.DatePart();
    return o;
}

const std::vector<std::string>& BackupTypeItems() {
    static const std::vector<std::string> items = {"每天", "每周", "每月"};
    return items;
}

const std::vector<std::string>& WeekSNItems() {
    static const std::vector<std::string> items = {"第一个", "第二个", "第三个", "第四个",
                                                   "最后一个"};
    return items;
}

const std::vector<int>& WeekSNValues() {
    // Bit values for the five WeekSNItems, in the same order, written as @freq_relative_interval.
    static const std::vector<int> values = {1, 2, 4, 8, 16};
    return values;
}

const std::vector<std::string>& WeekDayItems() {
    static const std::vector<std::string> items = {"星期一", "星期二", "星期三", "星期四",
                                                   "星期五", "星期六", "星期日"};
    return items;
}

const std::vector<int>& WeekDayValues() {
    // One bit per entry of WeekDayItems, in the same order: Monday 2 through Saturday 64, then
    // Sunday 1. A weekly schedule adds up the ticked days, so Monday plus Wednesday gives 2 + 8 =
    // 10.
    static const std::vector<int> values = {2, 4, 8, 16, 32, 64, 1};
    return values;
}

std::string GetBackupScript(const std::string& catalog, const std::string& fileName, bool direct) {
    return WithTrail("GetBackupScript", [&](Steps& at) {
        at(1);
        // In the job form each literal gets one more quote and is escaped again, so the statement
        // survives as text inside @command = N'...'. For a file named x'y.bak, the direct form
        // gives TO DISK=N'x''y.bak' and the job form gives TO DISK=N''x''''y.bak''.
        const std::string q = direct ? "" : "'";
        // Inside the job's N'...' literal every quote of the statement is doubled once more.
        auto nested = [&](const std::string& text) { return direct ? text : SqlText(text); };
        const std::string name = nested(SqlName(catalog));
        const std::string file = nested(SqlText(TrimBlanks(fileName)));
        return "BACKUP DATABASE " + std::string(" [") + name + "] TO DISK=N'" + q + file + q +
               "' WITH " + " DESCRIPTION=N'" + q + BackupJobName + q + "',INIT,NOUNLOAD" +
               ",NAME = N'" + q + BackupJobName + q + "',SKIP,STATS=10,NOFORMAT";
    });
}

std::vector<std::string> ScheduleParameters(const BackupOptions& o) {
    std::string type, interval, relative, recurrence;
    // Each case fills the same four slots. Type 0 is daily (freq_type 4), 1 is weekly (8), and 2
    // is monthly (16 by day, 32 relative). The daily, weekly, daySN and months values are text
    // appended as they stand.
    switch (o.backupType) {
        case 0:
            type = "@freq_type=4";
            interval = "@freq_interval=" + o.daily;
            relative = "@freq_relative_interval=0";
            recurrence = "@freq_recurrence_factor = 0";
            break;
        case 1: {
            int sum = 0;
            // weekDays is indexed in step with WeekDayValues, so it must not have more than seven
            // entries.
            for (std::size_t i = 0; i < o.weekDays.size(); ++i)
                if (o.weekDays[i]) sum += WeekDayValues()[i];
            type = "@freq_type=8";
            interval = "@freq_interval=" + std::to_string(sum);
            relative = "@freq_relative_interval=0";
            recurrence = "@freq_recurrence_factor=" + o.weekly;
            break;
        }
        case 2:
            // Mode 0 runs on day daySN every months1 months. Otherwise the day is relative: week 0
            // (Monday) with weekSN 1 (the second) gives interval 2 and relative interval 2, every
            // months2 months.
            if (o.monthMode == 0) {
                type = "@freq_type=16";
                interval = "@freq_interval=" + o.daySN;
                relative = "@freq_relative_interval=1";
                recurrence = "@freq_recurrence_factor=" + o.months1;
            } else {
                // A negative or too-large index, meaning no list selection, is refused before it
                // can index the value tables.
                if (o.weekSN < 0 || o.weekSN >= static_cast<int>(WeekSNValues().size()))
                    throw LumoError(InvalidPropertyValue,
                                    "Invalid property value: CmbWeekSN has no selection");
                if (o.week < 0 || o.week >= static_cast<int>(WeekDayItems().size()))
                    throw LumoError(InvalidPropertyValue,
                                    "Invalid property value: CmbWeek has no selection");
                // The job schedule numbers the days from Sunday (1) to Saturday (7); the list
                // starts with Monday.
                type = "@freq_type=32";
                interval = "@freq_interval=" + std::to_string(RelativeWeekDay(o.week));
                relative = "@freq_relative_interval=" +
                           std::to_string(WeekSNValues()[static_cast<std::size_t>(o.weekSN)]);
                recurrence = "@freq_recurrence_factor=" + o.months2;
            }
            break;
        default:
            // Any other backupType gives no parameters. BackupJobScript and WriteScriptCommands
            // then return empty, and WriteScript does nothing.
            return {};
    }
    // Ten parameters in this order. Without an enabled end date the schedule runs until 99991231.
    return {type,
            "@active_start_date = " + Digits8(o.startDate),
            "@active_start_time = " + Digits6(o.startTime),
            interval,
            "@freq_subday_type=1",
            "@freq_subday_interval=0",
            relative,
            recurrence,
            o.endDateEnabled ? "@active_end_date = " + Digits8(o.endDate)
                             : "@active_end_date =99991231",
            "@active_end_time = 235959"};
}

std::string BackupJobScript(const BackupOptions& options, const std::string& catalog,
                            const std::string& operatorNo) {
    const std::vector<std::string> schedule = ScheduleParameters(options);
    if (schedule.empty()) return {};
    // The job name, as a Unicode literal, is used both to find and delete an older job and to add
    // the new one.
    const std::string job = std::string("N'") + BackupJobName + "'";
    // Inside one transaction the procedure makes sure the category exists and deletes a local job
    // of the same name. It then adds the job, its single backup step, its schedule and the local
    // target server. Each failed call jumps to QuitWithRollback.
    std::vector<std::string> lines = {
        "CREATE PROCEDURE BackupData AS ",
        "-- By: " + CommentText(operatorNo),
        "--SERVER: SERVER",
        "BEGIN TRANSACTION",
        "DECLARE @JobID BINARY(16)",
        "DECLARE @ReturnCode INT",
        "SELECT @ReturnCode = 0",
        "IF (SELECT COUNT(*) FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized (Local)]') "
        "< 1",
        "EXECUTE msdb.dbo.sp_add_category @name = N'[Uncategorized (Local)]'",
        "-- Delete the job with the same name (if it exists)",
        "SELECT @JobID = job_id From msdb.dbo.sysjobs WHERE (name = " + job + ")",
        "IF (@JobID IS NOT NULL)",
        "BEGIN",
        "    -- Check if the job is a multi-server job",
        "    IF (EXISTS (SELECT * From msdb.dbo.sysjobservers WHERE (job_id=@JobID) AND (server_id "
        "<> 0)))",
        "    BEGIN",
        "        -- There is, so abort the script",
        "        GOTO QuitWithRollback",
        "    END",
        "ELSE",
        "    -- Delete the [local] job",
        "    EXECUTE msdb.dbo.sp_delete_job @job_name = " + job,
        "    SELECT @JobID = NULL",
        "END",
        "BEGIN",
        "    -- Add the job",
        "    EXECUTE @ReturnCode = msdb.dbo.sp_add_job",
        Indent + "@job_id = @JobID OUTPUT ,",
        Indent + "@job_name = " + job + ",",
        Indent + "@owner_login_name = NULL, ",
        Indent + "@description = N'No description available.',",
        Indent + "@category_name = N'[Uncategorized (Local)]',",
        Indent + "@enabled = 1,",
        Indent + "@notify_level_email = 0,",
        Indent + "@notify_level_page = 0,",
        Indent + "@notify_level_netsend = 0,",
        Indent + "@notify_level_eventlog = 2,",
        Indent + "@delete_level= 0",
        "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback",
        "    -- Add the job steps",
        "    EXECUTE @ReturnCode = msdb.dbo.sp_add_jobstep",
        Indent + "@job_id = @JobID,",
        Indent + "@step_id = 1,",
        Indent + "@step_name = N'Step 1',",
        Indent + "@command = N'" + GetBackupScript(catalog, options.fileName, /*direct=*/false) +
            "',",
        Indent + "@database_name = N'master',",
        Indent + "@server = N'',",
        Indent + "@database_user_name = N'',",
        Indent + "@subsystem = N'TSQL',",
        Indent + "@cmdexec_success_code = 0,",
        Indent + "@flags = 0,",
        Indent + "@retry_attempts = 0,",
        Indent + "@retry_interval = 0,",
        Indent + "@output_file_name = N'',",
        Indent + "@on_success_step_id = 0,",
        Indent + "@on_success_action = 1,",
        Indent + "@on_fail_step_id = 0,",
        Indent + "@on_fail_action = 2",
        "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback ",
        "    EXECUTE @ReturnCode = msdb.dbo.sp_update_job",
        Indent + "@job_id = @JobID,",
        Indent + "@start_step_id = 1",
        "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback",
        "    -- Add the job schedules",
        "    EXECUTE @ReturnCode = msdb.dbo.sp_add_jobschedule",
        Indent + "@job_id = @JobID,",
        Indent + "@name = N'Schedule(Backup)',",
        Indent + "@enabled = 1,",
    };
    // Every schedule line except the last gets a trailing comma; the last one ends the
    // sp_add_jobschedule call.
    for (std::size_t i = 0; i < schedule.size(); ++i)
        lines.push_back(schedule[i] + (i + 1 < schedule.size() ? "," : ""));
    for (const char* line : {
             "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback",
             "    -- Add the Target Servers",
             "    EXECUTE @ReturnCode = msdb.dbo.sp_add_jobserver",
         })
        lines.emplace_back(line);
    lines.push_back(Indent + "@job_id = @JobID,");
    lines.push_back(Indent + "@server_name = N'(local)'");
    for (const char* line : {"    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback",
                             "END", "COMMIT TRANSACTION", "GoTo EndSave", "QuitWithRollback:",
                             "IF (@@TRANCOUNT > 0) ROLLBACK TRANSACTION", "EndSave:", "RETURN"})
        lines.emplace_back(line);
    std::string script;
    // Each line, the last included, ends with CRLF, so every "--" comment stops at its own line.
    for (const std::string& line : lines) script += line + "\r\n";
    return script;
}

std::vector<std::string> WriteScriptCommands(const BackupOptions& options,
                                             const std::string& catalog,
                                             const std::string& operatorNo) {
    // Returns four commands in order: drop any BackupData procedure and set the options, the
    // CREATE script, reset QUOTED_IDENTIFIER, and the procedure name to run. With no schedule
    // there are none.
    const std::string script = BackupJobScript(options, catalog, operatorNo);
    if (script.empty()) return {};
    return {
        std::string(
            "if exists (select * from sysobjects where id = object_id(N'[dbo].[BackupData]') and "
            "OBJECTPROPERTY(id, N'IsProcedure') = 1) ") +
            " drop procedure [dbo].[BackupData] " +
            " SET QUOTED_IDENTIFIER  ON    SET ANSI_NULLS  ON",
        script, "SET QUOTED_IDENTIFIER  OFF    SET ANSI_NULLS  ON", "BackupData"};
}

void WriteScript(const BackupOptions& options, const std::string& catalog) {
    WithTrail("WriteScript", [&](Steps& at) {
        at(1);
        // The session's operator number goes into the script's comment header.
        const std::vector<std::string> commands =
            WriteScriptCommands(options, catalog, Session().operatorNo);
        if (commands.empty()) return;
        Connection& db = Session().Db();
        at(2);
        // CREATE PROCEDURE must begin its own batch, so the drop, the create and the reset are
        // sent as separate Execute calls.
        db.Execute(commands[0]);
        at(3);
        db.Execute(commands[1]);
        at(4);
        db.Execute(commands[2]);
        at(5);
        // The new procedure is then run as a stored procedure on the session connection, and that
        // is what creates the job.
        Command run;
        run.SetActiveConnection(Session().connection);
        run.SetCommandText(commands[3]);
        run.SetCommandType(CommandType::StoredProc);
        run.Execute();
    });
}

void SaveOption(const BackupOptions& o, const std::string& file) {
    WithTrail("SaveOption", [&](Steps& at) {
        at(1);
        auto write = [&](const std::string& key, const std::string& value) {
            // A failed write throws a DatabaseError naming the file, and the keys after it are not
            // written.
            if (!WriteIni(value, key, Section, file))
                throw LumoError(ErrorNumber::DatabaseError,
                                "The settings file " + file + " cannot be written");
        };
        write("BackupFile", o.fileName);
        write("BackupType", std::to_string(o.backupType));
        const std::string time = o.startTime.DateTimeText();
        // Only the last eight characters of the date-time text are stored; LoadOption reads them
        // back as a time on the current date.
        write("StartTime", time.substr(time.size() - 8));
        write("Daily", o.daily);
        write("Weekly", o.weekly);
        at(2);
        for (std::size_t i = 0; i < o.weekDays.size(); ++i)
            write(std::to_string(i) + "Week", o.weekDays[i] ? "1" : "0");
        at(3);
        write("MonthMode", std::to_string(o.monthMode));
        write("Months1", o.months1);
        write("DaySN", o.daySN);
        write("Months2", o.months2);
        write("WeekSN", std::to_string(o.weekSN));
        write("Week", std::to_string(o.week));
        write("StartDate", o.startDate.DateText());
        write("EndDate", o.endDate.DateText());
        write("EndDateEnabled", o.endDateEnabled ? "1" : "0");
    });
}

void LoadOption(BackupOptions& o, const std::string& file, const DateTime& now) {
    WithTrail("LoadOption", [&](Steps& at) {
        auto read = [&](const char* key) { return ReadIni(key, Section, file); };
        at(1);
        // BackupFile is read before the reset to defaults and applied after it. Every other field
        // keeps its default unless its stored value passes the checks below.
        const std::string backupFile = read("BackupFile");
        o = BackupOptions::Defaults(now);
        o.fileName = backupFile;
        at(2);
        const int type = StrictInteger(read("BackupType"));
        // A blank value reads as 0 (daily), and 0 to 2 are taken. Values 3 to 5 throw, other
        // numbers leave the default, and text that is not a number throws inside StrictInteger.
        if (type >= 0 && type <= 5) {
            // The list has three entries: a stored 3 to 5 is refused as the list refuses it.
            if (type >= static_cast<int>(BackupTypeItems().size()))
                throw LumoError(InvalidPropertyValue,
                                "Invalid property value: BackupType " + std::to_string(type));
            o.backupType = type;
        }
        at(3);
        const std::string startTime = read("StartTime");
        if (!TrimBlanks(startTime).empty()) o.startTime = StoredTime(startTime, now.DatePart());
        at(4);
        const std::string daily = read("Daily");
        // A blank or zero value keeps the default, and text that is not a number throws. Any other
        // number is kept as the stored text, not as the converted value.
        if (StrictInteger(daily) != 0) o.daily = daily;
        const std::string weekly = read("Weekly");
        if (StrictInteger(weekly) != 0) o.weekly = weekly;
        at(5);
        for (std::size_t i = 0; i < o.weekDays.size(); ++i) {
            const int v = StrictInteger(read((std::to_string(i) + "Week").c_str()));
            // A blank weekday reads as 0; any value other than 0 or 1 throws.
            if (v != 0 && v != 1)
                throw LumoError(InvalidPropertyValue,
                                "Invalid property value: weekday " + std::to_string(v));
            o.weekDays[i] = v == 1;
        }
        at(6);
        const long long mode = NumericPrefix(read("MonthMode"));
        // MonthMode must be 0 or 1; a blank value (-1) and any other value keep the default.
        if (mode == 0 || mode == 1) o.monthMode = static_cast<int>(mode);
        for (auto [key, target] : {std::pair{"Months1", &o.months1}, std::pair{"DaySN", &o.daySN},
                                   std::pair{"Months2", &o.months2}}) {
            const std::string value = read(key);
            // These three are copied as text whenever they are not blank, with no numeric check.
            if (!TrimBlanks(value).empty()) *target = value;
        }
        at(7);
        const long long weekSN = NumericPrefix(read("WeekSN"));
        // Out-of-range indexes are ignored rather than refused: WeekSN must be 0 to 4 and Week 0
        // to 6.
        if (weekSN >= 0 && weekSN <= 4) o.weekSN = static_cast<int>(weekSN);
        const long long week = NumericPrefix(read("Week"));
        if (week >= 0 && week <= 6) o.week = static_cast<int>(week);
        at(8);
        const std::string startDate = read("StartDate");
        // A blank start date keeps today; one that does not parse throws.
        if (!TrimBlanks(startDate).empty()) o.startDate = StoredDate(startDate);
        at(9);
        const std::string endDate = read("EndDate");
        if (!TrimBlanks(endDate).empty()) {
            auto parsed = DateTime::Parse(TrimBlanks(endDate));
            if (!parsed) {
                // The end-date picker refused it: the start date goes back to today and the
                // loading ends here.
                o.startDate = now.DatePart();
                // Returning here leaves endDate and endDateEnabled as they were after the reset to
                // defaults.
                return;
            }
            o.endDate = parsed->DatePart();
        }
        at(10);
        // A blank value gives -1 and so false; any positive prefix turns the end date on.
        o.endDateEnabled = NumericPrefix(read("EndDateEnabled")) > 0;
    });
}

std::string BackupCatalog() {
    // The catalog comes from the Catalog value under the maintenance registry key on the local
    // machine.
    return ReadRegistry(RegistryRoot::LocalMachine, MaintenanceText::RegistryKey, "Catalog");
}

void RunBackup(const BackupOptions& options, const std::string& catalog,
               const std::string& settingsFile) {
    // The options are saved first, so they persist whether the backup that follows fails or
    // succeeds.
    SaveOption(options, settingsFile);
    Connection& db = Session().Db();
    if (!options.scheduled) {
        // BACKUP is refused inside a user transaction, so the direct backup runs outside one.
        const std::string statement = GetBackupScript(catalog, options.fileName, /*direct=*/true);
        db.CommandTimeout(DirectBackupTimeout);
        db.Execute(statement);
        return;
    }
    // The job script is written and run inside a transaction that is committed only if WriteScript
    // returns without throwing.
    Transaction trans(db);
    WriteScript(options, catalog);
    trans.Commit();
}

}  // namespace LumoBusiness63
