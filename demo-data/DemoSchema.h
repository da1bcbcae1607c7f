#pragma once

#include <string>
#include <vector>

namespace LumoBusiness63::DemoData {

//! Number of size positions S1..Sn that the demo database is built with.
inline constexpr int SizePositions = 10;

//! One bill type's table family.
struct BillFamily {
    std::string main, goods, detail, pmDetail;  //!< pmDetail empty when the family has none
    std::string mainId, goodsId;
    std::string dateColumn;  //!< the bill date, e.g. "Delivery_Date"
    std::string prefix;      //!< first character of the demo bills' numbers
};

//! The table families of the 37 bill types (families shared by several types listed once).
const std::vector<BillFamily>& BillFamilies();

//! The whole schema in SQLite's dialect: text columns compare with the TSQL collation, column
//! types carry SQL Server type names.
std::string SchemaSql();

}  // namespace LumoBusiness63::DemoData
