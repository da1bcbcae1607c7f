/*
 * A box-number entry window: each box number scanned is handed to the sheet, and box and piece
 * counts are shown over a grid that refuses every edit. sheet_ holds the data; TakeScanned calls
 * sheet_.TakeBox under a busy guard and then refreshes the labels, and Shift+Enter removes a box.
 * The sheet calls back into ApplySizeTitles through its refreshSizeTitles hook, and row moves made
 * while the sheet is not busy retitle the size columns as well. Load must follow construction: it
 * opens the work table, shows counts, reads settings, sets up the grid and finally lets a session
 * box callback run.
 */
#include "LumoBusiness63/boxes/frmBoxes.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/BusyGuard.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Caption = "箱号";
// Used both as the object name and as the key for loading and saving the grid layout.
constexpr const char* ModuleId = "frmBoxes";
constexpr const char* LayoutFile = "箱号.DAT";

// Twips; the header frame runs from 60 to 960, so the grid starts 60 below it.
constexpr long GridTop = 1020;

// Header titles by field key; keys the table lacks are skipped by ShowInGrid.
constexpr GridColumnTitle ColumnTitles[] = {
    {"BoxNo", "箱号"},       {"Goods_No", "货号"},  {"Goods_Name", "货品名称"},
    {"ColorID", "颜色编号"}, {"Color", "颜色说明"}, {"Long", "内长"},
    {"Quantity", "数量"},
};

}  // namespace

frmBoxes::frmBoxes(ScanEntryRequest arguments, QWidget* parent)
    : ScanEntryWindow(ModuleId, Caption, LayoutFile, arguments.allowEdit, parent),
      sheet_(std::move(arguments)) {
    BuildControls();
    // The hook captures this, so it is set only once the controls it titles exist.
    sheet_.Work().refreshSizeTitles = [this] { ApplySizeTitles(); };
}

frmBoxes::~frmBoxes() {
    // Unloads also when the window is destroyed without passing through done; unloaded_ keeps the
    // work to one run.
    Unload();
}

void frmBoxes::BuildControls() {
    fraType_ =
        PlaceInTwips(new QFrame(this), "fraType(0)", "WIDTH", 120, 60, InnerWidth - 240, 900);
    fraType_->setFrameShape(QFrame::StyledPanel);
    NewLabel(fraType_, "箱  号:", "Label1(0)", "FIX", {120, 140, 700, 300});
    WatchScanBox(PlaceInTwips(new QLineEdit(fraType_), "TxtBoxNo", "FIX", 840, 100, 2400, 330));
    NewLabel(fraType_, "总箱数:", "Label1(1)", "FIX", {3480, 140, 700, 300});
    lblBoxCount_ = NewLabel(fraType_, "0", "lblBoxCount", "FIX", {4200, 140, 800, 300});
    NewLabel(fraType_, "总件数:", "Label2(3)", "FIX", {5160, 140, 700, 300});
    lblPieceCount_ = NewLabel(fraType_, "0", "lblPieceCount", "FIX", {5880, 140, 1000, 300});
    lblDpCaption_ = NewLabel(fraType_, "吊牌额:", "Label2(0)", "FIX", {120, 520, 700, 300});
    lblDpAmount_ = NewLabel(fraType_, "0.00", "LblDpAmount", "FIX", {840, 520, 1600, 300});
    lblBalanceCaption_ = NewLabel(fraType_, "结算额:", "Label2(1)", "FIX", {2640, 520, 700, 300});
    lblBalanceAmount_ =
        NewLabel(fraType_, "0.00", "LblBalanceAmount", "FIX", {3360, 520, 1600, 300});
    lblCreditCaption_ = NewLabel(fraType_, "可用余额:", "Label2(2)", "FIX", {5160, 520, 900, 300});
    lblCreditAmount_ = NewLabel(fraType_, "0.00", "LblCreditAmount", "FIX", {6060, 520, 1800, 300});
    // The amount labels stay hidden unless Load finds a WareOut bill.
    for (QLabel* hidden : {lblDpCaption_, lblDpAmount_, lblBalanceCaption_, lblBalanceAmount_,
                           lblCreditCaption_, lblCreditAmount_})
        hidden->hide();

    BuildGridAndButtons(GridTop, "FIX", "CmdCancel");
    connect(cmdGatherData_, &QPushButton::clicked, this, &frmBoxes::CmdGatherData_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmBoxes::CmdCancel_Click);

    // Size titles follow the current line.
    connect(grid_, &FlexGrid::AfterRowColChange, this, &frmBoxes::OnAfterRowColChange);
    // The grid edits so that it behaves like the other grids, but every edit is refused.
    connect(grid_, &FlexGrid::BeforeEdit, this, [](int, int, bool& cancel) { cancel = true; });
}

void frmBoxes::Load() {
    // at(n) records which step was under way, so the error box can name it; an exception skips
    // every later step.
    Steps at;
    // Runs before the try, so on a read-only bill the controls are disabled even if loading fails.
    LockReadOnlyBill(/*collectorToo=*/false);
    try {
        at(1);
        resize_.SetForm(this);
        at(2);
        sheet_.OpenWorkTable();
        at(3);
        ShowCounts();
        lblCreditAmount_->setText(Q(sheet_.CreditCaption()));
        at(4);
        sheet_.ReadSettings();
        at(5);
        SetUpGrid();
        at(6);
        // Always editable, since the BeforeEdit handler cancels every edit anyway.
        mdlVsFlexGrid::SetGridEditable(*grid_, /*allowEdit=*/true);
        if (sheet_.Arguments().billType == BillType::WareOut)
            for (QLabel* label : {lblDpCaption_, lblDpAmount_, lblBalanceCaption_,
                                  lblBalanceAmount_, lblCreditCaption_, lblCreditAmount_})
                label->show();
        at(7);
        // A local copy of the shared pointer keeps the callback alive through its call.
        if (const std::shared_ptr<IBox> callback = Session().boxCallback) callback->Load(*this);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "Form_Load", at);
    }
}

void frmBoxes::SetUpGrid() {
    ShowInGrid(sheet_.TablePtr(), ColumnTitles);
    // The layout is loaded after ShowInGrid, so saved widths win over the ones just set.
    LoadLayout();
}

bool frmBoxes::gInCheck(const std::string& TableName, const std::string& ColumnName,
                        const Value& PreValue, const std::string& ColumnName1,
                        const Value& PreValue1, const std::string* ColumnName2,
                        const Value* PreValue2, const std::string* ColumnName3,
                        const Value* PreValue3) {
    // Passes every argument straight through to the sheet.
    return sheet_.gInCheck(TableName, ColumnName, PreValue, ColumnName1, PreValue1, ColumnName2,
                           PreValue2, ColumnName3, PreValue3);
}

// ---- the box-number box --------------------------------------------------------------------

void frmBoxes::TakeScanned() {
    Steps at;
    try {
        at(1);
        std::string text = scanBox_->text().toStdString();
        TakeBoxOutcome outcome;
        at(2);
        {
            // The grid follows each appended line; the titles are set once the box is in.
            BusyGuard busy(sheet_.Work().busy);
            outcome = sheet_.TakeBox(text);
        }
        at(3);
        // Written back before the outcome test, so a Blank outcome leaves this text in the box:
        // the return skips the clear below.
        scanBox_->setText(Q(text));
        if (outcome == TakeBoxOutcome::Blank) return;
        at(4);
        ShowCounts();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "TxtBoxNo_KeyUp", at);
    }
    // Reached after a taken box and after an exception, leaving the box empty for the next scan.
    scanBox_->clear();
}

void frmBoxes::RemoveScanned() {
    // The busy flag is held for the removal only; the counts are not refreshed on this path.
    BusyGuard busy(sheet_.Work().busy);
    sheet_.RemoveBox(scanBox_->text().toStdString());
    scanBox_->clear();
}

// ---- totals and titles ---------------------------------------------------------------------

void frmBoxes::ShowCounts() {
    // Only four labels change here; the credit amount is set once in Load.
    const BoxTotals& totals = sheet_.Totals();
    lblBoxCount_->setText(QString::number(totals.boxCount));
    lblPieceCount_->setText(QString::number(totals.pieceCount));
    lblDpAmount_->setText(Q(totals.dpAmount));
    lblBalanceAmount_->setText(Q(totals.balanceAmount));
}

void frmBoxes::ApplySizeTitles() {
    const LineSizeTitles line = sheet_.CurrentSizeTitles();
    // The first sizeCount size columns are titled blank, then the line's own sizes are written
    // over them; with sizeCount 5 and titles for S1 and S2, S3 to S5 stay blank.
    for (int k = 1; k <= line.sizeCount; ++k)
        if (const int col = grid_->ColIndex("S" + std::to_string(k)); col >= 0)
            grid_->SetTextMatrix(0, col, " ");
    // A line without goods number leaves the blank titles; this grid has no colour or length
    // lists to empty, since it edits nothing.
    for (const auto& [field, size] : line.titles)
        if (const int col = grid_->ColIndex(field); col >= 0) grid_->SetTextMatrix(0, col, size);
    FitColumns(/*growOnly=*/true);
}

void frmBoxes::OnAfterRowColChange(int oldRow, int, int newRow, int) {
    // Moves within one row, and moves made while a scan or removal holds the busy flag, leave the
    // titles alone.
    if (oldRow == newRow || sheet_.Work().busy) return;
    Steps at;
    try {
        at(1);
        ApplySizeTitles();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "fg1_AfterRowColChange", at);
    }
}

void frmBoxes::CmdCancel_Click() {
    // Goes through reject, so a running collector still blocks the close.
    reject();
}

void frmBoxes::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    try {
        // The grid keeps its current left margin on both sides and reaches down to BelowGrid above
        // the bottom; std::max keeps a window shorter than that from giving a negative height.
        resize_.Resize();
        const long innerWidth = PixelsToTwips(width(), this);
        const long innerHeight = PixelsToTwips(height(), this);
        const long left = PixelsToTwips(grid_->x(), this);
        const long top = PixelsToTwips(grid_->y(), this);
        grid_->resize(TwipsToPixels(innerWidth - 2 * left, this),
                      std::max(0, TwipsToPixels(innerHeight - top - BelowGrid, this)));
    } catch (...) {
        // A re-layout that fails keeps the controls where they were; the next resize tries again.
    }
}

// ---- collector run -------------------------------------------------------------------------

void frmBoxes::CmdGatherData_Click() {
    // The sheet supplies both the gathering flag and the collector steps.
    GatherData(sheet_.Work().gathering, CollectorStepsOf(sheet_));
}

// ---- registration --------------------------------------------------------------------------

void RegisterBoxWindows() {
    // Each request gets a new window wrapper from this factory.
    EntryWindows::Register(Windows::Boxes, [] { return std::make_shared<ScanEntry<frmBoxes>>(); });
}

}  // namespace LumoBusiness63
