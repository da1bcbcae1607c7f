/*
 * Test helpers for the bridge: a temporary server folder for each test, readers that turn query
 * results into text, a one-time registration of an echo procedure, a small Shop database built
 * through the dialect, and a backup-job script run as one transaction. ServerFolder makes a unique
 * directory and builds connection strings that point into it. BridgeTest owns one such folder and
 * opens every connection through it, so its databases are removed along with the folder. Rows
 * turns each record of a batch into strings and Scalar keeps only the first one; both write NULL
 * as the word "NULL". ScheduleBackup wraps BackupJobScript in the four commands it needs, all
 * inside one transaction.
 */
#include "BridgeFixture.h"

#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

#include <unistd.h>
#include <atomic>
#include <mutex>

namespace LumoBusiness63::Testing {

ServerFolder::ServerFolder() {
    // Shared by every ServerFolder in the process. The atomic post-increment hands out 0, 1, 2, …
    // even when fixtures are built from several threads, so two folders in one process never get
    // the same name.
    static std::atomic<int> counter{0};
    // The process id keeps concurrent test processes apart and the counter keeps folders within
    // one process apart, giving names such as lumo-bridge-4242-0 and then lumo-bridge-4242-1.
    path_ = std::filesystem::temp_directory_path() /
            ("lumo-bridge-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears anything left under the same name by an earlier process that had the same pid, so
    // each test starts with an empty folder.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ServerFolder::~ServerFolder() {
    std::error_code ignored;
    // Uses the error_code overload so a folder that is locked or already gone cannot make the
    // destructor throw.
    std::filesystem::remove_all(path_, ignored);
}

// For catalog "Shop" with create true, the result ends in ";Initial Catalog=Shop;Create=yes". With
// create false the Create part is left out entirely. The header makes create default to true.
std::string ServerFolder::ConnectionString(const std::string& catalog, bool create) const {
    return "Provider=SQLite;Data Source=" + path_.string() + ";Initial Catalog=" + catalog +
           (create ? ";Create=yes" : "");
}

// Runs the whole batch and reads only the record set that Execute returns. Statements that return
// nothing, such as CREATE or INSERT, leave the set closed and give an empty grid.
Grid Rows(Connection& connection, const std::string& sql) {
    Grid grid;
    auto rs = connection.Execute(sql);
    if (!rs->IsOpen()) return grid;
    for (; !rs->Eof(); rs->MoveNext()) {
        std::vector<std::string> row;
        for (int i = 0; i < rs->FieldCount(); ++i)
            row.push_back(rs->GetValue(i).IsNull() ? "NULL" : rs->GetValue(i).Text());
        grid.push_back(std::move(row));
    }
    return grid;
}

std::string Scalar(Connection& connection, const std::string& sql) {
    Grid grid = Rows(connection, sql);
    // Gives "<no rows>" both when there are no rows and when the first row has no columns. A
    // failed expectation then shows this marker instead of indexing past the end.
    return grid.empty() || grid[0].empty() ? "<no rows>" : grid[0][0];
}

namespace {

// bridge_Echo @Text, @Twice OUTPUT: an engine procedure for the tests of EXEC.
void RegisterEcho() {
    // The parameters are declared in the order @Text, then @Twice, and the lambda relies on that
    // order by using p[0] and p[1]. @Twice has room for 40 characters, twice the 20 allowed for
    // @Text.
    SqliteProcedures::Register({"bridge_Echo",
                                {{"@Text", DataType::VarChar, ParameterDirection::Input, 20, {}},
                                 {"@Twice", DataType::VarChar, ParameterDirection::Output, 40, {}}},
                                [](SqliteConnection& c, std::vector<Parameter>& p) {
                                    // Writes the output parameter as the input joined to itself,
                                    // so "ab" comes back as "abab".
                                    p[1].value = Value(p[0].value.Text() + p[0].value.Text());
                                    // Creates Echoed the first time it is needed, so the procedure
                                    // works in any fresh database. Each call then records its
                                    // input, which lets a test check that the body really ran.
                                    c.RunNative(
                                        "CREATE TABLE IF NOT EXISTS Echoed (Text varchar(20))");
                                    c.RunNative("INSERT INTO Echoed VALUES (?)", {p[0].value});
                                    // The empty QueryResult means the procedure returns no rows
                                    // and reports its result only through @Twice.
                                    return QueryResult{};
                                }});
}

}  // namespace

void BridgeTest::SetUp() {
    // The registry is global to the process, and SetUp runs once per test, so call_once keeps the
    // procedure from being registered a second time.
    static std::once_flag registered;
    std::call_once(registered, RegisterEcho);
    // Opens the default "Shop" catalog in this test's own folder; the connection string asks for
    // it to be created.
    db_ = Open();
    // One batch with statements split only by newlines. The rows differ in case, in trailing
    // blanks and in which columns are NULL: g002 has no Price, G003 leaves Goods_Name and Qty
    // unset, and two Sizes rows each have one NULL size.
    db_->Execute(
        "CREATE TABLE Goods (Goods_No varchar(20) NOT NULL PRIMARY KEY, Goods_Name varchar(50), "
        "Brand varchar(20), Price money, Qty int, CreateDate datetime)\n"
        "INSERT INTO Goods VALUES ('G001', 'Shirt', 'LM', 10.5, 3, '2024-03-01 00:00:00')\n"
        "INSERT INTO Goods VALUES ('g002', 'shirt ', 'MX', NULL, 5, '2024-02-28')\n"
        "INSERT INTO Goods (Goods_No, Brand, Price, CreateDate) VALUES ('G003', 'LM', 7, "
        "'2024-03-01 10:30:00')\n"
        "CREATE TABLE Sizes (Goods_No varchar(20) NOT NULL, ColorID varchar(10) NOT NULL, S1 int, "
        "S2 int)\n"
        "INSERT INTO Sizes VALUES ('G001', '01', 1, 2)\n"
        "INSERT INTO Sizes VALUES ('G001', '02', NULL, 4)\n"
        "INSERT INTO Sizes VALUES ('G003', '01', 4, NULL)");
}

std::shared_ptr<Connection> BridgeTest::Open(const std::string& catalog) {
    return Connection::Open(folder_.ConnectionString(catalog));
}

std::string BackupJobScript(const std::string& operatorName, const std::string& startDate) {
    // The 24-space indent is placed before each named argument of the job procedures. Lines end in
    // \r\n throughout.
    const std::string indent(24, ' ');
    // operatorName only ends up in a comment line. startDate is spliced into @active_start_date
    // without quotes, so it must be an eight-digit number such as the one ScheduleBackup's caller
    // passes.
    std::string s =
        "CREATE PROCEDURE BackupData AS \r\n-- By: " + operatorName +
        "\r\n--SERVER: SERVER\r\nBEGIN TRANSACTION\r\nDECLARE @JobID BINARY(16)\r\n"
        "DECLARE @ReturnCode INT\r\nSELECT @ReturnCode = 0\r\n"
        "IF (SELECT COUNT(*) FROM msdb.dbo.syscategories WHERE name = N'[Uncategorized (Local)]') "
        "< 1\r\n"
        "EXECUTE msdb.dbo.sp_add_category @name = N'[Uncategorized (Local)]'\r\n"
        "-- Delete the job with the same name (if it exists)\r\n"
        "SELECT @JobID = job_id From msdb.dbo.sysjobs WHERE (name = N'Backup by CorvaneSoft')\r\n"
        "IF (@JobID IS NOT NULL)\r\nBEGIN\r\n    -- Check if the job is a multi-server job\r\n"
        "    IF (EXISTS (SELECT * From msdb.dbo.sysjobservers WHERE (job_id=@JobID) AND (server_id "
        "<> 0)))\r\n"
        "    BEGIN\r\n        -- There is, so abort the script\r\n        GOTO "
        "QuitWithRollback\r\n    END\r\n"
        "ELSE\r\n    -- Delete the [local] job\r\n"
        "    EXECUTE msdb.dbo.sp_delete_job @job_name = N'Backup by CorvaneSoft'\r\n"
        "    SELECT @JobID = NULL\r\nEND\r\nBEGIN\r\n    -- Add the job\r\n"
        "    EXECUTE @ReturnCode = msdb.dbo.sp_add_job\r\n" +
        indent + "@job_id = @JobID OUTPUT ,\r\n" + indent +
        "@job_name = N'Backup by CorvaneSoft',\r\n" + indent + "@owner_login_name = NULL, \r\n" +
        indent + "@description = N'No description available.',\r\n" + indent +
        "@category_name = N'[Uncategorized (Local)]',\r\n" + indent + "@enabled = 1,\r\n" + indent +
        "@notify_level_email = 0,\r\n" + indent + "@notify_level_page = 0,\r\n" + indent +
        "@notify_level_netsend = 0,\r\n" + indent + "@notify_level_eventlog = 2,\r\n" + indent +
        "@delete_level= 0\r\n    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback\r\n"
        "    -- Add the job steps\r\n    EXECUTE @ReturnCode = msdb.dbo.sp_add_jobstep\r\n" +
        indent + "@job_id = @JobID,\r\n" + indent + "@step_id = 1,\r\n" + indent +
        "@step_name = N'Step 1',\r\n" + indent +
        "@command = N'BACKUP DATABASE  [Shop] TO DISK=N''D:\\x.bak'' WITH  DESCRIPTION=N''Backup "
        "by "
        "CorvaneSoft'',INIT,NOUNLOAD,NAME = N''Backup by "
        "CorvaneSoft'',SKIP,STATS=10,NOFORMAT',\r\n" +
        indent + "@database_name = N'master',\r\n" + indent + "@server = N'',\r\n" + indent +
        "@database_user_name = N'',\r\n" + indent + "@subsystem = N'TSQL',\r\n" + indent +
        "@cmdexec_success_code = 0,\r\n" + indent + "@flags = 0,\r\n" + indent +
        "@retry_attempts = 0,\r\n" + indent + "@retry_interval = 0,\r\n" + indent +
        "@output_file_name = N'',\r\n" + indent + "@on_success_step_id = 0,\r\n" + indent +
        "@on_success_action = 1,\r\n" + indent + "@on_fail_step_id = 0,\r\n" + indent +
        "@on_fail_action = 2\r\n"
        "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback \r\n"
        "    EXECUTE @ReturnCode = msdb.dbo.sp_update_job\r\n" +
        indent + "@job_id = @JobID,\r\n" + indent +
        "@start_step_id = 1\r\n"
        "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback\r\n"
        "    -- Add the job schedules\r\n    EXECUTE @ReturnCode = "
        "msdb.dbo.sp_add_jobschedule\r\n" +
        indent + "@job_id = @JobID,\r\n" + indent + "@name = N'Schedule(Backup)',\r\n" + indent +
        "@enabled = 1,\r\n@freq_type=4,\r\n@active_start_date = " + startDate +
        ",\r\n@active_start_time = 080500,\r\n@freq_interval=1,\r\n@freq_subday_type=1,\r\n"
        "@freq_subday_interval=0,\r\n@freq_relative_interval=0,\r\n@freq_recurrence_factor = 0,\r\n"
        "@active_end_date =99991231,\r\n@active_end_time = 235959\r\n"
        "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback\r\n"
        "    -- Add the Target Servers\r\n    EXECUTE @ReturnCode = msdb.dbo.sp_add_jobserver\r\n" +
        indent + "@job_id = @JobID,\r\n" + indent +
        "@server_name = N'(local)'\r\n"
        "    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback\r\nEND\r\n"
        "COMMIT TRANSACTION\r\nGoTo EndSave\r\nQuitWithRollback:\r\n"
        "IF (@@TRANCOUNT > 0) ROLLBACK TRANSACTION\r\nEndSave:\r\nRETURN\r\n";
    return s;
}

void ScheduleBackup(const std::shared_ptr<Connection>& db, const std::string& startDate) {
    db->BeginTrans();
    // Drops an existing BackupData before creating it again, so calling ScheduleBackup twice does
    // not fail on a duplicate procedure. The SET options travel in the same batch.
    db->Execute(
        "if exists (select * from sysobjects where id = object_id(N'[dbo].[BackupData]') and "
        "OBJECTPROPERTY(id, N'IsProcedure') = 1)  drop procedure [dbo].[BackupData]  "
        "SET QUOTED_IDENTIFIER  ON    SET ANSI_NULLS  ON");
    // Only creates the procedure; the job itself is added by the EXEC two steps below.
    db->Execute(BackupJobScript("001", startDate));
    db->Execute("SET QUOTED_IDENTIFIER  OFF    SET ANSI_NULLS  ON");
    // The nullptr means the caller does not ask for an affected-row count. The StoredProc option
    // makes the text a procedure name rather than a statement.
    db->Execute("BackupData", nullptr, CommandOption::StoredProc);
    // All four commands commit together, so a failure before this point leaves neither the
    // procedure nor the job behind.
    db->CommitTrans();
}

}  // namespace LumoBusiness63::Testing
