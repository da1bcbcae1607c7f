#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "LumoBusiness63/grid/clsResize.h"
#include "LumoBusiness63/labels/LabelSheet.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace LumoBusiness63 {

class FlexGrid;

//! The goods-label window ("货品标签"): the operator scans or types label numbers, each label is
//! tested against its recorded state for the bill and its line added to the host's label work
//! table; carton bills also record the carton the label goes into. A collector file can be read
//! in one run. OK writes the table back and converts it into size columns; Cancel or the close
//! box leave it and set OperatorCancel. The rules live in LabelSheet; the window owns the
//! controls and wires their events to it.
//!     frmGoodsLabel form(arguments);
//!     form.Load();
//!     form.exec();
class frmGoodsLabel : public QDialog {
    Q_OBJECT
public:
    explicit frmGoodsLabel(LabelWindowArguments arguments, QWidget* parent = nullptr);
    ~frmGoodsLabel() override;

    //! The window's loading: work table and line count, error sound, grid and its saved layout,
    //! the controls AllowEdit and the bill type allow. A failure shows "程序错误,请重试!"
    //! ("Form_Load"); the window still opens.
    void Load();

    LabelSheet& Sheet() { return sheet_; }

    // ---- controls, by their names in the window
    QFrame& fraType() { return *fraType_; }
    QLabel& Label1_1() { return *lblCarton_; }
    QLineEdit& TxtGoodsLabelNo() { return *txtGoodsLabelNo_; }
    QLineEdit& TxtCartonMark() { return *txtCartonMark_; }
    QLabel& lblPieceCount() { return *lblPieceCount_; }
    FlexGrid& fg1() { return *grid_; }
    QPushButton& CmdGatherData() { return *cmdGatherData_; }
    QPushButton& CmdClear() { return *cmdClear_; }
    QPushButton& CmdDelete() { return *cmdDelete_; }
    QPushButton& CmdOK() { return *cmdOK_; }
    QPushButton& cmdCancel() { return *cmdCancel_; }
    QProgressBar& PB() { return *pb_; }

    //! The click handlers of the buttons, as the buttons call them.
    void CmdGatherData_Click();
    void CmdClear_Click();
    void CmdDelete_Click();
    void CmdOK_Click();
    void cmdCancel_Click();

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
    void TakeLabel();
    void RemoveLabel();
    void ShowLineCount();
    void OnRowColChange();
    void Unload() noexcept;

    LabelSheet sheet_;
    clsResize resize_;
    bool unloaded_ = false;
    bool gatherRunning_ = false;

    QFrame* fraType_ = nullptr;
    QLabel *lblCarton_ = nullptr, *lblPieceCount_ = nullptr;
    QLineEdit *txtGoodsLabelNo_ = nullptr, *txtCartonMark_ = nullptr;
    FlexGrid* grid_ = nullptr;
    QPushButton *cmdGatherData_ = nullptr, *cmdClear_ = nullptr, *cmdDelete_ = nullptr,
                *cmdOK_ = nullptr, *cmdCancel_ = nullptr;
    QProgressBar* pb_ = nullptr;
};

//! Registers "frmGoodsLabel" with EntryWindows, so that Business::ShowGoodsLabel opens it.
void RegisterGoodsLabelWindow();

}  // namespace LumoBusiness63
