#pragma once

#include <cstdint>
#include <string>

namespace LumoBusiness63 {

//! The next bill number under a prefix: one above the highest field value in table that begins
//! with the prefix. Fixed width: prefix + serial of exactly width digits ("A01" + "000042");
//! free width: prefix + serial without leading zeros. Reserves nothing. Throws LumoError 5 when
//! the next serial has more than width digits; statement errors reach the caller.
std::string NextBillID(const std::string& table, const std::string& field,
                       const std::string& prefix, std::int16_t width, bool fixedWidth);

//! The statement NextBillID sends.
std::string NextBillIDSql(const std::string& table, const std::string& field,
                          const std::string& prefix);

}  // namespace LumoBusiness63
