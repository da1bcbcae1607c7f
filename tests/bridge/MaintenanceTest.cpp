// BACKUP and RESTORE, procedures created by statement, and the SQL Server Agent procedures that
// the scheduled backup's job script calls.
#include <gtest/gtest.h>

#include <filesystem>

#include "BridgeFixture.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::Testing {
namespace {

class Maintenance : public BridgeTest {
protected:
    std::string Backup(const std::string& file, const std::string& options = "INIT") {
        return "BACKUP DATABASE  [Shop] TO DISK=N'" + file + "' WITH  DESCRIPTION=N'Backup by CorvaneSoft'," +
               options + ",NOUNLOAD,NAME = N'Backup by CorvaneSoft',SKIP,STATS=10,NOFORMAT";
    }
    std::string BakFile(const char* name) const { return (folder_.Path() / name).string(); }
};

TEST_F(Maintenance, BackupThenRestoreBringsTheDatabaseBack) {
    db_->Execute(Backup(BakFile("shop.bak")));
    db_->Execute("DELETE FROM Goods WHERE Goods_No <> 'G001'");
    db_ = nullptr;
    auto master = Open("Master");
    master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("shop.bak") + "' WITH FILE=1,REPLACE");
    db_ = Open();
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "3");
}

TEST_F(Maintenance, BackupInsideATransactionAndToARelativePath) {
    db_->BeginTrans();
    db_->Execute(Backup("relative.bak"));
    db_->CommitTrans();
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "relative.bak")) << "relative to the server folder";
}

TEST_F(Maintenance, BackupToAMissingFolderNamesTheFile) {
    const std::string file = BakFile("missing/x.bak");
    try {
        db_->Execute(Backup(file));
        FAIL() << "no error";
    } catch (const LumoError& e) {
        // The backup window tells a wrong file name by this number and the name in the text.
        EXPECT_EQ(e.Number(), ErrorNumber::SyntaxError);
        EXPECT_NE(e.Description().find(file), std::string::npos) << e.Description();
    }
}

TEST_F(Maintenance, BackupWithoutInitKeepsAnExistingFile) {
    db_->Execute(Backup(BakFile("a.bak")));
    EXPECT_THROW(db_->Execute(Backup(BakFile("a.bak"), "NOINIT")), LumoError);
    db_->Execute(Backup(BakFile("a.bak"), "INIT"));
}

TEST_F(Maintenance, RestoreNeedsReplaceAndAnExistingFile) {
    db_->Execute(Backup(BakFile("b.bak")));
    auto master = Open("Master");
    EXPECT_THROW(master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("b.bak") + "' WITH FILE=1"), LumoError);
    EXPECT_THROW(master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("none.bak") + "' WITH FILE=1,REPLACE"),
                 LumoError);
    master->Execute("RESTORE DATABASE Copy FROM DISK=N'" + BakFile("b.bak") + "' WITH FILE=1");
    EXPECT_EQ(Scalar(*Open("Copy"), "SELECT COUNT(*) FROM Goods"), "3");
}

// ---- the scheduled backup --------------------------------------------------------------------

TEST_F(Maintenance, ScheduledBackupLeavesOneJobReplacingTheEarlierOne) {
    ScheduleBackup(db_, "20240301");
    ScheduleBackup(db_, "20240402");
    auto fresh = Open();  // what is left after the transactions, seen from another session
    EXPECT_EQ(Rows(*fresh, "SELECT name, enabled, start_step_id, description FROM msdb.dbo.sysjobs"),
              (Grid{{"Backup by CorvaneSoft", "1", "1", "No description available."}}));
    EXPECT_EQ(Rows(*fresh, "SELECT s.step_name, s.command FROM msdb.dbo.sysjobsteps s"),
              (Grid{{"Step 1", "BACKUP DATABASE  [Shop] TO DISK=N'D:\\x.bak' WITH  DESCRIPTION=N'Backup by "
                               "CorvaneSoft',INIT,NOUNLOAD,NAME = N'Backup by CorvaneSoft',SKIP,STATS=10,NOFORMAT"}}));
    EXPECT_EQ(Rows(*fresh, "SELECT freq_type, freq_interval, active_start_date, active_start_time, active_end_date, "
                           "active_end_time FROM msdb.dbo.sysjobschedules"),
              (Grid{{"4", "1", "20240402", "80500", "99991231", "235959"}}));
    EXPECT_EQ(Scalar(*fresh, "SELECT COUNT(*) FROM msdb.dbo.sysjobservers WHERE server_id = 0"), "1");
    EXPECT_EQ(Scalar(*fresh, "SELECT COUNT(*) FROM sysobjects WHERE name = 'BackupData' AND xtype = 'P'"), "1");
}

TEST_F(Maintenance, RolledBackScheduleLeavesNoJob) {
    db_->BeginTrans();
    db_->Execute(BackupJobScript("001", "20240301"));
    db_->Execute("BackupData", nullptr, CommandOption::StoredProc);
    db_->RollbackTrans();
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM msdb.dbo.sysjobs"), "0");
    EXPECT_THROW(db_->Execute("BackupData"), LumoError) << "the procedure went with the transaction";
}

TEST_F(Maintenance, AgentErrorsReachTheCaller) {
    db_->Execute("EXECUTE msdb.dbo.sp_add_job @job_name = N'Nightly'");
    try {
        db_->Execute("DECLARE @rc int\nEXECUTE @rc = msdb.dbo.sp_add_job @job_name = N'Nightly'\n"
                     "IF (@@ERROR <> 0 OR @rc <> 0) INSERT INTO Goods (Goods_No) VALUES ('seen')");
        FAIL() << "a second job of one name must be refused";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Description().find("already exists"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods WHERE Goods_No = 'seen'"), "0") << "the batch is undone";
    EXPECT_THROW(db_->Execute("EXECUTE msdb.dbo.sp_add_job @job_nam = N'x'"), LumoError);
    EXPECT_THROW(db_->Execute("EXECUTE msdb.dbo.sp_delete_job @job_name = N'None'"), LumoError);
}

}  // namespace
}  // namespace LumoBusiness63::Testing
