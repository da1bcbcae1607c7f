/*
 * Runs a scan-entry window that scans goods labels into the sheet held in sheet_, optionally with
 * a carton mark, and shows them in a grid where only the carton column can be edited.
 * BuildControls lays out the boxes from the constructor. Load then opens the work table, fills the
 * count and the grid, and hides the carton controls when the bill has no carton column. Each scan
 * goes through TakeScanned or RemoveScanned, which pass the text to sheet_. The collector button
 * passes sheet_'s gathering to GatherData.
 */
#include "LumoBusiness63/labels/frmGoodsLabel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/widgets/QtHelpers.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* Caption = "货品标签";
constexpr const char* ModuleId = "frmGoodsLabel";
constexpr const char* LayoutFile = "货品标签.DAT";

constexpr long GridTop = 720;

constexpr GridColumnTitle ColumnTitles[] = {
    {"CartonMark", "箱号"},     {"LabelNo", "货品标签"}, {"Goods_No", "货号"},
    {"Goods_Name", "货品名称"}, {"ColorID", "颜色编号"}, {"Color", "颜色说明"},
    {"Long", "内长"},           {"Size", "尺码"},        {"Quantity", "数量"},
};

// "#,###,##0": whole numbers with thousands separators.
QString CountCaption(long count) {
    QString digits = QString::number(count);
    // Inserts a comma every three digits, counting from the right. For a negative number the loop
    // stops before position 1, so no comma follows the minus sign. For example, 1234567 gets
    // commas at 4 and then at 1, giving "1,234,567"; -1234 gives "-1,234"; -123 stays "-123".
    for (auto at = digits.size() - 3; at > (count < 0 ? 1 : 0); at -= 3) digits.insert(at, u',');
    return digits;
}

}  // namespace

frmGoodsLabel::frmGoodsLabel(ScanEntryRequest arguments, QWidget* parent)
    : ScanEntryWindow(ModuleId, Caption, LayoutFile, arguments.allowEdit, parent),
      sheet_(std::move(arguments)) {
    BuildControls();
}

frmGoodsLabel::~frmGoodsLabel() {
    Unload();
}

void frmGoodsLabel::BuildControls() {
    fraType_ =
        PlaceInTwips(new QFrame(this), "fraType(0)", "WIDTH", 120, 60, InnerWidth - 240, 560);
    fraType_->setFrameShape(QFrame::StyledPanel);
    NewLabel(fraType_, "货品标签:", "Label1(0)", "FIX", {120, 140, 900, 300});
    WatchScanBox(
        PlaceInTwips(new QLineEdit(fraType_), "TxtGoodsLabelNo", "FIX", 1020, 100, 2400, 330));
    lblCarton_ = NewLabel(fraType_, "箱号:", "Label1(1)", "FIX", {3600, 140, 600, 300});
    txtCartonMark_ =
        PlaceInTwips(new QLineEdit(fraType_), "TxtCartonMark", "FIX", 4200, 100, 2000, 330);
    txtCartonMark_->installEventFilter(this);
    NewLabel(fraType_, "总件数:", "Label2(3)", "FIX", {6480, 140, 700, 300});
    lblPieceCount_ = NewLabel(fraType_, "0", "lblPieceCount", "FIX", {7200, 140, 1200, 300});

    // No Tag: the grid stretches with the window.
    BuildGridAndButtons(GridTop, nullptr, "cmdCancel");
    connect(cmdGatherData_, &QPushButton::clicked, this, &frmGoodsLabel::CmdGatherData_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmGoodsLabel::cmdCancel_Click);

    // The operator may correct the carton of a line in the grid, and nothing else.
    connect(grid_, &FlexGrid::BeforeEdit, this, [this](int, int col, bool& cancel) {
        // Column keys are compared in lower case, so the CartonMark key stays editable whatever
        // its casing.
        if (ToLowerAscii(grid_->ColKey(col)) != "cartonmark") cancel = true;
    });
}

void frmGoodsLabel::Load() {
    // Steps records the last step reached, so the error box can name where Load failed.
    Steps at;
    LockReadOnlyBill(/*collectorToo=*/true);
    try {
        at(1);
        resize_.SetForm(this);
        at(2);
        // The work table is opened before the count and the grid, because both read from it.
        sheet_.OpenWorkTable();
        at(3);
        ShowCounts();
        at(4);
        sheet_.ReadSettings();
        at(5);
        SetUpGrid();
        at(6);
        mdlVsFlexGrid::SetGridEditable(*grid_, /*allowEdit=*/true);
        at(7);
        // Unless the bill is a carton bill with a carton column, the carton box and its caption
        // are hidden. The scan box's width is then set to the carton box's x position.
        if (!(sheet_.IsCartonBill() && sheet_.HasCartonColumn())) {
            txtCartonMark_->hide();
            lblCarton_->hide();
            scanBox_->resize(txtCartonMark_->x(), scanBox_->height());
        }
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "Form_Load", at);
    }
}

void frmGoodsLabel::SetUpGrid() {
    ShowInGrid(sheet_.TablePtr(), ColumnTitles);
    // A negative index means the table has no CartonMark column, so nothing is hidden. Otherwise
    // the column shows only on carton bills.
    if (const int carton = grid_->ColIndex("CartonMark"); carton >= 0)
        grid_->SetColHidden(carton, !sheet_.IsCartonBill());
    // The saved layout is loaded after the columns have been shown and hidden.
    LoadLayout();
}

// ---- the label and carton boxes ------------------------------------------------------------

bool frmGoodsLabel::eventFilter(QObject* watched, QEvent* event) {
    // For the carton box, selectAll is deferred to a zero-delay timer. The event then goes to
    // QDialog's filter rather than ScanEntryWindow's, so the base class's scan handling does not
    // apply to this box.
    if (watched == txtCartonMark_ && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed its cursor.
        QTimer::singleShot(0, txtCartonMark_, [box = txtCartonMark_] { box->selectAll(); });
        return QDialog::eventFilter(watched, event);
    }
    return ScanEntryWindow::eventFilter(watched, event);
}

void frmGoodsLabel::TakeScanned() {
    Steps at;
    try {
        at(1);
        // The text is passed by reference and written back to the scan box, so TakeLabel may
        // change what the box shows.
        std::string text = scanBox_->text().toStdString();
        at(2);
        const TakeLabelOutcome outcome =
            sheet_.TakeLabel(text, txtCartonMark_->text().toStdString());
        at(3);
        scanBox_->setText(QString::fromStdString(text));
        // A blank outcome returns before the final clear, so the box keeps its text. A taken label
        // also refreshes the count. Any other outcome, or an error, ends with the box cleared.
        if (outcome == TakeLabelOutcome::Blank) return;
        at(4);
        if (outcome == TakeLabelOutcome::Taken) ShowCounts();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "TxtGoodsLabelNo_KeyUp", at);
    }
    scanBox_->clear();
}

void frmGoodsLabel::RemoveScanned() {
    // The label is removed from the sheet and the box is cleared; the count is not refreshed here.
    sheet_.RemoveLabel(scanBox_->text().toStdString());
    scanBox_->clear();
}

void frmGoodsLabel::ShowCounts() {
    lblPieceCount_->setText(CountCaption(sheet_.LineCount()));
}

void frmGoodsLabel::cmdCancel_Click() {
    reject();
}

void frmGoodsLabel::resizeEvent(QResizeEvent* event) {
    // The base resize runs first, then resize_ repositions the controls of the form set in Load.
    QDialog::resizeEvent(event);
    resize_.Resize();
}

// ---- collector run -------------------------------------------------------------------------

void frmGoodsLabel::CmdGatherData_Click() {
    // GatherData gets both the sheet's gathering and the collector steps built from the same
    // sheet.
    GatherData(sheet_.Gathering(), CollectorStepsOf(sheet_));
}

// ---- registration --------------------------------------------------------------------------

void RegisterGoodsLabelWindow() {
    // Each call of the factory makes a new ScanEntry wrapper around frmGoodsLabel.
    EntryWindows::Register(Windows::GoodsLabel,
                           [] { return std::make_shared<ScanEntry<frmGoodsLabel>>(); });
}

}  // namespace LumoBusiness63
