// The backup and restore windows offscreen, answered through the scripted UI service.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/maintenance/MaintenanceWindows.h"
#include "LumoBusiness63/maintenance/frmBackup.h"
#include "LumoBusiness63/maintenance/frmRestore.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/widgets/WhenModal.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/FailureSweep.h"

using namespace LumoBusiness63;
using LumoTest::MaintenanceTest;

using BackupWindow = MaintenanceTest;

// Blanks alone must count as no name: exactly one Critical error appears.
TEST_F(BackupWindow, EmptyFileNameIsRefusedBeforeAnythingIsSaved) {
    frmBackup form;
    form.Load();
    form.TxtFileName().setText("   ");
    form.CmdOK().click();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "请选择备份的文件名!");
    EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(ui->Messages()[0].title, "错误");
    // Setting.ini is still absent, so the name is checked before any option is written.
    EXPECT_FALSE(std::filesystem::exists(AppPath() + "Setting.ini"));
}

TEST_F(BackupWindow, BackupNowSucceedsAndKeepsTheOptions) {
    frmBackup form;
    form.Load();
    // The catalog is read from the registry file that the fixture writes in SetUp.
    EXPECT_EQ(form.Catalog(), "Shop");
    EXPECT_EQ(form.CmbBackupType().count(), 3);
    EXPECT_EQ(form.CmbWeekSN().itemText(4).toStdString(), "最后一个");
    EXPECT_EQ(form.CmbWeek().currentIndex(), 1);
    EXPECT_TRUE(form.OptBackup(0).isChecked());
    const std::string file = appFolder.File("now.bak");
    form.TxtFileName().setText(QString::fromStdString(file));
    form.CmdOK().click();
    EXPECT_EQ(MessageTexts(), "备份成功!");
    EXPECT_TRUE(std::filesystem::exists(file));
    // The chosen name is stored under BackupFile in section Backup of Setting.ini.
    EXPECT_EQ(ReadIni("BackupFile", "Backup", AppPath() + "Setting.ini"), file);
    // The busy state must be released once the backup has ended.
    EXPECT_FALSE(ui->Busy());
}

TEST_F(BackupWindow, FileInMissingFolderAsksForAnotherName) {
    frmBackup form;
    form.Load();
    form.TxtFileName().setText(QString::fromStdString(appFolder.File("missing/x.bak")));
    form.CmdOK().click();
    // Saving the options comes first, so a failed backup still leaves the name in Setting.ini.
    EXPECT_EQ(MessageTexts(), "备份文件名不正确，请重新设置！");
    // The options were saved before the backup failed.
    EXPECT_EQ(ReadIni("BackupFile", "Backup", AppPath() + "Setting.ini"),
              appFolder.File("missing/x.bak"));
}

TEST_F(BackupWindow, FrequencyTypeShowsItsFrameAndEndDateEnablesItsPicker) {
    frmBackup form;
    form.Load();
    // Shown first because isVisible is false for every child of a hidden window, which would hide
    // the frame differences.
    form.show();
    // The order 2, 1, 0 changes the index at every step, so index 0, the one Load sets, is tested
    // after a real change.
    for (int k : {2, 1, 0}) {
        form.CmbBackupType().setCurrentIndex(k);
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(form.FraBackupType(f).isVisible(), f == k) << k << " " << f;
        EXPECT_TRUE(form.Frame1().isEnabled());
    }
    // The end-date picker stays disabled until ChkEndDate is ticked.
    EXPECT_FALSE(form.DTPDate(1).isEnabled());
    form.ChkEndDate().setChecked(true);
    EXPECT_TRUE(form.DTPDate(1).isEnabled());
}

TEST_F(BackupWindow, UnreadableOptionsShowTheLoadErrorAndKeepWhatWasRead) {
    WriteIni("/srv/x.bak", "BackupFile", "Backup", AppPath() + "Setting.ini");
    // The file name is readable, but the Daily value "zz" cannot be read, so Load fails partway.
    WriteIni("zz", "Daily", "Backup", AppPath() + "Setting.ini");
    frmBackup form;
    form.Load();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "Form_Load");
    // rfind at position 0 checks that the message starts with the prefix; details may follow it.
    EXPECT_EQ(ui->Messages()[0].text.rfind("程序错误,请重试!", 0), 0u);
    // Load keeps what it set before the error: the file name, and the frequency type still at
    // index 0.
    EXPECT_EQ(form.TxtFileName().text().toStdString(), "/srv/x.bak");
    EXPECT_EQ(form.CmbBackupType().currentIndex(), 0);
}

TEST_F(BackupWindow, ScheduledBackupThroughTheWindow) {
    frmBackup form;
    form.Load();
    form.TxtFileName().setText(QString::fromStdString(appFolder.File("job.bak")));
    // Option 1 makes the backup a scheduled job rather than a backup run now.
    form.OptBackup(1).setChecked(true);
    form.CmbBackupType().setCurrentIndex(2);
    form.OptMonth(1).setChecked(true);
    form.CmbWeekSN().setCurrentIndex(2);
    form.CmdOK().click();
    EXPECT_EQ(MessageTexts(), "备份成功!");
    // The job's schedule goes to an msdb catalog in the same server folder as Shop.
    auto msdb = Connection::Open("Provider=SQLite;Data Source=" + folder.Path().string() +
                                 ";Initial Catalog=msdb;Dialect=SQLite");
    auto schedule = msdb->Execute("SELECT freq_type, freq_relative_interval FROM sysjobschedules");
    ASSERT_FALSE(schedule->Eof());
    // These are the values stored for monthly option 1 with index 2 chosen in CmbWeekSN.
    EXPECT_EQ(schedule->GetValue(0).Whole(), 32);
    EXPECT_EQ(schedule->GetValue(1).Whole(), 4);
    // Reopened, the window shows the monthly option 1 again.
    frmBackup again;
    again.Load();
    // The kind of backup comes back as option 0, while the frequency choices are read back as they
    // were saved.
    EXPECT_TRUE(again.OptBackup(0).isChecked()) << "the kind of backup is not kept";
    EXPECT_EQ(again.CmbBackupType().currentIndex(), 2);
    EXPECT_TRUE(again.OptMonth(1).isChecked());
    EXPECT_EQ(again.CmbWeekSN().currentIndex(), 2);
}

TEST_F(BackupWindow, EachMaintenanceEntryOpensItsWindow) {
    // Registers the windows so the Business entries can create them.
    RegisterMaintenanceWindows();
    Session().softType = "01";
    const std::pair<void (Business::*)(), const char*> entries[] = {
        {&Business::BackupData, "frmBackup"},
        {&Business::RestoreData, "frmRestore"},
        {&Business::UpdateData, "frmUpdate"},
        {&Business::ClearData, "frmClearData"}};
    for (auto [entry, window] : entries) {
        SCOPED_TRACE(window);
        std::string shown;
        // Runs when a QDialog is shown modally: it records the dialog's objectName and rejects it,
        // so the entry returns without doing any work.
        LumoBusiness63::WhenModal<QDialog>([&](QDialog& form) {
            shown = form.objectName().toStdString();
            form.reject();
        });
        // Assigned again after Business is built, so the entry runs on the fixture's connection.
        auto keep = connection;
        {
            Business business;
            Session().connection = keep;
            (business.*entry)();
        }
        EXPECT_EQ(shown, window);
        // An empty message list means the window opened without an error.
        EXPECT_TRUE(ui->Messages().empty()) << MessageTexts();
    }
}

using RestoreWindow = MaintenanceTest;

TEST_F(RestoreWindow, WarningBlinksBlueThenRed) {
    frmRestore form;
    form.Load();
    // Load starts the timer with a 500 ms period.
    EXPECT_EQ(form.Timer1().interval(), 500);
    EXPECT_TRUE(form.Timer1().isActive());
    const QColor red = form.Label1().palette().color(QPalette::WindowText);
    // Polishing before each read makes the palette show any change the tick handler made.
    form.Label1().ensurePolished();
    // Emitting the timeout signal directly runs the tick at once, so the test never waits on the
    // timer.
    QMetaObject::invokeMethod(&form.Timer1(), "timeout");
    form.Label1().ensurePolished();
    EXPECT_EQ(form.Label1().palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QMetaObject::invokeMethod(&form.Timer1(), "timeout");
    form.Label1().ensurePolished();
    // The second tick turns the text red again, so the colour alternates on every tick.
    EXPECT_EQ(form.Label1().palette().color(QPalette::WindowText), QColor(255, 0, 0));
    (void)red;
}

TEST_F(RestoreWindow, CancelledFileDialogKeepsThePreviousChoice) {
    frmRestore form;
    // ChooseNext scripts the next file dialog's answer; nullopt acts as Cancel.
    ui->ChooseNext(std::string("/srv/a.bak"));
    form.CmdSelFile().click();
    EXPECT_EQ(form.TxtFileName().text().toStdString(), "/srv/a.bak");
    form.TxtFileName().setText("typed");
    ui->ChooseNext(std::nullopt);
    form.CmdSelFile().click();
    // Cancel brings back the last chosen file and drops the text typed after it.
    EXPECT_EQ(form.TxtFileName().text().toStdString(), "/srv/a.bak");
}

TEST_F(RestoreWindow, RefusedFileSaysSoAndGoodFileRestores) {
    const std::string bad = appFolder.File("bad.bak");
    std::ofstream(bad) << "not a backup";
    // A dump of the database taken before the restore attempt, to compare with the one taken
    // after.
    const std::string before = LumoTest::DatabaseDump(*native);
    frmRestore form;
    form.Load();
    form.TxtFileName().setText(QString::fromStdString(bad));
    form.CmdOK().click();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.rfind("恢复数据失败,请重试!", 0), 0u);
    EXPECT_EQ(ui->Messages()[0].title, "错误");
    EXPECT_EQ(LumoTest::DumpDifference(before, LumoTest::DatabaseDump(*native)), "");

    const std::string good = appFolder.File("good.bak");
    // A real backup through the connection; deleting the customers afterwards gives the restore
    // something to bring back.
    connection->Execute("BACKUP DATABASE [Shop] TO DISK=N'" + good + "' WITH INIT");
    connection->Execute("DELETE FROM Customer");
    // Clears the recorded messages so MessageTexts holds only the second attempt.
    ui->Clear();
    form.TxtFileName().setText(QString::fromStdString(good));
    form.CmdOK().click();
    EXPECT_EQ(MessageTexts(), "数据恢复成功!");
    EXPECT_GT(connection->Execute("SELECT COUNT(*) FROM Customer")->GetValue(0).Whole(), 0);
}
