/*
 * Adds behaviour to a FlexGrid it is attached to: row numbers, style, the saved column layout,
 * currency format for price columns, rules on edited text, and key handling. Return can open the
 * goods lookup dialog, Down on the last row adds a record, Delete or Ctrl+D delete the selected
 * rows, and C and V go to copy and paste. The grid's notifications are passed on as this object's
 * own signals. records_ is captured again from the grid's data source in SetFocus and OnKeyDown,
 * and the key helpers work on that captured set. Each notification handler catches everything and
 * shows an error box naming the last step reached.
 */
#include "LumoBusiness63/grid/cVsFlexGrid.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/grid/GridLayout.h"
#include "LumoBusiness63/grid/frmGraduallyInputByGoods.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/KeyCodes.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"

namespace LumoBusiness63 {

namespace {

// These raw codes are compared with keyCode in OnKeyDown; for C and V the modifier check is left
// to the mdlVsFlexGrid handlers.
constexpr int KeyC = 67;
constexpr int KeyD = 68;
constexpr int KeyV = 86;

bool SameKey(const std::string& a, const std::string& b) {
    return ToLowerAscii(a) == ToLowerAscii(b);
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The layout file of the grid's window: its name as module, its caption + ".DAT" as file.
struct LayoutPlace {
    std::string moduleId;
    std::string fileName;
};
// The same module and file pair serves loading in Attach and saving in the destructor, so a window
// whose title changed in between writes its layout to a different file.
LayoutPlace LayoutOf(const FlexGrid& grid) {
    const QWidget* window = grid.window();
    return {window->objectName().toStdString(), window->windowTitle().toStdString() + ".DAT"};
}

}  // namespace

cVsFlexGrid::cVsFlexGrid(QObject* parent)
    : QObject(parent), lookup_(std::make_unique<frmGraduallyInputByGoods>()) {}

// Each step runs in its own try so that a failure in one does not skip the rest, and nothing
// leaves the destructor. The lookup dialog is unloaded first; the layout is saved only when the
// grid has a data source and saveGridInfo_ is set; then the data source is detached and the rows
// are cut back to the fixed rows.
cVsFlexGrid::~cVsFlexGrid() {
    try {
        if (lookup_->IsLoaded()) lookup_->Unload();
        lookup_.reset();
    } catch (...) {
    }
    if (grid_) {
        try {
            if (grid_->DataSource() && saveGridInfo_) {
                const LayoutPlace place = LayoutOf(*grid_);
                SaveGridLayout(*grid_, place.moduleId, place.fileName);
            }
        } catch (...) {
        }
        try {
            grid_->SetDataSource(nullptr);
            grid_->SetRows(grid_->FixedRows());
        } catch (...) {
        }
    }
    records_.reset();
    loadGridInfo_ = saveGridInfo_ = allowGraduallyInput_ = allowAddNew_ = false;
}

// Reads the grid's data source on every call, unlike records_, which keeps the set captured last.
Recordset* cVsFlexGrid::Records() const {
    return grid_ ? grid_->DataSource().get() : nullptr;
}

std::string cVsFlexGrid::LowerKey(int col) const {
    return ToLowerAscii(grid_->ColKey(col));
}

// ---- attaching -------------------------------------------------------------------------------

void cVsFlexGrid::Attach(FlexGrid& grid) {
    // Each at(n) marks the step that the trail reports if something throws. The layout is loaded
    // only if loadGridInfo_ was set before this call. SetFocus runs last, so records_ holds the
    // data source as it is once attaching is done.
    WithTrail("Attach", [&](Steps& at) {
        at(1);
        grid_ = &grid;
        connect(&grid, &FlexGrid::AfterRowColChange, this, &cVsFlexGrid::OnAfterRowColChange);
        connect(&grid, &FlexGrid::BeforeEdit, this, &cVsFlexGrid::OnBeforeEdit);
        connect(&grid, &FlexGrid::AfterEdit, this, &cVsFlexGrid::OnAfterEdit);
        connect(&grid, &FlexGrid::ValidateEdit, this, &cVsFlexGrid::OnValidateEdit);
        connect(&grid, &FlexGrid::KeyDown, this, &cVsFlexGrid::OnKeyDown);
        connect(&grid, &FlexGrid::KeyDownEdit, this, &cVsFlexGrid::OnKeyDownEdit);
        connect(&grid, &FlexGrid::DblClick, this, &cVsFlexGrid::OnDblClick);
        connect(&grid, &FlexGrid::LostFocus, this, &cVsFlexGrid::OnLostFocus);
        // Row numbers are written again whenever the rows are read again, and when rows went
        // (the rows below a deleted one move up).
        connect(&grid, &FlexGrid::AfterDataRefresh, this,
                [this] { mdlVsFlexGrid::RenumberRows(*grid_); });
        // This handler checks grid_ before using it.
        connect(&grid.Model(), &QAbstractItemModel::rowsRemoved, this, [this] {
            if (grid_) mdlVsFlexGrid::RenumberRows(*grid_);
        });
        at(2);
        mdlVsFlexGrid::ApplyGridStyle(grid);
        at(3);
        mdlVsFlexGrid::RenumberRows(grid);
        at(4);
        if (loadGridInfo_) {
            const LayoutPlace place = LayoutOf(grid);
            LoadGridLayout(grid, place.moduleId, place.fileName, /*restoreGridSize=*/true);
        }
        at(5);
        SetPriceFormat();
        at(6);
        SetFocus();
    });
}

// Captures the data source into records_ and moves the cursor to the first of Goods_No, S1 and
// ColorID that the record set has; with none of them the column stays as it is.
void cVsFlexGrid::SetFocus() {
    WithTrail("SetFocus", [&](Steps& at) {
        at(1);
        if (!grid_) return;
        records_ = grid_->DataSource();
        if (!records_) return;
        at(2);
        for (const char* key : {"Goods_No", "S1", "ColorID"}) {
            if (!FieldExists(*records_, key)) continue;
            mdlVsFlexGrid::FocusColumn(*grid_, key);
            return;
        }
    });
}

// ---- price columns ---------------------------------------------------------------------------

bool cVsFlexGrid::CheckExcludeColumn(const std::string& key) const {
    // excluded_ is a comma-separated list whose items are trimmed and lowercased before comparing;
    // an empty key never matches. Example: with " Price , CostAmount" and key "costamount", the
    // second item matches. Because from may equal the size, a trailing empty item is visited once,
    // and the last item's comma index equals the size, which ends the loop.
    return WithTrail("CheckExcludeColumn", [&](Steps& at) {
        at(1);
        const std::string wanted = ToLowerAscii(TrimBlanks(key));
        std::size_t from = 0;
        while (from <= excluded_.size()) {
            const std::size_t comma = std::min(excluded_.find(',', from), excluded_.size());
            if (ToLowerAscii(TrimBlanks(excluded_.substr(from, comma - from))) == wanted &&
                !wanted.empty())
                return true;
            from = comma + 1;
        }
        return false;
    });
}

// A key counts as a price when, in any case, it contains "price" or "amount", or it contains one
// of the two other texts exactly as given, or it contains "discount" when discountToo is set; keys
// in the exclusion list never count. So "UnitPrice" is a price column, while "Discount" counts
// only for the edit rules, not for the display format.
bool cVsFlexGrid::IsPriceColumn(const std::string& key, bool discountToo) const {
    const std::string lower = ToLowerAscii(key);
    const bool price = Contains(lower, "price") || Contains(lower, "amount") ||
                       Contains(key, "价格") || Contains(key, "金额") ||
                       (discountToo && Contains(lower, "discount"));
    return price && !CheckExcludeColumn(key);
}

void cVsFlexGrid::SetPriceFormat() {
    WithTrail("SetPriceFormat", [&](Steps& at) {
        at(1);
        for (int col = 0; col < grid_->Cols(); ++col) {
            if (!IsPriceColumn(grid_->ColKey(col), /*discountToo=*/false)) continue;
            grid_->SetColFormat(col, "Currency");
            grid_->SetColAlignment(col, FlexAlignment::RightCenter);
        }
    });
}

// Called from OnValidateEdit before the receivers are told. Example: "-12.5" is written back as
// NumberText(12.5). A text that is not a number throws TypeMismatch, which the caller turns into a
// cancelled edit.
void cVsFlexGrid::ApplyEditRules(const std::string& key) {
    if (IsPriceColumn(key, /*discountToo=*/true)) {
        const std::string text = grid_->EditText();
        // An emptied cell stays empty; anything else must be a number, shown without its sign.
        if (TrimBlanks(text).empty()) return;
        const std::optional<double> number = ParseNumber(text);
        if (!number) throw LumoError(ErrorNumber::TypeMismatch, "'" + text + "' is not a number");
        grid_->SetEditText(NumberText(std::fabs(*number)));
        return;
    }
    if (ToLowerAscii(key) == "goods_no") grid_->SetEditText(ToUpperAscii(grid_->EditText()));
}

// ---- notifications ---------------------------------------------------------------------------

void cVsFlexGrid::OnAfterRowColChange(int oldRow, int oldCol, int newRow, int newCol) {
    Steps at;
    try {
        at(1);
        // The current row's number is redrawn only when the row changes, not on a column move.
        if (oldRow != newRow) mdlVsFlexGrid::NumberCurrentRow(*grid_);
        at(2);
        emit AfterRowColChange(oldRow, oldCol, newRow, newCol);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "AfterRowColChange", at);
    }
}

void cVsFlexGrid::OnBeforeEdit(int row, int col, bool& cancel) {
    Steps at;
    try {
        at(1);
        // Receivers may cancel the edit through the reference.
        emit BeforeEdit(row, col, cancel);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "BeforeEdit", at);
    }
}

void cVsFlexGrid::OnAfterEdit(int row, int col) {
    Steps at;
    try {
        at(1);
        emit AfterEdit(LowerKey(col), row, col);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "AfterEdit", at);
    }
}

void cVsFlexGrid::OnValidateEdit(int, int col, bool& cancel) {
    Steps at;
    try {
        at(1);
        const std::string key = grid_->ColKey(col);
        ApplyEditRules(key);
        at(2);
        // The rules run first, so receivers see the rewritten edit text and get the key
        // lowercased.
        emit ValidateEdit(ToLowerAscii(key), cancel);
    } catch (...) {
        // A text the rules cannot take is not written: the editor stays open with it.
        cancel = true;
        ShowErrorBox("程序错误,请重试!", "Fg_ValidateEdit", at);
    }
}

void cVsFlexGrid::OnKeyDown(int& keyCode, int shift) {
    Steps at;
    try {
        at(1);
        // Captured again on each key so the helpers below work on the grid's current data source.
        records_ = grid_->DataSource();
        switch (keyCode) {
            case KeyCode::Return: {
                at(2);
                // PrcessKeyReturn is emitted on every Return; GraduallyInputGoods only when the
                // lookup dialog ran.
                const bool lookedUp = ProcessKeyReturn(keyCode, shift);
                if (lookedUp) emit GraduallyInputGoods();
                emit PrcessKeyReturn();
                return;
            }
            case KeyCode::Down:
                at(3);
                ProcessKeyDown(keyCode, shift);
                return;
            case KeyCode::Delete:
                at(4);
                ProcessKeyDel(keyCode, shift);
                return;
            // Ctrl+D deletes as Delete does, but ProcessKeyDel skips its whole-row selection check
            // for it; D with any other modifiers is ignored.
            case KeyD:
                if (shift != ShiftState::Ctrl) return;
                at(5);
                ProcessKeyDel(keyCode, shift);
                return;
            case KeyC:
                at(6);
                mdlVsFlexGrid::ProcessKeyCopy(*grid_, keyCode, shift);
                return;
            case KeyV:
                at(7);
                if (mdlVsFlexGrid::ProcessKeyPaste(*grid_, keyCode, shift)) emit PasteData();
                return;
            default:
                return;
        }
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "fg_KeyDown", at);
    }
}

void cVsFlexGrid::OnKeyDownEdit(int, int, int& keyCode, int) {
    Steps at;
    try {
        at(1);
        // MoveRightOnEnter gets keyCode by reference.
        if (keyCode == KeyCode::Return) mdlVsFlexGrid::MoveRightOnEnter(*grid_, keyCode);
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "Fg_KeyDownEdit", at);
    }
}

void cVsFlexGrid::OnDblClick() {
    Steps at;
    try {
        at(1);
        emit DblClick();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "DblClick", at);
    }
}

void cVsFlexGrid::OnLostFocus() {
    Steps at;
    try {
        at(1);
        // Captures records_ again and resets the key column before LostFocus is emitted.
        SetFocus();
        at(2);
        emit LostFocus();
    } catch (...) {
        ShowErrorBox("程序错误,请重试!", "LostFocus", at);
    }
}

// ---- keys ------------------------------------------------------------------------------------

bool cVsFlexGrid::ProcessKeyReturn(int& keyCode, int shift) {
    // Returns true only when the lookup dialog was shown. moveRight clears keyCode and sends
    // Right, so Return moves to the next cell instead. The dialog opens only when the set has
    // Goods_No, allowGraduallyInput_ is set, the current column's key is Goods_No in any case, and
    // either a modifier is held or the current goods number is blank.
    return WithTrail("ProcessKeyReturn", [&](Steps& at) {
        auto moveRight = [&] {
            keyCode = 0;
            SendKeyStroke(KeyCode::Right);
            return false;
        };
        at(1);
        if (!records_ || !FieldExists(*records_, "Goods_No")) return moveRight();
        at(2);
        // Off any record, at Bof or Eof, the current text is empty, so a plain Return opens the
        // dialog there.
        const bool onRecord = !records_->Bof() && !records_->Eof();
        const std::string current =
            onRecord ? TrimBlanks(records_->Collect("Goods_no").Text()) : std::string();
        if (!allowGraduallyInput_ || grid_->Col() < 0 ||
            !SameKey(grid_->ColKey(grid_->Col()), "Goods_No") || (shift == 0 && !current.empty()))
            return moveRight();
        at(3);
        // The dialog starts with the current goods number as its search text.
        lookup_->SetGoods_no(current);
        lookup_->ShowModal();
        at(4);
        const std::string chosen = lookup_->Goods_no();
        // An empty result clears the edit text; the result, empty or not, is then written to
        // Goods_no through FillRecord.
        if (chosen.empty()) grid_->SetEditText("");
        FillRecord(*records_, [&] { records_->Collect("Goods_no", Value(chosen)); });
        return true;
    });
}

void cVsFlexGrid::ProcessKeyDown(int keyCode, int shift) {
    WithTrail("ProcessKeyDown", [&](Steps& at) {
        at(1);
        // A record is added only when allowAddNew_ is set, the grid is editable, a record set is
        // captured and plain Down is pressed. With one fixed row and 6 rows, the row must be 5.
        if (!allowAddNew_ || !grid_->IsEditable() || !records_) return;
        if (keyCode != KeyCode::Down || shift != 0) return;
        at(2);
        if (grid_->Row() != grid_->Rows() - grid_->FixedRows()) return;
        at(3);
        records_->AddNew();
        mdlVsFlexGrid::NumberCurrentRow(*grid_);
        emit AddNewRow();
    });
}

void cVsFlexGrid::ProcessKeyDel(int keyCode, int) {
    WithTrail("ProcessKeyDel", [&](Steps& at) {
        at(1);
        // Inside the lambda, returning ends only the deletion; the focus and cursor placement
        // after it always run.
        if (!grid_->IsEditable()) return;
        // Deletes the rows when the selection and the operator allow it; the cursor is placed
        // afterwards in every case.
        [&] {
            at(2);
            // One row means that only the title row is left.
            if (grid_->Rows() == 1 || !records_) return;
            at(3);
            // For Delete the selection must reach the last column, a whole-row selection; Ctrl+D
            // skips this check.
            if (keyCode != KeyD && grid_->ColSel() != grid_->Cols() - 1) return;
            at(4);
            // The second button is the default, so Return alone does not confirm.
            if (Ui().Message("是否确认删除选中的记录?", MessageIcon::Question,
                             MessageButtons::YesNo, DefaultButton::Second,
                             "询问") != MessageResult::Yes)
                return;
            at(5);
            // Example: Row 7 and RowSel 4 give first 4 and count 4, and the cursor is moved to row
            // 4 before the loop.
            const int first = std::min(grid_->Row(), grid_->RowSel());
            const int count = std::abs(grid_->RowSel() - grid_->Row()) + 1;
            // The deletion walks down from the selection's top row, whichever way it was drawn.
            if (first != grid_->Row()) grid_->SetRow(first);
            for (int i = 0; i < count; ++i) {
                bool skip = false;
                // A receiver that sets skip stops the remaining deletions and also the refill and
                // AfterDeleteRow below; records already deleted stay deleted.
                emit BeforeDeleteRow(skip);
                if (skip) return;
                at(6);
                records_->Delete();
                // After a delete the set moves to the next record; if that runs past the end while
                // records are left, it steps back, so further deletions take the record above.
                if (!records_->Eof()) {
                    records_->MoveNext();
                    if (records_->Eof() && records_->RecordCount() > 0) records_->MovePrevious();
                }
            }
            at(7);
            // The set is not left empty: a new record is added and AddNewRow emitted.
            if (records_->RecordCount() == 0) {
                records_->AddNew();
                emit AddNewRow();
            }
            emit AfterDeleteRow();
        }();
        at(8);
        if (grid_->isEnabled()) grid_->setFocus();
        // The cursor goes to Goods_No if the set has it, else to ColorID, else to column 1; with
        // fewer than two columns it stays on the current column. A field with no grid column gives
        // -1, and then nothing is selected.
        int col = 1;
        if (records_ && FieldExists(*records_, "Goods_No"))
            col = grid_->ColIndex("Goods_No");
        else if (records_ && FieldExists(*records_, "ColorID"))
            col = grid_->ColIndex("ColorID");
        if (grid_->Cols() < 2) col = grid_->Col();
        if (grid_->Row() >= 0 && col >= 0) grid_->Select(grid_->Row(), col);
        grid_->viewport()->update();
    });
}

}  // namespace LumoBusiness63
