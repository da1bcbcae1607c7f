/*
 * Runs the due jobs of an emulated msdb kept as SQLite files in a server folder. It reads every
 * enabled job with its enabled schedules and merges the schedule rows per job id. It decides
 * whether a job is due with IsDue, using the job's last outcome row in sysjobhistory or, failing
 * that, its creation time. Each due job's steps run in step_id order, each on a connection of its
 * own, and the first failing step ends the job. Each step and the job's outcome are written to
 * sysjobhistory, and the outcome also goes to sysjobservers.
 */
#include "Agent.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"

namespace LumoAgent {

using namespace LumoBusiness63;

namespace {

// Passed to CommandTimeout on every step connection, so a step that runs too long fails as a
// LumoError instead of holding up the agent.
constexpr int StepTimeout = 3000;

// Packs a date as YYYYMMDD, the form sysjobhistory stores and FromAgentDate reads back. Because
// the form is a plain integer, ordering by it orders the dates.
int AgentDate(const DateTime& t) {
    return t.Year() * 10000 + t.Month() * 100 + t.Day();
}
// Packs a time as HHMMSS, so 9:05:30 becomes 90530. Fractions of a second are dropped.
int AgentTime(const DateTime& t) {
    return t.Hour() * 10000 + t.Minute() * 100 + t.Second();
}

// Makes an SQL string literal by doubling every single quote, so it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

struct DueJob {
    std::string id;
    std::string name;
    std::vector<JobSchedule> schedules;
    std::optional<DateTime> created;
};

// Step 0 rows hold the job's outcome, so the newest of them is the start of the job's last run. It
// returns nothing when the job has no history, or when the stored date and time form no date.
std::optional<DateTime> LastRun(Connection& msdb, const std::string& jobId) {
    auto rs = msdb.Execute(
        "SELECT run_date, run_time FROM sysjobhistory WHERE job_id = " + Quoted(jobId) +
        " AND step_id = 0 ORDER BY run_date DESC, run_time DESC LIMIT 1");
    if (rs->Eof()) return std::nullopt;
    return FromAgentDate(static_cast<int>(rs->GetValue(0).Whole()),
                         static_cast<int>(rs->GetValue(1).Whole()));
}

// Runs one T-SQL step on the embedded engine of the server folder; "" or the failure.
std::string RunStep(const std::string& folder, const std::string& database,
                    const std::string& command) {
    // Only LumoError is turned into a message; any other exception passes on to the caller of
    // RunDueJobs.
    try {
        // An empty database name or "master" opens the msdb catalog; any other name opens that
        // catalog in the same folder.
        const bool server = database.empty() || EqualsNoCase(database, "master");
        auto db = Connection::Open("Provider=SQLite;Data Source=" + folder +
                                   ";Initial Catalog=" + (server ? std::string("msdb") : database));
        db->CommandTimeout(StepTimeout);
        db->Execute(command);
        return {};
    } catch (const LumoError& e) {
        // An empty description is replaced because the caller takes "" to mean success.
        return e.Description().empty() ? std::string("the step failed") : e.Description();
    }
}

// One row of the job's history: a step's (step 0 is the job's outcome).
struct HistoryRow {
    int step;
    std::string stepName;
    bool succeeded;
    long long seconds;
    std::string message;
};

// Every row is stamped with now, the time the agent started this pass, not the time the step ran.
void RecordHistory(Connection& msdb, const std::string& jobId, const DateTime& now,
                   const std::string& folder, const HistoryRow& row) {
    msdb.Execute(
        "INSERT INTO sysjobhistory (job_id, step_id, step_name, run_status, run_date, run_time, "
        "run_duration, message, server) VALUES (" +
        Quoted(jobId) + ", " + std::to_string(row.step) + ", " + Quoted(row.stepName) + ", " +
        (row.succeeded ? "1" : "0") + ", " + std::to_string(AgentDate(now)) + ", " +
        std::to_string(AgentTime(now)) + ", " + std::to_string(row.seconds) + ", " +
        Quoted(row.message) + ", " + Quoted(folder) + ")");
}

}  // namespace

std::vector<JobRun> RunDueJobs(const std::string& folder, const DateTime& now) {
    // A server folder without msdb.db runs nothing and returns no runs.
    if (!std::filesystem::exists(std::filesystem::path(folder) / "msdb.db")) return {};
    auto msdb = Connection::Open("Provider=SQLite;Data Source=" + folder +
                                 ";Initial Catalog=msdb;Dialect=SQLite");
    // Creates the history table when msdb lacks it, so that LastRun and RecordHistory can both
    // rely on it.
    msdb->Execute(
        "CREATE TABLE IF NOT EXISTS sysjobhistory (instance_id INTEGER PRIMARY KEY, job_id "
        "char(36) NOT NULL, "
        "step_id int NOT NULL, step_name varchar(128), run_status int, run_date int, run_time int, "
        "run_duration int, message varchar(4000), server varchar(128))");
    // Keyed by job id, so a job with several schedules becomes one entry with all of them. The
    // runs therefore come back in id order, not in the query's name order.
    std::map<std::string, DueJob> jobs;
    auto rows = msdb->Execute(
        "SELECT j.job_id, j.name, j.date_created, s.freq_type, s.freq_interval, "
        "s.freq_relative_interval, "
        "s.freq_recurrence_factor, s.active_start_date, s.active_start_time, s.active_end_date, "
        "s.active_end_time "
        "FROM sysjobs j JOIN sysjobschedules s ON s.job_id = j.job_id "
        "WHERE j.enabled = 1 AND s.enabled = 1 ORDER BY j.name");
    for (; !rows->Eof(); rows->MoveNext()) {
        DueJob& job = jobs[rows->GetValue(0).Text()];
        job.id = rows->GetValue(0).Text();
        job.name = rows->GetValue(1).Text();
        job.created = DateTime::Parse(rows->GetValue(2).Text());
        JobSchedule s;
        s.freqType = static_cast<int>(rows->GetValue(3).Whole());
        s.freqInterval = static_cast<int>(rows->GetValue(4).Whole());
        s.freqRelativeInterval = static_cast<int>(rows->GetValue(5).Whole());
        s.freqRecurrenceFactor = static_cast<int>(rows->GetValue(6).Whole());
        s.activeStartDate = static_cast<int>(rows->GetValue(7).Whole());
        s.activeStartTime = static_cast<int>(rows->GetValue(8).Whole());
        // A missing end date or end time means the schedule has no end.
        s.activeEndDate =
            rows->GetValue(9).IsNull() ? 99991231 : static_cast<int>(rows->GetValue(9).Whole());
        s.activeEndTime =
            rows->GetValue(10).IsNull() ? 235959 : static_cast<int>(rows->GetValue(10).Whole());
        job.schedules.push_back(s);
    }
    // The job recordset is released before the loop runs other statements on msdb.
    rows.reset();
    std::vector<JobRun> runs;
    for (auto& [id, job] : jobs) {
        std::optional<DateTime> last = LastRun(*msdb, id);
        // A job that never ran counts from its creation, so schedule runs before it was created
        // never make it due.
        if (!last) last = job.created;
        const bool due = std::any_of(job.schedules.begin(), job.schedules.end(),
                                     [&](const JobSchedule& s) { return IsDue(s, now, last); });
        if (!due) continue;
        // A run counts as succeeded until a step fails.
        JobRun run{job.name, true, {}};
        const auto started = std::chrono::steady_clock::now();
        struct Step {
            int id;
            std::string name, command, database;
        };
        std::vector<Step> steps;
        auto stepRows = msdb->Execute(
            "SELECT step_id, step_name, command, database_name FROM sysjobsteps WHERE job_id = " +
            Quoted(id) + " ORDER BY step_id");
        for (; !stepRows->Eof(); stepRows->MoveNext())
            steps.push_back({static_cast<int>(stepRows->GetValue(0).Whole()),
                             stepRows->GetValue(1).Text(), stepRows->GetValue(2).Text(),
                             stepRows->GetValue(3).Text()});
        // All steps are read before any step runs, and the recordset is released before the
        // history inserts.
        stepRows.reset();
        for (const Step& step : steps) {
            const auto stepStart = std::chrono::steady_clock::now();
            // Each step is timed on the steady clock and rounded down to whole seconds.
            const std::string failure = RunStep(folder, step.database, step.command);
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - stepStart)
                                     .count();
            RecordHistory(*msdb, id, now, folder,
                          {step.id, step.name, failure.empty(), seconds,
                           failure.empty() ? "The step succeeded." : failure});
            // The first failure ends the job. Later steps neither run nor get history rows.
            if (!failure.empty()) {
                run.succeeded = false;
                run.message =
                    "Step " + std::to_string(step.id) + " (" + step.name + "): " + failure;
                break;
            }
        }
        // The job's duration covers all its steps together with their history inserts.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - started)
                                 .count();
        const std::string outcome =
            run.succeeded ? "The job succeeded." : "The job failed. " + run.message;
        // This step 0 row is what LastRun finds on the next pass. Because it is stamped with now,
        // an occurrence at or before now is not due again.
        RecordHistory(*msdb, id, now, folder,
                      {0, "(Job outcome)", run.succeeded, seconds, outcome});
        // Only an existing sysjobservers row for the job is updated; none is inserted.
        msdb->Execute(
            "UPDATE sysjobservers SET last_run_outcome = " +
            std::string(run.succeeded ? "1" : "0") + ", last_outcome_message = " + Quoted(outcome) +
            ", last_run_date = " + std::to_string(AgentDate(now)) +
            ", last_run_time = " + std::to_string(AgentTime(now)) +
            ", last_run_duration = " + std::to_string(seconds) + " WHERE job_id = " + Quoted(id));
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace LumoAgent
