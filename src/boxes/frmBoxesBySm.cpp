/*
 * A loose-code box window: the operator types a box number, the sheet checks it, and each barcode
 * scanned is then read into lines of that box. The grid is editable through a cVsFlexGrid
 * controller attached in SetGridProp, and its size columns are titled after the current line's
 * goods item. The box number is checked on leaving the box, through a queued call, and again
 * before a barcode whenever its text differs from validatedBox_, the last value that passed.
 * titledGoods_ records which goods item the size titles show, so scans of one item cost no
 * retitling. The controller is released in done and in the destructor before Unload runs.
 */
#include "LumoBusiness63/boxes/frmBoxesBySm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/mdlBoxes.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/SizeTitles.h"
#include "LumoBusiness63/grid/cVsFlexGrid.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Caption = "箱(散码)";
constexpr const char* ModuleId = "frmBoxesBySm";
// Twips; the frame above runs from 60 to 560.
constexpr long GridTop = 660;
constexpr long RowNumberWidth = 450;

// Every label in the frame shares top 140 and height 300 twips under the "FIX" tag.
QLabel* NewLabel(QWidget* parent, const char* text, const char* name, long left, long width) {
    return PlaceInTwips(new QLabel(QString::fromUtf8(text), parent), name, "FIX", left, 140, width,
                        300);
}

// A column's field key, header title and width in twips.
struct ColumnLook {
    const char* key;
    const char* title;
    long width;
};
constexpr ColumnLook Columns[] = {
    {"BoxNo", "箱号", 1000},       {"Goods_No", "货号", 1500}, {"Goods_Name", "货品名称", 1800},
    {"ColorID", "颜色编号", 1000}, {"Color", "颜色说明", 900}, {"Long", "内长", 600},
    {"Quantity", "数量", 600},
};

// True for an empty box and for one holding only blanks, such as "   ".
bool Blank(const QLineEdit& box) {
    return TrimBlanks(box.text().toStdString()).empty();
}

}  // namespace

// No layout file is passed, and LoadLayout is not called in this window; the sheet calls back
// through both hooks to retitle sizes and to refresh the total.
frmBoxesBySm::frmBoxesBySm(LooseCodeArguments arguments, QWidget* parent)
    : ScanEntryWindow(ModuleId, Caption, /*layoutFile=*/nullptr, arguments.allowEdit, parent),
      sheet_(std::move(arguments)) {
    BuildControls();
    sheet_.Work().refreshSizeTitles = [this] { SetGoodsSizeTitle(); };
    sheet_.Work().refreshTotal = [this] {
        lblQuantity_->setText(Q(LooseCodeSheet::QuantityCaption(sheet_.GetTotalQuantity())));
    };
    setWindowState(windowState() | Qt::WindowMaximized);
}

frmBoxesBySm::~frmBoxesBySm() {
    // The controller goes first, so its handlers are released before Unload detaches the grid.
    controller_.reset();
    Unload();
}

void frmBoxesBySm::BuildControls() {
    fraType_ =
        PlaceInTwips(new QFrame(this), "fraType(0)", "WIDTH", 120, 60, InnerWidth - 240, 500);
    fraType_->setFrameShape(QFrame::StyledPanel);
    NewLabel(fraType_, "箱号:", "Label1(1)", 120, 600);
    txtBoxNo_ = PlaceInTwips(new QLineEdit(fraType_), "TxtBoxNo", "FIX", 720, 100, 2400, 330);
    NewLabel(fraType_, "条形码:", "Label1(0)", 3360, 800);
    WatchScanBox(PlaceInTwips(new QLineEdit(fraType_), "TxtBarcode", "FIX", 4160, 100, 3000, 330));
    NewLabel(fraType_, "总件数:", "Label2(3)", 7400, 800);
    lblQuantity_ = NewLabel(fraType_, "", "LblQuantity", 8200, 1400);
    // Tab from the box number lands on the barcode box.
    setTabOrder(txtBoxNo_, scanBox_);

    // Typed box numbers are upper case; Enter goes on to the barcode box.
    new KeyPressFilter(txtBoxNo_, [](int& key) { EnterToTab(key, /*upperCase=*/true); });
    // Focus loss of the box number is handled in this window's eventFilter.
    txtBoxNo_->installEventFilter(this);

    BuildGridAndButtons(GridTop, nullptr, "cmdCancel");
    // This window takes no collector files.
    cmdGatherData_->hide();
    // Drops the base class's Clear handler, so only this window's version runs; it also clears the
    // box number.
    disconnect(cmdClear_, &QPushButton::clicked, this, nullptr);
    connect(cmdClear_, &QPushButton::clicked, this, &frmBoxesBySm::CmdClear_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmBoxesBySm::reject);
}

void frmBoxesBySm::Load() {
    Steps at;
    LockReadOnlyBill(/*collectorToo=*/false);
    // On a read-only sheet the box number is locked as well as the scan box and buttons.
    if (!sheet_.AllowEdit()) txtBoxNo_->setEnabled(false);
    try {
        at(1);
        resize_.SetForm(this);
        sheet_.ReadBarcodeOptions();
        at(2);
        sheet_.OpenData();
        // Bound directly rather than through ShowInGrid, since SetGridProp sets titles and fixed
        // widths itself.
        grid_->SetDataSource(sheet_.TablePtr());
        lblQuantity_->setText(Q(LooseCodeSheet::QuantityCaption(sheet_.GetTotalQuantity())));
        at(3);
        SetGridProp();
        at(4);
        sheet_.ReadSettings();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "错误", at);
    }
}

void frmBoxesBySm::SetGridProp() {
    mdlVsFlexGrid::ApplyGridStyle(*grid_);
    Recordset& table = sheet_.Table();
    std::string firstGoods;
    // The titles start from the first record's goods item; an empty table gives "", which titles
    // every size blank.
    if (table.RecordCount() > 0) {
        auto first = table.Clone();
        firstGoods = TrimBlanks(first->Collect("Goods_No").Text());
    }
    // Resetting first means a SetSizeTitles that throws leaves no recorded item, so the next
    // SetGoodsSizeTitle retitles even for "".
    titledGoods_.reset();
    SetSizeTitles(*grid_, firstGoods, /*hide=*/false);
    titledGoods_ = firstGoods;
    // Row numbers up to three digits.
    grid_->SetColWidth(0, RowNumberWidth);
    for (const ColumnLook& c : Columns) {
        const int col = grid_->ColIndex(c.key);
        if (col < 0) continue;
        grid_->SetTextMatrix(0, col, c.title);
        grid_->SetColWidth(col, c.width);
    }
    // The controller loads and saves no layout, adds no rows and takes no gradual input; all its
    // events are connected before Attach.
    controller_ = std::make_unique<cVsFlexGrid>();
    controller_->SetLoadGridInfo(false);
    controller_->SetSaveGridInfo(false);
    controller_->SetAllowAddNew(false);
    controller_->SetAllowGraduallyInput(false);
    connect(controller_.get(), &cVsFlexGrid::BeforeEdit, this, &frmBoxesBySm::OnBeforeEdit);
    connect(controller_.get(), &cVsFlexGrid::ValidateEdit, this, &frmBoxesBySm::OnValidateEdit);
    connect(controller_.get(), &cVsFlexGrid::AfterEdit, this, &frmBoxesBySm::OnAfterEdit);
    connect(controller_.get(), &cVsFlexGrid::AfterRowColChange, this,
            &frmBoxesBySm::OnAfterRowColChange);
    connect(controller_.get(), &cVsFlexGrid::BeforeDeleteRow, this,
            &frmBoxesBySm::OnBeforeDeleteRow);
    connect(controller_.get(), &cVsFlexGrid::AfterDeleteRow, this, &frmBoxesBySm::OnAfterDeleteRow);
    // Pasted quantities count like typed ones.
    connect(controller_.get(), &cVsFlexGrid::PasteData, this, [this] {
        Steps at;
        try {
            at(1);
            sheet_.RecountLines();
            at(2);
            ShowCounts();
        } catch (...) {
            ShowErrorBox("程序错误,请重试!", "cVsFlexGrid1_PasteData", at);
        }
    });
    controller_->Attach(*grid_);
    // Editing follows the sheet's permission.
    mdlVsFlexGrid::SetGridEditable(*grid_, sheet_.AllowEdit());
}

// ---- box number and barcode ----------------------------------------------------------------

bool frmBoxesBySm::eventFilter(QObject* watched, QEvent* event) {
    // Only the box number losing focus is handled here; the base filter still watches the scan
    // box.
    if (watched != txtBoxNo_ || event->type() != QEvent::FocusOut)
        return ScanEntryWindow::eventFilter(watched, event);
    // A message box or another window taking the focus is no leaving of the box.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // Queued so the check runs once focus has settled and focusWidget shows where it went;
    // returning false lets the line edit handle the focus-out too.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Leaving without saving needs no valid box, and a box that has the cursor back
            // (a scan tested it and refused it) is not left.
            const QWidget* now = QApplication::focusWidget();
            if (!isVisible() || now == cmdCancel_ || now == txtBoxNo_) return;
            TxtBoxNo_Validate();
        },
        Qt::QueuedConnection);
    return false;
}

bool frmBoxesBySm::TxtBoxNo_Validate() {
    // validatingBox_ stops a nested check while one is running, and a blank box passes without any
    // check.
    if (validatingBox_ || Blank(*txtBoxNo_)) return true;
    validatingBox_ = true;
    Steps at;
    bool passed = false;
    try {
        at(1);
        // Trimmed and upper-cased before the box rules apply, so " ab12 " becomes "AB12", and the
        // result is written back into the box.
        std::string box = ToUpperAscii(TrimBlanks(txtBoxNo_->text().toStdString()));
        mdlBoxes::ApplyBoxRules(box);
        txtBoxNo_->setText(Q(box));
        at(2);
        const LooseBoxCheck check = sheet_.CheckBoxNo(box);
        // Only a passing box updates validatedBox_; an exception leaves passed false.
        passed = check.passed;
        if (passed)
            validatedBox_ = box;
        else
            Ui().Message(check.message, MessageIcon::Information, MessageButtons::OK,
                         DefaultButton::First, "提示");
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "TxtBoxNo_Validate", at);
    }
    validatingBox_ = false;
    // On failure the cursor goes back with all text selected, ready to be retyped.
    if (!passed) {
        txtBoxNo_->setFocus(Qt::OtherFocusReason);
        txtBoxNo_->selectAll();
    }
    return passed;
}

void frmBoxesBySm::TakeScanned() {
    Steps at;
    try {
        at(1);
        const std::string barcode = scanBox_->text().toStdString();
        // A box number typed but not yet tested (the scanner was faster than the operator
        // leaving the box) is tested first: no piece goes into a box the register refuses.
        at(2);
        // Because a passing check writes the normalised text back, the box then equals
        // validatedBox_ and later scans skip the check until the box is edited.
        if (!TrimBlanks(barcode).empty() && !Blank(*txtBoxNo_) &&
            txtBoxNo_->text().toStdString() != validatedBox_ && !TxtBoxNo_Validate()) {
            scanBox_->clear();
            // After the scan the cursor goes back to the box number, which needs correcting.
            QMetaObject::invokeMethod(
                txtBoxNo_, [box = txtBoxNo_] { box->setFocus(Qt::OtherFocusReason); },
                Qt::QueuedConnection);
            return;
        }
        at(3);
        // The box number goes to ReadBarcode as it stands in the box.
        sheet_.ReadBarcode(txtBoxNo_->text().toStdString(), barcode);
    } catch (...) {
        ShowErrorBox("读取条形码失败,请重试!", "ReadBarcode", at);
    }
    // The busy flag is cleared after every read, including a failed one.
    sheet_.Work().busy = false;
    scanBox_->clear();
}

// ---- totals and titles ---------------------------------------------------------------------

void frmBoxesBySm::ShowCounts() {
    // Nothing to show before OpenData has produced a table.
    if (!sheet_.TablePtr()) return;
    lblQuantity_->setText(Q(LooseCodeSheet::QuantityCaption(sheet_.GetTotalQuantity())));
    SetGoodsSizeTitle();
}

void frmBoxesBySm::SetGoodsSizeTitle() {
    if (!sheet_.TablePtr()) return;
    Recordset& table = sheet_.Table();
    // Only a current record not marked deleted supplies a goods item; off the table or on a
    // deleted line every size is titled blank.
    const bool onLine = !table.Bof() && !table.Eof() && !(table.Status() & RecordStatus::Deleted);
    const std::string goods = onLine ? TrimBlanks(table.Collect("Goods_No").Text()) : "";
    // Pieces of one goods item come in runs: its titles stay up, and the scan costs no relayout.
    if (titledGoods_ == goods) return;
    titledGoods_.reset();
    // Every size column is titled blank first; a line's goods item titles its own sizes.
    SetSizeTitles(*grid_, goods, /*hide=*/false);
    titledGoods_ = goods;
}

// ---- the grid controller's events ------------------------------------------------------------

void frmBoxesBySm::OnBeforeEdit(int, int col, bool& cancel) {
    // The sheet judges by the column's field key and its header title.
    if (sheet_.RefusesEdit(grid_->ColKey(col), grid_->TextMatrix(0, col))) cancel = true;
}

void frmBoxesBySm::OnValidateEdit(const std::string& key, bool& cancel) {
    // Size values are checked as typed, before the grid takes them.
    if (sheet_.RefusesSizeEdit(key, grid_->EditText())) cancel = true;
}

void frmBoxesBySm::OnAfterEdit(const std::string& key, int, int) {
    Steps at;
    try {
        at(1);
        // Only size-field edits change the total.
        if (!IsSizeField(key, "")) return;
        sheet_.AfterSizeEdit(key);
        at(2);
        lblQuantity_->setText(Q(LooseCodeSheet::QuantityCaption(sheet_.GetTotalQuantity())));
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "cVsFlexGrid1_AfterEdit", at);
    }
}

void frmBoxesBySm::OnAfterRowColChange(int oldRow, int, int newRow, int newCol) {
    if (oldRow == newRow || sheet_.Work().busy) return;
    Steps at;
    try {
        at(1);
        SetGoodsSizeTitle();
        at(2);
        // A move onto a hidden column goes to the rightmost visible size column, searching from
        // the last column down to 1; with S1 to S4 visible and S5 up hidden, S4 is selected, and
        // with none visible, S1.
        if (newCol < 0 || !grid_->ColHidden(newCol)) return;
        for (int col = grid_->Cols() - 1; col >= 1; --col) {
            if (!IsSizeField(grid_->ColKey(col), "") || grid_->ColHidden(col)) continue;
            grid_->Select(newRow, col);
            return;
        }
        at(3);
        grid_->Select(newRow, grid_->ColIndex("S1"));
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "cVsFlexGrid1_AfterRowColChange", at);
    }
}

void frmBoxesBySm::OnBeforeDeleteRow(bool& skip) {
    // A read-only sheet skips the deletion; otherwise busy keeps the row-change handlers quiet
    // until OnAfterDeleteRow clears it.
    if (sheet_.AllowEdit())
        sheet_.Work().busy = true;
    else
        skip = true;
}

void frmBoxesBySm::OnAfterDeleteRow() {
    Steps at;
    try {
        at(1);
        ShowCounts();
        at(2);
        // The empty line the controller adds after the last deletion is no line of the box.
        Recordset& table = sheet_.Table();
        if (table.RecordCount() == 1) {
            table.MoveFirst();
            if (TrimBlanks(table.Collect("Goods_No").Text()).empty()) table.Delete();
        }
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "cVsFlexGrid1_AfterDeleteRow", at);
    }
    // Cleared even after an error, so the row handlers wake again.
    sheet_.Work().busy = false;
}

// ---- buttons and closing -------------------------------------------------------------------

void frmBoxesBySm::CmdClear_Click() {
    Steps at;
    try {
        at(1);
        // Unlike the base version, this one also empties the box number and validatedBox_ and puts
        // the cursor in the box number, not the scan box.
        if (Ui().Message("确认清除当前数据吗?", MessageIcon::Exclamation, MessageButtons::YesNo,
                         DefaultButton::First, "") != MessageResult::Yes)
            return;
        at(2);
        ClearLines();
        at(3);
        lblQuantity_->setText("0");
        SetGoodsSizeTitle();
        txtBoxNo_->clear();
        validatedBox_.clear();
        txtBoxNo_->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        ShowErrorBox("清除当前数据失败,请重试!", "错误", at);
    }
}

void frmBoxesBySm::done(int result) {
    // Released before the base done unloads the grid and table.
    controller_.reset();
    ScanEntryWindow::done(result);
}

void frmBoxesBySm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only resize_ re-lays the controls; the grid gets no separate sizing here.
    resize_.Resize();
}

// ---- registration --------------------------------------------------------------------------

namespace {

//! What Business::ShowBoxBySm hands over (the box-detail work table as the request's data table),
//! taken into the window's arguments.
class LooseCodeEntry : public RequestWindow<ScanEntryRequest> {
  public:
    void Take(const ScanEntryRequest& request) override {
        // Only the edit permission and the data table carry over from the request.
        arguments_.allowEdit = request.allowEdit;
        arguments_.billBoxDetailTable = request.dataTable;
    }
    void ShowModal() override {
        // The window lives on the stack with the active window as parent; Load runs before exec
        // shows it.
        frmBoxesBySm form(arguments_, QApplication::activeWindow());
        form.Load();
        form.exec();
    }

  private:
    LooseCodeArguments arguments_;
};

}  // namespace

void RegisterLooseCodeWindow() {
    // Each request gets a new LooseCodeEntry, holding its own arguments.
    EntryWindows::Register(Windows::BoxesBySm, [] { return std::make_shared<LooseCodeEntry>(); });
}

}  // namespace LumoBusiness63
