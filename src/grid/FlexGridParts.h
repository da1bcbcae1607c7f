#pragma once

// Pieces of FlexGrid that windows never see: the title and row-number areas, the cell editor
// factory and the pane that keeps the frozen columns in place.

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace LumoBusiness63 {

class FlexGrid;

//! The fixed rows (horizontal) or the fixed columns (vertical) of a grid, painted from the grid's
//! fixed cells: each column section shows every fixed row's cell of that column, each row
//! section every visible fixed column's cell of that row.
class FlexHeader : public QHeaderView {
  public:
    FlexHeader(Qt::Orientation orientation, FlexGrid* grid, QWidget* parent);
    QSize sizeHint() const override;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void PaintCell(QPainter* painter, const QRect& rect, int row, int col) const;
    FlexGrid* grid_;
};

//! Line editors for the cells; key presses in an editor reach the grid's editor key handlers
//! before the editor sees them.
class FlexGridDelegate : public QStyledItemDelegate {
  public:
    explicit FlexGridDelegate(FlexGrid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    //! The grid writes the edit itself, after its validation.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    FlexGrid* grid_;
};

//! A second view over the grid's cells laid over its left edge, showing only the frozen
//! columns, so that they stay while the grid scrolls sideways. It shares the grid's model,
//! selection, editor and rules.
class FrozenPane : public QTableView {
  public:
    explicit FrozenPane(FlexGrid* grid);
    //! Shows the frozen columns with the grid's widths, rows and fixed rows.
    void Sync(int firstFrozen, int frozenCount);

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    FlexGrid* grid_;
};

}  // namespace LumoBusiness63
