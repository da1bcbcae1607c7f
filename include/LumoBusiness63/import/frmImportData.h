#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "LumoBusiness63/import/BillImport.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace LumoBusiness63 {

//! The dialog both import windows show: the file, its format, separator or worksheet, and the
//! import and cancel buttons. F2 shows the window's help. The window's own import logic runs
//! behind RunImport; a completed import closes the dialog.
class ImportDialog : public QDialog, protected ImportView {
    Q_OBJECT
  public:
    explicit ImportDialog(QWidget* owner = nullptr);
    ~ImportDialog() override;

    //! Shows the dialog modally, centred on its owner.
    void ShowModal();

    //! "..." : the open-file dialog, then SetFileFormat for the chosen file.
    void ChooseFile();
    //! Sets the kind of file from its name and shows the controls that kind needs.
    void SetFileName(const std::string& path);
    //! The controls of the file kind: format list for text, worksheet for spreadsheets, none for
    //! dBASE tables.
    void SetFileFormat();
    //! "&I.导入".
    void Import();
    //! What the operator has chosen.
    ImportChoice Choice() const;
    ImportFileKind Kind() const { return kind_; }

    QLineEdit& FileName() { return *txtFileName_; }
    QComboBox& Format() { return *cmbFormat_; }
    QLineEdit& SplitChar() { return *txtSplitChar_; }
    QLineEdit& Sheet() { return *txtSheet_; }
    QGroupBox& OtherInfo() { return *fraOther_; }
    QPushButton& ImportButton() { return *cmdImport_; }
    QPushButton& CancelButton() { return *cmdCancel_; }
    QProgressBar& ProgressBar() { return *progress_; }

  protected:
    //! The window's import; true when the dialog is to close.
    virtual bool RunImport(const ImportChoice& choice) = 0;
    virtual std::string HelpText() const = 0;
    void keyPressEvent(QKeyEvent* event) override;

    // ImportView
    void FocusSplitChar() override;
    void FocusSheet() override;
    void Progress(std::int64_t done, std::int64_t total) override;
    void ShowResult(const std::shared_ptr<Recordset>& errors) override;

  private:
    void FormatChanged(int index);

    ImportFileKind kind_ = ImportFileKind::None;
    QGroupBox* fraFile_;
    QGroupBox* fraOther_;
    QLineEdit* txtFileName_;
    QPushButton* cmdSelFile_;
    QLabel* lblFormat_;
    QComboBox* cmbFormat_;
    QLabel* lblSplitChar_;
    QLineEdit* txtSplitChar_;
    QLabel* lblSheet_;
    QLineEdit* txtSheet_;
    QProgressBar* progress_;
    QPushButton* cmdImport_;
    QPushButton* cmdCancel_;
};

//! The bill-line import window of ImportData.
class frmImportData : public ImportDialog {
    Q_OBJECT
  public:
    explicit frmImportData(ImportRequest request, QWidget* owner = nullptr);
    BillImport& Logic() { return import_; }

  protected:
    bool RunImport(const ImportChoice& choice) override;
    std::string HelpText() const override;

  private:
    BillImport import_;
};

//! The process-size import window of ImportProcSizeData.
class frmImportProcSizeData : public ImportDialog {
    Q_OBJECT
  public:
    //! Reads the number of size columns (GetSizeCount with the posted flag).
    explicit frmImportProcSizeData(ProcSizeImportRequest request, QWidget* owner = nullptr);
    int SizeCount() const { return sizeCount_; }

  protected:
    bool RunImport(const ImportChoice& choice) override;
    std::string HelpText() const override;

  private:
    int sizeCount_;
    std::unique_ptr<ProcSizeImport> import_;
};

//! Registers frmImportData and frmImportProcSizeData with EntryWindows.
void RegisterImportWindows();

}  // namespace LumoBusiness63
