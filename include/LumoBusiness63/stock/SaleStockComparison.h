#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

//! What one shop sold of one goods item against what it holds, per colour and length and per
//! size: the data behind the sales-against-stock window. Sales of both shop-sales families
//! ([Check] and [CheckL]) and the shop's stock (CStock) are gathered in a global temporary
//! table, summed and read into the result (ColorID, Color, Long, AS1..ASn, TotalA, BS1..BSn,
//! TotalB); the title record set holds the two heading rows over the same columns. Everything
//! runs on the session's connection.
//!     SaleStockComparison data("C001", "G001");
//!     data.Prepare();
//!     data.CreateTempTable();
//!     data.GetData([&] { /* bind data.Result() to a grid */ });
class SaleStockComparison {
  public:
    SaleStockComparison() = default;
    SaleStockComparison(std::string customerId, std::string goodsNo);

    void SetCustomer_ID(std::string customerId) { customerId_ = std::move(customerId); }
    void SetGoods_no(std::string goodsNo) { goodsNo_ = std::move(goodsNo); }
    const std::string& Customer_ID() const { return customerId_; }
    const std::string& Goods_no() const { return goodsNo_; }

    //! n, the goods item's number of size columns (GetGoodsSizeCountEx), and a fresh name
    //! "##" + 10 characters for the temporary table. Fails when the goods number is empty.
    void Prepare();
    //! Creates the empty temporary table. Failures leave with " --> CreateTempTable".
    void CreateTempTable();
    //! Fills the temporary table with the sales of [Check] and [CheckL] and the shop's stock,
    //! reads the result, drops the table, builds the title record set and then calls show (which
    //! puts the result on screen). Failures leave with " --> GetData"; a failure before the drop
    //! leaves the table until the session's connection closes.
    void GetData(const std::function<void()>& show = {});
    //! The two heading rows: "颜色编号", "颜色说明", "内长", "销售"/"库存" over the size
    //! columns with the goods item's size names below (blank for a column without a size),
    //! "合计" over the totals. Failures leave with " --> CreateTitleRecordset".
    void CreateTitleRecordset();
    //! Lets go of both record sets.
    void Release();

    std::int16_t SizeCount() const { return sizeCount_; }
    const std::string& TableName() const { return tableName_; }
    const std::shared_ptr<Recordset>& Result() const { return result_; }
    const std::shared_ptr<Recordset>& Title() const { return title_; }

  private:
    std::string customerId_;
    std::string goodsNo_;
    std::int16_t sizeCount_ = 0;
    std::string tableName_;
    std::shared_ptr<Recordset> result_;
    std::shared_ptr<Recordset> title_;
};

}  // namespace LumoBusiness63
