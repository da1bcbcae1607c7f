#pragma once

#include <functional>
#include <string>
#include <vector>

namespace LumoBusiness63 {

class FlexGrid;

//! Texts that will title a column (by its key) once the grid is titled; measured with its cells.
using ComingTitles = std::function<std::vector<std::string>(const std::string& key)>;

//! Widens or narrows every column of the grid to its widest text: its data cells and its titles,
//! which are the titles it is about to get where there are any, else those it shows.
void FitColumnWidths(FlexGrid& grid, const ComingTitles& titles = {});

}  // namespace LumoBusiness63
