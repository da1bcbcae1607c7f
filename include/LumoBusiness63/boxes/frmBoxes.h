#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/boxes/BoxSheet.h"
#include "LumoBusiness63/grid/clsResize.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace LumoBusiness63 {

class FlexGrid;

//! The box entry window ("箱号"): the operator scans or types box numbers, each box is tested and
//! its recorded lines copied into the bill's box work table; a collector file can be read in one
//! run. OK writes the table back; Cancel or the close box leave it and set OperatorCancel. The
//! rules live in BoxSheet; the window owns the controls and wires their events to it.
//!     frmBoxes form(arguments);
//!     form.Load();
//!     form.exec();
class frmBoxes : public QDialog, public BoxWindow {
    Q_OBJECT
public:
    explicit frmBoxes(BoxWindowArguments arguments, QWidget* parent = nullptr);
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

    // ---- controls, by their names in the window
    QLineEdit& TxtBoxNo() { return *txtBoxNo_; }
    FlexGrid& fg1() { return *grid_; }
    QPushButton& CmdGatherData() { return *cmdGatherData_; }
    QPushButton& CmdClear() { return *cmdClear_; }
    QPushButton& CmdDelete() { return *cmdDelete_; }
    QPushButton& CmdOK() { return *cmdOK_; }
    QPushButton& CmdCancel() { return *cmdCancel_; }
    QLabel& lblBoxCount() { return *lblBoxCount_; }
    QLabel& lblPieceCount() { return *lblPieceCount_; }
    QLabel& LblDpAmount() { return *lblDpAmount_; }
    QLabel& LblBalanceAmount() { return *lblBalanceAmount_; }
    QLabel& LblCreditAmount() { return *lblCreditAmount_; }
    QProgressBar& PB() { return *pb_; }

    //! The click handlers of the buttons, as the buttons call them.
    void CmdGatherData_Click();
    void CmdClear_Click();
    void CmdDelete_Click();
    void CmdOK_Click();
    void CmdCancel_Click();

public slots:
    //! Esc: the same as the Cancel button.
    void reject() override;
    //! Unloading: the work table is let go (pending changes dropped unless OK wrote them) and
    //! the grid layout saved.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void SetUpGrid();
    void TakeBox();
    void RemoveBox();
    void ShowTotals();
    void ApplySizeTitles();
    void OnRowColChange();
    void OnAfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void Unload() noexcept;

    BoxSheet sheet_;
    clsResize resize_;
    bool unloaded_ = false;
    bool gatherRunning_ = false;

    QFrame* fraType_ = nullptr;
    QLineEdit* txtBoxNo_ = nullptr;
    QLabel *lblBoxCount_ = nullptr, *lblPieceCount_ = nullptr;
    QLabel *lblDpCaption_ = nullptr, *lblBalanceCaption_ = nullptr, *lblCreditCaption_ = nullptr;
    QLabel *lblDpAmount_ = nullptr, *lblBalanceAmount_ = nullptr, *lblCreditAmount_ = nullptr;
    FlexGrid* grid_ = nullptr;
    QPushButton *cmdGatherData_ = nullptr, *cmdClear_ = nullptr, *cmdDelete_ = nullptr,
                *cmdOK_ = nullptr, *cmdCancel_ = nullptr;
    QProgressBar* pb_ = nullptr;
};

//! Registers "frmBoxes" with EntryWindows, so that Business::ShowBox opens it.
void RegisterBoxWindows();

}  // namespace LumoBusiness63
