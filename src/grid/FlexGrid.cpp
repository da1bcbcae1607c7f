/*
 * A QTableView over FlexGridModel that keeps its own cursor (row_, col_) and selection corner
 * (rowSel_, colSel_) apart from Qt's selection model, and reports changes through its own signals.
 * Fixed rows and fixed columns are hidden in the table, and a FrozenPane overlay shows the frozen
 * columns left of the scrolling area. Model structure signals are counted in structureChanging_,
 * and OnStructureChanged lays out fixed rows and columns and clamps the cursor once they settle.
 * MoveCursorTo is the single place the cursor changes: it mirrors the cursor into the selection
 * model, may move the record and emits the change signals. Input handlers wrap Qt's own handling
 * in BeginInput and EndInput so that selection changes Qt makes meanwhile are adopted afterwards.
 * Editing runs edit, MayEdit and BeforeEdit, then CommitEditor, ValidateEdit and the model's
 * SetText, and emits AfterEdit when the editor closes.
 */
#include "LumoBusiness63/grid/FlexGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

#include "FlexGridParts.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/grid/ClipText.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/KeyCodes.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

int MouseButtonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

QString EditorText(const QWidget* editor) {
    const auto* line = qobject_cast<const QLineEdit*>(editor);
    return line ? line->text() : QString();
}

}  // namespace

FlexGrid::FlexGrid(QWidget* parent)
    : QTableView(parent),
      model_(new FlexGridModel(this)),
      columnHeader_(new FlexHeader(Qt::Horizontal, this, this)),
      rowHeader_(new FlexHeader(Qt::Vertical, this, this)) {
    setHorizontalHeader(columnHeader_);
    setVerticalHeader(rowHeader_);
    // Before the selection model's own handlers: a cursor that Qt moves while rows come and go
    // is not the operator's move.
    const auto starting = [this] { ++structureChanging_; };
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, starting);
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, starting);
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, starting);
    connect(model_, &QAbstractItemModel::columnsAboutToBeInserted, this, starting);
    connect(model_, &QAbstractItemModel::columnsAboutToBeRemoved, this, starting);
    connect(model_, &QAbstractItemModel::columnsAboutToBeMoved, this, starting);
    setModel(model_);
    setItemDelegate(new FlexGridDelegate(this));
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    QTableView::setSelectionMode(ExtendedSelection);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    rowHeader_->setSectionResizeMode(QHeaderView::Fixed);
    rowHeader_->setMinimumSectionSize(1);
    columnHeader_->setMinimumSectionSize(0);
    columnHeader_->setHighlightSections(false);
    SetAllowBigSelection(true);
    rowHeader_->setHighlightSections(false);
    frozen_ = new FrozenPane(this);
    frozen_->hide();

    // A change to the model's columns may change the fixed-row count. Rows up to one past the old
    // or new count are re-hidden, then the columns are laid out again.
    connect(model_, &FlexGridModel::ColumnsChanged, this, [this] {
        // For example, fixed rows going from 1 to 2 give upTo 3: rows 0 and 1 are hidden and row 2
        // is shown.
        ApplyFixedRows(std::max(FixedRows(), appliedFixedRows_) + 1);
        ApplyColumns();
    });
    connect(model_, &FlexGridModel::DataRefreshed, this, &FlexGrid::OnDataRefreshed);
    connect(model_, &FlexGridModel::RecordsMoved, this, &FlexGrid::FollowCurrentRecord);
    connect(model_, &FlexGridModel::CurrentRecordMoved, this, &FlexGrid::FollowMovedRecord);
    const auto done = [this] {
        --structureChanging_;
        OnStructureChanged();
    };
    connect(model_, &QAbstractItemModel::modelReset, this, done);
    connect(model_, &QAbstractItemModel::rowsInserted, this, done);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, done);
    connect(model_, &QAbstractItemModel::columnsInserted, this, done);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, done);
    connect(model_, &QAbstractItemModel::columnsMoved, this, done);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FlexGrid::OnViewSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FlexGrid::OnViewSelectionChanged);
    connect(columnHeader_, &QHeaderView::sectionResized, this, &FlexGrid::OnSectionResized);
    connect(columnHeader_, &QHeaderView::sectionMoved, this, &FlexGrid::OnSectionMoved);
    connect(this, &QAbstractItemView::clicked, this, [this] { emit Click(); });

    // The initial layout, run once all connections exist and the frozen pane has been created.
    ApplyRowHeights();
    OnStructureChanged();
}

FlexGrid::~FlexGrid() = default;

std::string FlexGrid::Name() const {
    return objectName().toStdString();
}

void FlexGrid::SetDataSource(std::shared_ptr<Recordset> recordset) {
    model_->Bind(std::move(recordset));
}

// ---- columns, fixed rows and row heights -----------------------------------------------------

int FlexGrid::RowHeightPixels() const {
    // The row height is the font height plus 6 pixels, raised to RowHeightMin converted from twips
    // when that is larger.
    return std::max(fontMetrics().height() + 6, TwipsToPixels(rowHeightMin_, this));
}

void FlexGrid::SetRowHeightMin(long twips) {
    // A negative minimum is treated as 0.
    rowHeightMin_ = std::max(twips, 0L);
    ApplyRowHeights();
}

void FlexGrid::ApplyRowHeights() {
    rowHeader_->setDefaultSectionSize(RowHeightPixels());
    if (frozen_) frozen_->verticalHeader()->setDefaultSectionSize(RowHeightPixels());
    updateGeometries();
}

// A negative model width means "default" and falls back to the header's default section size.
// ColWidthPixels returns pixels, while ColWidth returns twips.
int FlexGrid::ColWidthPixels(int col) const {
    const long twips = model_->ColWidth(col);
    return twips < 0 ? columnHeader_->defaultSectionSize() : TwipsToPixels(twips, this);
}

long FlexGrid::ColWidth(int col) const {
    const long twips = model_->ColWidth(col);
    return twips >= 0 ? twips : PixelsToTwips(columnHeader_->defaultSectionSize(), this);
}

// The left edge in twips is the sum of the visible columns before col, fixed ones included. With
// widths 1000, hidden and 500, ColPos(3) is 1500.
long FlexGrid::ColPos(int col) const {
    model_->ColKey(col);  // checks the column
    long left = 0;
    for (int c = 0; c < col; ++c)
        if (!model_->ColHidden(c)) left += ColWidth(c);
    return left;
}

// When this is 0, no row header is shown (see ApplyColumns).
int FlexGrid::FixedColsWidthPixels() const {
    int width = 0;
    for (int c = 0; c < std::min(FixedCols(), Cols()); ++c)
        if (!model_->ColHidden(c)) width += ColWidthPixels(c);
    return width;
}

// The frozen columns are the frozenCols_ columns right after the fixed ones. Hidden ones add no
// width.
int FlexGrid::FrozenWidthPixels() const {
    int width = 0;
    for (int c = FixedCols(); c < std::min(FixedCols() + frozenCols_, Cols()); ++c)
        if (!model_->ColHidden(c)) width += ColWidthPixels(c);
    return width;
}

void FlexGrid::ApplyColumns() {
    // Set while the view is changed from the model, so the sectionResized and sectionMoved that
    // follow are not written back into the model.
    syncingColumns_ = true;
    for (int c = 0; c < Cols(); ++c) {
        // Fixed columns and columns the model hides are hidden in the table, and every other
        // column gets the model's width.
        const bool inTable = c >= FixedCols() && !model_->ColHidden(c);
        setColumnHidden(c, !inTable);
        if (inTable) columnHeader_->resizeSection(c, ColWidthPixels(c));
    }
    syncingColumns_ = false;
    rowHeader_->setVisible(FixedColsWidthPixels() > 0);
    // The column header is shown only when there are fixed rows, and the row header only when the
    // fixed columns have width.
    columnHeader_->setVisible(FixedRows() > 0);
    updateGeometries();
    rowHeader_->viewport()->update();
    columnHeader_->viewport()->update();
}

void FlexGrid::ApplyFixedRows(int upTo) {
    // Remembers the count applied, so the next call knows which rows may have left the fixed area.
    appliedFixedRows_ = FixedRows();
    for (int r = 0; r < std::min(upTo, Rows()); ++r) {
        setRowHidden(r, r < FixedRows());
        // The frozen pane hides the same rows so its rows line up with the table's.
        if (frozen_) frozen_->setRowHidden(r, r < FixedRows());
    }
}

void FlexGrid::SetFrozenCols(int count) {
    frozenCols_ = std::max(count, 0);
    PlaceFrozenPane();
}

// Qt re-lays out the view here, so the frozen pane is placed again each time.
void FlexGrid::updateGeometries() {
    QTableView::updateGeometries();
    PlaceFrozenPane();
}

void FlexGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    PlaceFrozenPane();
}

void FlexGrid::PlaceFrozenPane() {
    if (!frozen_) return;
    const int width = FrozenWidthPixels();
    // The pane is hidden when no columns are frozen or when all of them are hidden or zero-width.
    if (frozenCols_ == 0 || width == 0) {
        frozen_->hide();
        return;
    }
    frozen_->Sync(FixedCols(), frozenCols_);
    // The pane starts right after the frame and a visible row header, and covers the column header
    // and the viewport height.
    const int left = frameWidth() + (rowHeader_->isVisible() ? rowHeader_->width() : 0);
    const int headerHeight = columnHeader_->isVisible() ? columnHeader_->height() : 0;
    frozen_->setGeometry(left, frameWidth(), width, viewport()->height() + headerHeight);
    frozen_->show();
}

void FlexGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Only vertical scrolling is copied to the pane. The frozen columns stay put when the table
    // scrolls sideways.
    if (dy != 0 && frozen_ && frozen_->isVisible())
        frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

// Qt would scroll sideways to reveal a frozen column, which the pane already shows. That scroll is
// undone.
void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const bool frozenColumn =
        index.column() >= FixedCols() && index.column() < FixedCols() + frozenCols_;
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (frozenCols_ == 0) return;
    if (frozenColumn) {
        horizontalScrollBar()->setValue(sideways);  // frozen cells are always in sight
        return;
    }
    // A cell whose left edge lies under the pane is scrolled further by the covered width. For
    // example, with a 120-pixel pane and a cell at x 80, the scroll value drops by 40.
    const int hiddenUnderPane = FrozenWidthPixels() - visualRect(index).left();
    if (hiddenUnderPane > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hiddenUnderPane);
}

void FlexGrid::OnSectionResized(int col, int, int newSize) {
    // Only an operator dragging a border changes a width; layout changes come from the model.
    if (syncingColumns_ || !headerInput_ || col < 0 || col >= Cols()) return;
    // The width is stored in the model in twips, and ApplyColumns later converts it back.
    model_->SetColWidth(col, PixelsToTwips(newSize, this));
}

void FlexGrid::OnSectionMoved(int col, int oldVisual, int newVisual) {
    if (syncingColumns_) return;
    // The header keeps the model's order; the model moves the column and renumbers it.
    syncingColumns_ = true;
    // Moving the section back keeps the header in model order. syncingColumns_ keeps this reverse
    // move from re-entering.
    columnHeader_->moveSection(newVisual, oldVisual);
    syncingColumns_ = false;
    // A drop inside the fixed columns lands on the first movable position. For example, with
    // FixedCols 1, visual position 0 becomes 1.
    const int position = std::max(newVisual, FixedCols());
    model_->MoveColumn(col, position);
    emit AfterMoveColumn(col, position);
}

long FlexGrid::WidthTwips() const {
    return PixelsToTwips(width(), this);
}

void FlexGrid::SetWidthTwips(long twips) {
    resize(TwipsToPixels(twips, this), height());
}

int FlexGrid::TextWidthPixels(std::string_view text) const {
    // Widths are cached per text.
    if (const auto known = textWidths_.find(text); known != textWidths_.end()) return known->second;
    // Bounded: a grid showing ever new texts measures again rather than growing.
    constexpr std::size_t Kept = 16384;
    if (textWidths_.size() >= Kept) textWidths_.clear();
    const int width = QFontMetrics(font()).horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    textWidths_.emplace(text, width);
    return width;
}

void FlexGrid::changeEvent(QEvent* event) {
    // The cached widths belong to the old font, so they are dropped.
    if (event->type() == QEvent::FontChange) textWidths_.clear();
    QTableView::changeEvent(event);
}

// ---- cursor and selection --------------------------------------------------------------------

void FlexGrid::OnStructureChanged() {
    // Waits for the last of several overlapping structure changes to finish.
    if (structureChanging_ > 0) return;
    // While the model is batching, layout is left to the end of the batch, but the cursor is still
    // clamped so it never points past the new bounds.
    if (model_->Batching()) {
        model_->ColumnsEdited();  // laid out when the batch ends
        ClampCursor();
        return;
    }
    // Only rows up to one past the fixed ones (before or after the change) can have moved into
    // or out of the fixed area.
    ApplyFixedRows(std::max(FixedRows(), appliedFixedRows_) + 1);
    ApplyColumns();
    ClampCursor();
}

void FlexGrid::OnDataRefreshed() {
    // After a refresh, a cursor on a fixed column moves to the first movable column, provided one
    // exists.
    if (col_ < FixedCols() && Cols() > FixedCols()) col_ = colSel_ = FixedCols();
    FollowCurrentRecord();
    emit AfterDataRefresh();
}

void FlexGrid::FollowCurrentRecord() {
    const int row = model_->RowOfCurrentRecord();
    // A record with no row leaves the cursor where it was, only clamped to the grid.
    if (row < 0) {
        ClampCursor();
        return;
    }
    const int col = std::clamp(col_, 0, Cols() - 1);
    // Called while the record set announces a change: the grid must not move the record set.
    MoveCursorTo(row, col, row, col, /*moveRecord=*/false);
}

void FlexGrid::FollowMovedRecord() {
    const int row = model_->RowOfCurrentRecord();
    // On its row already: the grid itself moved the record, and keeps its selection. Past either
    // end the highlight stays where it was.
    if (row < 0 || row == row_) return;
    const int col = std::clamp(col_, 0, Cols() - 1);
    MoveCursorTo(row, col, row, col, /*moveRecord=*/false);
}

void FlexGrid::ClampCursor() {
    // An empty grid puts every coordinate at -1. Otherwise each coordinate is clamped, so row_ 7
    // with 5 rows becomes 4.
    if (Rows() == 0 || Cols() == 0) {
        MoveCursorTo(-1, -1, -1, -1, false);
        return;
    }
    const auto row = [this](int r) { return std::clamp(r, 0, Rows() - 1); };
    const auto col = [this](int c) { return std::clamp(c, 0, Cols() - 1); };
    MoveCursorTo(row(row_), col(col_), row(rowSel_), col(colSel_), false);
}

// Normalised rectangle with x as columns and y as rows. The -1 cursor of an empty grid gives a
// one-cell rectangle at (-1, -1).
QRect FlexGrid::SelectionRect() const {
    return QRect(QPoint(std::min(col_, colSel_), std::min(row_, rowSel_)),
                 QPoint(std::max(col_, colSel_), std::max(row_, rowSel_)));
}

void FlexGrid::CheckCell(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        throw LumoError(InvalidGridIndex,
                        "Invalid cell (" + std::to_string(row) + ", " + std::to_string(col) + ")");
}

void FlexGrid::Select(int row, int col, int rowSel, int colSel) {
    // A negative selection end means a single-cell selection at (row, col).
    if (rowSel < 0) rowSel = row;
    if (colSel < 0) colSel = col;
    CheckCell(row, col);
    CheckCell(rowSel, colSel);
    MoveCursorTo(row, col, rowSel, colSel, /*moveRecord=*/true);
}

// The order is state first, then the view's selection, then the record, then the signals. Handlers
// therefore see the new cursor and selection already shown.
void FlexGrid::MoveCursorTo(int row, int col, int rowSel, int colSel, bool moveRecord) {
    const int oldRow = row_;
    const int oldCol = col_;
    const QRect oldSelection = SelectionRect();
    row_ = row;
    col_ = col;
    rowSel_ = rowSel;
    colSel_ = colSel;
    ShowSelection();
    // The record moves only when the row changes, so moving between columns of one row leaves the
    // record set alone.
    if (moveRecord && row_ != oldRow) {
        try {
            model_->MakeRecordCurrent(row_);
        } catch (const LumoError&) {
            // A record set that cannot move (closed, edit refused) keeps its record.
        }
    }
    // RowColChange fires only when the cursor cell changes. Extending a selection from a fixed
    // cursor emits only SelChange.
    if (row_ != oldRow || col_ != oldCol) {
        emit AfterRowColChange(oldRow, oldCol, row_, col_);
        emit RowColChange();
    }
    if (SelectionRect() != oldSelection) emit SelChange();
}

void FlexGrid::ShowSelection() {
    // Stops OnViewSelectionChanged from reacting to the selection changes made here.
    showingSelection_ = true;
    QItemSelectionModel* selection = selectionModel();
    if (row_ < 0 || col_ < 0) {
        selection->clear();
    } else {
        // Qt's current index is set to the far corner (rowSel_, colSel_) without changing the
        // selection, so a following Shift+arrow extends from it.
        selection->setCurrentIndex(model_->index(rowSel_, colSel_), QItemSelectionModel::NoUpdate);
        const QRect r = SelectionRect();
        selection->select(
            QItemSelection(model_->index(r.top(), r.left()), model_->index(r.bottom(), r.right())),
            QItemSelectionModel::ClearAndSelect);
    }
    showingSelection_ = false;
}

void FlexGrid::OnViewSelectionChanged() {
    // Selection changes caused by the grid itself or by structure changes are ignored. Those made
    // during input are adopted in EndInput.
    if (showingSelection_ || structureChanging_ > 0) return;
    if (inputDepth_ > 0) {
        viewSelectionPending_ = true;  // taken over once the input has been handled
        return;
    }
    AdoptViewSelection();
}

void FlexGrid::AdoptViewSelection() {
    const QModelIndex current = selectionModel()->currentIndex();
    if (!current.isValid()) return;
    // While dragging or with Shift held, the anchor stays at the grid's cursor. Otherwise Qt's
    // current cell becomes the anchor.
    const bool extending = dragging_ || inputModifiers_.testFlag(Qt::ShiftModifier);
    int row = extending ? row_ : current.row();
    int col = extending ? col_ : current.column();
    QRect bounds;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        bounds |= QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
    // With no selection ranges, the current cell alone is the selection.
    if (bounds.isEmpty()) bounds = QRect(current.column(), current.row(), 1, 1);
    // Whole rows and columns include the hidden fixed cells; the selection starts after them.
    if (bounds.right() >= FixedCols()) bounds.setLeft(std::max(bounds.left(), FixedCols()));
    if (bounds.bottom() >= FixedRows()) bounds.setTop(std::max(bounds.top(), FixedRows()));
    // After a header click that selects a whole row or column, the anchor moves to the first
    // movable column or row of the span.
    if (headerInput_) {
        if (bounds.left() == FixedCols() && bounds.right() == Cols() - 1) col = FixedCols();
        if (bounds.top() == FixedRows() && bounds.bottom() == Rows() - 1) row = FixedRows();
    }
    // The selection corner is whichever bound lies opposite the anchor. For example, anchor row 3
    // with rows 3 to 7 selected gives rowSel 7. An anchor on neither edge falls back to Qt's
    // current cell.
    const auto otherEnd = [](int anchor, int low, int high, int fallback) {
        if (anchor == low) return high;
        if (anchor == high) return low;
        return fallback;
    };
    MoveCursorTo(row, col, otherEnd(row, bounds.top(), bounds.bottom(), current.row()),
                 otherEnd(col, bounds.left(), bounds.right(), current.column()),
                 /*moveRecord=*/true);
}

void FlexGrid::BeginInput(Qt::KeyboardModifiers modifiers) {
    // Input can nest. Only the outermost call records the modifiers.
    if (inputDepth_++ == 0) inputModifiers_ = modifiers;
}

void FlexGrid::EndInput() {
    if (--inputDepth_ > 0) return;
    // A pending selection is adopted before the modifiers are cleared, so Shift still counts as
    // extending.
    if (viewSelectionPending_) {
        viewSelectionPending_ = false;
        AdoptViewSelection();
    }
    inputModifiers_ = {};
    headerInput_ = false;
}

int FlexGrid::TopRow() const {
    // rowAt returns -1 when no row lies at the top edge, and FixedRows is reported then.
    const int row = rowAt(0);
    return row < 0 ? FixedRows() : row;
}

void FlexGrid::SetTopRow(int row) {
    CheckCell(row, 0);
    // The column is clamped to a movable one. The base scrollTo is called, so the frozen-pane
    // adjustment in this class's scrollTo is not applied.
    const int col = std::clamp(col_, FixedCols(), std::max(FixedCols(), Cols() - 1));
    QTableView::scrollTo(model_->index(row, std::min(col, Cols() - 1)), PositionAtTop);
}

int FlexGrid::BottomRow() const {
    // Below the last row, rowAt returns -1, and the last row is reported.
    const int row = rowAt(viewport()->height() - 1);
    return row < 0 ? Rows() - 1 : row;
}

// ---- keys and mouse --------------------------------------------------------------------------

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    int keyCode = KeyCodeOf(event->key());
    if (keyCode != 0) {
        // Backtab is reported as Tab with Shift. A key code of 0 after the emit counts as
        // consumed.
        emit KeyDown(keyCode, ShiftStateOf(event->modifiers()) |
                                  (event->key() == Qt::Key_Backtab ? ShiftState::Shift : 0));
        if (keyCode == 0) return event->accept();
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->ignore();  // Tab leaves the grid for the next control
        return;
    }
    int keyAscii = KeyAsciiOf(*event);
    if (keyAscii != 0) {
        emit KeyPress(keyAscii);
        if (keyAscii == 0) return event->accept();
    }
    if (event->key() == Qt::Key_Escape) return event->ignore();  // for the window's cancel
    // Copying and pasting are the windows' decision (their KeyDown handlers).
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Cut))
        return event->accept();
    // Qt's handling may move the selection. The bracket defers adopting that move until the key
    // has been handled.
    BeginInput(event->modifiers());
    QTableView::keyPressEvent(event);
    EndInput();
    event->accept();  // Enter and the other keys stop at the grid
}

void FlexGrid::keyReleaseEvent(QKeyEvent* event) {
    int keyCode = KeyCodeOf(event->key());
    if (keyCode != 0) emit KeyUp(keyCode, ShiftStateOf(event->modifiers()));
    QTableView::keyReleaseEvent(event);
}

void FlexGrid::mousePressEvent(QMouseEvent* event) {
    // The position is mapped from viewport to grid coordinates and reported in twips.
    const QPointF at = viewport()->mapTo(this, event->position().toPoint());
    emit MouseDown(MouseButtonCode(event->button()), ShiftStateOf(event->modifiers()),
                   PixelsToTwips(at.x(), this), PixelsToTwips(at.y(), this));
    BeginInput(event->modifiers());
    QTableView::mousePressEvent(event);
    EndInput();
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event) {
    // Set only while the left button is held during the move, so AdoptViewSelection keeps the
    // anchor and extends.
    dragging_ = event->buttons().testFlag(Qt::LeftButton);
    BeginInput(event->modifiers());
    QTableView::mouseMoveEvent(event);
    EndInput();
    dragging_ = false;
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event) {
    BeginInput(event->modifiers());
    QTableView::mouseReleaseEvent(event);
    EndInput();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    emit DblClick();
    BeginInput(event->modifiers());
    QTableView::mouseDoubleClickEvent(event);
    EndInput();
}

void FlexGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    const QWidget* now = QApplication::focusWidget();
    if (now && isAncestorOf(now)) return;  // the grid's own cell editor
    emit LostFocus();
}

void FlexGrid::keyboardSearch(const QString& search) {
    // Typed text accumulates while keys arrive within the application's keyboard input interval. A
    // longer pause starts a new search.
    if (autoSearch_ == FlexAutoSearch::None || col_ < 0) return;
    if (!searchTimer_.isValid() || searchTimer_.elapsed() > QApplication::keyboardInputInterval())
        searchText_.clear();
    searchTimer_.start();
    searchText_ += search;
    // FromTop searches from the first movable row, and any other mode searches from the cursor
    // row. The first case-insensitive prefix match in the cursor column is selected.
    const int from =
        autoSearch_ == FlexAutoSearch::FromTop ? FixedRows() : std::max(row_, FixedRows());
    for (int r = from; r < Rows(); ++r) {
        if (ToQt(model_->Text(r, col_)).startsWith(searchText_, Qt::CaseInsensitive)) {
            Select(r, col_);
            return;
        }
    }
}

// ---- editing ---------------------------------------------------------------------------------

void FlexGrid::SetEditable(FlexEditMode mode) {
    editMode_ = mode;
    // The model is told only whether editing is allowed. Which triggers may open an editor is
    // decided by AllowsTrigger.
    model_->SetEditable(mode != FlexEditMode::None);
}

bool FlexGrid::AllowsTrigger(EditTrigger trigger) const {
    switch (editMode_) {
        case FlexEditMode::None:
            return false;
        // Kbd rejects double-clicks. AllEditTriggers is the trigger EditCell uses.
        case FlexEditMode::Kbd:
            return trigger == EditKeyPressed || trigger == AnyKeyPressed ||
                   trigger == AllEditTriggers;
        case FlexEditMode::KbdMouse:
            return trigger == EditKeyPressed || trigger == AnyKeyPressed ||
                   trigger == AllEditTriggers || trigger == DoubleClicked;
    }
    return false;
}

bool FlexGrid::MayEdit(const QModelIndex& index, EditTrigger trigger) {
    if (!index.isValid() || !AllowsTrigger(trigger)) return false;
    if (!model_->flags(index).testFlag(Qt::ItemIsEditable)) return false;
    bool cancel = false;
    // BeforeEdit runs only after the trigger and the cell's editable flag have passed, and a set
    // cancel prevents the editor.
    emit BeforeEdit(index.row(), index.column(), cancel);
    return !cancel;
}

bool FlexGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A call for the cell already being edited goes straight to Qt without raising BeforeEdit
    // again.
    if (editor_ && index == editIndex_) return QTableView::edit(index, trigger, event);
    if (!MayEdit(index, trigger)) return false;
    return QTableView::edit(index, trigger, event);
}

bool FlexGrid::EditCell() {
    if (row_ < 0 || col_ < 0) return false;
    return edit(model_->index(row_, col_), AllEditTriggers, nullptr);
}

void FlexGrid::EditorCreated(QWidget* editor, const QModelIndex& index) {
    editor_ = editor;
    editIndex_ = index;
    // Starts from the model's text, which EditText returns once the editor has gone.
    editText_ = model_->Text(index.row(), index.column());
}

std::string FlexGrid::EditText() const {
    return editor_ ? EditorText(editor_).toStdString() : editText_;
}

void FlexGrid::SetEditText(const std::string& text) {
    editText_ = text;
    if (auto* line = qobject_cast<QLineEdit*>(editor_.data())) line->setText(ToQt(text));
}

// Returns true when a handler consumed the key, which happens when the code is 0 after the emit,
// so the editor does not see it.
bool FlexGrid::FilterEditorKey(QKeyEvent* event) {
    const int row = editIndex_.row();
    const int col = editIndex_.column();
    int keyCode = KeyCodeOf(event->key());
    if (keyCode != 0) {
        emit KeyDownEdit(row, col, keyCode, ShiftStateOf(event->modifiers()));
        if (keyCode == 0) return true;
    }
    int keyAscii = KeyAsciiOf(*event);
    if (keyAscii != 0) {
        emit KeyPressEdit(row, col, keyAscii);
        if (keyAscii == 0) return true;
    }
    return false;
}

void FlexGrid::CommitEditor(QWidget* editor) {
    if (editor != editor_ || !editIndex_.isValid()) return;
    editText_ = EditorText(editor).toStdString();
    bool cancel = false;
    emit ValidateEdit(editIndex_.row(), editIndex_.column(), cancel);
    // A cancelled validation keeps the editor open, and closeEditor consumes the flag.
    if (cancel) {
        keepEditor_ = true;
        return;
    }
    try {
        // committed_ is set only after the model accepted the text, and it makes EditorClosed emit
        // AfterEdit. A refused write is reported and the editor stays open.
        model_->SetText(editIndex_.row(), editIndex_.column(), editText_);
        committed_ = true;
    } catch (const LumoError& error) {
        keepEditor_ = true;
        ReportWriteError(error);
    }
}

void FlexGrid::commitData(QWidget* editor) {
    CommitEditor(editor);
}

bool FlexGrid::KeepEditorOpen(QWidget* editor) {
    // The flag is consumed once, so the next close proceeds.
    if (!keepEditor_) return false;
    keepEditor_ = false;
    if (editor) editor->setFocus();
    return true;
}

void FlexGrid::EditorClosed() {
    const QModelIndex edited = editIndex_;
    editor_ = nullptr;
    // Closing without a successful commit emits no AfterEdit.
    if (!committed_) return;
    committed_ = false;
    emit AfterEdit(edited.row(), edited.column());
}

void FlexGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (KeepEditorOpen(editor)) return;
    // Tab in the editor ends the edit; it does not open the next cell.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
    EditorClosed();
}

void FlexGrid::ReportWriteError(const LumoError& error) {
    Ui().Message(error.Description(), MessageIcon::Critical, MessageButtons::OK,
                 DefaultButton::First, Name());
}

// ---- clipboard -------------------------------------------------------------------------------

std::string FlexGrid::Clip() const {
    // Hidden columns are left out and any fixed cells inside the selection are included. With no
    // cursor the text is empty.
    if (row_ < 0 || col_ < 0) return {};
    const QRect r = SelectionRect();
    CellBlock block;
    for (int row = r.top(); row <= r.bottom(); ++row) {
        auto& cells = block.emplace_back();
        for (int col = r.left(); col <= r.right(); ++col)
            if (!model_->ColHidden(col)) cells.push_back(model_->Text(row, col));
    }
    return JoinClipText(block);
}

QRect FlexGrid::ClipTarget(const std::string& text) const {
    const QRect selection = SelectionRect();
    // A multi-cell selection is the paste target as it is. A single cell grows to the size of the
    // pasted block.
    if (selection.width() > 1 || selection.height() > 1 || row_ < 0 || col_ < 0) return selection;
    const CellBlock block = SplitClipText(text);
    if (block.empty()) return selection;
    std::size_t width = 0;
    for (const auto& cells : block) width = std::max(width, cells.size());
    const int bottom = std::min(Rows() - 1, selection.top() + static_cast<int>(block.size()) - 1);
    int right = selection.left();
    // The right edge counts only visible columns. For a cursor at (2, 1) and 2 rows of 3 cells
    // with column 2 hidden, the right edge is 4 and the target spans rows 2 to 3.
    for (std::size_t placed = 0; right < Cols(); ++right) {
        if (!model_->ColHidden(right)) ++placed;
        if (placed == width) break;
    }
    return QRect(QPoint(selection.left(), selection.top()),
                 QPoint(std::min(right, Cols() - 1), bottom));
}

void FlexGrid::SetClip(const std::string& text) {
    if (row_ < 0 || col_ < 0) return;
    const QRect target = ClipTarget(text);
    const CellBlock block = SplitClipText(text);
    // Cells beyond the target are dropped, and target cells beyond a short row keep their text.
    // Hidden columns receive no cell.
    for (int i = 0; i < static_cast<int>(block.size()) && target.top() + i <= target.bottom();
         ++i) {
        const auto& cells = block[static_cast<std::size_t>(i)];
        std::size_t next = 0;
        for (int col = target.left(); col <= target.right() && next < cells.size(); ++col)
            if (!model_->ColHidden(col)) model_->SetText(target.top() + i, col, cells[next++]);
    }
}

void FlexGrid::Copy() const {
    QGuiApplication::clipboard()->setText(ToQt(Clip()));
}

void FlexGrid::Paste() {
    SetClip(QGuiApplication::clipboard()->text().toStdString());
}

// ---- merged titles ---------------------------------------------------------------------------

void FlexGrid::SetMergeFixedCells(bool merge) {
    mergeFixedCells_ = merge;
    columnHeader_->viewport()->update();
}

QRect FlexGrid::FixedCellSpan(int row, int col) const {
    CheckCell(row, col);
    const QRect alone(col, row, 1, 1);
    const std::string text = model_->Text(row, col);
    // Cells are merged only in fixed rows and only when their text is not blank. Otherwise the
    // cell spans itself.
    if (!mergeFixedCells_ || row >= FixedRows() || TrimBlanks(text).empty()) return alone;
    // Columns merge when this row and every row above it hold the same titles.
    const auto sameAbove = [&](int other) {
        for (int r = 0; r <= row; ++r)
            if (model_->Text(r, other) != model_->Text(r, col)) return false;
        return true;
    };
    const auto nextVisible = [&](int from, int step) {
        int c = from + step;
        while (c >= FixedCols() && c < Cols() && model_->ColHidden(c)) c += step;
        return c >= FixedCols() && c < Cols() ? c : -1;
    };
    int left = col;
    // The span grows left and right over visible columns whose titles match in this row and every
    // row above. A hidden column in between does not stop it.
    for (int c = nextVisible(col, -1); c >= 0 && sameAbove(c); c = nextVisible(c, -1)) left = c;
    int right = col;
    for (int c = nextVisible(col, 1); c >= 0 && sameAbove(c); c = nextVisible(c, 1)) right = c;
    int top = row;
    while (top > 0 && model_->Text(top - 1, col) == text) --top;
    int bottom = row;
    while (bottom + 1 < FixedRows() && model_->Text(bottom + 1, col) == text) ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// ---- appearance ------------------------------------------------------------------------------

QColor FlexGrid::BackColor() const {
    return palette().color(QPalette::Base);
}

void FlexGrid::SetBackColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor FlexGrid::BackColorAlternate() const {
    // An invalid QColor means rows do not alternate.
    return alternatingRowColors() ? palette().color(QPalette::AlternateBase) : QColor();
}

void FlexGrid::SetBackColorAlternate(const QColor& color) {
    QPalette p = palette();
    // An invalid color turns alternation off and leaves the palette's previous alternate color
    // unchanged.
    if (color.isValid()) p.setColor(QPalette::AlternateBase, color);
    setPalette(p);
    setAlternatingRowColors(color.isValid());
}

bool FlexGrid::AllowUserResizing() const {
    // Reported from section 0's mode, which the setter applies to all sections.
    return columnHeader_->sectionResizeMode(0) == QHeaderView::Interactive;
}

void FlexGrid::SetAllowUserResizing(bool allow) {
    columnHeader_->setSectionResizeMode(allow ? QHeaderView::Interactive : QHeaderView::Fixed);
}

bool FlexGrid::AllowUserMovingColumns() const {
    return columnHeader_->sectionsMovable();
}

void FlexGrid::SetAllowUserMovingColumns(bool allow) {
    columnHeader_->setSectionsMovable(allow);
}

void FlexGrid::SetSelectionMode(FlexSelectionMode mode) {
    selectionMode_ = mode;
    switch (mode) {
        case FlexSelectionMode::Free:
            setSelectionBehavior(SelectItems);
            break;
        case FlexSelectionMode::ByRow:
            setSelectionBehavior(SelectRows);
            break;
        case FlexSelectionMode::ByColumn:
            setSelectionBehavior(SelectColumns);
            break;
    }
}

bool FlexGrid::AllowBigSelection() const {
    return rowHeader_->sectionsClickable();
}

void FlexGrid::SetAllowBigSelection(bool allow) {
    // Both headers become clickable together. The constructor enables this.
    rowHeader_->setSectionsClickable(allow);
    columnHeader_->setSectionsClickable(allow);
}

bool FlexGrid::ExtendLastCol() const {
    return columnHeader_->stretchLastSection();
}

void FlexGrid::SetExtendLastCol(bool extend) {
    columnHeader_->setStretchLastSection(extend);
}

bool FlexGrid::ScrollBars() const {
    // Reported from the vertical policy, since the setter sets both to the same value.
    return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void FlexGrid::SetScrollBars(bool shown) {
    const auto policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

}  // namespace LumoBusiness63
