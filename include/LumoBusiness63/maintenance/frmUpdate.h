#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace LumoBusiness63 {

//! The upgrade window ("数据库升级"): "&U.更新" asks, checks that the package is there and runs
//! the upgrade (DatabaseUpgrade.h) with its progress on the window.
class frmUpdate : public QDialog {
    Q_OBJECT
  public:
    explicit frmUpdate(QWidget* owner = nullptr);
    void Load() {}

    QPushButton& CmdUpdate() { return *cmdUpdate_; }
    QPushButton& CmdExit() { return *cmdExit_; }
    QLabel& LblMsgText() { return *lblMsgText_; }
    QProgressBar& Pb() { return *pb_; }

  private:
    void OnUpdate();

    QPushButton* cmdUpdate_;
    QPushButton* cmdExit_;
    QLabel* lblMsgText_;
    QProgressBar* pb_;
};

}  // namespace LumoBusiness63
