#pragma once

#include <string>

namespace LumoBusiness63 {

//! The statements of the two stock views. Goods numbers and customer codes are put in with their
//! single quotes doubled; the temporary table's name is one of our own (NewShortId).
//! A size count of 0 lets GetSizeCount(1) supply it, which needs the session's connection.
namespace StockSql {

//! The stock of one goods item per warehouse, colour and length, summed per size column S1..Sn.
std::string StockData(const std::string& goodsNo, int sizeCount = 0);

//! An empty comparison table with ColorID, Long, AS1..ASn and BS1..BSn, typed as DeliveryDetail.
std::string CreateTempTable(int sizeCount, const std::string& table);
//! The shop's sales of the goods item into AS1..ASn; shopSales is "Check" or "CheckL".
std::string InsertSales(const std::string& table, const std::string& shopSales, int sizeCount,
                        const std::string& customerId, const std::string& goodsNo);
//! The shop's stock of the goods item into BS1..BSn.
std::string InsertStock(const std::string& table, int sizeCount, const std::string& customerId,
                        const std::string& goodsNo);
//! Sold and stock quantities summed per colour and length, with TotalA and TotalB; rows whose
//! colour is not one of the goods item's drop out.
std::string ComparisonResult(const std::string& table, int sizeCount, const std::string& goodsNo);
//! Drops the comparison table (stored procedure p_DropTable, sent as statement text).
std::string DropTempTable(const std::string& table);
//! The goods item's size names and their columns, in display order.
std::string SizeNames(const std::string& goodsNo);

}  // namespace StockSql
}  // namespace LumoBusiness63
