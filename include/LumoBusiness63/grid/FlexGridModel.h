#pragma once

#include <QAbstractTableModel>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

//! Cell alignment, numbered as the grid's alignment settings.
enum class FlexAlignment {
    LeftTop = 0,
    LeftCenter = 1,
    LeftBottom = 2,
    CenterTop = 3,
    CenterCenter = 4,
    CenterBottom = 5,
    RightTop = 6,
    RightCenter = 7,
    RightBottom = 8,
    General = 9,  //!< numbers right, text left, vertically centred
};

//! The error number of a row or column outside the grid.
inline constexpr std::int32_t InvalidGridIndex = ErrorNumber::InvalidPropertyIndex;
//! The error number of an operation the grid's mode does not allow (rows of a bound grid).
inline constexpr std::int32_t InvalidGridCall = ErrorNumber::InvalidCall;

//! The cells of a grid. Rows and columns are numbered as the grid numbers them: the fixed rows
//! first (row 0 holds the titles), the fixed columns first (column 0 the row numbers); column
//! numbers are display positions, so moving a column renumbers it. Unbound, every cell is the
//! grid's own text. Bound to a record set, the data cells are the visible records' fields, read
//! and written through the record set, and the model follows every insertion, change, removal
//! and reset of those records, also when made through a clone.
class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FlexGridModel(QObject* parent = nullptr);
    ~FlexGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    //! Writes the text of a cell; false when the write fails (the error is kept in LastError).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // ---- binding
    //! Binds to the record set (nullptr unbinds and keeps the fixed rows as plain text). Binding
    //! makes one column per field after the fixed columns, keyed and titled by the field name.
    void Bind(std::shared_ptr<Recordset> recordset);
    const std::shared_ptr<Recordset>& DataSource() const { return recordset_; }
    bool IsBound() const { return recordset_ != nullptr; }
    //! Reads the bound records again (after the record set was reopened).
    void Refresh();

    // ---- dimensions
    int Rows() const { return static_cast<int>(lines_.size()); }
    int Cols() const { return static_cast<int>(columns_.size()); }
    //! Throws LumoError(InvalidGridCall) while bound: a bound grid has a row per record.
    void SetRows(int rows);
    //! Throws LumoError(InvalidGridCall) while bound: a bound grid has a column per field.
    void SetCols(int cols);
    int FixedRows() const { return fixedRows_; }
    int FixedCols() const { return fixedCols_; }
    //! Unbound, the count must not exceed the rows; bound, fixed rows are added or removed above
    //! the records.
    void SetFixedRows(int count);
    void SetFixedCols(int count);
    void AddItem(std::string_view tabSeparatedCells, int row = -1);
    void RemoveItem(int row);

    // ---- cells (throw LumoError(InvalidGridIndex) outside the grid)
    //! The cell's text: the field value's text form for a bound data cell.
    std::string Text(int row, int col) const;
    //! A bound data cell is written to its record ("" writes null), except when the record set is
    //! read-only: then the grid shows the text without touching the record. Conversion errors of
    //! the record set reach the caller.
    void SetText(int row, int col, const std::string& text);
    //! The text as shown: the column format applied.
    QString DisplayText(int row, int col) const;
    //! Gives `visit` the text of each cell of the columns from `fromRow` down, row by row, as
    //! Text gives it; a text lives only for its call. For reading whole columns (measuring,
    //! scanning) without a check, a look-up of the record and a copy of the text per cell.
    void ForEachText(
        const std::vector<int>& cols, int fromRow,
        const std::function<void(int row, int col, std::string_view text)>& visit) const;
    bool IsFixedCell(int row, int col) const { return row < fixedRows_ || col < fixedCols_; }

    // ---- columns (throw LumoError(InvalidGridIndex) outside the grid)
    const std::string& ColKey(int col) const;
    void SetColKey(int col, std::string key);
    //! The first column with that key, compared without regard to case; -1 when none.
    int ColIndex(std::string_view key) const;
    //! Twips; -1 for the default width.
    long ColWidth(int col) const;
    void SetColWidth(int col, long twips);
    bool ColHidden(int col) const;
    void SetColHidden(int col, bool hidden);
    FlexAlignment ColAlignment(int col) const;
    void SetColAlignment(int col, FlexAlignment alignment);
    //! "Currency" shows numbers as #,##0.00; any other format shows the text as it is.
    const std::string& ColFormat(int col) const;
    void SetColFormat(int col, std::string format);
    //! Moves a column to a display position (clamped to the grid).
    void MoveColumn(int col, int position);
    //! The bound field of a column, -1 for a fixed or unbound column.
    int FieldOfColumn(int col) const;

    // ---- records
    //! The row of the bound set's current record; -1 when there is none.
    int RowOfCurrentRecord() const;
    //! Makes the row's record the bound set's current record (a fixed row or no binding: nothing).
    void MakeRecordCurrent(int row);
    bool IsDataRow(int row) const { return row >= fixedRows_ && row < Rows(); }

    void SetEditable(bool editable) { editable_ = editable; }

    // ---- notices
    //! Holds back the notices of changed cells and edited columns until the outermost batch
    //! ends; then one notice covers every cell changed and one every column edited. Binding and
    //! rows or columns coming and going are announced at once.
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();
    bool Batching() const { return batchDepth_ > 0; }
    //! Announces edited columns (at the end of the batch while batching).
    void ColumnsEdited();

  signals:
    //! Keys, widths, visibility or formats of columns changed.
    void ColumnsChanged();
    //! The bound records were read afresh (binding, a reset of the record set, Refresh).
    void DataRefreshed();
    //! Records were inserted into or removed from the bound rows.
    void RecordsMoved();
    //! The bound record set moved to another current record by itself.
    void CurrentRecordMoved();

  private:
    struct Column {
        std::string key;
        int field = -1;
        long width = -1;
        bool hidden = false;
        FlexAlignment alignment = FlexAlignment::General;
        std::string format;
    };
    struct Line {
        Bookmark record = 0;  // bound data rows only
        // The texts the grid keeps itself, one per column once it keeps any; empty until then
        // (a bound line shows its record, and most lines never keep a text).
        std::vector<std::optional<std::string>> cells;
    };
    //! The text the grid keeps for a cell; nullptr when it keeps none.
    const std::string* OwnText(int row, int col) const;
    std::optional<std::string>& OwnTextForWrite(int row, int col);

    void CheckCell(int row, int col) const;
    void CheckCol(int col) const;
    void RequireUnbound(const char* what) const;
    Line NewLine(Bookmark record = 0) const;
    bool IsBoundCell(int row, int col) const;
    long RecordIndex(int row) const;
    std::vector<Bookmark> VisibleRecords() const;
    std::vector<Bookmark> CachedRecords() const;
    int RowOfRecord(Bookmark record) const;
    void RebuildRecords();
    void OnRecordsetChange(const ChangeEvent& change);
    //! Follows a change that touches one row in place, without comparing all records; false
    //! when the change is not that simple.
    bool FollowSimpleChange(const ChangeEvent& change);
    void RecordChanged(int row, int field);
    void InsertRecordLine(int dataIndex, Bookmark record);
    void RemoveRecordLine(int dataIndex);
    void Unsubscribe();
    //! Announces changed cells, or keeps them for the end of the batch.
    void CellsChanged(int top, int left, int bottom, int right, const QList<int>& roles = {});

    std::vector<Column> columns_;
    std::vector<Line> lines_;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    bool editable_ = false;
    std::shared_ptr<Recordset> recordset_;
    int subscription_ = 0;
    mutable std::unordered_map<Bookmark, int> rowOfRecord_;  // rebuilt when rows move
    mutable bool rowOfRecordStale_ = true;
    int batchDepth_ = 0;
    QRect batchCells_;  // the cells changed within the batch: columns across, rows down
    bool batchColumns_ = false;
};

//! The currency form of a number: #,##0.00 with a leading minus.
QString CurrencyText(double value);

}  // namespace LumoBusiness63
