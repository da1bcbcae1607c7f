#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace LumoBusiness63 {

//! A block of cell texts, row by row.
using CellBlock = std::vector<std::vector<std::string>>;

//! The clipboard form of a block: cells joined by Tab, rows by CR LF, no line end after the last
//! row.
std::string JoinClipText(const CellBlock& block);

//! A clipboard text as a block: rows end in CR LF, LF or CR; cells are separated by Tab. One line
//! end after the last row (as spreadsheets put it) ends that row and adds none. An empty text
//! gives an empty block.
CellBlock SplitClipText(std::string_view text);

}  // namespace LumoBusiness63
