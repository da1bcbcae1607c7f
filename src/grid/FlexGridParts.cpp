/*
 * Draws a grid's fixed rows and fixed columns as header sections, makes line editors for its
 * cells, and shows its frozen columns in a second table view laid over it. Each piece keeps a
 * pointer to the FlexGrid and defers to it. Painting reads the grid's model and fixed-cell spans,
 * and editor keys, commits and closes go through the grid's handlers. Mouse handlers run the base
 * class between the grid's BeginInput and EndInput, with its headerInput_ and dragging_ flags set.
 * The frozen pane shares the grid's model and selection model; Sync copies the rest of its look,
 * widths and scroll range, so the pane matches the grid only as of the last Sync.
 */
#include "FlexGridParts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include "LumoBusiness63/grid/FlexGrid.h"

namespace LumoBusiness63 {

// ---- FlexHeader ------------------------------------------------------------------------------

FlexHeader::FlexHeader(Qt::Orientation orientation, FlexGrid* grid, QWidget* parent)
    : QHeaderView(orientation, parent), grid_(grid) {}

// The fixed rows and columns decide the header's depth; its length is that of its sections.
// Measuring the sections' contents, as the base class does whenever a section changes, would
// shape the text of up to 200 sections for a figure nothing reads.
QSize FlexHeader::sizeHint() const {
    // Depth is the fixed rows times the row height: 2 fixed rows of 20 px give 40 px. The vertical
    // header's width is the fixed columns' total width.
    if (orientation() == Qt::Horizontal)
        return {length(), grid_->FixedRows() * grid_->RowHeightPixels()};
    return {grid_->FixedColsWidthPixels(), length()};
}

// Draws one fixed cell as a header control carrying the model's display text at (row, col).
void FlexHeader::PaintCell(QPainter* painter, const QRect& rect, int row, int col) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    // Every cell is drawn as an interior section, whatever its place in the header.
    option.position = QStyleOptionHeader::Middle;
    option.text = grid_->model_->data(grid_->model_->index(row, col), Qt::DisplayRole).toString();
    // Column titles are centred and row-number cells are right-aligned.
    option.textAlignment =
        orientation() == Qt::Horizontal ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter);
    painter->save();
    // The intersecting clip keeps the style inside the cell; restore removes it before the next
    // cell.
    painter->setClipRect(rect, Qt::IntersectClip);
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}

void FlexHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (orientation() == Qt::Horizontal) {
        const int rows = grid_->FixedRows();
        // Splits the section height evenly among the fixed rows: with 40 px and 2 rows, row 1
        // starts at top + 20. With no fixed rows the loop never runs, so the division is never
        // reached.
        const auto rowTop = [&](int r) { return rect.top() + r * rect.height() / rows; };
        for (int r = 0; r < rows; ++r) {
            const QRect span = grid_->FixedCellSpan(r, logicalIndex);
            // Row r lies inside a merged cell that starts higher up, and that cell was drawn on
            // its top row's pass.
            if (span.top() < r) continue;  // painted with the cell above
            // A merged cell is painted whole in every section it covers, clipped to the section.
            const int left = rect.left() + sectionViewportPosition(span.left()) -
                             sectionViewportPosition(logicalIndex);
            // Both edges are shifted into this section's coordinates. With this section at
            // viewport 100, the span's first section at 60 and its last at 180 with size 40, left
            // is rect.left() - 40 and right is rect.left() + 120.
            const int right = rect.left() + sectionViewportPosition(span.right()) +
                              sectionSize(span.right()) - sectionViewportPosition(logicalIndex);
            painter->save();
            // Each covered section draws its own copy of the merged cell, so each copy is clipped
            // to keep it off the neighbouring sections.
            painter->setClipRect(rect);
            PaintCell(painter,
                      QRect(QPoint(left, rowTop(span.top())),
                            QPoint(right - 1, rowTop(span.bottom() + 1) - 1)),
                      r, logicalIndex);
            painter->restore();
        }
        return;
    }
    // A row section lays out the visible fixed columns left to right at their pixel widths. The
    // std::min stops at the last column when FixedCols exceeds Cols.
    int left = rect.left();
    for (int c = 0; c < std::min(grid_->FixedCols(), grid_->Cols()); ++c) {
        if (grid_->ColHidden(c)) continue;
        const int width = grid_->ColWidthPixels(c);
        PaintCell(painter, QRect(left, rect.top(), width, rect.height()), logicalIndex, c);
        left += width;
    }
}

void FlexHeader::mousePressEvent(QMouseEvent* event) {
    // The grid's input bracket and headerInput_ are in force while the base class handles the
    // press, so whatever it sets off runs with them set.
    grid_->BeginInput(event->modifiers());
    grid_->headerInput_ = true;
    QHeaderView::mousePressEvent(event);
    grid_->EndInput();
}

void FlexHeader::mouseMoveEvent(QMouseEvent* event) {
    grid_->BeginInput(event->modifiers());
    // During a move this counts as header input only while a button is held, and dragging_ holds
    // only while the left button is down. Both hold for this one event, and dragging_ is cleared
    // afterwards.
    grid_->headerInput_ = event->buttons() != Qt::NoButton;
    grid_->dragging_ = event->buttons().testFlag(Qt::LeftButton);
    QHeaderView::mouseMoveEvent(event);
    grid_->EndInput();
    grid_->dragging_ = false;
}

void FlexHeader::mouseReleaseEvent(QMouseEvent* event) {
    grid_->BeginInput(event->modifiers());
    grid_->headerInput_ = true;
    QHeaderView::mouseReleaseEvent(event);
    grid_->EndInput();
}

// ---- FlexGridDelegate ------------------------------------------------------------------------

FlexGridDelegate::FlexGridDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* FlexGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    // A frameless editor fills the cell. The grid is told of each editor it hands out.
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    grid_->EditorCreated(editor, index);
    return editor;
}

void FlexGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Editors that are not line edits are left unfilled.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(index.data(Qt::EditRole).toString());
}

bool FlexGridDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(object, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The grid's key filter sees each key press first, and a true result swallows the key.
    if (grid_->FilterEditorKey(key)) return true;
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter ends the edit at once, so that key strokes the handlers sent while seeing it
        // reach the grid, not the editor.
        emit commitData(editor);
        // NoHint closes the edit without moving to another cell.
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- FrozenPane ------------------------------------------------------------------------------

FrozenPane::FrozenPane(FlexGrid* grid) : QTableView(grid), grid_(grid) {
    // The pane's column header paints the fixed rows the same way as the grid's header.
    setHorizontalHeader(new FlexHeader(Qt::Horizontal, grid, this));
    setModel(grid->model());
    setSelectionModel(grid->selectionModel());
    setItemDelegate(new FlexGridDelegate(grid));
    setEditTriggers(grid->editTriggers());
    setSelectionMode(grid->selectionMode());
    // Keyboard focus stays with the grid; clicks hand focus to it explicitly.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Scrolling the pane scrolls the grid; the grid's position comes back to the pane through
    // Sync.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(),
            &QScrollBar::setValue);
}

void FrozenPane::Sync(int firstFrozen, int frozenCount) {
    setSelectionBehavior(grid_->selectionBehavior());
    setPalette(grid_->palette());
    setAlternatingRowColors(grid_->alternatingRowColors());
    setShowGrid(grid_->showGrid());
    setGridStyle(grid_->gridStyle());
    // Only columns in [firstFrozen, firstFrozen + frozenCount) that the grid shows are visible:
    // firstFrozen 1 with count 2 shows columns 1 and 2.
    for (int c = 0; c < grid_->Cols(); ++c) {
        const bool shown =
            c >= firstFrozen && c < firstFrozen + frozenCount && !grid_->ColHidden(c);
        setColumnHidden(c, !shown);
        if (shown) horizontalHeader()->resizeSection(c, grid_->ColWidthPixels(c));
    }
    // The range is copied before the value so that setValue is not clamped to a stale range.
    verticalScrollBar()->setRange(grid_->verticalScrollBar()->minimum(),
                                  grid_->verticalScrollBar()->maximum());
    verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
}

bool FrozenPane::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Reopening the cell already under edit skips the grid's MayEdit rules.
    if (grid_->editor_ && index == grid_->editIndex_)
        return QTableView::edit(index, trigger, event);
    if (!grid_->MayEdit(index, trigger)) return false;
    return QTableView::edit(index, trigger, event);
}

void FrozenPane::commitData(QWidget* editor) {
    // The grid writes the value itself, since the delegate's setModelData does nothing.
    grid_->CommitEditor(editor);
}

void FrozenPane::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The grid can veto the close and leave the editor open.
    if (grid_->KeepEditorOpen(editor)) return;
    // Next and previous hints become NoHint, so closing never opens an editor in another cell of
    // the pane.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
    // The pane never takes focus, so focus goes back to the grid before it learns the editor
    // closed.
    grid_->setFocus();
    grid_->EditorClosed();
}

void FrozenPane::mousePressEvent(QMouseEvent* event) {
    grid_->setFocus();
    grid_->BeginInput(event->modifiers());
    QTableView::mousePressEvent(event);
    grid_->EndInput();
}

void FrozenPane::mouseMoveEvent(QMouseEvent* event) {
    grid_->BeginInput(event->modifiers());
    grid_->dragging_ = event->buttons().testFlag(Qt::LeftButton);
    QTableView::mouseMoveEvent(event);
    grid_->EndInput();
    grid_->dragging_ = false;
}

void FrozenPane::mouseReleaseEvent(QMouseEvent* event) {
    grid_->BeginInput(event->modifiers());
    QTableView::mouseReleaseEvent(event);
    grid_->EndInput();
}

void FrozenPane::mouseDoubleClickEvent(QMouseEvent* event) {
    // DblClick is emitted before the base handler, so its listeners run before any edit the double
    // click starts.
    emit grid_->DblClick();
    grid_->BeginInput(event->modifiers());
    QTableView::mouseDoubleClickEvent(event);
    grid_->EndInput();
}

}  // namespace LumoBusiness63
