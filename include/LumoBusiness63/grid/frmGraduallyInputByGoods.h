#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "LumoBusiness63/widgets/clsResize.h"

class QLabel;
class QLineEdit;

namespace LumoBusiness63 {

class FlexGrid;
class Recordset;

//! Where a key in the search box moves the list's cursor: the new current row and, when the list
//! is to scroll, the row to show first.
struct GoodsListMove {
    int row = 0;
    std::optional<int> topRow;
    bool operator==(const GoodsListMove&) const = default;
};

//! The list navigation of the look-up's search box for a list of rows 0 (titles) to rows - 1,
//! showing topRow to bottomRow: Down and Up wrap between the first and the last data row,
//! Ctrl+Home and Ctrl+End jump there. Nothing for other keys, and Down on the title row does
//! nothing either.
std::optional<GoodsListMove> NavigateGoodsList(int keyCode, int shift, int row, int rows,
                                               int topRow, int bottomRow);

namespace GoodsLookupSql {
//! The search text made safe inside a LIKE pattern: quotes doubled and the pattern characters
//! % _ [ taken literally.
std::string LikeText(const std::string& text);
//! The goods search: every goods item for an empty text, else goods whose number contains the
//! text or whose name or mnemonic code starts with it, by goods number.
std::string FindGoodsData(const std::string& text);
}  // namespace GoodsLookupSql

//! The goods look-up window ("货号输入"): the operator types part of a goods number, name or
//! mnemonic code, the list narrows at each key, Enter or a double click takes the highlighted
//! goods number. The caller sets Goods_no, calls ShowModal and reads Goods_no back. A choice
//! only hides the window, so the next showing finds the same search and list; Esc unloads it,
//! and the next showing starts afresh from Goods_no.
class frmGraduallyInputByGoods : public QDialog {
    Q_OBJECT
  public:
    explicit frmGraduallyInputByGoods(QWidget* parent = nullptr);
    ~frmGraduallyInputByGoods() override;

    const std::string& Goods_no() const { return goodsNo_; }
    void SetGoods_no(const std::string& goodsNo) { goodsNo_ = goodsNo; }

    //! Loads the window when it is not loaded (SetControls), then shows it modally; returns when
    //! it hid itself after a choice or was closed with Esc.
    void ShowModal();
    bool IsLoaded() const { return loaded_; }
    //! Esc: the window goes without a choice; the next showing loads it again.
    void Unload();

    //! Searches and binds the list to the result. Failures leave with " --> FindGoodsData".
    void FindGoodsData(const std::string& text);
    //! Takes the current data row's goods number (trimmed) and hides the window; without a data
    //! row Goods_no stays. Failures leave with " --> SelectGoods".
    void SelectGoods();

    QLabel& Label1() { return *label1_; }
    QLineEdit& TxtGoods_No() { return *txtGoodsNo_; }
    FlexGrid& fgGoods() { return *fgGoods_; }

  public slots:
    //! The close box, like Esc, unloads the window.
    void reject() override { Unload(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    //! At load: re-layout, the first search, the list's look. Failures: " --> SetControls".
    void SetControls();
    void OnSearchTextChanged(const QString& text);
    //! The list navigation; true when the key was one of its keys.
    bool NavigateList(int keyCode, int shift);
    //! Form_KeyDown: Esc unloads, Enter chooses. True when the key was handled.
    bool FormKeyDown(int keyCode);

    std::string goodsNo_;
    bool loaded_ = false;
    clsResize resize_;
    QLabel* label1_ = nullptr;
    QLineEdit* txtGoodsNo_ = nullptr;
    FlexGrid* fgGoods_ = nullptr;
    std::shared_ptr<Recordset> found_;
};

}  // namespace LumoBusiness63
