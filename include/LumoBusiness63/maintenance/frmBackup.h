#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "LumoBusiness63/maintenance/BackupScript.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;

namespace LumoBusiness63 {

//! The backup window ("数据库备份"): backup now or a scheduled backup job, with the options of
//! "Setting.ini" section "Backup". The rules live in BackupScript.h; the window shows them.
//!     frmBackup form;
//!     form.Load();     // reads the settings file and the catalog, fills the controls
//!     form.exec();
class frmBackup : public QDialog {
    Q_OBJECT
  public:
    explicit frmBackup(QWidget* owner = nullptr);

    //! Forms the settings path, reads the catalog, fills the lists and applies the stored
    //! options. A failure shows "程序错误,请重试!" (title "Form_Load") and keeps what was set.
    void Load();
    //! The controls' values.
    BackupOptions Options() const;
    //! Puts the values into the controls.
    void SetOptions(const BackupOptions& options);
    const std::string& Catalog() const { return catalog_; }
    const std::string& SettingsFile() const { return settingsFile_; }

    QRadioButton& OptBackup(int index) { return *optBackup_[static_cast<std::size_t>(index)]; }
    QComboBox& CmbBackupType() { return *cmbBackupType_; }
    QTimeEdit& DTPStartTime() { return *dtpStartTime_; }
    QGroupBox& FraBackupType(int index) { return *fraBackupType_[static_cast<std::size_t>(index)]; }
    QLineEdit& TxtDaily() { return *txtDaily_; }
    QLineEdit& TxtWeekly() { return *txtWeekly_; }
    QCheckBox& ChkWeek(int index) { return *chkWeek_[static_cast<std::size_t>(index)]; }
    QRadioButton& OptMonth(int index) { return *optMonth_[static_cast<std::size_t>(index)]; }
    QLineEdit& TxtMonths1() { return *txtMonths1_; }
    QLineEdit& TxtDaySN() { return *txtDaySN_; }
    QLineEdit& TxtMonths2() { return *txtMonths2_; }
    QComboBox& CmbWeekSN() { return *cmbWeekSN_; }
    QComboBox& CmbWeek() { return *cmbWeek_; }
    QGroupBox& Frame1() { return *frame1_; }
    QDateEdit& DTPDate(int index) { return *dtpDate_[static_cast<std::size_t>(index)]; }
    QCheckBox& ChkEndDate() { return *chkEndDate_; }
    QLineEdit& TxtFileName() { return *txtFileName_; }
    QPushButton& CmdOK() { return *cmdOK_; }
    QPushButton& CmdCancel() { return *cmdCancel_; }

  private:
    void SetControls();
    void OnBackupTypeChanged(int index);
    void OnOK();

    std::string settingsFile_;
    std::string catalog_;
    QTabWidget* sstab1_;
    std::array<QRadioButton*, 2> optBackup_{};
    QComboBox* cmbBackupType_;
    QTimeEdit* dtpStartTime_;
    std::array<QGroupBox*, 3> fraBackupType_{};
    QLineEdit* txtDaily_;
    QLineEdit* txtWeekly_;
    std::array<QCheckBox*, 7> chkWeek_{};
    std::array<QRadioButton*, 2> optMonth_{};
    QLineEdit* txtMonths1_;
    QLineEdit* txtDaySN_;
    QLineEdit* txtMonths2_;
    QComboBox* cmbWeekSN_;
    QComboBox* cmbWeek_;
    QGroupBox* frame1_;
    std::array<QDateEdit*, 2> dtpDate_{};
    QCheckBox* chkEndDate_;
    QLineEdit* txtFileName_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
};

}  // namespace LumoBusiness63
