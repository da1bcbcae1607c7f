#pragma once

#include <memory>
#include <optional>
#include <string>

#include "LumoBusiness63/boxes/LooseCodeSheet.h"
#include "LumoBusiness63/scanentry/ScanEntryWindow.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace LumoBusiness63 {

class cVsFlexGrid;

//! The loose-code box window ("箱(散码)"): the operator types a box number, then scans the barcode
//! of every piece that goes into that box; each piece is looked up, checked and counted into its
//! line, in the column of its size. Size cells of the line's goods item can be corrected by hand.
//! OK writes the work table back (a failed write keeps the window and every line); Cancel or the
//! close box leave it and OperatorCancel true. The rules live in LooseCodeSheet.
//!     frmBoxesBySm form({/*allowEdit=*/true, "##T"});
//!     form.Load();
//!     form.exec();
class frmBoxesBySm : public ScanEntryWindow {
    Q_OBJECT
  public:
    explicit frmBoxesBySm(LooseCodeArguments arguments, QWidget* parent = nullptr);
    ~frmBoxesBySm() override;

    //! The window's loading: controls, work table and total, grid and its controller, the error
    //! sound. A failure shows "程序错误,请重试!" ("错误"); the window still opens, locked when
    //! it may not edit.
    void Load();

    LooseCodeSheet& Sheet() { return sheet_; }
    cVsFlexGrid& Controller() { return *controller_; }

    QLineEdit& TxtBoxNo() { return *txtBoxNo_; }
    QLineEdit& TxtBarcode() { return *scanBox_; }
    QLabel& LblQuantity() { return *lblQuantity_; }
    QPushButton& cmdCancel() { return *cmdCancel_; }

    //! The box-number box left: the rule hook, then the register's test; false (message shown,
    //! the focus kept in the box) when the box is refused. A blank box passes.
    bool TxtBoxNo_Validate();
    //! 清除: after the operator agrees, every line goes, the total reads "0" and the box-number
    //! box is emptied and focused. A failure shows "清除当前数据失败,请重试!".
    void CmdClear_Click();

  public slots:
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildControls();
    void SetGridProp();
    //! The size titles of the current line's goods item.
    void SetGoodsSizeTitle();

    // the grid controller's events
    void OnBeforeEdit(int row, int col, bool& cancel);
    void OnValidateEdit(const std::string& key, bool& cancel);
    void OnAfterEdit(const std::string& key, int row, int col);
    void OnAfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void OnBeforeDeleteRow(bool& skip);
    void OnAfterDeleteRow();

    void TakeScanned() override;
    void RemoveScanned() override { TakeScanned(); }
    bool DeleteCurrentLine() override { return sheet_.DeleteCurrentLine(); }
    void ClearLines() override { sheet_.ClearLines(); }
    void SaveLines() override { sheet_.Save(); }
    bool LinesWritten() const override { return sheet_.Written(); }
    void ShowCounts() override;
    std::shared_ptr<Recordset> WorkTable() const override { return sheet_.TablePtr(); }

    LooseCodeSheet sheet_;
    std::unique_ptr<cVsFlexGrid> controller_;
    QFrame* fraType_ = nullptr;
    QLineEdit* txtBoxNo_ = nullptr;
    QLabel* lblQuantity_ = nullptr;
    bool validatingBox_ = false;
    //! The box number the register last passed, as the box shows it.
    std::string validatedBox_;
    //! The goods item whose size titles the grid shows.
    std::optional<std::string> titledGoods_;
};

//! Registers "frmBoxesBySm" with EntryWindows, so that Business::ShowBoxBySm opens it.
void RegisterLooseCodeWindow();

}  // namespace LumoBusiness63
