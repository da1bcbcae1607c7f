#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "LumoBusiness63/stock/SaleStockComparison.h"
#include "LumoBusiness63/widgets/clsResize.h"

class QLabel;
class QPushButton;

namespace LumoBusiness63 {

class FlexGrid;

//! The sales-against-stock window ("货品销售库存对比"): for one shop and one goods item, the
//! quantities sold (both shop-sales families) beside the quantities in the shop's stock, per
//! colour and length, under a two-row heading ("销售"/"库存" over the size names, equal
//! neighbouring titles joined). Zero sizes show blank, the totals keep their zeros. "&E.导出"
//! writes the lines with both heading rows to a spreadsheet; "&C.退出" or Esc closes. The data
//! is read once, when the window loads (SaleStockComparison).
//!     frmSaleStockForSorting form(owner);
//!     form.Customer_ID("C001");
//!     form.Goods_no("G001");
//!     form.Load();
//!     form.exec();
class frmSaleStockForSorting : public QDialog {
    Q_OBJECT
  public:
    explicit frmSaleStockForSorting(QWidget* parent = nullptr);
    ~frmSaleStockForSorting() override;

    void Customer_ID(const std::string& customerId) { data_.SetCustomer_ID(customerId); }
    void Goods_no(const std::string& goodsNo) { data_.SetGoods_no(goodsNo); }

    //! The window's loading: the shop and goods captions, the grid's style, the comparison read
    //! and shown. A failure shows "程序错误,请重试!" ("错误"); the window still opens.
    void Load();

    //! Reads the comparison and shows it under its heading. Failures leave with " --> GetData".
    void GetData();
    //! Writes the heading rows into the grid's fixed rows and blanks zero sizes.
    //! Failures leave with " --> SetGridTitle".
    void SetGridTitle();

    //! Exports the result with its two heading rows under the window's caption. A failure shows
    //! "程序错误,请重试!" ("导出失败,请重试!").
    void CmdExcel_Click();
    void CmdExit_Click();

    const SaleStockComparison& Comparison() const { return data_; }

    // ---- controls, by their names in the window
    QWidget& Picture1() { return *picture1_; }
    QLabel& Label1(int index) { return *label1_[index == 0 ? 0 : 1]; }
    QLabel& LblCustomer_ID() { return *lblCustomer_; }
    QLabel& LblGoods_No() { return *lblGoods_; }
    FlexGrid& fg1() { return *grid_; }
    QPushButton& CmdExcel() { return *cmdExcel_; }
    QPushButton& CmdExit() { return *cmdExit_; }

  public slots:
    //! Closing lets go of the record sets.
    void done(int result) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowCaptions();
    void ShowResult();
    //! The heading texts of a result column.
    std::vector<std::string> TitleTexts(const std::string& key) const;

    SaleStockComparison data_;
    clsResize resize_;
    QWidget* picture1_;
    QLabel* label1_[2];
    QLabel* lblCustomer_;
    QLabel* lblGoods_;
    FlexGrid* grid_;
    QPushButton* cmdExcel_;
    QPushButton* cmdExit_;
};

}  // namespace LumoBusiness63
