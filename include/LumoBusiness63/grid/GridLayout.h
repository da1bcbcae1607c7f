#pragma once

#include <string>

namespace LumoBusiness63 {

class FlexGrid;

//! The layout file of a window: <library folder>Data/Form/<fileName>; the windows pass their
//! caption + ".DAT". Creates the folders Data and Data/Form when missing. Errors reach the caller.
std::string GridLayoutPath(const std::string& fileName);

//! Stores the grid's column keys, widths and left edges (twips) in display order, then a record
//! of the grid itself (its name, width and frozen columns), replacing the grid's earlier records
//! in the layout file and keeping those of other grids. The file is a saved record set of the
//! fields ModuleID, GridID, FieldName (text, 30), Width, Position, FrozenCols (integers); a file
//! without FrozenCols keeps going without it. Never fails: a file that cannot be read as a
//! record set is deleted, so that the next save starts afresh; any other failure leaves the file
//! as it was.
void SaveGridLayout(FlexGrid& grid, const std::string& moduleId,
                    const std::string& fileName) noexcept;

//! Restores the saved widths and display order of the grid's columns (columns saved but no longer
//! in the grid are passed over), and with restoreGridSize the grid's width and, when the file has
//! them, its frozen columns. Never fails; nothing happens without a layout file.
void LoadGridLayout(FlexGrid& grid, const std::string& moduleId, const std::string& fileName,
                    bool restoreGridSize) noexcept;

}  // namespace LumoBusiness63
