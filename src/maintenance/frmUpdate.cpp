/*
 * Dialog that upgrades the database after the user confirms and after a check that the update
 * package file exists under the application path. DatabaseUpgrade reports back through View
 * callbacks that show a status line and drive the progress bar, while repaint keeps the window
 * drawn during the run. The result message is built from the list of failed tool scripts. A
 * failure message starts with the number from LastApplied().
 */
#include "LumoBusiness63/maintenance/frmUpdate.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/maintenance/DatabaseUpgrade.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

frmUpdate::frmUpdate(QWidget* owner) : QDialog(owner) {
    setObjectName("frmUpdate");
    setWindowTitle(Q(UpdateText::Caption));
    auto* grid = new QGridLayout(this);
    auto* advice = new QLabel(Q(UpdateText::Advice), this);
    advice->setObjectName("Label1_1");
    advice->setStyleSheet("font-weight: bold;");
    grid->addWidget(advice, 0, 0, 1, 3);
    lblMsgText_ = new QLabel(Q(UpdateText::Building), this);
    lblMsgText_->setObjectName("LblMsgText");
    lblMsgText_->setStyleSheet("color: blue;");
    lblMsgText_->hide();
    grid->addWidget(lblMsgText_, 1, 0, 1, 3);
    cmdUpdate_ = new QPushButton(Q("&U.更新"), this);
    cmdUpdate_->setObjectName("CmdUpdate");
    // Update is the default button, so Enter starts the confirmation prompt.
    cmdUpdate_->setDefault(true);
    cmdExit_ = new QPushButton(Q("&X.退出"), this);
    cmdExit_->setObjectName("CmdExit");
    cmdExit_->setAutoDefault(false);
    grid->addWidget(cmdUpdate_, 2, 1);
    grid->addWidget(cmdExit_, 2, 2);
    pb_ = new QProgressBar(this);
    pb_->setObjectName("pb");
    pb_->hide();
    grid->addWidget(pb_, 3, 0, 1, 3);
    setMinimumWidth(420);
    connect(cmdUpdate_, &QPushButton::clicked, this, &frmUpdate::OnUpdate);
    connect(cmdExit_, &QPushButton::clicked, this, &QDialog::reject);
}

void frmUpdate::OnUpdate() {
    if (Ui().Message(UpdateText::Confirm, MessageIcon::Exclamation, MessageButtons::YesNo,
                     DefaultButton::Second, UpdateText::Warning) != MessageResult::Yes)
        return;
    if (!FileExists(Session().appPath + UpdateText::PackageFile)) {
        Ui().Message(UpdateText::PackageMissing, MessageIcon::Critical, MessageButtons::OK,
                     DefaultButton::First, UpdateText::PackageMissingTitle);
        return;
    }
    DatabaseUpgrade::View view;
    view.message = [this](const std::string& text) {
        lblMsgText_->setText(Q(text));
        lblMsgText_->show();
    };
    view.startProgress = [this](int maximum) {
        pb_->setMaximum(maximum);
        pb_->setValue(0);
        pb_->show();
    };
    // Each step adds one but never passes the maximum: with a maximum of 3, a fourth step leaves
    // the bar at 3.
    view.stepProgress = [this] { pb_->setValue(std::min(pb_->value() + 1, pb_->maximum())); };
    view.repaint = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // Created before the try so the catch can still read LastApplied().
    DatabaseUpgrade upgrade(view);
    Steps at;
    try {
        at(1);
        upgrade.Run();
        at(2);
        pb_->hide();
        lblMsgText_->hide();
        // Failed tool scripts do not count as a failed run; they only switch the message to the
        // exclamation icon.
        const bool failures = !upgrade.FailedToolScripts().empty();
        Ui().Message(UpgradeSucceededText(upgrade.FailedToolScripts(), Session().appPath),
                     failures ? MessageIcon::Exclamation : MessageIcon::Information,
                     MessageButtons::OK, DefaultButton::First, "提示");
    } catch (...) {
        pb_->hide();
        lblMsgText_->hide();
        ShowErrorBox(std::to_string(upgrade.LastApplied()) + " " + UpdateText::Failed, "错误", at);
    }
}

}  // namespace LumoBusiness63
