#pragma once

#include <string>

namespace LumoBusiness63 {

class FlexGrid;

//! Titles the size columns of a bound grid with a goods item's size names: every size column of
//! the bound record set gets the title " " and is hidden (hide set) or shown; then each size of
//! the goods item (vGoodsSize, in display order) titles its column, 700 twips wide, shown,
//! aligned right and centred. Nothing without a bound record set; no size names for an empty
//! goods number. Statement errors reach the caller.
void SetSizeTitles(FlexGrid& grid, const std::string& goodsNo, bool hide);

//! The statement SetSizeTitles sends for a goods number.
std::string SizeTitlesSql(const std::string& goodsNo);

}  // namespace LumoBusiness63
