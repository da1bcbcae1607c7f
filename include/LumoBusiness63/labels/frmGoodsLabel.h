#pragma once

#include <memory>
#include <string>

#include "LumoBusiness63/labels/LabelSheet.h"
#include "LumoBusiness63/scanentry/ScanEntryWindow.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace LumoBusiness63 {

//! The goods-label window ("货品标签"): the operator scans or types label numbers, each label is
//! tested against its recorded state for the bill and its line added to the host's label work
//! table; carton bills also record the carton the label goes into. A collector file can be read
//! in one run. OK writes the table back and converts it into size columns; Cancel or the close
//! box leave it and set OperatorCancel. The rules live in LabelSheet; the window owns the
//! controls and wires their events to it.
//!     frmGoodsLabel form(arguments);
//!     form.Load();
//!     form.exec();
class frmGoodsLabel : public ScanEntryWindow {
    Q_OBJECT
  public:
    explicit frmGoodsLabel(ScanEntryRequest arguments, QWidget* parent = nullptr);
    ~frmGoodsLabel() override;

    //! The window's loading: work table and line count, error sound, grid and its saved layout,
    //! the controls AllowEdit and the bill type allow. A failure shows "程序错误,请重试!"
    //! ("Form_Load"); the window still opens.
    void Load();

    LabelSheet& Sheet() { return sheet_; }

    // ---- controls, by their names in the window (the grid, the other buttons and the progress
    // bar come with ScanEntryWindow)
    QFrame& fraType() { return *fraType_; }
    QLabel& Label1_1() { return *lblCarton_; }
    QLineEdit& TxtGoodsLabelNo() { return *scanBox_; }
    QLineEdit& TxtCartonMark() { return *txtCartonMark_; }
    QLabel& lblPieceCount() { return *lblPieceCount_; }
    QPushButton& cmdCancel() { return *cmdCancel_; }

    //! The click handlers of the buttons ScanEntryWindow leaves to the window.
    void CmdGatherData_Click();
    void cmdCancel_Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildControls();
    void SetUpGrid();

    void TakeScanned() override;
    //! Shift+Enter: the label's lines go.
    void RemoveScanned() override;
    bool DeleteCurrentLine() override { return sheet_.DeleteCurrentLine(); }
    void ClearLines() override { sheet_.ClearLines(); }
    void SaveLines() override { sheet_.Save(); }
    bool LinesWritten() const override { return sheet_.Written(); }
    //! The number of lines (not their pieces).
    void ShowCounts() override;
    std::shared_ptr<Recordset> WorkTable() const override { return sheet_.TablePtr(); }

    LabelSheet sheet_;

    QFrame* fraType_ = nullptr;
    QLabel *lblCarton_ = nullptr, *lblPieceCount_ = nullptr;
    QLineEdit* txtCartonMark_ = nullptr;
};

//! Registers "frmGoodsLabel" with EntryWindows, so that Business::ShowGoodsLabel opens it.
void RegisterGoodsLabelWindow();

}  // namespace LumoBusiness63
