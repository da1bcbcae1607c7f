/*
 * A base dialog for scan-entry windows: a watched scan box, a grid, a bottom row of buttons and a
 * hidden progress bar, all placed in twips. Subclasses call WatchScanBox, then
 * BuildGridAndButtons, then ShowInGrid and LoadLayout. Releasing Enter in the scan box calls the
 * window's TakeScanned, or RemoveScanned with Shift held. The gatherRunning_ flag, set through
 * RunCollector, holds off OK, Cancel and closing while a collector run is on. Each close through
 * done runs Unload, which detaches the grid, closes the work table and saves the grid layout;
 * reject and closeEvent also set the session's operatorCancel from LinesWritten.
 */
#include "LumoBusiness63/boxes/ScanEntryWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridLayout.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/SessionContext.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

namespace {

// Width for column 0, set after the loop in ShowInGrid has given every column -1.
constexpr long FixedColumnWidth = 180;

// Every bottom-row button shares top 6420 and height 345 twips, so only left and width vary; "ALL"
// is the placement tag handed to PlaceInTwips.
QPushButton* NewButton(QWidget* parent, const char* text, const char* name, long left, long width) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    // Enter belongs to the scan box: no button may take it as the default.
    button->setAutoDefault(false);
    return PlaceInTwips(button, name, "ALL", left, 6420, width, 345);
}

// Return and keypad Enter count alike.
bool IsEnterKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

// Only the caption, object name and size are set here; the subclass builds the controls
// afterwards.
ScanEntryWindow::ScanEntryWindow(const char* moduleId, const char* caption, const char* layoutFile,
                                 bool allowEdit, QWidget* parent)
    : QDialog(parent), moduleId_(moduleId), layoutFile_(layoutFile), allowEdit_(allowEdit) {
    setObjectName(moduleId);
    setWindowTitle(QString::fromUtf8(caption));
    resize(TwipsToPixels(InnerWidth, this), TwipsToPixels(InnerHeight, this));
}

ScanEntryWindow::~ScanEntryWindow() = default;

// Does nothing when editing is allowed; otherwise scanBox_ and all four buttons are dereferenced,
// so WatchScanBox and BuildGridAndButtons must already have run.
void ScanEntryWindow::LockReadOnlyBill(bool collectorToo) {
    if (allowEdit_) return;
    for (QWidget* control : {static_cast<QWidget*>(scanBox_), static_cast<QWidget*>(cmdClear_),
                             static_cast<QWidget*>(cmdDelete_), static_cast<QWidget*>(cmdOK_)})
        control->setEnabled(false);
    if (collectorToo) cmdGatherData_->setEnabled(false);
}

// The event filter reacts to this box alone, so the scan box must be registered here before any
// Enter can take or remove lines.
void ScanEntryWindow::WatchScanBox(QLineEdit* box) {
    scanBox_ = box;
    scanBox_->installEventFilter(this);
}

void ScanEntryWindow::BuildGridAndButtons(long gridTop, const char* gridTag,
                                          const char* cancelName) {
    // The grid fills the width less GridLeft on each side and runs from gridTop down to BelowGrid
    // above the bottom; with gridTop 1020 its height is InnerHeight - 1020 - BelowGrid.
    grid_ = PlaceInTwips(new FlexGrid(this), "fg1", gridTag, GridLeft, gridTop,
                         InnerWidth - 2 * GridLeft, InnerHeight - gridTop - BelowGrid);

    // Gather and Cancel are left unconnected here; each subclass connects or hides them itself.
    cmdGatherData_ = NewButton(this, "数据采集(&G)", "CmdGatherData", 4740, 1500);
    cmdClear_ = NewButton(this, "清除(&C)", "CmdClear", 6360, 940);
    cmdDelete_ = NewButton(this, "删除(&D)", "CmdDelete", 7380, 940);
    cmdOK_ = NewButton(this, "确定(&O)", "CmdOK", 8400, 940);
    cmdCancel_ = NewButton(this, "取消(&X)", cancelName, 9420, 960);
    connect(cmdClear_, &QPushButton::clicked, this, &ScanEntryWindow::CmdClear_Click);
    connect(cmdDelete_, &QPushButton::clicked, this, &ScanEntryWindow::CmdDelete_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &ScanEntryWindow::CmdOK_Click);

    // A 120-twip strip along the bottom edge, textless and hidden; it is the bar handed to
    // RunCollector.
    pb_ =
        PlaceInTwips(new QProgressBar(this), "PB", nullptr, 0, InnerHeight - 120, InnerWidth, 120);
    pb_->setTextVisible(false);
    pb_->hide();

    // Keeps Delete and Clear in step with the current row.
    connect(grid_, &FlexGrid::RowColChange, this, &ScanEntryWindow::OnRowColChange);
}

void ScanEntryWindow::ShowInGrid(const std::shared_ptr<Recordset>& table,
                                 std::span<const GridColumnTitle> titles) {
    grid_->SetDataSource(table);
    mdlVsFlexGrid::ApplyGridStyle(*grid_);
    // Widths are reset before the fixed column gets its own, and titles are written last; a title
    // whose key has no column (ColIndex below 0) is skipped.
    for (int col = 0; col < grid_->Cols(); ++col) grid_->SetColWidth(col, -1);
    grid_->SetColWidth(0, FixedColumnWidth);
    for (const GridColumnTitle& c : titles)
        if (const int col = grid_->ColIndex(c.key); col >= 0) grid_->SetTextMatrix(0, col, c.title);
}

void ScanEntryWindow::LoadLayout() {
    LoadGridLayout(*grid_, moduleId_, layoutFile_, /*restoreGridSize=*/true);
}

// ---- the scan box --------------------------------------------------------------------------

bool ScanEntryWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses and releases of the scan box are handled; everything else goes on to
    // QDialog.
    if (watched != scanBox_ ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!IsEnterKey(key)) return QDialog::eventFilter(watched, event);
    // The box acts when Enter is released; the press must not reach the dialog's buttons.
    if (event->type() == QEvent::KeyRelease && !key.isAutoRepeat()) {
        if (key.modifiers() & Qt::ShiftModifier)
            RemoveScanned();
        else
            TakeScanned();
    }
    // Press, release and auto-repeat of Enter are all swallowed, so a held Enter acts once, on the
    // final release.
    return true;
}

void ScanEntryWindow::OnRowColChange() {
    // On a read-only bill the buttons stay as LockReadOnlyBill left them; Clear needs more than
    // one row, so a grid with only its header row cannot be cleared.
    if (!allowEdit_) return;
    cmdDelete_->setEnabled(grid_->Row() >= grid_->FixedRows());
    cmdClear_->setEnabled(grid_->Rows() > 1);
}

// ---- buttons -------------------------------------------------------------------------------

void ScanEntryWindow::CmdDelete_Click() {
    try {
        // Counts are refreshed only when DeleteCurrentLine reports a line removed; any exception
        // becomes one error box.
        if (DeleteCurrentLine()) ShowCounts();
    } catch (...) {
        ShowErrorBox("删除失败,请重试!", "错误");
    }
}

void ScanEntryWindow::CmdClear_Click() {
    try {
        // Nothing is cleared unless the operator answers Yes; afterwards the cursor goes back to
        // an empty scan box.
        if (Ui().Message("确认清除当前数据吗?", MessageIcon::Exclamation, MessageButtons::YesNo,
                         DefaultButton::First, "") != MessageResult::Yes)
            return;
        ClearLines();
        ShowCounts();
        scanBox_->clear();
        scanBox_->setFocus();
    } catch (...) {
        ShowErrorBox("清除当前数据失败,请重试!", "错误");
    }
}

void ScanEntryWindow::CmdOK_Click() {
    // A click that reaches the window while a collector run takes lines must not close it under
    // the run.
    if (gatherRunning_) {
        Ui().Message("数据采集尚未结束,请稍候!", MessageIcon::Information, MessageButtons::OK,
                     DefaultButton::First, "数据采集");
        return;
    }
    // A failed save shows an error and keeps the window open; only a save that returns reaches
    // accept().
    try {
        SaveLines();
    } catch (...) {
        ShowErrorBox("确定失败,请重试!", "错误");
        return;
    }
    accept();
}

// ---- collector run and closing -------------------------------------------------------------

void ScanEntryWindow::GatherData(bool& gathering, const CollectorSteps& steps) {
    // gatherRunning_ goes by reference, which is the flag OK, reject and closeEvent test.
    RunCollector(*this, *pb_, gathering, gatherRunning_, steps);
}

void ScanEntryWindow::reject() {
    // Escape and Cancel are ignored while a collector run is under way.
    if (gatherRunning_) return;
    // An OK that wrote the lines and failed after it leaves them in the table: not cancelled.
    Session().operatorCancel = !LinesWritten();
    QDialog::reject();
}

void ScanEntryWindow::closeEvent(QCloseEvent* event) {
    // A collector run finishes before the window may go.
    if (gatherRunning_) {
        event->ignore();
        return;
    }
    Session().operatorCancel = !LinesWritten();
    QDialog::closeEvent(event);
}

void ScanEntryWindow::done(int result) {
    // QDialog routes accept and reject through done, so both closing paths unload here first.
    Unload();
    QDialog::done(result);
}

void ScanEntryWindow::Unload() noexcept {
    // unloaded_ keeps this to one run, since done and the subclass destructors both call it; the
    // grid drops its source before the table is closed.
    if (unloaded_) return;
    unloaded_ = true;
    try {
        grid_->SetDataSource(nullptr);
        // A window whose loading failed early has no table to let go.
        if (const std::shared_ptr<Recordset> table = WorkTable()) table->Close();
    } catch (...) {
    }
    SaveGridLayout(*grid_, moduleId_, layoutFile_);
}

}  // namespace LumoBusiness63
