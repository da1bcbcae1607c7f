#pragma once

#include <string>

namespace LumoBusiness63 {

class FlexGrid;

//! The same look and the same small behaviours for every grid of the library's windows.
namespace mdlVsFlexGrid {

//! Editing off and the house look: white cells, light-yellow alternate rows, rows at least 320
//! twips high, grid lines, columns that operators can widen and drag, free selection with whole
//! rows and columns from the fixed cells, no word wrap, no stretched last column, scroll bars.
void ApplyGridStyle(FlexGrid& grid);
//! Editing by keyboard and mouse without automatic search, or no editing with automatic search
//! from the top.
void SetGridEditable(FlexGrid& grid, bool allowEdit);
//! Writes i into column 0 of every row i from 1 to the last.
void RenumberRows(FlexGrid& grid);
//! Writes the current row's number into its column 0 when the row is above 0.
void NumberCurrentRow(FlexGrid& grid);
//! Moves from the header to row 1 when there are data rows, then selects the current row's cell
//! in the column with the key (column 1 when there is none). Never fails.
void FocusColumn(FlexGrid& grid, const std::string& columnKey) noexcept;
//! Enter (13) sends a Right-arrow key stroke; Tab (9) selects row 1 of the column "s1" and gives
//! the grid the focus. Never fails.
void MoveRightOnEnter(FlexGrid& grid, int keyCode) noexcept;
//! Ctrl+C (67 with shift state 2) copies the selection to the clipboard: true; otherwise false.
bool ProcessKeyCopy(FlexGrid& grid, int keyCode, int shift);
//! Ctrl+V (86 with shift state 2): refused with "浏览状态下不能粘贴!" when the grid does not edit
//! (false), else PasteGrid (true). Other keys: false.
bool ProcessKeyPaste(FlexGrid& grid, int keyCode, int shift);
//! Pastes the clipboard into the selection when every column it would fill is a size column;
//! otherwise shows "只能粘贴到尺码内!" and pastes nothing. Failures leave with " --> PasteGrid".
void PasteGrid(FlexGrid& grid);
//! Blanks zero cells of the data rows (below the fixed rows: a heading keeps its titles, and a size
//! may be named "0") in columns 1 to the last: with sizeColumnsOnly, a size column's (IsSizeField
//! with the prefix) "0" becomes empty; without it, every "0" becomes one blank.
//! Never fails; a cell that cannot be written keeps its text.
void VFG_ZeroToNull(FlexGrid& grid, bool sizeColumnsOnly, const std::string& prefix) noexcept;

}  // namespace mdlVsFlexGrid
}  // namespace LumoBusiness63
