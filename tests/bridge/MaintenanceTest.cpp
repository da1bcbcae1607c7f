// BACKUP and RESTORE, procedures created by statement, and the SQL Server Agent procedures that
// the scheduled backup's job script calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BridgeFixture.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::Testing {
namespace {

class Maintenance : public BridgeTest {
  protected:
    // Builds the statement in the same form the scheduled job step stores (see the sysjobsteps
    // expectation below); options replaces INIT, for example with NOINIT.
    std::string Backup(const std::string& file, const std::string& options = "INIT") {
        return "BACKUP DATABASE  [Shop] TO DISK=N'" + file +
               "' WITH  DESCRIPTION=N'Backup by CorvaneSoft'," + options +
               ",NOUNLOAD,NAME = N'Backup by CorvaneSoft',SKIP,STATS=10,NOFORMAT";
    }
    // An absolute path inside the test's server folder.
    std::string BakFile(const char* name) const { return (folder_.Path() / name).string(); }
    //! The work fails with the server's error of that number.
    template <typename Work>
    void ExpectServerError(int native, Work work) {
        // Passes only when work throws a LumoError whose description holds "(native error N)"; if
        // nothing is thrown a failure is recorded, and other exception types leave the test.
        try {
            work();
            ADD_FAILURE() << "no error " << native;
        } catch (const LumoError& e) {
            EXPECT_NE(e.Description().find("(native error " + std::to_string(native) + ")"),
                      std::string::npos)
                << e.Description();
        }
    }
};

TEST_F(Maintenance, BackupThenRestoreBringsTheDatabaseBack) {
    db_->Execute(Backup(BakFile("shop.bak")));
    db_->Execute("DELETE FROM Goods WHERE Goods_No <> 'G001'");
    // The Shop session is dropped before the restore replaces Shop from the Master session.
    db_ = nullptr;
    auto master = Open("Master");
    master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("shop.bak") +
                    "' WITH FILE=1,REPLACE");
    db_ = Open();
    // After the delete only G001 was left; the restore brings back the 3 rows the backup held.
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "3");
}

TEST_F(Maintenance, BackupToARelativePathStartsInTheServerFolder) {
    db_->Execute(Backup("relative.bak"));
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "relative.bak"));
}

TEST_F(Maintenance, RestoredDatabaseHoldsNoTraceOfTheBackupFile) {
    db_->Execute(Backup(BakFile("c.bak")));
    Open("Master")->Execute("RESTORE DATABASE Copy FROM DISK=N'" + BakFile("c.bak") +
                            "' WITH FILE=1");
    auto copy = Open("Copy");
    // The copy holds only the two user tables, with no table left over from the backup, and the
    // same goods as the source.
    EXPECT_EQ(Rows(*copy, "SELECT name FROM sysobjects WHERE xtype = 'U' ORDER BY name"),
              (Grid{{"Goods"}, {"Sizes"}}));
    EXPECT_EQ(Rows(*copy, "SELECT Goods_No FROM Goods ORDER BY Goods_No"),
              Rows(*db_, "SELECT Goods_No FROM Goods ORDER BY Goods_No"));
}

// Backup and restore run outside transactions only, whatever the transaction has done.
TEST_F(Maintenance, BackupAndRestoreInsideATransactionAreRefusedAtOnce) {
    // BeginTrans happens inside the lambda, so the transaction stays open after the refused
    // backup; the delete then runs in it, a second backup is also refused, and the rollback undoes
    // the delete.
    ExpectServerError(3021, [&] {
        db_->BeginTrans();
        db_->Execute(Backup(BakFile("t.bak")));
    });
    db_->Execute("DELETE FROM Goods WHERE Goods_No = 'G001'");
    ExpectServerError(3021, [&] { db_->Execute(Backup(BakFile("t.bak"))); });
    db_->RollbackTrans();
    // A transaction begun inside the batch is refused too and leaves none behind: no t.bak exists,
    // the count is still 3 and @@TRANCOUNT is 0.
    ExpectServerError(
        3021, [&] { db_->Execute("BEGIN TRANSACTION\n" + Backup(BakFile("t.bak")) + "\nCOMMIT"); });
    EXPECT_FALSE(std::filesystem::exists(BakFile("t.bak")));
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "3");
    EXPECT_EQ(Scalar(*db_, "SELECT @@TRANCOUNT"), "0");

    // Outside a transaction the backup succeeds, so the next refusal is down to Master's open
    // transaction alone.
    db_->Execute(Backup(BakFile("t.bak")));
    auto master = Open("Master");
    master->BeginTrans();
    ExpectServerError(3021, [&] {
        master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("t.bak") +
                        "' WITH FILE=1,REPLACE");
    });
}

// The backup window names a file that may be anything; a restore from a file that is not a
// backup of ours must leave the database as it is.
TEST_F(Maintenance, RestoreRefusesFilesThatAreNoBackupAndKeepsTheDatabase) {
    db_->Execute(Backup(BakFile("good.bak")));
    // Four non-backups: the good backup cut to half its size, an empty file, a line of text and an
    // ordinary database file of another name.
    const auto size = std::filesystem::file_size(BakFile("good.bak"));
    std::filesystem::copy_file(BakFile("good.bak"), BakFile("truncated.bak"));
    std::filesystem::resize_file(BakFile("truncated.bak"), size / 2);
    std::ofstream(BakFile("empty.bak")).close();
    std::ofstream(BakFile("text.bak")) << "BACKUP\n";
    Open("Foreign")->Execute("CREATE TABLE Notes (Text varchar(10))");
    std::filesystem::copy_file(folder_.Path() / "Foreign.db", BakFile("foreign.bak"));
    // Qty is set to 99 after the backup, so the snapshot differs from the backup and any partial
    // restore would show in the comparison.
    db_->Execute("UPDATE Goods SET Qty = 99 WHERE Goods_No = 'G001'");
    const Grid before = Rows(*db_, "SELECT * FROM Goods ORDER BY Goods_No");
    db_ = nullptr;

    auto master = Open("Master");
    for (const char* name : {"empty.bak", "truncated.bak", "text.bak", "foreign.bak"}) {
        SCOPED_TRACE(name);
        ExpectServerError(3241, [&] {
            master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile(name) +
                            "' WITH FILE=1,REPLACE");
        });
        // A new session reads Shop after each refused restore and must see the snapshot unchanged.
        EXPECT_EQ(Rows(*Open(), "SELECT * FROM Goods ORDER BY Goods_No"), before);
    }
    master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("good.bak") +
                    "' WITH FILE=1,REPLACE");
    // The good backup was taken before the update, so a successful restore shows Qty 3 again.
    EXPECT_EQ(Scalar(*Open(), "SELECT Qty FROM Goods WHERE Goods_No = 'G001'"), "3");
}

TEST_F(Maintenance, FailedBackupWithInitLeavesThePreviousBackupWhole) {
    db_->Execute(Backup(BakFile("keep.bak")));
    const auto size = std::filesystem::file_size(BakFile("keep.bak"));
    // 8192 bytes of 'x' under a database name, so the backup of Broken must fail.
    std::ofstream(folder_.Path() / "Broken.db") << std::string(8192, 'x');  // no database at all
    EXPECT_THROW(
        db_->Execute("BACKUP DATABASE [Broken] TO DISK=N'" + BakFile("keep.bak") + "' WITH INIT"),
        LumoError);
    // The earlier backup keeps its size, no name containing ".tmp" remains, and the restore below
    // proves keep.bak still holds Shop's 3 rows.
    EXPECT_EQ(std::filesystem::file_size(BakFile("keep.bak")), size);
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "left over: " << entry.path();
    db_->Execute("DELETE FROM Goods");
    db_ = nullptr;
    Open("Master")->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("keep.bak") +
                            "' WITH FILE=1,REPLACE");
    EXPECT_EQ(Scalar(*Open(), "SELECT COUNT(*) FROM Goods"), "3");
}

// Names longer than the file system takes are the caller's mistake, reported like any other.
TEST_F(Maintenance, OverlongNamesAreLumoErrors) {
    // A 5000-character name, a 300-character folder part, a restore source, a database name and a
    // Data Source path must each surface as LumoError.
    const std::string longName(5000, 'n');
    EXPECT_THROW(db_->Execute(Backup(BakFile(longName.c_str()))), LumoError);
    EXPECT_THROW(db_->Execute(Backup(BakFile((longName.substr(0, 300) + "/x.bak").c_str()))),
                 LumoError);
    EXPECT_THROW(Open("Master")->Execute("RESTORE DATABASE Shop FROM DISK=N'" + longName +
                                         "' WITH FILE=1,REPLACE"),
                 LumoError);
    EXPECT_THROW(Open(longName), LumoError);
    EXPECT_THROW(Connection::Open("Provider=SQLite;Data Source=" + folder_.Path().string() + "/" +
                                  longName + ";Initial Catalog=Shop"),
                 LumoError);
}

TEST_F(Maintenance, BackupToAMissingFolderNamesTheFile) {
    const std::string file = BakFile("missing/x.bak");
    try {
        // A missing folder is reported as SyntaxError with the full file name in the text.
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
    // NOINIT onto an existing file is refused; INIT then overwrites it.
    EXPECT_THROW(db_->Execute(Backup(BakFile("a.bak"), "NOINIT")), LumoError);
    db_->Execute(Backup(BakFile("a.bak"), "INIT"));
}

TEST_F(Maintenance, RestoreNeedsReplaceAndAnExistingFile) {
    db_->Execute(Backup(BakFile("b.bak")));
    auto master = Open("Master");
    // Restoring over the existing Shop needs REPLACE, a missing file fails even with REPLACE, and
    // a new database name such as Copy needs no REPLACE.
    EXPECT_THROW(
        master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("b.bak") + "' WITH FILE=1"),
        LumoError);
    EXPECT_THROW(master->Execute("RESTORE DATABASE Shop FROM DISK=N'" + BakFile("none.bak") +
                                 "' WITH FILE=1,REPLACE"),
                 LumoError);
    master->Execute("RESTORE DATABASE Copy FROM DISK=N'" + BakFile("b.bak") + "' WITH FILE=1");
    EXPECT_EQ(Scalar(*Open("Copy"), "SELECT COUNT(*) FROM Goods"), "3");
}

// ---- the scheduled backup --------------------------------------------------------------------

TEST_F(Maintenance, ScheduledBackupLeavesOneJobReplacingTheEarlierOne) {
    // Scheduling twice leaves one job with the second call's schedule: daily (4, every 1),
    // starting 20240402 at 80500 and running to 99991231 235959, and one BackupData procedure.
    ScheduleBackup(db_, "20240301");
    ScheduleBackup(db_, "20240402");
    // A separate session shows only what the scheduling committed.
    auto fresh = Open();  // what is left after the transactions, seen from another session
    EXPECT_EQ(
        Rows(*fresh, "SELECT name, enabled, start_step_id, description FROM msdb.dbo.sysjobs"),
        (Grid{{"Backup by CorvaneSoft", "1", "1", "No description available."}}));
    EXPECT_EQ(Rows(*fresh, "SELECT s.step_name, s.command FROM msdb.dbo.sysjobsteps s"),
              (Grid{{"Step 1",
                     "BACKUP DATABASE  [Shop] TO DISK=N'D:\\x.bak' WITH  DESCRIPTION=N'Backup by "
                     "CorvaneSoft',INIT,NOUNLOAD,NAME = N'Backup by "
                     "CorvaneSoft',SKIP,STATS=10,NOFORMAT"}}));
    EXPECT_EQ(Rows(*fresh,
                   "SELECT freq_type, freq_interval, active_start_date, active_start_time, "
                   "active_end_date, "
                   "active_end_time FROM msdb.dbo.sysjobschedules"),
              (Grid{{"4", "1", "20240402", "80500", "99991231", "235959"}}));
    EXPECT_EQ(Scalar(*fresh, "SELECT COUNT(*) FROM msdb.dbo.sysjobservers WHERE server_id = 0"),
              "1");
    EXPECT_EQ(
        Scalar(*fresh, "SELECT COUNT(*) FROM sysobjects WHERE name = 'BackupData' AND xtype = 'P'"),
        "1");
}

TEST_F(Maintenance, RolledBackScheduleLeavesNoJob) {
    // Job script and procedure call share one transaction, so the rollback removes the job rows
    // and the procedure the script created.
    db_->BeginTrans();
    db_->Execute(BackupJobScript("001", "20240301"));
    db_->Execute("BackupData", nullptr, CommandOption::StoredProc);
    db_->RollbackTrans();
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM msdb.dbo.sysjobs"), "0");
    EXPECT_THROW(db_->Execute("BackupData"), LumoError)
        << "the procedure went with the transaction";
}

TEST_F(Maintenance, AgentErrorsReachTheCaller) {
    // The first job is created; the batch below repeats the name and must raise "already exists"
    // instead of letting its own @@ERROR check go on to the INSERT.
    db_->Execute("EXECUTE msdb.dbo.sp_add_job @job_name = N'Nightly'");
    try {
        db_->Execute(
            "DECLARE @rc int\nEXECUTE @rc = msdb.dbo.sp_add_job @job_name = N'Nightly'\n"
            "IF (@@ERROR <> 0 OR @rc <> 0) INSERT INTO Goods (Goods_No) VALUES ('seen')");
        FAIL() << "a second job of one name must be refused";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Description().find("already exists"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods WHERE Goods_No = 'seen'"), "0")
        << "the batch is undone";
    // A misspelled parameter and deleting a job that does not exist are errors too.
    EXPECT_THROW(db_->Execute("EXECUTE msdb.dbo.sp_add_job @job_nam = N'x'"), LumoError);
    EXPECT_THROW(db_->Execute("EXECUTE msdb.dbo.sp_delete_job @job_name = N'None'"), LumoError);
}

}  // namespace
}  // namespace LumoBusiness63::Testing
