// The maintenance windows in the demo host: the entry panel's buttons call BackupData,
// RestoreData, UpdateData and ClearData; five scenarios take their pictures.
#include "MaintenanceEntries.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>

#include "DemoDatabase.h"
#include "DemoHost.h"
#include "EntryActions.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/maintenance/frmBackup.h"
#include "LumoBusiness63/maintenance/frmClearData.h"
#include "LumoBusiness63/maintenance/frmRestore.h"
#include "LumoBusiness63/maintenance/frmUpdate.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"

namespace LumoDemo {

using namespace LumoBusiness63;

namespace {

// Converts through QString::fromStdString, which reads the std::string as UTF-8, so the Chinese
// literals and file paths keep their characters.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Joins every message the scripted UI recorded, one per line, and gives "" when there were none.
// The scenarios compare this whole text, so one extra message fails the check.
std::string Messages(const ScriptedUi& ui) {
    std::string all;
    for (const auto& m : ui.Messages()) all += (all.empty() ? "" : "\n") + m.text;
    return all;
}

// A note below a window in a scenario's picture, as wide as the window.
std::unique_ptr<QLabel> Note(const std::string& text, int width) {
    auto note = std::make_unique<QLabel>(Q(text));
    note->setMargin(8);
    note->setWordWrap(true);
    note->setStyleSheet("background: white; font-family: monospace;");
    note->setFixedWidth(width);
    // The height is fixed from the wrapped text's height at this width, plus the margin on both
    // sides and 8 more pixels, so the stacked picture shows every line without scrolling.
    note->setFixedHeight(note->heightForWidth(width) + 2 * note->margin() + 8);
    return note;
}

// create_directories does nothing if the folder already exists, so each scenario can call this
// before every run.
std::filesystem::path BackupFolder(DemoHost& host) {
    const auto folder = host.DataFolder() / "backups";
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs the window of one entry method with a scripted UI; act works on the window, takes the
// picture and returns an error text or "".
template <class Form>
std::string WithWindow(DemoHost& host, const std::shared_ptr<ScriptedUi>& ui,
                       void (Business::*entry)(), std::function<std::string(Form&)> act) {
    // The scripted UI is installed before the entry method runs and the previous one is restored
    // after it returns, so every message box the window raises goes to ui. The default error
    // remains only if no Form ever becomes modal.
    host.ApplySession();
    std::string error = "the window did not open";
    const auto previous = SetUi(ui);
    WhenModal<Form>([&](Form& form) {
        error = act(form);
        // Rejecting the window ends its modal loop, so the entry method returns and the scenario
        // goes on.
        form.reject();
    });
    (host.Library().*entry)();
    SetUi(previous);
    return error;
}

std::string BackupNow(DemoHost& host, const std::string& png) {
    auto ui = std::make_shared<ScriptedUi>();
    return WithWindow<frmBackup>(host, ui, &Business::BackupData, [&](frmBackup& form) {
        // Option 0 is the immediate backup, as opposed to the scheduled one at option 1 in
        // BackupWeekly.
        form.OptBackup(0).setChecked(true);
        form.TxtFileName().setText(Q((BackupFolder(host) / "shop-now.bak").string()));
        form.CmdOK().click();
        if (Messages(*ui) != "备份成功!") return "the backup answered: " + Messages(*ui);
        return SaveScreenshot(form, png);
    });
}

std::string BackupWeekly(DemoHost& host, const std::string& png) {
    auto ui = std::make_shared<ScriptedUi>();
    return WithWindow<frmBackup>(host, ui, &Business::BackupData, [&](frmBackup& form) {
        form.OptBackup(1).setChecked(true);
        form.CmbBackupType().setCurrentIndex(1);
        form.TxtWeekly().setText("1");
        // Only days 0 and 3 are ticked, which the registration text calls Monday and Thursday.
        // Each other box is unticked, so earlier state cannot leak into the schedule.
        for (int day = 0; day < 7; ++day) form.ChkWeek(day).setChecked(day == 0 || day == 3);
        form.DTPStartTime().setTime(QTime(22, 30, 0));
        form.TxtFileName().setText(Q((BackupFolder(host) / "shop-weekly.bak").string()));
        form.CmdOK().click();
        if (Messages(*ui) != "备份成功!") return "the scheduled backup answered: " + Messages(*ui);
        // The job as the emulated msdb of the server folder lists it.
        auto msdb = Connection::Open("Provider=SQLite;Data Source=" + host.DataFolder().string() +
                                     ";Initial Catalog=msdb;Dialect=SQLite");
        // The job is read back from an msdb catalog that a separate SQLite connection opens on the
        // data folder, which shows what the scheduled backup stored there.
        auto jobs = msdb->Execute(
            "SELECT j.name, s.name, c.freq_type, c.freq_interval, c.freq_recurrence_factor, "
            "c.active_start_time, "
            "t.command FROM sysjobs j JOIN sysjobschedules c ON c.job_id = j.job_id "
            "JOIN sysjobsteps t ON t.job_id = j.job_id JOIN sysjobschedules s ON s.job_id = "
            "j.job_id");
        std::string listing = "msdb.dbo.sysjobs:\n";
        for (; !jobs->Eof(); jobs->MoveNext())
            listing +=
                jobs->GetValue(0).Text() + " / " + jobs->GetValue(1).Text() +
                "\nfreq_type=" + jobs->GetValue(2).Text() +
                " (每周) freq_interval=" + jobs->GetValue(3).Text() +
                " (星期一 2 + 星期四 16)\nfreq_recurrence_factor=" + jobs->GetValue(4).Text() +
                " active_start_time=" + jobs->GetValue(5).Text() +
                "\nstep 1: " + jobs->GetValue(6).Text() + "\n";
        // The listing goes under the window as a note of the same width, and both are saved as one
        // picture.
        auto note = Note(listing, form.width());
        return SaveStacked(form, *note, png);
    });
}

std::string Restore(DemoHost& host, const std::string& png) {
    const std::string file = (BackupFolder(host) / "shop-restore.bak").string();
    // A backup is written first, so the file to restore exists. WITH INIT overwrites it on each
    // run instead of appending.
    Session().Db().Execute("BACKUP DATABASE [Shop] TO DISK=N'" + file + "' WITH INIT");
    auto ui = std::make_shared<ScriptedUi>();
    return WithWindow<frmRestore>(host, ui, &Business::RestoreData, [&](frmRestore& form) {
        form.TxtFileName().setText(Q(file));
        form.CmdOK().click();
        if (Messages(*ui) != "数据恢复成功!") return "the restore answered: " + Messages(*ui);
        return SaveScreenshot(form, png);
    });
}

std::string Upgrade(DemoHost& host, const std::string& png) {
    host.ApplySession();
    // Back to the demo database's level 5, so that the scenario can run again.
    Connection& db = Session().Db();
    // Removing update entries above 5 and the zero entry, the Member table and the MemberPoints
    // option puts the database back at level 5, so the package's scripts run again each time.
    db.Execute("DELETE FROM UpDateLog WHERE UpDateID > 5 OR UpDateID = 0");
    db.Execute("IF EXISTS (SELECT * FROM SysObjects WHERE Name = 'Member') DROP TABLE Member");
    db.Execute("DELETE FROM Options WHERE Name = 'MemberPoints'");
    DemoData::WriteSampleUpgradePackage(host.AppFolder() + "UpdateDB.MDB");
    auto ui = std::make_shared<ScriptedUi>();
    // Answers Yes to the first question the upgrade window asks.
    ui->AnswerNext(MessageResult::Yes);
    return WithWindow<frmUpdate>(host, ui, &Business::UpdateData, [&](frmUpdate& form) {
        form.CmdUpdate().click();
        std::string note = "消息: " + Messages(*ui) + "\n\nUpDateLog:\n";
        auto log =
            Session().Db().Execute("SELECT UpDateID, UpDateUser FROM UpDateLog ORDER BY UpDateID");
        for (; !log->Eof(); log->MoveNext())
            note += "  " + log->GetValue(0).Text() + "  " + log->GetValue(1).Text() + "\n";
        auto members = Session().Db().Execute("SELECT COUNT(*) FROM Member");
        note += "Member: " + members->GetValue(0).Text() + " 行";
        // Exactly two messages are expected, the second being the success text. Any other count
        // fails the scenario.
        if (ui->Messages().size() != 2 || ui->Messages()[1].text != "更新成功!")
            return "the upgrade answered: " + Messages(*ui);
        auto picture = Note(note, form.width());
        return SaveStacked(form, *picture, png);
    });
}

std::string ClearTree(DemoHost& host, const std::string& png) {
    auto ui = std::make_shared<ScriptedUi>();
    return WithWindow<frmClearData>(host, ui, &Business::ClearData, [&](frmClearData& form) {
        QTreeWidgetItem* boxes = form.Node(9);
        // Wrapping the text in std::string lets the lambda's return type be deduced as
        // std::string, matching SaveScreenshot's return. A bare literal would deduce a pointer
        // type and conflict with it.
        if (!boxes) return std::string("the group 箱与标签 is not in the tree");
        boxes->setCheckState(0, Qt::Checked);
        return SaveScreenshot(form, png);
    });
}

// Runs during static initialization, so the entry actions and scenarios are registered before the
// host looks them up. The flag itself is never read.
const bool registered = [] {
    RegisterEntryAction("frmBackup", [](DemoHost& host) { host.Library().BackupData(); });
    RegisterEntryAction("frmRestore", [](DemoHost& host) { host.Library().RestoreData(); });
    RegisterEntryAction("frmUpdate", [](DemoHost& host) {
        // The sample package, unless the application folder holds one already.
        if (!std::filesystem::exists(host.AppFolder() + "UpdateDB.MDB"))
            DemoData::WriteSampleUpgradePackage(host.AppFolder() + "UpdateDB.MDB");
        host.Library().UpdateData();
    });
    RegisterEntryAction("frmClearData", [](DemoHost& host) { host.Library().ClearData(); });
    RegisterScenario({"backup-now",
                      "backup now of the demo database into build/demo-database/backups",
                      BackupNow});
    RegisterScenario({"backup-weekly",
                      "weekly scheduled backup (Monday and Thursday 22:30) and its job in msdb",
                      BackupWeekly});
    RegisterScenario(
        {"restore", "restore of the demo database from a backup just written", Restore});
    RegisterScenario({"upgrade",
                      "upgrade from level 5 with the sample package: scripts 6 and 7, 8 skipped",
                      Upgrade});
    RegisterScenario({"clear-tree",
                      "initialisation tree of edition 01 with the group 箱与标签 ticked",
                      ClearTree});
    return true;
}();

}  // namespace

void PrepareMaintenanceSettings(const std::filesystem::path& dataFolder) {
    // An unset or empty QORM_REGISTRY gets a generated file. A path already named there is left
    // alone.
    if (const char* registry = std::getenv("QORM_REGISTRY"); !registry || !*registry) {
        const auto file = dataFolder / "registry.reg";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::string folder = dataFolder.string();
        std::string escaped;
        // Escapes backslashes and quotes as .reg string values need them. For example, C:\data
        // becomes C:\\data.
        for (char c : folder)
            escaped += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
        // The file starts with a UTF-8 byte-order mark and uses CRLF line ends throughout.
        out << "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
            << "[HKEY_LOCAL_MACHINE\\Software\\QORM\\CNString]\r\n"
            << "\"DataSource\"=\"" << escaped << "\"\r\n"
            << "\"Catalog\"=\"Shop\"\r\n"
            << "\"LoginMode\"=\"windows\"\r\n";
        setenv("QORM_REGISTRY", file.string().c_str(), 1);
    }
    if (const char* tool = std::getenv("LUMO_OSQL"); !tool || !*tool) {
        // Looks two folders up from the application's folder for the query tool of the build. The
        // path is normalized and exported only when the file exists.
        const auto built = std::filesystem::path(QApplication::applicationDirPath().toStdString()) /
                           "../../tools/osql/osql";
        if (std::filesystem::exists(built))
            setenv("LUMO_OSQL", built.lexically_normal().string().c_str(), 1);
    }
}

}  // namespace LumoDemo
