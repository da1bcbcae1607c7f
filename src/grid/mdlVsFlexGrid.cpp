/*
 * Helpers that style a FlexGrid and handle its editing, row numbering, focus, keys, clipboard and
 * zero cells, each working on the grid passed in and keeping no state of its own. ProcessKeyPaste
 * hands Ctrl+V to PasteGrid, which checks every target column before the grid pastes. Many steps
 * run through IgnoringErrors, so one failing grid call does not stop the next.
 */
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QClipboard>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/KeyCodes.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"

namespace LumoBusiness63::mdlVsFlexGrid {

namespace {

// Matched only when the shift state is exactly ShiftState::Ctrl, so a plain C or Ctrl+Shift+V is
// not taken.
constexpr int KeyC = 67;
constexpr int KeyV = 86;
constexpr long RowHeightTwips = 320;
const QColor White(0xFF, 0xFF, 0xFF);
const QColor LightYellow(255, 255, 218);

//! Runs one statement of a routine that carries on after a failing statement.
template <class Statement>
void IgnoringErrors(Statement&& statement) noexcept {
    try {
        statement();
    } catch (...) {
        // The routine's contract: a failing statement is passed over.
    }
}

// "0" between blanks and tabs, as trimming would leave it.
bool IsZeroText(std::string_view text) {
    // Example: text of a blank, 0 and a tab finds '0' at index 1 and only blanks after it, so
    // true; 00 and 0.0 fail the second search, and empty or all-blank text hits npos and gives
    // false.
    const std::size_t zero = text.find_first_not_of(" \t");
    return zero != std::string_view::npos && text[zero] == '0' &&
           text.find_first_not_of(" \t", zero + 1) == std::string_view::npos;
}

}  // namespace

void ApplyGridStyle(FlexGrid& grid) {
    grid.SetEditable(FlexEditMode::None);
    grid.SetBackColor(White);
    grid.SetBackColorAlternate(LightYellow);
    grid.SetRowHeightMin(RowHeightTwips);
    grid.SetGridLines(true);
    grid.SetAllowUserResizing(true);
    grid.SetAllowUserMovingColumns(true);
    grid.SetSelectionMode(FlexSelectionMode::Free);
    grid.SetAllowBigSelection(true);
    grid.SetWordWrap(false);
    grid.SetExtendLastCol(false);
    grid.SetScrollBars(true);
}

// Editing and auto-search exclude each other: an editable grid gets no auto-search, and a
// read-only one searches from the top.
void SetGridEditable(FlexGrid& grid, bool allowEdit) {
    grid.SetEditable(allowEdit ? FlexEditMode::KbdMouse : FlexEditMode::None);
    grid.SetAutoSearch(allowEdit ? FlexAutoSearch::None : FlexAutoSearch::FromTop);
}

// Row 0 stays the heading; with Rows() of 4, rows 1 to 3 get 1, 2 and 3 in column 0.
void RenumberRows(FlexGrid& grid) {
    for (int row = 1; row < grid.Rows(); ++row) grid.SetTextMatrix(row, 0, std::to_string(row));
}

void NumberCurrentRow(FlexGrid& grid) {
    if (grid.Row() > 0) grid.SetTextMatrix(grid.Row(), 0, std::to_string(grid.Row()));
}

// Leaves the heading row for row 1 when a data row exists; an unknown key (negative ColIndex)
// falls back to column 1.
void FocusColumn(FlexGrid& grid, const std::string& columnKey) noexcept {
    IgnoringErrors([&] {
        if (grid.Row() == 0 && grid.Rows() > 1) grid.SetRow(1);
    });
    IgnoringErrors([&] {
        const int col = grid.ColIndex(columnKey);
        grid.Select(grid.Row(), col >= 0 ? col : 1);
    });
}

void MoveRightOnEnter(FlexGrid& grid, int keyCode) noexcept {
    if (keyCode == KeyCode::Return) {
        IgnoringErrors([] { SendKeyStroke(KeyCode::Right); });
        return;
    }
    if (keyCode != KeyCode::Tab) return;
    IgnoringErrors([&] { grid.Select(1, grid.ColIndex("s1")); });
    IgnoringErrors([&] { grid.setFocus(); });
}

bool ProcessKeyCopy(FlexGrid& grid, int keyCode, int shift) {
    if (keyCode != KeyC || shift != ShiftState::Ctrl) return false;
    grid.Copy();
    return true;
}

bool ProcessKeyPaste(FlexGrid& grid, int keyCode, int shift) {
    if (keyCode != KeyV || shift != ShiftState::Ctrl) return false;
    // On a read-only grid the operator gets a message, the grid gets focus back if enabled, and
    // false is returned, so the key counts as not handled.
    if (!grid.IsEditable()) {
        Ui().Message("浏览状态下不能粘贴!", MessageIcon::Information, MessageButtons::OK,
                     DefaultButton::First, "粘贴");
        if (grid.isEnabled()) grid.setFocus();
        return false;
    }
    PasteGrid(grid);
    return true;
}

void PasteGrid(FlexGrid& grid) {
    WithTrail("PasteGrid", [&](Steps& at) {
        at(1);
        // The columns the paste would fill: the selection, or the clipboard's block from a
        // single selected cell.
        const QRect target = grid.ClipTarget(QApplication::clipboard()->text().toStdString());
        at(2);
        // The first column failing IsSizeField shows a message and returns before Paste, so
        // nothing from the clipboard is pasted.
        for (int col = target.left(); col <= target.right(); ++col) {
            if (IsSizeField(grid.ColKey(col), "")) continue;
            at(3);
            Ui().Message("只能粘贴到尺码内!", MessageIcon::Critical, MessageButtons::OK,
                         DefaultButton::First, "提示");
            return;
        }
        at(4);
        grid.Paste();
    });
}

void VFG_ZeroToNull(FlexGrid& grid, bool sizeColumnsOnly, const std::string& prefix) noexcept {
    IgnoringErrors([&] {
        // The columns whose zeros go, decided once; the view repaints once at the end.
        const FlexGrid::Batch batch(grid);
        std::vector<int> columns;
        for (int col = 1; col < grid.Cols(); ++col)
            IgnoringErrors([&] {
                if (!sizeColumnsOnly || IsSizeField(grid.ColKey(col), prefix))
                    columns.push_back(col);
            });
        const std::string blank = sizeColumnsOnly ? "" : " ";
        std::vector<std::pair<int, int>> zeros;  // row, column
        IgnoringErrors([&] {
            // Starts at row 1, or below the fixed rows if there are more: FixedRows() of 0 starts
            // at row 1, and 2 starts at row 2.
            grid.ForEachText(columns, std::max(grid.FixedRows(), 1),
                             [&](int row, int col, std::string_view text) {
                                 if (IsZeroText(text)) zeros.emplace_back(row, col);
                             });
        });
        // Writing only after the scan keeps the grid unchanged while ForEachText walks it; column
        // 0 is never touched.
        for (const auto& cell : zeros)
            IgnoringErrors([&] { grid.SetTextMatrix(cell.first, cell.second, blank); });
    });
}

}  // namespace LumoBusiness63::mdlVsFlexGrid
