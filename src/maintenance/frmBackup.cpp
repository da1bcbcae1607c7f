/*
 * Builds a dialog that sets up either a one-off backup or a scheduled one with daily, weekly or
 * monthly timing, then hands the choice to RunBackup. The constructor only builds widgets, so Load
 * must run next. Load fills the combo boxes through SetControls, reads saved options from
 * Setting.ini in the application path, and pushes them into the widgets through SetOptions.
 * Options() reads the widgets back into a BackupOptions value. OnOK checks the file name, passes
 * those options with catalog_ and settingsFile_ to RunBackup, and reports the outcome. The
 * backup-type combo index chooses which of the three frequency frames is visible.
 */
#include "LumoBusiness63/maintenance/frmBackup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"
#include "UpDown.h"

namespace LumoBusiness63 {

namespace {

// Converts std::string and UTF-8 C strings to QString for widget captions and messages.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// Converts between the application's DateTime and Qt date and time types; FromQDate builds a
// DateTime from the date parts only, so no time of day is carried over.
QDate ToQDate(const DateTime& d) {
    return QDate(d.Year(), d.Month(), d.Day());
}
QTime ToQTime(const DateTime& t) {
    return QTime(t.Hour(), t.Minute(), t.Second());
}
DateTime FromQDate(const QDate& d) {
    return DateTime::FromParts(d.year(), d.month(), d.day());
}

// Creates an interval text box that starts at "1", the lowest value any of the WithUpDown limits
// below allow.
QLineEdit* CountBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(QStringLiteral("1"), parent);
    box->setObjectName(name);
    return box;
}

QLabel* Text(const char* text, QWidget* parent) {
    return new QLabel(Q(text), parent);
}

}  // namespace

frmBackup::frmBackup(QWidget* owner) : QDialog(owner) {
    setObjectName("frmBackup");
    setWindowTitle(Q(BackupText::Caption));
    auto* outer = new QVBoxLayout(this);
    sstab1_ = new QTabWidget(this);
    sstab1_->setObjectName("SSTab1");
    outer->addWidget(sstab1_);
    auto* page = new QWidget(sstab1_);
    sstab1_->addTab(page, Q("备份方式"));
    auto* form = new QVBoxLayout(page);

    optBackup_[0] = new QRadioButton(Q("立即备份"), page);
    optBackup_[0]->setObjectName("OptBackup0");
    optBackup_[0]->setChecked(true);
    form->addWidget(optBackup_[0]);
    auto* label1 = new QLabel(Q("立即备份将把当前数据库备份到服务器上所指定的文件"), page);
    label1->setObjectName("Label1");
    label1->setStyleSheet("color: blue; font-weight: bold;");
    form->addWidget(label1);
    optBackup_[1] = new QRadioButton(Q("定时备份"), page);
    optBackup_[1]->setObjectName("OptBackup1");
    form->addWidget(optBackup_[1]);

    auto* typeRow = new QHBoxLayout;
    auto* lblType = Text("定时备份方式:", page);
    lblType->setObjectName("LblBackupType");
    typeRow->addWidget(lblType);
    cmbBackupType_ = new QComboBox(page);
    cmbBackupType_->setObjectName("CmbBackupType");
    typeRow->addWidget(cmbBackupType_);
    typeRow->addWidget(Text("开始时间:", page));
    dtpStartTime_ = new QTimeEdit(page);
    dtpStartTime_->setObjectName("DTPStartTime");
    dtpStartTime_->setDisplayFormat("HH:mm:ss");
    typeRow->addWidget(dtpStartTime_);
    typeRow->addStretch();
    form->addLayout(typeRow);

    // The three frequency frames share one place; one is visible at a time.
    auto* frames = new QWidget(page);
    auto* frameStack = new QGridLayout(frames);
    frameStack->setContentsMargins(0, 0, 0, 0);
    const char* frameCaptions[] = {"按日定时备份", "按周定时备份", "按月定时备份"};
    // Frame k is shown when the backup-type combo is at index k, so the frame order here must
    // follow the item order that BackupTypeItems gives the combo.
    for (int k = 0; k < 3; ++k) {
        fraBackupType_[static_cast<std::size_t>(k)] = new QGroupBox(Q(frameCaptions[k]), frames);
        fraBackupType_[static_cast<std::size_t>(k)]->setObjectName(
            QString("FraBackupType%1").arg(k));
        frameStack->addWidget(fraBackupType_[static_cast<std::size_t>(k)], 0, 0);
    }
    {
        auto* row = new QHBoxLayout(fraBackupType_[0]);
        txtDaily_ = CountBox("TxtDaily", fraBackupType_[0]);
        row->addWidget(Text("每", fraBackupType_[0]));
        // WithUpDown receives the limits 1 and 365 for the day interval; the weekly interval gets
        // 1 to 52, the month intervals 1 to 99 and the day number 1 to 31.
        row->addWidget(WithUpDown(txtDaily_, "UpDown1", 1, 365, fraBackupType_[0]));
        row->addWidget(Text("天", fraBackupType_[0]));
        row->addStretch();
    }
    {
        auto* grid = new QGridLayout(fraBackupType_[1]);
        txtWeekly_ = CountBox("TxtWeekly", fraBackupType_[1]);
        auto* row = new QHBoxLayout;
        row->addWidget(Text("每", fraBackupType_[1]));
        row->addWidget(WithUpDown(txtWeekly_, "UpDown2", 1, 52, fraBackupType_[1]));
        row->addWidget(Text("星期的:", fraBackupType_[1]));
        row->addStretch();
        grid->addLayout(row, 0, 0, 1, 4);
        // Seven day boxes sit four to a row under the interval row: index i goes to grid row 1 + i
        // / 4, column i % 4, so i = 5 lands in row 2, column 1. Each box keeps its WeekDayValues
        // entry as the Tag property, and Options and SetOptions map the same index to weekDays.
        for (int i = 0; i < 7; ++i) {
            auto* box =
                new QCheckBox(Q(WeekDayItems()[static_cast<std::size_t>(i)]), fraBackupType_[1]);
            box->setObjectName(QString("ChkWeek%1").arg(i));
            box->setProperty("Tag", WeekDayValues()[static_cast<std::size_t>(i)]);
            chkWeek_[static_cast<std::size_t>(i)] = box;
            grid->addWidget(box, 1 + i / 4, i % 4);
        }
    }
    {
        auto* grid = new QGridLayout(fraBackupType_[2]);
        // The two radio buttons choose the monthly mode: optMonth_[0] pairs a month interval with
        // a day number, while optMonth_[1] pairs a month interval with the CmbWeekSN and CmbWeek
        // selections. Options stores which one is checked as monthMode 0 or 1.
        optMonth_[0] = new QRadioButton(Q("每"), fraBackupType_[2]);
        optMonth_[0]->setObjectName("OptMonth0");
        optMonth_[0]->setChecked(true);
        txtMonths1_ = CountBox("TxtMonths1", fraBackupType_[2]);
        txtDaySN_ = CountBox("TxtDaySN", fraBackupType_[2]);
        auto* row0 = new QHBoxLayout;
        row0->addWidget(optMonth_[0]);
        row0->addWidget(WithUpDown(txtMonths1_, "UpDown4", 1, 99, fraBackupType_[2]));
        row0->addWidget(Text("月的第", fraBackupType_[2]));
        row0->addWidget(WithUpDown(txtDaySN_, "UpDown3", 1, 31, fraBackupType_[2]));
        row0->addWidget(Text("天", fraBackupType_[2]));
        row0->addStretch();
        grid->addLayout(row0, 0, 0);
        optMonth_[1] = new QRadioButton(Q("每"), fraBackupType_[2]);
        optMonth_[1]->setObjectName("OptMonth1");
        txtMonths2_ = CountBox("TxtMonths2", fraBackupType_[2]);
        cmbWeekSN_ = new QComboBox(fraBackupType_[2]);
        cmbWeekSN_->setObjectName("CmbWeekSN");
        cmbWeek_ = new QComboBox(fraBackupType_[2]);
        cmbWeek_->setObjectName("CmbWeek");
        auto* row1 = new QHBoxLayout;
        row1->addWidget(optMonth_[1]);
        row1->addWidget(WithUpDown(txtMonths2_, "UpDown5", 1, 99, fraBackupType_[2]));
        row1->addWidget(Text("月的第", fraBackupType_[2]));
        row1->addWidget(cmbWeekSN_);
        row1->addWidget(cmbWeek_);
        row1->addStretch();
        grid->addLayout(row1, 1, 0);
    }
    form->addWidget(frames);

    frame1_ = new QGroupBox(Q("高级选项"), page);
    frame1_->setObjectName("Frame1");
    {
        auto* row = new QHBoxLayout(frame1_);
        auto* lblStart = Text("开始日期:", frame1_);
        lblStart->setObjectName("LblStartDate");
        row->addWidget(lblStart);
        // Both date pickers are created first so the end-date picker can be placed after its check
        // box; the toggled connection below enables it only while the box is checked.
        for (int i = 0; i < 2; ++i) {
            auto* picker = new QDateEdit(frame1_);
            picker->setObjectName(QString("DTPDate%1").arg(i));
            picker->setDisplayFormat("yyyy-MM-dd");
            picker->setCalendarPopup(true);
            dtpDate_[static_cast<std::size_t>(i)] = picker;
        }
        row->addWidget(dtpDate_[0]);
        chkEndDate_ = new QCheckBox(Q("结束日期:"), frame1_);
        chkEndDate_->setObjectName("ChkEndDate");
        row->addWidget(chkEndDate_);
        row->addWidget(dtpDate_[1]);
        row->addStretch();
    }
    form->addWidget(frame1_);

    auto* fileRow = new QHBoxLayout;
    auto* label2 = Text("备份文件名:", page);
    label2->setObjectName("Label2");
    fileRow->addWidget(label2);
    txtFileName_ = new QLineEdit(page);
    txtFileName_->setObjectName("TxtFileName");
    fileRow->addWidget(txtFileName_);
    form->addLayout(fileRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK_ = new QPushButton(Q("&O.确定"), this);
    cmdOK_->setObjectName("cmdOK");
    cmdCancel_ = new QPushButton(Q("&C.取消"), this);
    cmdCancel_->setObjectName("cmdCancel");
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    outer->addLayout(buttons);
    // With auto-default off, neither button becomes the default when it gets focus, so Enter in
    // the file name box does not trigger OK.
    cmdOK_->setAutoDefault(false);
    cmdCancel_->setAutoDefault(false);

    connect(cmbBackupType_, &QComboBox::currentIndexChanged, this, &frmBackup::OnBackupTypeChanged);
    connect(chkEndDate_, &QCheckBox::toggled, dtpDate_[1], &QWidget::setEnabled);
    connect(cmdOK_, &QPushButton::clicked, this, &frmBackup::OnOK);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The combo has no items yet, so index -1 matches no frame and all three frequency frames
    // start hidden until SetControls fills the combo.
    OnBackupTypeChanged(-1);
}

// Clears each combo before filling it so repeated calls do not duplicate items; the at(n) markers
// record the step reached for the error trail. Clearing cmbBackupType_ emits currentIndexChanged
// with -1, which hides every frame. The first added item then becomes current at index 0, which
// shows the first frame.
void frmBackup::SetControls() {
    WithTrail("SetControls", [&](Steps& at) {
        at(1);
        cmbBackupType_->clear();
        for (const std::string& item : BackupTypeItems()) cmbBackupType_->addItem(Q(item));
        at(2);
        cmbWeekSN_->clear();
        for (const std::string& item : WeekSNItems()) cmbWeekSN_->addItem(Q(item));
        at(3);
        cmbWeek_->clear();
        for (const std::string& item : WeekDayItems()) cmbWeek_->addItem(Q(item));
    });
}

void frmBackup::Load() {
    Steps at;
    const DateTime now = DateTime::Now();
    // Defaults are built before the try so the catch below still has a complete BackupOptions to
    // show when any step fails.
    BackupOptions options = BackupOptions::Defaults(now);
    try {
        at(1);
        // The settings path and a fresh catalog are kept for OnOK, which passes both to RunBackup.
        settingsFile_ = Session().appPath + "Setting.ini";
        catalog_ = BackupCatalog();
        at(2);
        SetControls();
        at(3);
        LoadOption(options, settingsFile_, now);
        SetOptions(options);
    } catch (...) {
        // The window opens with what was applied before the failure.
        SetOptions(options);
        ShowErrorBox(BackupText::LoadFailed, "Form_Load", at);
    }
}

// The start time takes today's date combined with the chosen time of day, because the time picker
// carries no date. Interval boxes are copied as raw text with no numeric check here, and a combo
// index can be -1 when its combo is empty.
BackupOptions frmBackup::Options() const {
    BackupOptions o;
    o.fileName = txtFileName_->text().toStdString();
    o.scheduled = optBackup_[1]->isChecked();
    o.backupType = cmbBackupType_->currentIndex();
    const QTime t = dtpStartTime_->time();
    const QDate today = QDate::currentDate();
    o.startTime = DateTime::FromParts(today.year(), today.month(), today.day(), t.hour(),
                                      t.minute(), t.second());
    o.daily = txtDaily_->text().toStdString();
    o.weekly = txtWeekly_->text().toStdString();
    for (std::size_t i = 0; i < chkWeek_.size(); ++i) o.weekDays[i] = chkWeek_[i]->isChecked();
    o.monthMode = optMonth_[1]->isChecked() ? 1 : 0;
    o.months1 = txtMonths1_->text().toStdString();
    o.daySN = txtDaySN_->text().toStdString();
    o.months2 = txtMonths2_->text().toStdString();
    o.weekSN = cmbWeekSN_->currentIndex();
    o.week = cmbWeek_->currentIndex();
    o.startDate = FromQDate(dtpDate_[0]->date());
    o.endDate = FromQDate(dtpDate_[1]->date());
    o.endDateEnabled = chkEndDate_->isChecked();
    return o;
}

void frmBackup::SetOptions(const BackupOptions& o) {
    txtFileName_->setText(Q(o.fileName));
    optBackup_[o.scheduled ? 1 : 0]->setChecked(true);
    cmbBackupType_->setCurrentIndex(o.backupType);
    // setCurrentIndex emits no signal when the index is unchanged, so the frames are refreshed
    // here directly. The call uses the index the combo actually accepted rather than o.backupType.
    OnBackupTypeChanged(cmbBackupType_->currentIndex());
    dtpStartTime_->setTime(ToQTime(o.startTime));
    txtDaily_->setText(Q(o.daily));
    txtWeekly_->setText(Q(o.weekly));
    for (std::size_t i = 0; i < chkWeek_.size(); ++i) chkWeek_[i]->setChecked(o.weekDays[i]);
    // Any monthMode other than 1 selects the first monthly mode.
    optMonth_[o.monthMode == 1 ? 1 : 0]->setChecked(true);
    txtMonths1_->setText(Q(o.months1));
    txtDaySN_->setText(Q(o.daySN));
    txtMonths2_->setText(Q(o.months2));
    cmbWeekSN_->setCurrentIndex(o.weekSN);
    cmbWeek_->setCurrentIndex(o.week);
    dtpDate_[0]->setDate(ToQDate(o.startDate));
    dtpDate_[1]->setDate(ToQDate(o.endDate));
    chkEndDate_->setChecked(o.endDateEnabled);
    // Set directly because toggled fires only when the check state changes; otherwise the picker's
    // enabled state would not follow a value that is already current.
    dtpDate_[1]->setEnabled(o.endDateEnabled);
}

void frmBackup::OnBackupTypeChanged(int index) {
    for (int k = 0; k < 3; ++k) fraBackupType_[static_cast<std::size_t>(k)]->setVisible(k == index);
    if (index >= 0) frame1_->setEnabled(true);
}

void frmBackup::OnOK() {
    // A blank or whitespace-only name is refused before any work starts, and focus returns to the
    // box.
    if (txtFileName_->text().trimmed().isEmpty()) {
        Ui().Message(BackupText::NoFileName, MessageIcon::Critical, MessageButtons::OK,
                     DefaultButton::First, BackupText::ErrorTitle);
        txtFileName_->setFocus();
        return;
    }
    Steps at;
    try {
        at(1);
        SetBusyCursor(this, true);
        at(2);
        // Options() is read at call time, so the backup uses exactly what the widgets show; the
        // dialog stays open after a success.
        RunBackup(Options(), catalog_, settingsFile_);
        at(3);
        SetBusyCursor(this, false);
        Ui().Message(BackupText::Succeeded, MessageIcon::Information, MessageButtons::OK,
                     DefaultButton::First, BackupText::InfoTitle);
    } catch (...) {
        // The busy cursor is reset first so the message boxes below appear with the normal cursor.
        SetBusyCursor(this, false);
        const LumoError error = PendingError(std::current_exception());
        const std::string file = txtFileName_->text().toStdString();
        // A syntax error whose description contains the typed file name is reported as a bad file
        // name, and focus returns to the box. Any other failure goes to the generic error box with
        // the step reached.
        if (error.Number() == ErrorNumber::SyntaxError &&
            error.Description().find(file) != std::string::npos) {
            Ui().Message(BackupText::BadFileName, MessageIcon::Critical, MessageButtons::OK,
                         DefaultButton::First, BackupText::ErrorTitle);
            txtFileName_->setFocus();
            return;
        }
        ShowErrorBox(BackupText::Failed, BackupText::ErrorTitle, at);
    }
}

}  // namespace LumoBusiness63
