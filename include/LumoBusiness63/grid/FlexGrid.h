#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/grid/FlexGridModel.h"

namespace LumoBusiness63 {

class FlexHeader;
class FrozenPane;

//! Editing modes, numbered as the grid's settings.
enum class FlexEditMode { None = 0, Kbd = 1, KbdMouse = 2 };
//! Typing in a grid that does not edit selects the first row whose cell in the current column
//! starts with the typed text, searched from the top or from the current row.
enum class FlexAutoSearch { None = 0, FromTop = 1, FromCursor = 2 };
enum class FlexSelectionMode { Free = 0, ByRow = 1, ByColumn = 2 };

//! The grid of the library's windows: a table of fixed rows (row 0 holds the titles), fixed
//! columns (column 0 the row numbers), frozen columns and data cells, either its own (unbound) or
//! the records of a record set (bound). Bound, an edit writes to the record, every change of the
//! records shows at once (also one made through a clone), the record set's current record
//! follows the grid's current row, and the current row follows the record set's own moves. Row,
//! Col, RowSel and ColSel name the selection as the windows use them: (Row, Col) is the cell the
//! selection started from, (RowSel, ColSel) its other corner. Widths and positions are in twips.
//! Key notifications carry the platform's key codes and shift states (KeyCodes.h); handlers cancel
//! by setting the key or the flag they receive. Failures throw LumoError: InvalidGridIndex for a
//! row or column outside the grid.
class FlexGrid : public QTableView {
    Q_OBJECT
  public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    FlexGridModel& Model() { return *model_; }
    const FlexGridModel& Model() const { return *model_; }
    //! The control's name (its object name), which layout files and windows use as grid ID.
    std::string Name() const;

    // ---- data source
    void SetDataSource(std::shared_ptr<Recordset> recordset);
    const std::shared_ptr<Recordset>& DataSource() const { return model_->DataSource(); }
    //! Reads the bound records again.
    void DataRefresh() { model_->Refresh(); }

    // ---- dimensions
    int Rows() const { return model_->Rows(); }
    void SetRows(int rows) { model_->SetRows(rows); }
    int Cols() const { return model_->Cols(); }
    void SetCols(int cols) { model_->SetCols(cols); }
    int FixedRows() const { return model_->FixedRows(); }
    void SetFixedRows(int count) { model_->SetFixedRows(count); }
    int FixedCols() const { return model_->FixedCols(); }
    void SetFixedCols(int count) { model_->SetFixedCols(count); }
    //! Columns after the fixed ones that stay in place when the grid scrolls sideways.
    int FrozenCols() const { return frozenCols_; }
    void SetFrozenCols(int count);
    void AddItem(const std::string& tabSeparatedCells, int row = -1) {
        model_->AddItem(tabSeparatedCells, row);
    }
    void RemoveItem(int row) { model_->RemoveItem(row); }

    // ---- cells
    std::string TextMatrix(int row, int col) const { return model_->Text(row, col); }
    void SetTextMatrix(int row, int col, const std::string& text) {
        model_->SetText(row, col, text);
    }
    //! The texts of the columns from a row down, row by row, one call each; a text lives only
    //! for its call.
    void ForEachText(
        const std::vector<int>& cols, int fromRow,
        const std::function<void(int row, int col, std::string_view text)>& visit) const {
        model_->ForEachText(cols, fromRow, visit);
    }

    // ---- cell cursor and selection (-1 when the grid has no rows or columns)
    int Row() const { return row_; }
    int Col() const { return col_; }
    int RowSel() const { return rowSel_; }
    int ColSel() const { return colSel_; }
    //! Moving the cursor also collapses the selection onto it.
    void SetRow(int row) { Select(row, col_); }
    void SetCol(int col) { Select(row_, col); }
    void SetRowSel(int row) { Select(row_, col_, row, colSel_); }
    void SetColSel(int col) { Select(row_, col_, rowSel_, col); }
    //! Selects from (row, col) to (rowSel, colSel); -1 for either corner part means row or col.
    void Select(int row, int col, int rowSel = -1, int colSel = -1);
    //! The first data row shown; setting it scrolls.
    int TopRow() const;
    void SetTopRow(int row);
    //! The last data row shown (wholly or partly).
    int BottomRow() const;

    // ---- columns
    const std::string& ColKey(int col) const { return model_->ColKey(col); }
    void SetColKey(int col, const std::string& key) { model_->SetColKey(col, key); }
    int ColIndex(const std::string& key) const { return model_->ColIndex(key); }
    //! Twips; setting -1 restores the default width.
    long ColWidth(int col) const;
    void SetColWidth(int col, long twips) { model_->SetColWidth(col, twips); }
    //! The column's left edge, in twips from the grid's left edge, as if not scrolled.
    long ColPos(int col) const;
    bool ColHidden(int col) const { return model_->ColHidden(col); }
    void SetColHidden(int col, bool hidden) { model_->SetColHidden(col, hidden); }
    //! Moves the column to a display position; the column then has that number.
    void SetColPosition(int col, int position) { model_->MoveColumn(col, position); }
    FlexAlignment ColAlignment(int col) const { return model_->ColAlignment(col); }
    void SetColAlignment(int col, FlexAlignment a) { model_->SetColAlignment(col, a); }
    const std::string& ColFormat(int col) const { return model_->ColFormat(col); }
    void SetColFormat(int col, const std::string& format) { model_->SetColFormat(col, format); }
    //! The least row height, twips.
    long RowHeightMin() const { return rowHeightMin_; }
    void SetRowHeightMin(long twips);

    //! The grid's width in twips; setting it resizes the control.
    long WidthTwips() const;
    void SetWidthTwips(long twips);

    // ---- editing
    FlexEditMode Editable() const { return editMode_; }
    void SetEditable(FlexEditMode mode);
    bool IsEditable() const { return editMode_ != FlexEditMode::None; }
    FlexAutoSearch AutoSearch() const { return autoSearch_; }
    void SetAutoSearch(FlexAutoSearch mode) { autoSearch_ = mode; }
    //! Opens the cell editor on the current cell, as F2 does (BeforeEdit may refuse).
    bool EditCell();
    bool IsEditing() const { return editor_ != nullptr; }
    //! The text in the cell editor (while validating, the text about to be written).
    std::string EditText() const;
    void SetEditText(const std::string& text);

    // ---- clipboard
    //! The selection's text: visible cells joined by Tab, rows by CR LF.
    std::string Clip() const;
    //! Writes a block of text into the cells from the selection's top-left corner; a selection of
    //! more than one cell takes only what fits in it. Hidden columns are passed over.
    void SetClip(const std::string& text);
    //! The selection's text to the clipboard.
    void Copy() const;
    //! The clipboard's text into the selection (SetClip).
    void Paste();
    //! The cells a paste of the text would fill: top, left, bottom, right (empty text: the
    //! selection).
    QRect ClipTarget(const std::string& text) const;

    // ---- appearance
    QColor BackColor() const;
    void SetBackColor(const QColor& color);
    QColor BackColorAlternate() const;
    //! An invalid colour turns the alternating rows off.
    void SetBackColorAlternate(const QColor& color);
    bool GridLines() const { return showGrid(); }
    void SetGridLines(bool shown) { setShowGrid(shown); }
    bool AllowUserResizing() const;
    void SetAllowUserResizing(bool allow);
    //! Columns can be dragged to a new place by their titles.
    bool AllowUserMovingColumns() const;
    void SetAllowUserMovingColumns(bool allow);
    FlexSelectionMode SelectionMode() const { return selectionMode_; }
    void SetSelectionMode(FlexSelectionMode mode);
    //! Clicking a fixed row or column selects the whole column or row.
    bool AllowBigSelection() const;
    void SetAllowBigSelection(bool allow);
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool wrap) { setWordWrap(wrap); }
    bool ExtendLastCol() const;
    void SetExtendLastCol(bool extend);
    bool ScrollBars() const;
    void SetScrollBars(bool shown);
    //! Equal neighbouring titles in the fixed rows show as one cell: across columns when the
    //! titles above them are equal too, and down the fixed rows.
    bool MergeFixedCells() const { return mergeFixedCells_; }
    void SetMergeFixedCells(bool merge);
    //! The fixed cells shown together with a fixed cell (left, top, right, bottom as columns and
    //! rows); the cell alone when titles are not merged.
    QRect FixedCellSpan(int row, int col) const;
    //! Off stops painting until it is turned on again.
    void SetRedraw(bool redraw) { setUpdatesEnabled(redraw); }

    //! The width of a text in the grid's font, pixels. Each distinct text is measured once until
    //! the font changes: a grid filled again shows mostly the texts it showed.
    int TextWidthPixels(std::string_view text) const;

    //! While it lives, the grid repaints changed cells and lays out edited columns once, when
    //! the outermost batch ends, instead of after every cell or column: for filling a grid.
    class Batch {
      public:
        explicit Batch(FlexGrid& grid) : model_(*grid.model_) { model_.BeginBatch(); }
        ~Batch() { model_.EndBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        FlexGridModel& model_;
    };

  signals:
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);
    void KeyDownEdit(int row, int col, int& keyCode, int shift);
    void KeyPressEdit(int row, int col, int& keyAscii);
    void BeforeEdit(int row, int col, bool& cancel);
    //! Cancel keeps the editor open; EditText may be changed before it is written.
    void ValidateEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);
    void AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void RowColChange();
    void SelChange();
    void Click();
    void DblClick();
    //! Button 1 left, 2 right, 4 middle; position in twips inside the grid.
    void MouseDown(int button, int shift, double x, double y);
    void LostFocus();
    void AfterDataRefresh();
    void AfterMoveColumn(int col, int position);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void changeEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyboardSearch(const QString& search) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  private:
    friend class FlexHeader;
    friend class FrozenPane;
    friend class FlexGridDelegate;

    // layout of columns, fixed rows and the frozen pane
    void ApplyColumns();
    void ApplyFixedRows(int upTo);
    void ApplyRowHeights();
    int RowHeightPixels() const;
    int ColWidthPixels(int col) const;
    int FixedColsWidthPixels() const;
    int FrozenWidthPixels() const;
    void PlaceFrozenPane();
    void OnSectionResized(int col, int oldSize, int newSize);
    void OnSectionMoved(int col, int oldVisual, int newVisual);

    // cursor and selection
    void OnStructureChanged();
    void OnDataRefreshed();
    void FollowCurrentRecord();
    void FollowMovedRecord();
    void ClampCursor();
    void MoveCursorTo(int row, int col, int rowSel, int colSel, bool moveRecord);
    void ShowSelection();
    void OnViewSelectionChanged();
    void AdoptViewSelection();
    void BeginInput(Qt::KeyboardModifiers modifiers);
    void EndInput();
    QRect SelectionRect() const;
    void CheckCell(int row, int col) const;

    // editing
    bool AllowsTrigger(EditTrigger trigger) const;
    bool MayEdit(const QModelIndex& index, EditTrigger trigger);
    void EditorCreated(QWidget* editor, const QModelIndex& index);
    bool FilterEditorKey(QKeyEvent* event);
    void CommitEditor(QWidget* editor);
    //! True when the editor is to stay open (validation refused the edit).
    bool KeepEditorOpen(QWidget* editor);
    void EditorClosed();
    void ReportWriteError(const LumoError& error);

    FlexGridModel* model_;
    FlexHeader* columnHeader_;
    FlexHeader* rowHeader_;
    FrozenPane* frozen_ = nullptr;
    int frozenCols_ = 0;
    int appliedFixedRows_ = 0;
    int row_ = 0;
    int col_ = 0;
    int rowSel_ = 0;
    int colSel_ = 0;
    long rowHeightMin_ = 0;
    FlexEditMode editMode_ = FlexEditMode::None;
    FlexAutoSearch autoSearch_ = FlexAutoSearch::None;
    FlexSelectionMode selectionMode_ = FlexSelectionMode::Free;
    bool mergeFixedCells_ = false;
    bool showingSelection_ = false;
    bool syncingColumns_ = false;
    int structureChanging_ = 0;
    int inputDepth_ = 0;
    bool viewSelectionPending_ = false;
    Qt::KeyboardModifiers inputModifiers_;
    bool dragging_ = false;
    bool headerInput_ = false;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editIndex_;
    std::string editText_;
    bool keepEditor_ = false;
    bool committed_ = false;
    QString searchText_;
    QElapsedTimer searchTimer_;
    // Looked up by a text's view: measuring a kept text copies nothing.
    struct TextHash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    mutable std::unordered_map<std::string, int, TextHash, std::equal_to<>> textWidths_;
};

}  // namespace LumoBusiness63
