/*
 * Dialog that picks a backup file and restores the database from it through RunRestore. Load
 * starts a 500 ms timer whose ticks swap the warning label between red and blue, and the dialog's
 * finished signal stops that timer. OnSelectFile keeps the last chosen file in dialogFile_ and
 * uses it as the next dialog's starting path.
 */
#include "LumoBusiness63/maintenance/frmRestore.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "LumoBusiness63/maintenance/RestoreDatabase.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"

namespace LumoBusiness63 {

namespace {
QString Q(const char* text) {
    return QString::fromUtf8(text);
}
// Style sheets the warning label alternates between on each tick.
const char* Red = "color: rgb(255, 0, 0); font-weight: bold;";
const char* Blue = "color: rgb(0, 0, 255); font-weight: bold;";
}  // namespace

frmRestore::frmRestore(QWidget* owner) : QDialog(owner) {
    setObjectName("frmRestore");
    setWindowTitle(Q(RestoreText::Caption));
    auto* grid = new QGridLayout(this);
    label1_ = new QLabel(Q(RestoreText::Warning), this);
    label1_->setObjectName("Label1");
    label1_->setStyleSheet(Red);
    label1_->setWordWrap(true);
    grid->addWidget(label1_, 0, 0, 1, 3);
    auto* label2 = new QLabel(Q("选择备份文件:"), this);
    label2->setObjectName("Label2");
    grid->addWidget(label2, 1, 0, 1, 3);
    txtFileName_ = new QLineEdit(this);
    txtFileName_->setObjectName("TxtFileName");
    txtFileName_->setMinimumWidth(320);
    grid->addWidget(txtFileName_, 2, 0, 1, 2);
    cmdSelFile_ = new QPushButton(QStringLiteral("..."), this);
    cmdSelFile_->setObjectName("CmdSelFile");
    grid->addWidget(cmdSelFile_, 2, 2);
    cmdOK_ = new QPushButton(Q("&O.确定"), this);
    cmdOK_->setObjectName("cmdOK");
    cmdCancel_ = new QPushButton(Q("&C.取消"), this);
    cmdCancel_->setObjectName("cmdCancel");
    grid->addWidget(cmdOK_, 3, 1);
    grid->addWidget(cmdCancel_, 3, 2);
    for (QPushButton* b : {cmdSelFile_, cmdOK_, cmdCancel_}) b->setAutoDefault(false);
    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    connect(timer1_, &QTimer::timeout, this, &frmRestore::OnTick);
    connect(cmdSelFile_, &QPushButton::clicked, this, &frmRestore::OnSelectFile);
    connect(cmdOK_, &QPushButton::clicked, this, &frmRestore::OnOK);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Stops the blinking once the dialog finishes, so the timer does not keep firing after the
    // dialog has returned.
    connect(this, &QDialog::finished, timer1_, &QTimer::stop);
}

void frmRestore::Load() {
    timer1_->setInterval(500);
    timer1_->start();
}

void frmRestore::OnTick() {
    // blue_ flips on each tick, so with the 500 ms interval the label changes colour twice a
    // second.
    blue_ = !blue_;
    label1_->setStyleSheet(blue_ ? Blue : Red);
}

void frmRestore::OnSelectFile() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.initialPath = dialogFile_;
    // A cancelled dialog leaves its previous file name.
    if (auto chosen = Ui().ChooseFile(request)) dialogFile_ = *chosen;
    // The box is rewritten with dialogFile_ even after a cancel, so text typed by hand is replaced
    // with the last chosen file.
    txtFileName_->setText(QString::fromStdString(dialogFile_));
}

void frmRestore::OnOK() {
    Steps at;
    try {
        at(1);
        SetBusyCursor(this, true);
        at(2);
        // The typed text is passed as is, with no empty check here; any exception from RunRestore
        // ends in the error box with the step reached.
        RunRestore(txtFileName_->text().toStdString());
        at(3);
        SetBusyCursor(this, false);
        Ui().Message(RestoreText::Succeeded, MessageIcon::Information, MessageButtons::OK,
                     DefaultButton::First, "提示");
    } catch (...) {
        SetBusyCursor(this, false);
        ShowErrorBox(RestoreText::Failed, "错误", at);
    }
}

}  // namespace LumoBusiness63
