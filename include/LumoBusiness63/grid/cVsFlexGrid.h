#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "LumoBusiness63/grid/FlexGrid.h"

namespace LumoBusiness63 {

class Recordset;
class frmGraduallyInputByGoods;

//! The grid controller: attached to one bound grid, it gives the grid the house look, row
//! numbers, the keyboard of the line grids (Enter moves right or opens the goods look-up in the
//! goods-number column, Down on the last row adds a line, Delete and Ctrl+D delete the selected
//! rows after a question, Ctrl+C and Ctrl+V copy and paste within the size columns), the rules of
//! price and discount columns, and raises the grid's events in its own terms. A window sets the
//! properties, then Attach; the controller ends with the window. By-reference parameters
//! (Skip, Cancel) are set by the window's handler, which must be connected directly.
//!     auto* controller = new cVsFlexGrid(this);
//!     controller->SetAllowAddNew(false);
//!     connect(controller, &cVsFlexGrid::BeforeEdit, this, &frmX::OnBeforeEdit);
//!     controller->Attach(grid);
class cVsFlexGrid : public QObject {
    Q_OBJECT
  public:
    //! The four flags true, no excluded columns, a goods look-up window of its own.
    explicit cVsFlexGrid(QObject* parent = nullptr);
    //! Unloads the look-up window, saves the layout (SaveGridInfo, grid still bound), clears and
    //! unbinds the grid; every failure is ignored.
    ~cVsFlexGrid() override;

    //! Keeps the grid and handles its notifications; the house look, row numbers, the saved
    //! layout (LoadGridInfo), the price format, then SetFocus. Failures: " --> Attach".
    void Attach(FlexGrid& grid);
    //! The cell cursor on the current row, in the first of Goods_No, S1, ColorID the record set
    //! has; nothing without a bound record set. Failures: " --> SetFocus".
    void SetFocus();

    bool LoadGridInfo() const { return loadGridInfo_; }
    void SetLoadGridInfo(bool value) { loadGridInfo_ = value; }
    bool SaveGridInfo() const { return saveGridInfo_; }
    void SetSaveGridInfo(bool value) { saveGridInfo_ = value; }
    bool AllowGraduallyInput() const { return allowGraduallyInput_; }
    void SetAllowGraduallyInput(bool value) { allowGraduallyInput_ = value; }
    bool AllowAddNew() const { return allowAddNew_; }
    void SetAllowAddNew(bool value) { allowAddNew_ = value; }
    //! Comma-separated column keys the price rules leave alone (blanks and case ignored).
    const std::string& ExcludeColumnOfSetPriceFormat() const { return excluded_; }
    void SetExcludeColumnOfSetPriceFormat(const std::string& value) { excluded_ = value; }

    FlexGrid* Grid() const { return grid_; }
    frmGraduallyInputByGoods& GoodsLookup() { return *lookup_; }

    //! Whether the column key is a price or amount column ("price", "amount", "价格", "金额"; with
    //! discount also "discount"), any case, and not excluded.
    bool IsPriceColumn(const std::string& key, bool discountToo) const;
    //! Whether the key is one of the excluded columns. Failures: " --> CheckExcludeColumn".
    bool CheckExcludeColumn(const std::string& key) const;

  signals:
    // The events, in their published order.
    void AddNewRow();
    void AfterDeleteRow();
    void BeforeDeleteRow(bool& Skip);
    void GraduallyInputGoods();
    void PasteData();
    void PrcessKeyReturn();
    //! Never raised.
    void PrcessKeyDown();
    //! Key is the column's key in lower case.
    void AfterEdit(const std::string& Key, int Row, int Col);
    void AfterRowColChange(int OldRow, int OldCol, int NewRow, int NewCol);
    void BeforeEdit(int Row, int Col, bool& Cancel);
    void DblClick();
    void LostFocus();
    void ValidateEdit(const std::string& Key, bool& Cancel);

  private:
    // The grid's notifications; each shows its own error box.
    void OnAfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void OnBeforeEdit(int row, int col, bool& cancel);
    void OnAfterEdit(int row, int col);
    void OnValidateEdit(int row, int col, bool& cancel);
    void OnKeyDown(int& keyCode, int shift);
    void OnKeyDownEdit(int row, int col, int& keyCode, int shift);
    void OnDblClick();
    void OnLostFocus();

    //! True when the goods look-up was used. Failures: " --> ProcessKeyReturn".
    bool ProcessKeyReturn(int& keyCode, int shift);
    //! Failures: " --> ProcessKeyDown".
    void ProcessKeyDown(int keyCode, int shift);
    //! Failures: " --> ProcessKeyDel".
    void ProcessKeyDel(int keyCode, int shift);
    //! Currency format, right-aligned, for every price column. Failures: " --> SetPriceFormat".
    void SetPriceFormat();
    //! The price and goods-number rules of the validate-edit notification.
    void ApplyEditRules(const std::string& key);
    std::string LowerKey(int col) const;
    Recordset* Records() const;

    QPointer<FlexGrid> grid_;
    std::shared_ptr<Recordset> records_;
    std::unique_ptr<frmGraduallyInputByGoods> lookup_;
    bool loadGridInfo_ = true;
    bool saveGridInfo_ = true;
    bool allowGraduallyInput_ = true;
    bool allowAddNew_ = true;
    std::string excluded_;
};

}  // namespace LumoBusiness63
