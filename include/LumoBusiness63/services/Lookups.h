#pragma once

#include <cstdint>
#include <string>

#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

// Dictionary checks and look-ups on the host's connection. A missing dictionary row is no
// failure: checks give false and look-ups "". Statement errors reach the caller.

//! True when the goods item has the colour (GoodsColor).
bool GoodsColorExists(const std::string& goodsNo, const std::string& colorId);
//! True when the goods item has the length (GoodsLong).
bool GoodsLongExists(const std::string& goodsNo, const std::string& length);
//! True when the goods item has the size name (vGoodsSize).
bool GoodsSizeExists(const std::string& goodsNo, const std::string& size);
//! True when the goods item exists; with checkRight also only when the session's operator may
//! use its brand (a RightBrand row for the brand, or the brand "全部").
bool GoodsExists(const std::string& goodsNo, bool checkRight);

//! The size name that a size column ("S3") holds for the goods item.
std::string GetSizeOfField(const std::string& goodsNo, const std::string& column);
//! The size column of a size name of the goods item; "" when the item has no such size.
std::string GetFieldOfSize(const std::string& goodsNo, const std::string& size);

//! [column] of the goods item; extra is appended to the statement unchanged.
std::string GetGoodsInfo(const std::string& goodsNo, const std::string& column,
                         const std::string& extra = {});
//! [column] of the customer; extra is appended unchanged.
std::string GetCustomerInfo(const std::string& customerId, const std::string& column,
                            const std::string& extra = {});
//! [column] of the goods item's colour (vGoodsColor), or of the colour dictionary (DictColor)
//! when goodsNo is empty; extra is appended unchanged.
std::string GetColorInfo(const std::string& colorId, const std::string& goodsNo,
                         const std::string& column, const std::string& extra = {});

//! The number of size columns of a goods item or goods table (p_GetGoodsSizeCount). Fails with
//! " --> GetGoodsSizeCountEx" when both are empty or the procedure fails.
std::int16_t GetGoodsSizeCountEx(const std::string& goodsNo, const std::string& goodsTable);

//! Stores (store set) or reads a business option through p_SetAndGet_Options; a read returns
//! the option's text, a store "".
std::string SetAndGetOption(const std::string& name, const std::string& data, bool store);
//! Reads a business option.
std::string GetOption(const std::string& name);

//! Cleans imported lines: drops detail lines without quantity or without colour or length,
//! drops goods lines left without quantity or with a blank Goods_no (with their details), and
//! sets each goods line's Quantity to the sum of its kept details' size columns. The detail set
//! stays filtered to the last goods line's key. Failures leave with " --> DeleteEmptyRow".
bool DeleteEmptyRow(Recordset& goods, Recordset& details, const std::string& keyColumn);

//! The statement texts the routines above send.
namespace LookupSql {
std::string GoodsColorExists(const std::string& goodsNo, const std::string& colorId);
std::string GoodsLongExists(const std::string& goodsNo, const std::string& length);
std::string GoodsSizeExists(const std::string& goodsNo, const std::string& size);
std::string GoodsExists(const std::string& goodsNo, bool checkRight, const std::string& operatorNo);
std::string GetSizeOfField(const std::string& goodsNo, const std::string& column);
std::string GetFieldOfSize(const std::string& goodsNo, const std::string& size);
std::string GetGoodsInfo(const std::string& goodsNo, const std::string& column,
                         const std::string& extra);
std::string GetCustomerInfo(const std::string& customerId, const std::string& column,
                            const std::string& extra);
std::string GetColorInfo(const std::string& colorId, const std::string& goodsNo,
                         const std::string& column, const std::string& extra);
//! The detail filter of one goods line in DeleteEmptyRow.
std::string DetailFilter(const std::string& keyColumn, const std::string& keyValue);
}  // namespace LookupSql

}  // namespace LumoBusiness63
