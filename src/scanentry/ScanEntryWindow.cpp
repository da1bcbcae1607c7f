#include "LumoBusiness63/scanentry/ScanEntryWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cctype>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridFit.h"
#include "LumoBusiness63/grid/GridLayout.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/BusyGuard.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/QtHelpers.h"

namespace LumoBusiness63 {

namespace {

constexpr long FixedColumnWidth = 180;
// Lines measured when columns are fitted: the newest ones, where taken lines arrive.
constexpr int MeasuredLines = 200;

// The button row; Enter belongs to the scan box, so no button is the default.
constexpr long ButtonTop = 6420;
constexpr long ButtonHeight = 345;

bool IsEnterKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

ScanEntryWindow::ScanEntryWindow(const char* moduleId, const char* caption, const char* layoutFile,
                                 bool allowEdit, QWidget* parent)
    : QDialog(parent), moduleId_(moduleId), layoutFile_(layoutFile), allowEdit_(allowEdit) {
    setObjectName(moduleId);
    setWindowTitle(QString::fromUtf8(caption));
    resize(TwipsToPixels(InnerWidth, this), TwipsToPixels(InnerHeight, this));
}

ScanEntryWindow::~ScanEntryWindow() = default;

void ScanEntryWindow::LockReadOnlyBill(bool collectorToo) {
    if (allowEdit_) return;
    for (QWidget* control : {static_cast<QWidget*>(scanBox_), static_cast<QWidget*>(cmdClear_),
                             static_cast<QWidget*>(cmdDelete_), static_cast<QWidget*>(cmdOK_)})
        control->setEnabled(false);
    if (collectorToo) cmdGatherData_->setEnabled(false);
}

void ScanEntryWindow::WatchScanBox(QLineEdit* box) {
    scanBox_ = box;
    scanBox_->installEventFilter(this);
}

void ScanEntryWindow::BuildGridAndButtons(long gridTop, const char* gridTag,
                                          const char* cancelName) {
    grid_ = PlaceInTwips(new FlexGrid(this), "fg1", gridTag, GridLeft, gridTop,
                         InnerWidth - 2 * GridLeft, InnerHeight - gridTop - BelowGrid);

    cmdGatherData_ = NewButton(this, "数据采集(&G)", "CmdGatherData", "ALL",
                               {4740, ButtonTop, 1500, ButtonHeight});
    cmdClear_ =
        NewButton(this, "清除(&C)", "CmdClear", "ALL", {6360, ButtonTop, 940, ButtonHeight});
    cmdDelete_ =
        NewButton(this, "删除(&D)", "CmdDelete", "ALL", {7380, ButtonTop, 940, ButtonHeight});
    cmdOK_ = NewButton(this, "确定(&O)", "CmdOK", "ALL", {8400, ButtonTop, 940, ButtonHeight});
    cmdCancel_ =
        NewButton(this, "取消(&X)", cancelName, "ALL", {9420, ButtonTop, 960, ButtonHeight});
    connect(cmdClear_, &QPushButton::clicked, this, &ScanEntryWindow::CmdClear_Click);
    connect(cmdDelete_, &QPushButton::clicked, this, &ScanEntryWindow::CmdDelete_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &ScanEntryWindow::CmdOK_Click);

    pb_ =
        PlaceInTwips(new QProgressBar(this), "PB", nullptr, 0, InnerHeight - 120, InnerWidth, 120);
    pb_->setTextVisible(false);
    pb_->hide();

    connect(grid_, &FlexGrid::RowColChange, this, &ScanEntryWindow::OnRowColChange);
}

void ScanEntryWindow::ShowInGrid(const std::shared_ptr<Recordset>& table,
                                 std::span<const GridColumnTitle> titles) {
    grid_->SetDataSource(table);
    mdlVsFlexGrid::ApplyGridStyle(*grid_);
    grid_->SetColWidth(0, FixedColumnWidth);
    for (const GridColumnTitle& c : titles)
        if (const int col = grid_->ColIndex(c.key); col >= 0) grid_->SetTextMatrix(0, col, c.title);
    FitColumns(/*growOnly=*/false);
}

// Columns as wide as their titles and values need, so that the sizes and the quantity of a
// goods item fit the window: a size column is as wide as its size name and quantities, and one
// that no line uses stays narrow. A column still showing its field name counts as untitled.
// Later fits only widen, so that columns do not jump while lines are taken.
void ScanEntryWindow::FitColumns(bool growOnly) {
    const int firstLine = std::max(grid_->FixedRows(), grid_->Rows() - MeasuredLines);
    for (int col = grid_->FixedCols(); col < grid_->Cols(); ++col) {
        const std::string& key = grid_->ColKey(col);
        const bool sizeColumn =
            key.size() > 1 && key[0] == 'S' && std::isdigit(static_cast<unsigned char>(key[1]));
        std::vector<std::string> texts;
        if (!sizeColumn) texts.push_back(key == "Quantity" ? "00" : "0000");
        for (int row = 0; row < grid_->FixedRows(); ++row)
            if (const std::string title = grid_->TextMatrix(row, col); title != key)
                texts.push_back(title);
        for (int row = firstLine; row < grid_->Rows(); ++row)
            texts.push_back(grid_->TextMatrix(row, col));
        const long needed = TextWidthTwips(*grid_, texts);
        if (!growOnly || needed > grid_->ColWidth(col)) grid_->SetColWidth(col, needed);
    }
}

void ScanEntryWindow::LoadLayout() {
    if (layoutFile_) LoadGridLayout(*grid_, moduleId_, layoutFile_, /*restoreGridSize=*/true);
}

// ---- the scan box --------------------------------------------------------------------------

bool ScanEntryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != scanBox_ ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!IsEnterKey(key)) return QDialog::eventFilter(watched, event);
    // The box acts when Enter is released; the press must not reach the dialog's buttons.
    if (event->type() == QEvent::KeyRelease && !key.isAutoRepeat())
        TakeScans({scanBox_->text(), (key.modifiers() & Qt::ShiftModifier) != 0}, key.timestamp());
    return true;
}

void ScanEntryWindow::TakeScans(CapturedScan first, unsigned long keyTime) {
    scans_.push_back(std::move(first));
    if (taking_) return;
    BusyGuard taking(taking_);
    ScanKeyCapture capture(
        *this, [this](CapturedScan scan) { scans_.push_back(std::move(scan)); }, keyTime);
    while (!scans_.empty()) {
        const CapturedScan scan = std::move(scans_.front());
        scans_.pop_front();
        scanBox_->setText(scan.text);
        if (scan.shift)
            RemoveScanned();
        else
            TakeScanned();
    }
    FitColumns(/*growOnly=*/true);
    FocusScanBox();
}

void ScanEntryWindow::FocusScanBox() {
    if (!scanBox_ || !scanBox_->isEnabled() || !isVisible()) return;
    if (!isActiveWindow()) activateWindow();
    scanBox_->setFocus(Qt::OtherFocusReason);
}

void ScanEntryWindow::OnRowColChange() {
    if (!allowEdit_) return;
    cmdDelete_->setEnabled(grid_->Row() >= grid_->FixedRows());
    cmdClear_->setEnabled(grid_->Rows() > 1);
}

// ---- buttons -------------------------------------------------------------------------------

void ScanEntryWindow::CmdDelete_Click() {
    Steps at;
    try {
        at(1);
        if (DeleteCurrentLine()) ShowCounts();
    } catch (...) {
        ShowErrorBox("删除失败,请重试!", "错误", at);
    }
    FocusScanBox();
}

void ScanEntryWindow::CmdClear_Click() {
    Steps at;
    try {
        at(1);
        if (Ui().Message("确认清除当前数据吗?", MessageIcon::Exclamation, MessageButtons::YesNo,
                         DefaultButton::First, "") == MessageResult::Yes) {
            at(2);
            ClearLines();
            at(3);
            ShowCounts();
            scanBox_->clear();
        }
    } catch (...) {
        ShowErrorBox("清除当前数据失败,请重试!", "错误", at);
    }
    FocusScanBox();
}

void ScanEntryWindow::CmdOK_Click() {
    // A click that reaches the window while a collector run takes lines must not close it under
    // the run.
    if (gatherRunning_) {
        Ui().Message("数据采集尚未结束,请稍候!", MessageIcon::Information, MessageButtons::OK,
                     DefaultButton::First, "数据采集");
        return;
    }
    Steps at;
    try {
        at(1);
        SaveLines();
    } catch (...) {
        ShowErrorBox("确定失败,请重试!", "错误", at);
        FocusScanBox();
        return;
    }
    accept();
}

// ---- collector run and closing -------------------------------------------------------------

void ScanEntryWindow::GatherData(bool& gathering, const CollectorSteps& steps) {
    RunCollector(*this, *pb_, gathering, gatherRunning_, steps);
    FitColumns(/*growOnly=*/true);
    FocusScanBox();
}

void ScanEntryWindow::reject() {
    if (gatherRunning_ || taking_) return;
    // An OK that wrote the lines and failed after it leaves them in the table: not cancelled.
    Session().operatorCancel = !LinesWritten();
    QDialog::reject();
}

void ScanEntryWindow::closeEvent(QCloseEvent* event) {
    // A collector run finishes before the window may go.
    if (gatherRunning_ || taking_) {
        event->ignore();
        return;
    }
    Session().operatorCancel = !LinesWritten();
    QDialog::closeEvent(event);
}

void ScanEntryWindow::done(int result) {
    Unload();
    QDialog::done(result);
}

void ScanEntryWindow::Unload() noexcept {
    if (unloaded_) return;
    unloaded_ = true;
    try {
        grid_->SetDataSource(nullptr);
        // A window whose loading failed early has no table to let go.
        if (const std::shared_ptr<Recordset> table = WorkTable()) table->Close();
    } catch (...) {
        // Unloading cannot fail: a table that will not close is dropped with the window.
    }
    // A window without a layout file keeps no layout.
    if (layoutFile_) SaveGridLayout(*grid_, moduleId_, layoutFile_);
}

}  // namespace LumoBusiness63
