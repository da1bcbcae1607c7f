#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace LumoBusiness63 {

//! The restore window ("数据库恢复"): a blinking warning, the backup file and OK, which restores
//! the business database over a connection of its own (RestoreDatabase.h).
class frmRestore : public QDialog {
    Q_OBJECT
  public:
    explicit frmRestore(QWidget* owner = nullptr);

    //! Starts the warning's blinking (every 500 ms).
    void Load();

    QLabel& Label1() { return *label1_; }
    QLineEdit& TxtFileName() { return *txtFileName_; }
    QPushButton& CmdSelFile() { return *cmdSelFile_; }
    QPushButton& CmdOK() { return *cmdOK_; }
    QPushButton& CmdCancel() { return *cmdCancel_; }
    QTimer& Timer1() { return *timer1_; }

  private:
    void OnTick();
    void OnSelectFile();
    void OnOK();

    QLabel* label1_;
    QLineEdit* txtFileName_;
    QPushButton* cmdSelFile_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
    QTimer* timer1_;
    bool blue_ = false;
    std::string dialogFile_;
};

}  // namespace LumoBusiness63
