#pragma once

#include <QApplication>
#include <QDialog>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "LumoBusiness63/BillType.h"
#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/scanentry/CollectorWindow.h"
#include "LumoBusiness63/widgets/ScanKeyCapture.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "LumoBusiness63/widgets/clsResize.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace LumoBusiness63 {

class FlexGrid;

//! A grid column's key and the title it shows.
struct GridColumnTitle {
    const char* key;
    const char* title;
};

//! What the box and the goods-label entry windows have in common: a scan box that takes a number
//! on Enter and removes it on Shift+Enter, the grid over the work table, the button row
//! (数据采集, 清除, 删除, 确定, 取消) with the progress bar of a collector run, and the closing: a
//! collector run finishes first, and leaving without OK sets OperatorCancel. The window keeps its
//! sheet and supplies the sheet's steps through the hooks below.
//! A scanner's burst is taken whole: codes that arrive while one is being taken (its refusal
//! message up) wait and are taken in order afterwards, each with its own outcome. After every
//! code, message and button the focus is back in the scan box.
class ScanEntryWindow : public QDialog {
    Q_OBJECT
  public:
    ~ScanEntryWindow() override;

    FlexGrid& fg1() { return *grid_; }
    QPushButton& CmdGatherData() { return *cmdGatherData_; }
    QPushButton& CmdClear() { return *cmdClear_; }
    QPushButton& CmdDelete() { return *cmdDelete_; }
    QPushButton& CmdOK() { return *cmdOK_; }
    QProgressBar& PB() { return *pb_; }

    //! 删除: removes the current line and shows the new counts. A failure shows "删除失败,请重试!".
    void CmdDelete_Click();
    //! 清除: after the operator agrees ("确认清除当前数据吗?"), every line goes and the scan box is
    //! emptied and focused. A failure shows "清除当前数据失败,请重试!".
    void CmdClear_Click();
    //! 确定: writes the work table back and closes. A failure shows "确定失败,请重试!" and the
    //! window stays. While a collector run is in progress it is refused with "数据采集尚未结束,
    //! 请稍候!".
    void CmdOK_Click();

  public slots:
    //! Esc and 取消: leaves without writing and sets OperatorCancel (false when an earlier OK
    //! wrote the lines before it failed); nothing while a collector run is in progress.
    void reject() override;
    //! Unloading: the work table is let go (pending changes dropped unless OK wrote them) and
    //! the grid layout saved.
    void done(int result) override;

  protected:
    // The design both windows share, in twips.
    static constexpr long InnerWidth = 10500;
    static constexpr long InnerHeight = 6900;
    static constexpr long GridLeft = 120;
    static constexpr long BelowGrid = 550;

    //! A null layoutFile: the window loads and saves no grid layout.
    ScanEntryWindow(const char* moduleId, const char* caption, const char* layoutFile,
                    bool allowEdit, QWidget* parent);

    //! On a read-only bill: the scan box, 清除, 删除 and 确定 (and 数据采集 when asked) are
    //! disabled. Loading does it first, so that no failure of loading leaves the bill editable.
    void LockReadOnlyBill(bool collectorToo);
    //! The scan box; its Enter keys come to TakeScanned and RemoveScanned.
    void WatchScanBox(QLineEdit* box);
    //! The grid below the window's own controls, the button row and the progress bar. The window
    //! connects 数据采集 and 取消 itself.
    void BuildGridAndButtons(long gridTop, const char* gridTag, const char* cancelName);
    //! The work table in the grid: the titles, every column as wide as its title and values need
    //! (a size column a few digits), the fixed one narrow.
    void ShowInGrid(const std::shared_ptr<Recordset>& table,
                    std::span<const GridColumnTitle> titles);
    void LoadLayout();
    //! A collector run with the window's progress bar; the window cannot close while it runs.
    void GatherData(bool& gathering, const CollectorSteps& steps);
    //! Lets go of the work table and saves the grid layout, once. The window's destructor calls it
    //! while its sheet is still there.
    void Unload() noexcept;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    //! The scan box gets the focus again (when the window can take input).
    void FocusScanBox();
    //! Columns as wide as their titles and newest values need; growOnly never narrows one.
    void FitColumns(bool growOnly);

    // ---- the window's sheet
    virtual void TakeScanned() = 0;    //!< Enter in the scan box
    virtual void RemoveScanned() = 0;  //!< Shift+Enter in the scan box
    virtual bool DeleteCurrentLine() = 0;
    virtual void ClearLines() = 0;
    virtual void SaveLines() = 0;
    //! True once SaveLines wrote the work table, also when it failed after that.
    virtual bool LinesWritten() const = 0;
    //! The counts above the grid, after lines were taken or removed.
    virtual void ShowCounts() = 0;
    virtual std::shared_ptr<Recordset> WorkTable() const = 0;

    clsResize resize_;
    QLineEdit* scanBox_ = nullptr;
    FlexGrid* grid_ = nullptr;
    QPushButton *cmdGatherData_ = nullptr, *cmdClear_ = nullptr, *cmdDelete_ = nullptr,
                *cmdOK_ = nullptr, *cmdCancel_ = nullptr;
    QProgressBar* pb_ = nullptr;

  private:
    void OnRowColChange();
    //! Takes the scanned code and every code typed while it is being taken, in order.
    void TakeScans(CapturedScan first, unsigned long keyTime);

    const char* moduleId_;
    const char* layoutFile_;
    bool allowEdit_;
    bool unloaded_ = false;
    bool gatherRunning_ = false;
    bool taking_ = false;
    std::deque<CapturedScan> scans_;
};

//! The entry frame's side of a scan-entry window: it keeps the request Business hands over, then
//! shows the window. The window is made at showing so that its loading sees the request.
template <class Form>
class ScanEntry : public RequestWindow<ScanEntryRequest> {
  public:
    void Take(const ScanEntryRequest& request) override { request_ = request; }
    void ShowModal() override {
        Form form(request_, QApplication::activeWindow());
        form.Load();
        form.exec();
    }

  private:
    ScanEntryRequest request_;
};

}  // namespace LumoBusiness63
