/*
 * Creates and serves the msdb tables that hold Agent jobs, categories and stored procedure text.
 * AttachMsdb picks the schema: main when the connection's catalog is msdb itself, otherwise an
 * attached msdb.db in the server folder, or an in-memory one for an in-memory connection, and
 * creates the tables once inside a savepoint. Procedures created by statement are stored as one
 * row per database and name. Agent procedures live in a static table of lower-case names, accepted
 * parameters and bodies; AgentProcedureParameters exposes the list and RunAgentProcedure rejects
 * unknown arguments before calling the body, which reports refusals as an AgentOutcome and may
 * write outputs back into the argument map.
 */
#include "Msdb.h"

#include <sqlite3.h>

#include <filesystem>
#include <random>

#include "LumoBusiness63/data/Assert.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "TsqlTranslator.h"

namespace LumoBusiness63::Tsql {

namespace {

// Run in order by AttachMsdb, each with one {s} for the schema; the category 0 row follows its
// table, is ignored when present, and is the category AddJob falls back to. Names and ids compare
// under the TSQL collation, so the UNIQUE name checks do too.
constexpr const char* MsdbTables[] = {
    "CREATE TABLE IF NOT EXISTS {s}.syscategories (category_id INTEGER PRIMARY KEY, "
    "category_class int NOT NULL DEFAULT 1, category_type int NOT NULL DEFAULT 1, "
    "name varchar(128) COLLATE TSQL NOT NULL UNIQUE)",
    "INSERT OR IGNORE INTO {s}.syscategories (category_id, category_class, category_type, name) "
    "VALUES (0, 1, 1, '[Uncategorized (Local)]')",
    "CREATE TABLE IF NOT EXISTS {s}.sysjobs (job_id char(36) COLLATE TSQL PRIMARY KEY, "
    "originating_server varchar(128) COLLATE TSQL, name varchar(128) COLLATE TSQL NOT NULL UNIQUE, "
    "enabled tinyint, description varchar(512) COLLATE TSQL, start_step_id int, category_id int, "
    "owner_login_name varchar(128) COLLATE TSQL, notify_level_eventlog int, notify_level_email "
    "int, "
    "notify_level_netsend int, notify_level_page int, delete_level int, date_created datetime, "
    "date_modified datetime)",
    "CREATE TABLE IF NOT EXISTS {s}.sysjobsteps (job_id char(36) COLLATE TSQL NOT NULL, "
    "step_id int NOT NULL, step_name varchar(128) COLLATE TSQL, subsystem varchar(40) COLLATE "
    "TSQL, "
    "command text COLLATE TSQL, flags int, cmdexec_success_code int, on_success_action tinyint, "
    "on_success_step_id int, on_fail_action tinyint, on_fail_step_id int, "
    "server varchar(128) COLLATE TSQL, database_name varchar(128) COLLATE TSQL, "
    "database_user_name varchar(128) COLLATE TSQL, retry_attempts int, retry_interval int, "
    "output_file_name varchar(200) COLLATE TSQL, PRIMARY KEY (job_id, step_id))",
    "CREATE TABLE IF NOT EXISTS {s}.sysjobschedules (schedule_id INTEGER PRIMARY KEY, "
    "job_id char(36) COLLATE TSQL NOT NULL, name varchar(128) COLLATE TSQL, enabled int, "
    "freq_type int, freq_interval int, freq_subday_type int, freq_subday_interval int, "
    "freq_relative_interval int, freq_recurrence_factor int, active_start_date int, "
    "active_end_date int, active_start_time int, active_end_time int, date_created datetime)",
    "CREATE TABLE IF NOT EXISTS {s}.sysjobservers (job_id char(36) COLLATE TSQL NOT NULL, "
    "server_id int NOT NULL, last_run_outcome tinyint DEFAULT 5, "
    "last_outcome_message varchar(1024) COLLATE TSQL, last_run_date int DEFAULT 0, "
    "last_run_time int DEFAULT 0, last_run_duration int DEFAULT 0, PRIMARY KEY (job_id, "
    "server_id))",
    "CREATE TABLE IF NOT EXISTS {s}.userprocedures (database_name varchar(128) COLLATE TSQL NOT "
    "NULL, "
    "name varchar(128) COLLATE TSQL NOT NULL, definition text NOT NULL, create_date datetime, "
    "PRIMARY KEY (database_name, name))",
};

// Replaces only the first {s}, the one each statement in MsdbTables holds, with the quoted schema
// name.
std::string WithSchema(std::string sql, const std::string& schema) {
    const std::string mark = "{s}";
    sql.replace(sql.find(mark), mark.size(), Quote(schema));
    return sql;
}

// Current date and time in DateTime's text form, for the date columns of jobs, schedules and
// procedures.
std::string Now() {
    return DateTime::Now().DateTimeText();
}

// Formats two random 64-bit values as a 36-character version-4 style UUID that fits char(36):
// groups of 8, 4, 4, 4 and 12 hex digits take 32, 16, 12 bits after a fixed 4, 14 bits under a
// fixed 0x8000 (so the group starts 8, 9, A or B) and 48 bits; buf's 40 bytes hold the 36
// characters and the terminator.
std::string NewJobId() {
    // One generator per thread, seeded once from random_device, so threads never share its state.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t a = random(), b = random();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-4%03X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0x0FFF),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

}  // namespace

// With a catalog set the connection names its server folder; otherwise the database file's
// directory is used, and a bare name such as shop.db, or :memory:, gives ".".
std::string ServerFolderOf(const SqliteConnection& connection) {
    if (!connection.Catalog().empty()) return connection.ServerFolder();
    const std::filesystem::path parent = std::filesystem::path(connection.Path()).parent_path();
    return parent.empty() ? "." : parent.string();
}

// Without a catalog the file name's stem stands in, so /srv/data/shop.db gives shop.
std::string CatalogOf(const SqliteConnection& connection) {
    if (!connection.Catalog().empty()) return connection.Catalog();
    return std::filesystem::path(connection.Path()).stem().string();
}

// Returns an empty string on success or the LumoError description on failure, so callers get a
// message instead of a throw; other exception types still propagate.
std::string AttachMsdb(SqliteConnection& connection) {
    const bool memory = connection.Path() == ":memory:";
    // When the connection is msdb itself, its main schema holds the tables and nothing is
    // attached.
    const std::string schema = EqualsNoCase(CatalogOf(connection), "msdb") ? "main" : "msdb";
    try {
        if (schema == "msdb") {
            const std::string file =
                memory ? ":memory:"
                       : (std::filesystem::path(ServerFolderOf(connection)) / "msdb.db").string();
            connection.RunNative("ATTACH DATABASE ? AS msdb", {Value(file)});
        }
        QueryResult present = connection.RunNative("SELECT count(*) FROM " + Quote(schema) +
                                                   ".sqlite_master WHERE name = 'userprocedures'");
        // userprocedures is created by the last statement in MsdbTables, so finding it means setup
        // already ran on this schema and repeated calls skip it.
        if (present.rows[0][0].Whole() > 0) return {};
        // The savepoint groups the table creation into one unit that is released together, and
        // nests inside any transaction already open on the connection.
        connection.RunNative("SAVEPOINT msdb_setup");
        for (const char* sql : MsdbTables) connection.RunNative(WithSchema(sql, schema));
        connection.RunNative("RELEASE msdb_setup");
        return {};
    } catch (const LumoError& e) {
        return e.Description();
    }
}

// ---- procedures created by statement -----------------------------------------------------------

std::optional<std::string> StoredProcedure(SqliteConnection& c, const std::string& schema,
                                           const std::string& database, const std::string& name) {
    // Returns the stored definition for database and name, or nothing when no row matches.
    QueryResult r = c.RunNative("SELECT definition FROM " + Quote(schema) +
                                    ".userprocedures WHERE database_name = ? AND name = ?",
                                {Value(database), Value(name)});
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0][0].Text();
}

std::vector<std::string> StoredProcedureNames(SqliteConnection& c, const std::string& schema,
                                              const std::string& database) {
    // Names of one database's procedures, sorted under the column's collation.
    QueryResult r = c.RunNative("SELECT name FROM " + Quote(schema) +
                                    ".userprocedures WHERE database_name = ? ORDER BY name",
                                {Value(database)});
    std::vector<std::string> names;
    for (const auto& row : r.rows) names.push_back(row[0].Text());
    return names;
}

void StoreProcedure(SqliteConnection& c, const std::string& schema, const std::string& database,
                    const std::string& name, const std::string& definition, bool replace) {
    // replace acts like ALTER and needs the procedure to exist; without it the name must be free.
    // Both refusals are SyntaxError.
    const bool exists = StoredProcedure(c, schema, database, name).has_value();
    if (replace && !exists)
        throw LumoError(ErrorNumber::SyntaxError, "Invalid object name '" + name + "'.");
    if (!replace && exists)
        throw LumoError(ErrorNumber::SyntaxError,
                        "There is already an object named '" + name + "' in the database.");
    // INSERT OR REPLACE overwrites the row keyed by (database_name, name), so an altered procedure
    // also gets a new create_date.
    c.RunNative(
        "INSERT OR REPLACE INTO " + Quote(schema) +
            ".userprocedures (database_name, name, definition, create_date) VALUES (?, ?, ?, ?)",
        {Value(database), Value(name), Value(definition), Value(Now())});
}

bool DropStoredProcedure(SqliteConnection& c, const std::string& schema,
                         const std::string& database, const std::string& name) {
    QueryResult r = c.RunNative(
        "DELETE FROM " + Quote(schema) + ".userprocedures WHERE database_name = ? AND name = ?",
        {Value(database), Value(name)});
    // False rather than an error when no row matched, leaving the message to the caller.
    return r.recordsAffected > 0;
}

// ---- Agent procedures --------------------------------------------------------------------------

namespace {

using Arguments = std::map<std::string, Value>;

// parameters lists every argument name the procedure accepts; body receives the argument map and
// may add output values to it.
struct AgentProcedure {
    std::vector<std::string> parameters;
    AgentOutcome (*body)(SqliteConnection&, const std::string&, Arguments&);
};

// Returns code 1 and carries the given number in errorNumber, while the LumoError itself is
// SyntaxError.
AgentOutcome Refuse(int number, const std::string& message) {
    AgentOutcome o;
    o.returnCode = 1;
    o.errorNumber = number;
    o.error = LumoError(ErrorNumber::SyntaxError, message);
    return o;
}

// A missing, NULL or empty argument yields fallback, so Arg(a, "@enabled", Value(1)) is 1 when
// @enabled is absent or NULL, and an empty @description is stored as NULL.
Value Arg(const Arguments& a, const std::string& name, Value fallback = Value::Null()) {
    auto it = a.find(name);
    return it == a.end() || it->second.IsNullOrEmpty() ? fallback : it->second;
}

// True for any argument passed, even NULL, unlike Arg; UpdateJob relies on this to write an
// explicit NULL or empty value.
bool Given(const Arguments& a, const std::string& name) {
    return a.count(name) > 0;
}

std::string Table(const std::string& schema, const char* table) {
    return Quote(schema) + "." + table;
}

// The job named by @job_id or @job_name; "" when there is none.
std::string JobId(SqliteConnection& c, const std::string& schema, const Arguments& a) {
    // @job_id wins when both are given; with neither, the query compares name with NULL, finds no
    // row and yields "".
    const Value id = Arg(a, "@job_id");
    const Value name = Arg(a, "@job_name");
    QueryResult r =
        !id.IsNull()
            ? c.RunNative("SELECT job_id FROM " + Table(schema, "sysjobs") + " WHERE job_id = ?",
                          {id})
            : c.RunNative("SELECT job_id FROM " + Table(schema, "sysjobs") + " WHERE name = ?",
                          {name});
    return r.rows.empty() ? std::string() : r.rows[0][0].Text();
}

// Neither identifier gives 14294; otherwise the message names whichever was used, @job_id first.
AgentOutcome MissingJob(const Arguments& a) {
    if (Arg(a, "@job_id").IsNull() && Arg(a, "@job_name").IsNull())
        return Refuse(14294, "Supply either @job_id or @job_name to identify the job.");
    const bool byId = !Arg(a, "@job_id").IsNull();
    return Refuse(14262, std::string("The specified ") + (byId ? "@job_id" : "@job_name") + " ('" +
                             Arg(a, byId ? "@job_id" : "@job_name").Text() + "') does not exist.");
}

AgentOutcome AddCategory(SqliteConnection& c, const std::string& schema, Arguments& a) {
    const std::string name = Arg(a, "@name").Text();
    QueryResult r = c.RunNative(
        "SELECT 1 FROM " + Table(schema, "syscategories") + " WHERE name = ?", {Value(name)});
    // A duplicate name is refused with 14261 before the insert would hit the UNIQUE constraint.
    if (!r.rows.empty())
        return Refuse(14261, "The specified @name ('" + name + "') already exists.");
    // Type is compared in upper case: MULTI-SERVER stores 2, NONE 3, and LOCAL or any other text
    // 1; category_id is assigned by SQLite.
    const std::string type = ToUpperAscii(Arg(a, "@type", Value("LOCAL")).Text());
    c.RunNative("INSERT INTO " + Table(schema, "syscategories") +
                    " (category_class, category_type, name) VALUES (1, ?, ?)",
                {Value(type == "MULTI-SERVER" ? 2
                       : type == "NONE"       ? 3
                                              : 1),
                 Value(name)});
    return {};
}

AgentOutcome DeleteJob(SqliteConnection& c, const std::string& schema, Arguments& a) {
    const std::string id = JobId(c, schema, a);
    if (id.empty()) return MissingJob(a);
    // Rows referring to the job are removed before the job row itself.
    for (const char* t : {"sysjobsteps", "sysjobschedules", "sysjobservers", "sysjobs"})
        c.RunNative("DELETE FROM " + Table(schema, t) + " WHERE job_id = ?", {Value(id)});
    return {};
}

AgentOutcome AddJob(SqliteConnection& c, const std::string& schema, Arguments& a) {
    const std::string name = Arg(a, "@job_name").Text();
    // A missing, NULL or empty @job_name all give empty text here and are refused.
    if (name.empty()) return Refuse(14234, "The specified '@job_name' is invalid.");
    if (!c.RunNative("SELECT 1 FROM " + Table(schema, "sysjobs") + " WHERE name = ?", {Value(name)})
             .rows.empty())
        return Refuse(14261, "The specified @job_name ('" + name + "') already exists.");
    // The category is found by name, defaulting to the row MsdbTables inserts; an unknown name is
    // refused before any id is made.
    const std::string category = Arg(a, "@category_name", Value("[Uncategorized (Local)]")).Text();
    QueryResult cat =
        c.RunNative("SELECT category_id FROM " + Table(schema, "syscategories") + " WHERE name = ?",
                    {Value(category)});
    if (cat.rows.empty())
        return Refuse(14234,
                      "The specified '@category_name' is invalid (valid values are returned by "
                      "sp_help_category).");
    // A fresh id is generated here, even when @job_id was passed.
    const std::string id = NewJobId();
    c.RunNative(
        "INSERT INTO " + Table(schema, "sysjobs") +
            " (job_id, originating_server, name, enabled, description, start_step_id, category_id, "
            "owner_login_name, notify_level_eventlog, notify_level_email, notify_level_netsend, "
            "notify_level_page, delete_level, date_created, date_modified) "
            "VALUES (?, '(local)', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Value(id), Value(name), Arg(a, "@enabled", Value(1)), Arg(a, "@description"),
         Arg(a, "@start_step_id", Value(1)), cat.rows[0][0], Arg(a, "@owner_login_name"),
         Arg(a, "@notify_level_eventlog", Value(2)), Arg(a, "@notify_level_email", Value(0)),
         Arg(a, "@notify_level_netsend", Value(0)), Arg(a, "@notify_level_page", Value(0)),
         Arg(a, "@delete_level", Value(0)), Value(Now()), Value(Now())});
    // Writes the new id back so the caller can return it as the @job_id output.
    a["@job_id"] = Value(id);
    return {};
}

AgentOutcome AddJobStep(SqliteConnection& c, const std::string& schema, Arguments& a) {
    const std::string id = JobId(c, schema, a);
    if (id.empty()) return MissingJob(a);
    // Subsystem is matched in upper case and defaults to TSQL; only TSQL and CMDEXEC are taken.
    const std::string subsystem = ToUpperAscii(Arg(a, "@subsystem", Value("TSQL")).Text());
    if (subsystem != "TSQL" && subsystem != "CMDEXEC")
        return Refuse(14234, "The specified '@subsystem' is invalid.");
    Value step = Arg(a, "@step_id");
    // Without @step_id the next number is one past the job's highest step: steps 1 and 2 give 3,
    // no steps give 1.
    if (step.IsNull())
        step = c.RunNative("SELECT IFNULL(MAX(step_id), 0) + 1 FROM " +
                               Table(schema, "sysjobsteps") + " WHERE job_id = ?",
                           {Value(id)})
                   .rows[0][0];
    // An existing (job, step) pair is refused with 14262 before the insert would hit the primary
    // key.
    if (!c.RunNative(
              "SELECT 1 FROM " + Table(schema, "sysjobsteps") + " WHERE job_id = ? AND step_id = ?",
              {Value(id), step})
             .rows.empty())
        return Refuse(14262, "The specified @step_id ('" + step.Text() + "') already exists.");
    c.RunNative(
        "INSERT INTO " + Table(schema, "sysjobsteps") +
            " (job_id, step_id, step_name, subsystem, command, flags, cmdexec_success_code, "
            "on_success_action, on_success_step_id, on_fail_action, on_fail_step_id, server, "
            "database_name, database_user_name, retry_attempts, retry_interval, output_file_name) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Value(id), step, Arg(a, "@step_name"), Value(subsystem), Arg(a, "@command"),
         Arg(a, "@flags", Value(0)), Arg(a, "@cmdexec_success_code", Value(0)),
         Arg(a, "@on_success_action", Value(1)), Arg(a, "@on_success_step_id", Value(0)),
         Arg(a, "@on_fail_action", Value(2)), Arg(a, "@on_fail_step_id", Value(0)),
         Arg(a, "@server"), Arg(a, "@database_name"), Arg(a, "@database_user_name"),
         Arg(a, "@retry_attempts", Value(0)), Arg(a, "@retry_interval", Value(0)),
         Arg(a, "@output_file_name")});
    return {};
}

// Finds the job by @job_id or its current @job_name before any rename, then runs one UPDATE per
// parameter passed, each also setting date_modified; with none passed the job is unchanged and
// success is returned.
AgentOutcome UpdateJob(SqliteConnection& c, const std::string& schema, Arguments& a) {
    const std::string id = JobId(c, schema, a);
    if (id.empty()) return MissingJob(a);
    static const std::pair<const char*, const char*> columns[] = {
        {"@new_name", "name"},
        {"@enabled", "enabled"},
        {"@description", "description"},
        {"@start_step_id", "start_step_id"},
        {"@owner_login_name", "owner_login_name"},
        {"@notify_level_eventlog", "notify_level_eventlog"},
        {"@notify_level_email", "notify_level_email"},
        {"@notify_level_netsend", "notify_level_netsend"},
        {"@notify_level_page", "notify_level_page"},
        {"@delete_level", "delete_level"}};
    for (auto [parameter, column] : columns)
        if (Given(a, parameter))
            c.RunNative("UPDATE " + Table(schema, "sysjobs") + " SET " + column +
                            " = ?, date_modified = ? WHERE job_id = ?",
                        {a.at(parameter), Value(Now()), Value(id)});
    return {};
}

AgentOutcome AddJobSchedule(SqliteConnection& c, const std::string& schema, Arguments& a) {
    const std::string id = JobId(c, schema, a);
    if (id.empty()) return MissingJob(a);
    // @freq_type defaults to 1 and must be one of the seven values named in the message; 2, for
    // example, is refused with 14266.
    const long long type = Arg(a, "@freq_type", Value(1)).Whole();
    if (type != 1 && type != 4 && type != 8 && type != 16 && type != 32 && type != 64 &&
        type != 128)
        return Refuse(14266,
                      "The specified '@freq_type' is invalid (valid values are: 0x1, 0x4, 0x8, "
                      "0x10, 0x20, 0x40, 0x80).");
    c.RunNative(
        "INSERT INTO " + Table(schema, "sysjobschedules") +
            " (job_id, name, enabled, freq_type, freq_interval, freq_subday_type, "
            "freq_subday_interval, "
            "freq_relative_interval, freq_recurrence_factor, active_start_date, active_end_date, "
            "active_start_time, active_end_time, date_created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?)",
        {Value(id), Arg(a, "@name"), Arg(a, "@enabled", Value(1)), Value(type),
         Arg(a, "@freq_interval", Value(0)), Arg(a, "@freq_subday_type", Value(0)),
         Arg(a, "@freq_subday_interval", Value(0)), Arg(a, "@freq_relative_interval", Value(0)),
         Arg(a, "@freq_recurrence_factor", Value(0)), Arg(a, "@active_start_date"),
         Arg(a, "@active_end_date", Value(99991231)), Arg(a, "@active_start_time", Value(0)),
         Arg(a, "@active_end_time", Value(235959)), Value(Now())});
    // schedule_id is an INTEGER PRIMARY KEY, so the handle's last insert rowid, read right after
    // the insert, is the new id; it is returned through @schedule_id.
    a["@schedule_id"] = Value(static_cast<long long>(sqlite3_last_insert_rowid(c.Handle())));
    return {};
}

AgentOutcome AddJobServer(SqliteConnection& c, const std::string& schema, Arguments& a) {
    const std::string id = JobId(c, schema, a);
    if (id.empty()) return MissingJob(a);
    // Only the local server is known: "(local)" or "local" in any case, defaulting to "(local)".
    const std::string server = Arg(a, "@server_name", Value("(local)")).Text();
    if (!EqualsNoCase(server, "(local)") && !EqualsNoCase(server, "local"))
        return Refuse(14234,
                      "The specified '@server_name' is invalid: only the local server is known.");
    // A job is targeted at most once, always with server_id 0.
    if (!c.RunNative("SELECT 1 FROM " + Table(schema, "sysjobservers") + " WHERE job_id = ?",
                     {Value(id)})
             .rows.empty())
        return Refuse(14269, "Job '" + id + "' is already targeted at server '(local)'.");
    c.RunNative(
        "INSERT INTO " + Table(schema, "sysjobservers") + " (job_id, server_id) VALUES (?, 0)",
        {Value(id)});
    return {};
}

const std::map<std::string, AgentProcedure>& AgentProcedures() {
    // Built once on first use; keys are lower case to match the ToLowerAscii lookups below.
    static const std::map<std::string, AgentProcedure> procedures = {
        {"sp_add_category", {{"@class", "@type", "@name"}, AddCategory}},
        {"sp_delete_job",
         {{"@job_id", "@job_name", "@originating_server", "@delete_history",
           "@delete_unused_schedule"},
          DeleteJob}},
        {"sp_add_job",
         {{"@job_name", "@enabled", "@description", "@start_step_id", "@category_name",
           "@category_id", "@owner_login_name", "@notify_level_eventlog", "@notify_level_email",
           "@notify_level_netsend", "@notify_level_page", "@notify_email_operator_name",
           "@notify_netsend_operator_name", "@notify_page_operator_name", "@delete_level",
           "@job_id", "@originating_server"},
          AddJob}},
        {"sp_add_jobstep",
         {{"@job_id",
           "@job_name",
           "@step_id",
           "@step_name",
           "@subsystem",
           "@command",
           "@additional_parameters",
           "@cmdexec_success_code",
           "@on_success_action",
           "@on_success_step_id",
           "@on_fail_action",
           "@on_fail_step_id",
           "@server",
           "@database_name",
           "@database_user_name",
           "@retry_attempts",
           "@retry_interval",
           "@os_run_priority",
           "@output_file_name",
           "@flags"},
          AddJobStep}},
        {"sp_update_job",
         {{"@job_id", "@job_name", "@new_name", "@enabled", "@description", "@start_step_id",
           "@category_name", "@owner_login_name", "@notify_level_eventlog", "@notify_level_email",
           "@notify_level_netsend", "@notify_level_page", "@delete_level"},
          UpdateJob}},
        {"sp_add_jobschedule",
         {{"@job_id", "@job_name", "@name", "@enabled", "@freq_type", "@freq_interval",
           "@freq_subday_type", "@freq_subday_interval", "@freq_relative_interval",
           "@freq_recurrence_factor", "@active_start_date", "@active_end_date",
           "@active_start_time", "@active_end_time", "@schedule_id"},
          AddJobSchedule}},
        {"sp_add_jobserver", {{"@job_id", "@job_name", "@server_name"}, AddJobServer}},
    };
    return procedures;
}

}  // namespace

const std::vector<std::string>* AgentProcedureParameters(const std::string& name) {
    // The name is matched without case; the pointer refers into the static table and stays valid
    // for the program's life, or is null for an unknown name.
    auto it = AgentProcedures().find(ToLowerAscii(name));
    return it == AgentProcedures().end() ? nullptr : &it->second.parameters;
}

AgentOutcome RunAgentProcedure(SqliteConnection& c, const std::string& schema,
                               const std::string& name, std::map<std::string, Value>& arguments) {
    const auto found = AgentProcedures().find(ToLowerAscii(name));
    // Callers must check the name with AgentProcedureParameters first; an unknown name here is an
    // assertion failure, not a user error.
    LUMO_ASSERT(found != AgentProcedures().end(),
                "only a procedure that AgentProcedureParameters knows is run: " + name);
    const AgentProcedure& p = found->second;
    // Argument names are compared exactly with the list, and all are checked before the body runs,
    // so a stray one throws before any row is written.
    for (const auto& [parameter, value] : arguments)
        if (std::find(p.parameters.begin(), p.parameters.end(), parameter) == p.parameters.end())
            throw LumoError(
                ErrorNumber::SyntaxError,
                parameter + " is not a parameter for procedure " + ToLowerAscii(name) + ".");
    return p.body(c, schema, arguments);
}

}  // namespace LumoBusiness63::Tsql
