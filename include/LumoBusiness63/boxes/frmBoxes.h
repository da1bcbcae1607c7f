#pragma once

#include <memory>
#include <string>

#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/boxes/BoxSheet.h"
#include "LumoBusiness63/scanentry/ScanEntryWindow.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace LumoBusiness63 {

//! The box entry window ("箱号"): the operator scans or types box numbers, each box is tested and
//! its recorded lines copied into the bill's box work table; a collector file can be read in one
//! run. OK writes the table back; Cancel or the close box leave it and set OperatorCancel. The
//! rules live in BoxSheet; the window owns the controls and wires their events to it.
//!     frmBoxes form(arguments);
//!     form.Load();
//!     form.exec();
class frmBoxes : public ScanEntryWindow, public BoxWindow {
    Q_OBJECT
  public:
    explicit frmBoxes(ScanEntryRequest arguments, QWidget* parent = nullptr);
    ~frmBoxes() override;

    //! The window's loading: work table, totals, settings, grid and its saved layout, the
    //! host's IBox.Load. A failure shows "程序错误,请重试!" ("Form_Load"); the window still opens.
    void Load();

    BoxSheet& Sheet() { return sheet_; }

    bool gInCheck(const std::string& TableName, const std::string& ColumnName,
                  const Value& PreValue, const std::string& ColumnName1, const Value& PreValue1,
                  const std::string* ColumnName2 = nullptr, const Value* PreValue2 = nullptr,
                  const std::string* ColumnName3 = nullptr,
                  const Value* PreValue3 = nullptr) override;

    // ---- controls, by their names in the window (the grid, the other buttons and the progress
    // bar come with ScanEntryWindow)
    QLineEdit& TxtBoxNo() { return *scanBox_; }
    QPushButton& CmdCancel() { return *cmdCancel_; }
    QLabel& lblBoxCount() { return *lblBoxCount_; }
    QLabel& lblPieceCount() { return *lblPieceCount_; }
    QLabel& LblDpAmount() { return *lblDpAmount_; }
    QLabel& LblBalanceAmount() { return *lblBalanceAmount_; }
    QLabel& LblCreditAmount() { return *lblCreditAmount_; }

    //! The click handlers of the buttons ScanEntryWindow leaves to the window.
    void CmdGatherData_Click();
    void CmdCancel_Click();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildControls();
    void SetUpGrid();
    void ApplySizeTitles();
    void OnAfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);

    void TakeScanned() override;
    //! Shift+Enter: the box's lines go.
    void RemoveScanned() override;
    bool DeleteCurrentLine() override { return sheet_.DeleteCurrentLine(); }
    void ClearLines() override { sheet_.ClearLines(); }
    void SaveLines() override { sheet_.Save(); }
    bool LinesWritten() const override { return sheet_.Written(); }
    //! The totals: boxes, pieces and the two amounts.
    void ShowCounts() override;
    std::shared_ptr<Recordset> WorkTable() const override { return sheet_.TablePtr(); }

    BoxSheet sheet_;

    QFrame* fraType_ = nullptr;
    QLabel *lblBoxCount_ = nullptr, *lblPieceCount_ = nullptr;
    QLabel *lblDpCaption_ = nullptr, *lblBalanceCaption_ = nullptr, *lblCreditCaption_ = nullptr;
    QLabel *lblDpAmount_ = nullptr, *lblBalanceAmount_ = nullptr, *lblCreditAmount_ = nullptr;
};

//! Registers "frmBoxes" with EntryWindows, so that Business::ShowBox opens it.
void RegisterBoxWindows();

}  // namespace LumoBusiness63
