/*
 * A modal Qt dialog where the operator picks a file, sets its format options and starts an import,
 * which each subclass runs through its own import object. A chosen path goes to SetFileName, which
 * asks ImportFront::KindOfChosenPath for the file kind. SetFileFormat then shows only the options
 * for that kind: a format list and separator for text files, a sheet name for spreadsheets, and
 * the whole options frame disabled for dBase files. The Import button collects the widget values
 * with Choice() and calls the virtual RunImport with the dialog itself, which also provides
 * Progress and ShowResult. The dialog closes only when RunImport returns true.
 */
#include "LumoBusiness63/import/frmImportData.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

// The dialog's design, in twips.
constexpr long Width = 5775;
constexpr long Height = 2325;

// Returns the control as its own type, so a call can build, place and store a typed member in one
// expression.
template <class Control>
Control* Place(Control* control, const char* name, long left, long top, long width, long height) {
    return PlaceInTwips(control, name, nullptr, left, top, width, height);
}

}  // namespace

ImportDialog::ImportDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8(ImportText::Caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The size is fixed in twips and converted for this widget. A twip is 1/1440 inch, so the
    // dialog is about four inches wide.
    setFixedSize(TwipsToPixels(Width, this), TwipsToPixels(Height, this));

    fraFile_ = Place(new QGroupBox(QString::fromUtf8("选择导入的文件:"), this), "Frame1", 120, 60,
                     5535, 735);
    Place(new QLabel(QString::fromUtf8("选择文件:"), fraFile_), "Label1", 120, 300, 900, 255);
    txtFileName_ = Place(new QLineEdit(fraFile_), "TxtFileName", 1020, 255, 3855, 315);
    cmdSelFile_ = Place(new QPushButton("...", fraFile_), "CmdSelFile", 4920, 255, 495, 315);

    fraOther_ =
        Place(new QGroupBox(QString::fromUtf8("其它信息"), this), "Frame2", 120, 855, 5535, 735);
    lblFormat_ =
        Place(new QLabel(QString::fromUtf8("格式:"), fraOther_), "Label2", 120, 330, 600, 255);
    cmbFormat_ = Place(new QComboBox(fraOther_), "CmbFormat", 720, 270, 1935, 315);
    // The sheet label and box sit where the format label and list sit, so only one pair may be
    // visible at a time; SetFileFormat picks the pair.
    lblSheet_ =
        Place(new QLabel(QString::fromUtf8("工作表:"), fraOther_), "Label4", 120, 330, 700, 255);
    txtSheet_ = Place(new QLineEdit(fraOther_), "TxtSheet", 820, 270, 1835, 315);
    lblSplitChar_ =
        Place(new QLabel(QString::fromUtf8("分隔符:"), fraOther_), "Label3", 2900, 330, 700, 255);
    txtSplitChar_ = Place(new QLineEdit(fraOther_), "TxtSplitChar", 3600, 270, 495, 315);
    // Hidden until a spreadsheet is chosen.
    lblSheet_->hide();
    txtSheet_->hide();

    progress_ = Place(new QProgressBar(this), "Progress", 120, 1740, 3000, 255);
    progress_->setTextVisible(true);
    progress_->hide();
    cmdImport_ = Place(new QPushButton(QString::fromUtf8("&I.导入"), this), "CmdImport", 3240, 1680,
                       1155, 375);
    cmdCancel_ = Place(new QPushButton(QString::fromUtf8("&C.取消"), this), "CmdCancel", 4500, 1680,
                       1155, 375);

    connect(cmdSelFile_, &QPushButton::clicked, this, &ImportDialog::ChooseFile);
    connect(cmdImport_, &QPushButton::clicked, this, &ImportDialog::Import);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The same handler is also called directly from SetFileFormat when the list is refilled.
    connect(cmbFormat_, &QComboBox::currentIndexChanged, this, &ImportDialog::FormatChanged);
    // An empty path goes through the same steps as a chosen one, so the option controls start in
    // whatever state an empty path's kind gives.
    SetFileName("");
}

ImportDialog::~ImportDialog() = default;

void ImportDialog::ShowModal() {
    // Centres the dialog on the owner's top-level window frame, not just on the owning widget.
    if (parentWidget()) move(parentWidget()->window()->frameGeometry().center() - rect().center());
    exec();
}

void ImportDialog::ChooseFile() {
    // Each at(n) records the step reached, so the error box can report where the failure happened.
    Steps at;
    try {
        at(1);
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Open;
        request.title = ImportText::FileDialogTitle;
        request.filter = ImportText::FileFilter;
        const auto chosen = Ui().ChooseFile(request);
        at(2);
        // A cancelled chooser gives an empty path, which clears any earlier file name and resets
        // the options.
        SetFileName(TrimBlanks(chosen.value_or("")));
    } catch (...) {
        // Any exception from the chooser or from SetFileName ends up here as an error box; the
        // dialog stays open.
        ShowErrorBox(ImportText::ChooseFailed, ImportText::ErrorTitle, at);
    }
}

void ImportDialog::SetFileName(const std::string& path) {
    txtFileName_->setText(Q(path));
    kind_ = ImportFront::KindOfChosenPath(path);
    SetFileFormat();
}

// Hides every kind-specific control and re-enables the frame first, because an earlier dBase
// choice disables it; each case then shows only its own controls.
void ImportDialog::SetFileFormat() {
    lblFormat_->hide();
    cmbFormat_->hide();
    lblSplitChar_->hide();
    txtSplitChar_->hide();
    fraOther_->setEnabled(true);
    // After clearing, the list has no current item, so Choice() reports formatIndex -1 for every
    // kind except text.
    cmbFormat_->clear();
    switch (kind_) {
        case ImportFileKind::Text:
            lblFormat_->show();
            cmbFormat_->show();
            lblSheet_->hide();
            txtSheet_->hide();
            lblSplitChar_->show();
            txtSplitChar_->show();
            for (const char* item : ImportText::Formats)
                cmbFormat_->addItem(QString::fromUtf8(item));
            cmbFormat_->setCurrentIndex(0);
            // The separator is a single character.
            txtSplitChar_->setMaxLength(1);
            // Called directly, so the separator gets its enabled state for item 0 whether or not
            // filling the list emitted a change signal.
            FormatChanged(0);
            break;
        case ImportFileKind::Spreadsheet:
            lblSheet_->show();
            txtSheet_->show();
            // Pre-fills the usual first-sheet name, and overwrites whatever was typed for an
            // earlier file.
            txtSheet_->setText("Sheet1");
            break;
        case ImportFileKind::DBase:
            fraOther_->setEnabled(false);
            break;
        case ImportFileKind::None:
            break;
    }
}

void ImportDialog::FormatChanged(int index) {
    // Only the third format entry takes a separator: index 2 enables it, while 0 or 1 leaves it
    // visible but disabled.
    lblSplitChar_->setEnabled(index == 2);
    txtSplitChar_->setEnabled(index == 2);
}

// Reads every field, including hidden ones, so the import must look at kind to know which values
// count.
ImportChoice ImportDialog::Choice() const {
    ImportChoice choice;
    choice.fileName = txtFileName_->text().toStdString();
    choice.kind = kind_;
    choice.formatIndex = cmbFormat_->currentIndex();
    choice.splitChar = txtSplitChar_->text().toStdString();
    choice.sheet = txtSheet_->text().toStdString();
    return choice;
}

void ImportDialog::Import() {
    // While the file is read and merged the dialog keeps painting and shows how far it is; its
    // buttons wait.
    cmdImport_->setEnabled(false);
    cmdCancel_->setEnabled(false);
    cmdSelFile_->setEnabled(false);
    progress_->show();
    progress_->setValue(0);
    Ui().SetBusy(true);
    // The import runs synchronously on the GUI thread; the dialog only repaints through Progress'
    // processEvents calls.
    const bool close = RunImport(Choice());
    Ui().SetBusy(false);
    progress_->hide();
    cmdImport_->setEnabled(true);
    cmdCancel_->setEnabled(true);
    cmdSelFile_->setEnabled(true);
    // A false result keeps the dialog open with its values, so the operator can correct them and
    // try again.
    if (close) accept();
}

void ImportDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F2) {  // key code 113
        // F2 shows the subclass' help text, and the key is not passed on to QDialog.
        Ui().Message(HelpText(), MessageIcon::Information, MessageButtons::OK, DefaultButton::First,
                     ImportText::Prompt);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ImportDialog::FocusSplitChar() {
    // Focus is set only when the box is visible for the current file kind, so an import can point
    // the operator at the field that needs fixing.
    if (txtSplitChar_->isVisible()) txtSplitChar_->setFocus();
}

void ImportDialog::FocusSheet() {
    if (txtSheet_->isVisible()) txtSheet_->setFocus();
}

// Example: done 30 and total 120 show "30 / 120" at a quarter. With total 0 the maximum becomes 1
// and the value is clamped to 1, so the bar reads full instead of dividing by zero.
void ImportDialog::Progress(std::int64_t done, std::int64_t total) {
    progress_->setFormat(QString("%1 / %2").arg(done).arg(total));
    progress_->setMaximum(static_cast<int>(std::max<std::int64_t>(total, 1)));
    progress_->setValue(static_cast<int>(std::min(done, std::max<std::int64_t>(total, 1))));
    // Lets the dialog repaint while the import runs, but skips keyboard and mouse events, so
    // nothing can be clicked in the middle of it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Shows the import's error recordset in a modal data window owned by this dialog.
void ImportDialog::ShowResult(const std::shared_ptr<Recordset>& errors) {
    frmShowData result(this);
    result.Caption(ImportText::ResultCaption);
    result.RecordSet(errors);
    result.ShowModal();
}

frmImportData::frmImportData(ImportRequest request, QWidget* owner)
    : ImportDialog(owner), import_(std::move(request)) {
    setObjectName("frmImportData");
}

bool frmImportData::RunImport(const ImportChoice& choice) {
    // The import gets the dialog itself as well, for progress and results.
    return import_.ImportButton(choice, *this);
}

std::string frmImportData::HelpText() const {
    return BillImport::HelpText();
}

frmImportProcSizeData::frmImportProcSizeData(ProcSizeImportRequest request, QWidget* owner)
    : ImportDialog(owner),
      sizeCount_(GetSizeCount(1)),
      import_(std::make_unique<ProcSizeImport>(std::move(request), sizeCount_)) {
    setObjectName("frmImportProcSizeData");
}

bool frmImportProcSizeData::RunImport(const ImportChoice& choice) {
    return import_->ImportButton(choice, *this);
}

std::string frmImportProcSizeData::HelpText() const {
    // Uses the same size count the import object was built with.
    return ProcSizeImport::HelpText(sizeCount_);
}

}  // namespace LumoBusiness63
