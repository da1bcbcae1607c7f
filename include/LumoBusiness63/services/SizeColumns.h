#pragma once

#include <cstdint>
#include <string>

namespace LumoBusiness63 {

//! The number n of size columns S1..Sn (stored procedure GetSizeCount). Errors reach the caller.
std::int16_t GetSizeCount(std::int16_t posted);

//! True when the column is a size column: with an empty prefix "s" + a number, compared without
//! regard to case; with a prefix, the lower-cased start of the name equals prefix + "s" (so
//! callers pass lower-case prefixes) and a number follows.
bool IsSizeField(const std::string& name, const std::string& prefix);

//! ",item1,item2,...,itemN" over the size columns S1..Sn; count 0 asks GetSizeCount(1). Each
//! item is, in this order: "SUM(" when sum; factor + "*" when factor is not 1; "ISNULL(" when
//! isNull; alias + "." when alias is not empty; sizePrefix; "NULL" when null, else "S" + i; the
//! closing ",0))", ")" or ",0)"; with rename " AS " + renamePrefix + "S" + i.
//!     SizeColumnList(0, /*sum=*/true, 1, "", "", /*isNull=*/true, /*rename=*/true)
//!         == ",SUM(ISNULL(S1,0)) AS S1,SUM(ISNULL(S2,0)) AS S2" for n = 2
std::string SizeColumnList(int count, bool sum = false, int factor = 1,
                           const std::string& alias = {}, const std::string& renamePrefix = {},
                           bool isNull = false, bool rename = false,
                           const std::string& sizePrefix = {}, bool null = false);

//! "(ISNULL(S1,0)+...+ISNULL(Sn,0))", after "SUM" when sum is set; count 0 asks GetSizeCount(1).
std::string SizeSumExpression(int count, bool sum, const std::string& alias,
                              const std::string& sizePrefix);

}  // namespace LumoBusiness63
