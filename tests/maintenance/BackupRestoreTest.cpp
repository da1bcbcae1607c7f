// Backup options, backup now, the scheduled job and restore on the embedded engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/maintenance/BackupScript.h"
#include "LumoBusiness63/maintenance/RestoreDatabase.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/FailureSweep.h"

using namespace LumoBusiness63;
using LumoTest::MaintenanceTest;

namespace {

// A fixed clock of Friday 1 March 2024 08:05:00, so defaults and saved times compare exactly.
const DateTime Now = DateTime::FromParts(2024, 3, 1, 8, 5, 0);

class BackupOptionsTest : public MaintenanceTest {
  protected:
    // SaveOption, LoadOption and Store all use this file, in section Backup.
    std::string Settings() const { return AppPath() + "Setting.ini"; }
    // Writes one raw key so that LoadOption sees values the window would not save. WriteIni takes
    // the value first, then the key, section and file.
    void Store(const char* key, const std::string& value) {
        WriteIni(value, key, "Backup", Settings());
    }
};

}  // namespace

// Loads with a different clock (2030), so any field that came from the clock instead of the file
// would show up as a difference.
TEST_F(BackupOptionsTest, MonthlyOptionOneReadsBackAsSaved) {
    BackupOptions saved = BackupOptions::Defaults(Now);
    saved.fileName = "/srv/backup/shop.bak";
    saved.backupType = 2;
    saved.monthMode = 1;
    saved.months1 = "4";
    saved.months2 = "6";
    saved.weekSN = 4;
    saved.week = 0;
    saved.weekDays = {true, false, true, false, false, false, true};
    saved.startDate = DateTime::FromParts(2024, 4, 2);
    saved.endDate = DateTime::FromParts(2025, 1, 31);
    saved.endDateEnabled = true;
    SaveOption(saved, Settings());
    // Only the time of day is stored, as hh:mm:ss: 08:05:00 from Defaults(Now).
    EXPECT_EQ(ReadIni("StartTime", "Backup", Settings()), "08:05:00");
    // weekDays[6] is stored under key "6Week" as "1"; each key "<i>Week" follows the array index
    // i.
    EXPECT_EQ(ReadIni("6Week", "Backup", Settings()), "1");

    BackupOptions loaded;
    LoadOption(loaded, Settings(), DateTime::FromParts(2030, 1, 1, 12, 0, 0));
    EXPECT_EQ(loaded.fileName, saved.fileName);
    EXPECT_EQ(loaded.backupType, 2);
    EXPECT_EQ(loaded.monthMode, 1);
    EXPECT_EQ(loaded.months1, "4");
    EXPECT_EQ(loaded.months2, "6");
    EXPECT_EQ(loaded.weekSN, 4);
    EXPECT_EQ(loaded.week, 0);
    EXPECT_EQ(loaded.weekDays, saved.weekDays);
    // Only the time part is compared, since the file holds only the time.
    EXPECT_EQ(loaded.startTime.DateTimeText().substr(11), "08:05:00");
    EXPECT_EQ(loaded.startDate, saved.startDate);
    EXPECT_EQ(loaded.endDate, saved.endDate);
    EXPECT_TRUE(loaded.endDateEnabled);
    // Identical job scripts show that no field feeding the script was lost on the round trip.
    EXPECT_EQ(BackupJobScript(loaded, "Shop", "001"), BackupJobScript(saved, "Shop", "001"));
}

// With no file, each field falls back to the defaults for the given clock: daily every 1 day,
// starting at now, from today's date, with no end date.
TEST_F(BackupOptionsTest, NothingStoredGivesTheDefaults) {
    BackupOptions loaded;
    LoadOption(loaded, Settings(), Now);
    EXPECT_EQ(loaded.backupType, 0);
    EXPECT_EQ(loaded.daily, "1");
    EXPECT_EQ(loaded.week, 1);
    EXPECT_EQ(loaded.startTime, Now);
    EXPECT_EQ(loaded.startDate, Now.DatePart());
    EXPECT_FALSE(loaded.endDateEnabled);
}

// Values outside their conditions are passed over; values that cannot be converted end the
// loading, keeping what came before them.
TEST_F(BackupOptionsTest, LoadFailuresKeepWhatWasAppliedBefore) {
    Store("BackupFile", "/srv/a.bak");
    Store("BackupType", "1");
    Store("Daily", "0");  // 0 is not applied
    Store("Weekly", "3");
    Store("2Week", "1");
    // "x" cannot be converted, so LoadOption throws here. The keys read earlier stay applied and
    // the later ones are not read.
    Store("3Week", "x");
    Store("Months1", "5");
    BackupOptions loaded;
    // A try block instead of EXPECT_THROW lets the test check that the error's source names
    // LoadOption.
    try {
        LoadOption(loaded, Settings(), Now);
        FAIL() << "a weekday that is no number must end the loading";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Source().find("LoadOption"), std::string::npos);
    }
    EXPECT_EQ(loaded.fileName, "/srv/a.bak");
    EXPECT_EQ(loaded.backupType, 1);
    // Daily "0" was passed over, so the default "1" stays.
    EXPECT_EQ(loaded.daily, "1");
    EXPECT_EQ(loaded.weekly, "3");
    EXPECT_TRUE(loaded.weekDays[2]);
    EXPECT_EQ(loaded.months1, "1") << "read after the failure";

    // Resetting 3Week to "0" makes the type the only bad value. An out-of-range type and a
    // non-number type both throw, and both leave backupType at 0 even though the earlier load set
    // it to 1.
    for (const char* type : {"4", "abc"}) {
        SCOPED_TRACE(type);
        Store("3Week", "0");
        Store("BackupType", type);
        EXPECT_THROW(LoadOption(loaded, Settings(), Now), LumoError);
        EXPECT_EQ(loaded.backupType, 0);
    }
}

TEST_F(BackupOptionsTest, EndDateThatIsNoDateEndsTheLoadingQuietly) {
    Store("StartDate", "2024-05-05");
    Store("EndDate", "someday");
    Store("EndDateEnabled", "1");
    BackupOptions loaded;
    // Neither the stored start date nor the enabled flag is applied; both keep their defaults and
    // no error escapes.
    EXPECT_NO_THROW(LoadOption(loaded, Settings(), Now));
    EXPECT_EQ(loaded.startDate, Now.DatePart());
    EXPECT_FALSE(loaded.endDateEnabled);
}

// ---- on the embedded engine -------------------------------------------------------------------

namespace {

class EngineBackupTest : public MaintenanceTest {
  protected:
    // Backup files go into the application folder, not the engine's folder.
    std::string BackupFile(const std::string& name = "shop.bak") const {
        return appFolder.File(name);
    }
    long long GoodsCount() { return Scalar("SELECT COUNT(*) FROM Goods").Whole(); }
    // The options the window would hold for an immediate backup: the fixed-clock defaults with the
    // given file. RunBackup writes that file at once.
    BackupOptions Now(const std::string& file) {
        BackupOptions o = BackupOptions::Defaults(DateTime::FromParts(2024, 3, 1, 8, 5, 0));
        o.fileName = file;
        return o;
    }
};

}  // namespace

TEST_F(EngineBackupTest, BackupNowThenRestoreBringsTheDataBackToTheSessionConnection) {
    const long long goods = GoodsCount();
    ASSERT_GT(goods, 0);
    RunBackup(Now(BackupFile()), "Shop", AppPath() + "Setting.ini");
    // After RunBackup the session connection has no open transaction and a command timeout of
    // 3000.
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(connection->CommandTimeout(), 3000);
    ASSERT_TRUE(std::filesystem::exists(BackupFile()));

    // Emptying the tables gives the restore rows to bring back.
    connection->Execute("DELETE FROM GoodsColor");
    connection->Execute("DELETE FROM Goods");
    ASSERT_EQ(connection->Execute("SELECT COUNT(*) FROM Goods")->GetValue(0).Whole(), 0);
    RunRestore(BackupFile());
    // The host's connection stays open and reads the restored rows.
    EXPECT_EQ(connection->Execute("SELECT COUNT(*) FROM Goods")->GetValue(0).Whole(), goods);
    EXPECT_EQ(GoodsCount(), goods);
}

// A quote in the file name reaches the disk as that exact name, and restore reads the same file
// back.
TEST_F(EngineBackupTest, FileNameWithQuoteBacksUpThatFile) {
    RunBackup(Now(BackupFile("o'brien.bak")), "Shop", AppPath() + "Setting.ini");
    EXPECT_TRUE(std::filesystem::exists(BackupFile("o'brien.bak")));
    connection->Execute("DELETE FROM GoodsColor");
    RunRestore(BackupFile("o'brien.bak"));
    EXPECT_GT(Scalar("SELECT COUNT(*) FROM GoodsColor").Whole(), 0);
}

TEST_F(EngineBackupTest, DamagedBackupIsRefusedAndTheDatabaseStays) {
    RunBackup(Now(BackupFile()), "Shop", AppPath() + "Setting.ini");
    const auto size = std::filesystem::file_size(BackupFile());
    // Cutting the file to half its size makes it unreadable as a backup.
    std::filesystem::resize_file(BackupFile(), size / 2);
    connection->Execute("DELETE FROM GoodsColor");
    const std::string before = LumoTest::DatabaseDump(*native);
    EXPECT_THROW(RunRestore(BackupFile()), LumoError);
    // Dumps taken before and after the failed restore show no difference: the database is not
    // partly overwritten.
    EXPECT_EQ(LumoTest::DumpDifference(before, LumoTest::DatabaseDump(*native)), "");
}

// The file name's quote is doubled twice in the job script, so that the job's step is the plain
// backup statement of that very file.
TEST_F(EngineBackupTest, ScheduledBackupLeavesOneJobWhoseStepIsTheBackup) {
    BackupOptions o = Now(BackupFile("job o'k.bak"));
    o.scheduled = true;
    o.backupType = 1;
    // weekDays is indexed from Monday 0, so 0 and 4 are Monday and Friday. In the Agent's bits
    // (Sunday 1, Monday 2 and so on up to Saturday 64), they give 2 + 32.
    o.weekDays[0] = o.weekDays[4] = true;
    RunBackup(o, "Shop", AppPath() + "Setting.ini");
    // The second call replaces the job instead of adding one, so the join below has exactly one
    // row.
    RunBackup(o, "Shop", AppPath() + "Setting.ini");  // replaces the job
    EXPECT_FALSE(connection->InTransaction());
    auto msdb = Connection::Open("Provider=SQLite;Data Source=" + folder.Path().string() +
                                 ";Initial Catalog=msdb;Dialect=SQLite");
    auto jobs = msdb->Execute(
        "SELECT j.name, s.command, c.freq_type, c.freq_interval, c.active_start_time "
        "FROM sysjobs j JOIN sysjobsteps s ON s.job_id = j.job_id "
        "JOIN sysjobschedules c ON c.job_id = j.job_id");
    ASSERT_FALSE(jobs->Eof());
    EXPECT_EQ(jobs->GetValue(0).Text(), "Backup by CorvaneSoft");
    EXPECT_EQ(jobs->GetValue(1).Text(),
              GetBackupScript("Shop", BackupFile("job o'k.bak"), /*direct=*/true));
    // 8 is the weekly frequency, and 80500 is the 08:05:00 start time.
    EXPECT_EQ(jobs->GetValue(2).Whole(), 8);
    EXPECT_EQ(jobs->GetValue(3).Whole(), 2 + 32);
    EXPECT_EQ(jobs->GetValue(4).Whole(), 80500);
    jobs->MoveNext();
    EXPECT_TRUE(jobs->Eof()) << "one job only";
    EXPECT_FALSE(std::filesystem::exists(BackupFile("job o'k.bak"))) << "the job is only created";
}

// With login mode "sql", the user and password go into the string. An empty catalog falls back to
// the record's database, "Shop". With "windows", Integrated Security=SSPI replaces the user and
// password.
TEST(RestoreConnection, StringsFromTheRegistryValues) {
    RegistryConnection r{"SRV", "Shop", "sa", "secret", "sql"};
    EXPECT_EQ(BuildConnectString(r, "Master"),
              "Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;PassWord=secret;Initial "
              "Catalog=Master;"
              "Data Source=SRV");
    EXPECT_EQ(BuildConnectString(r, ""),
              "Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;PassWord=secret;Initial "
              "Catalog=Shop;"
              "Data Source=SRV");
    r.loginMode = "windows";
    EXPECT_EQ(BuildConnectString(r, "Master"),
              "Provider=SQLOLEDB;Integrated Security=SSPI;Persist Security Info=False;Initial "
              "Catalog=Master;"
              "Data Source=SRV");
}

// Inside the brackets, ] is doubled. Inside the N'...' literal, ' is doubled. Unlike
// GetBackupScript, the leading space of the file name is kept.
TEST(RestoreConnection, StatementBracketsTheCatalogAndDoublesQuotes) {
    EXPECT_EQ(RestoreStatement("Shop", "D:\\b.bak"),
              "RESTORE DATABASE [Shop] FROM DISK=N'D:\\b.bak' WITH FILE=1,REPLACE");
    EXPECT_EQ(RestoreStatement("S]p", " it's.bak"),
              "RESTORE DATABASE [S]]p] FROM DISK=N' it''s.bak' WITH FILE=1,REPLACE");
}

// "Windows" with a capital letter still selects integrated security, so the login mode is compared
// without regard to case.
TEST_F(EngineBackupTest, RegistryReadsWithLoginModeInAnyCase) {
    WriteRegistry("Shop", "SRV", "Windows", "sa", "pw");
    EXPECT_EQ(BuildConnectString("Master"),
              "Provider=SQLOLEDB;Integrated Security=SSPI;Persist Security Info=False;Initial "
              "Catalog=Master;"
              "Data Source=SRV");
    WriteRegistry("Shop", "SRV", "sql", "sa", "pw");
    EXPECT_EQ(
        BuildConnectString(""),
        "Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;PassWord=pw;Initial Catalog=Shop;"
        "Data Source=SRV");
}

// Master on a server folder of the embedded engine is the server itself; before, the connection
// failed with "Master.db does not exist".
TEST_F(EngineBackupTest, MasterOfAServerFolderOpens) {
    // Opening Master here must not create a Master.db file in the engine folder.
    auto server = OpenServerConnection(BuildConnectString("Master"));
    EXPECT_TRUE(server->IsOpen());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Master.db"));
}
