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

//! The width, in twips, that the texts need in a cell of the grid (with the cell's margins).
long TextWidthTwips(const FlexGrid& grid, const std::vector<std::string>& texts);

//! A read-only result list laid out for reading: the fixed columns as narrow as their content,
//! every other column as wide as its texts but no column wider than a third of the grid, and the
//! last column (the reason, in the lists of refused lines) stretched to the grid's right edge.
void FitResultColumns(FlexGrid& grid);

}  // namespace LumoBusiness63
