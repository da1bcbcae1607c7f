/*
 * Presents a grid of text cells to Qt views, either standing alone or bound to a record set whose
 * visible records become the data rows below the fixed rows. Each line may hold a per-column text
 * that overrides what the cell would otherwise show, and each column may name a record field, so
 * reads try the line's own text first and the record's field second. While bound, the model
 * subscribes to record-set change notices and follows them by inserting or removing single lines
 * where it can, and rebuilds all data rows otherwise. Cell and column notices are gathered while
 * batchDepth_ is above zero and sent once by EndBatch, and a lazily rebuilt bookmark-to-row map
 * serves lookups until a line change marks it stale.
 */
#include "LumoBusiness63/grid/FlexGridModel.h"

#include <QLocale>
#include <algorithm>
#include <utility>

#include "LumoBusiness63/data/Assert.h"
#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

namespace {

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

// The nine fixed alignments map one to one onto Qt flags; General right-aligns numbers and
// left-aligns everything else, both centred vertically, and the same left-centre result covers any
// value outside the enum.
Qt::Alignment QtAlignment(FlexAlignment alignment, bool numeric) {
    switch (alignment) {
        case FlexAlignment::LeftTop:
            return Qt::AlignLeft | Qt::AlignTop;
        case FlexAlignment::LeftCenter:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case FlexAlignment::LeftBottom:
            return Qt::AlignLeft | Qt::AlignBottom;
        case FlexAlignment::CenterTop:
            return Qt::AlignHCenter | Qt::AlignTop;
        case FlexAlignment::CenterCenter:
            return Qt::AlignCenter;
        case FlexAlignment::CenterBottom:
            return Qt::AlignHCenter | Qt::AlignBottom;
        case FlexAlignment::RightTop:
            return Qt::AlignRight | Qt::AlignTop;
        case FlexAlignment::RightCenter:
            return Qt::AlignRight | Qt::AlignVCenter;
        case FlexAlignment::RightBottom:
            return Qt::AlignRight | Qt::AlignBottom;
        case FlexAlignment::General:
            return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// An empty edit is written to the record as Null rather than as an empty string.
Value CellValue(const std::string& text) {
    return text.empty() ? Value::Null() : Value(text);
}

}  // namespace

QString CurrencyText(double value) {
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(value, 'f', 2);
}

// A new grid starts as one unbound column and one line without own texts, so it is 1 by 1.
FlexGridModel::FlexGridModel(QObject* parent) : QAbstractTableModel(parent) {
    columns_.resize(1);
    lines_.push_back(NewLine());
}

// The subscription callback captures this, so it must be dropped before the object goes away.
FlexGridModel::~FlexGridModel() {
    Unsubscribe();
}

// ---- item model ------------------------------------------------------------------------------

int FlexGridModel::rowCount(const QModelIndex& parent) const {
    // The grid is a flat table: an index with a valid parent has no children.
    return parent.isValid() ? 0 : Rows();
}

int FlexGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Cols();
}

// Display gives the formatted text and Edit the raw text. Fixed rows are always centred; elsewhere
// a bound cell counts as numeric when its field type is not text, and an unbound cell counts as
// numeric when its text parses as a number, which General alignment then uses.
QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    const int col = index.column();
    try {
        switch (role) {
            case Qt::DisplayRole:
                return DisplayText(row, col);
            case Qt::EditRole:
                return ToQt(Text(row, col));
            case Qt::TextAlignmentRole: {
                if (row < fixedRows_) return QVariant(Qt::AlignCenter);
                const bool numeric =
                    IsBoundCell(row, col) &&
                    !IsTextType(recordset_->FieldDefinition(FieldOfColumn(col)).type);
                const bool looksNumeric =
                    numeric || (!IsBoundCell(row, col) && ParseNumber(Text(row, col)).has_value());
                return QVariant(
                    QtAlignment(columns_[static_cast<std::size_t>(col)].alignment, looksNumeric));
            }
            default:
                return {};
        }
    } catch (const LumoError&) {
        // Throwing out of a Qt model call would abort the view's paint, so any grid error becomes
        // an empty variant.
        return {};  // a record set closed under the grid shows nothing rather than failing
    }
}

// Only EditRole writes; a failed write reports false so the view keeps the editor's old value.
bool FlexGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    try {
        SetText(index.row(), index.column(), value.toString().toStdString());
        return true;
    } catch (const LumoError&) {
        return false;
    }
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Fixed cells are never editable, even when the grid is.
    if (editable_ && !IsFixedCell(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

// ---- checks and helpers ----------------------------------------------------------------------

void FlexGridModel::CheckCol(int col) const {
    if (col < 0 || col >= Cols())
        throw LumoError(InvalidGridIndex, "Invalid column " + std::to_string(col) +
                                              " (the grid has " + std::to_string(Cols()) +
                                              " columns)");
}

void FlexGridModel::CheckCell(int row, int col) const {
    if (row < 0 || row >= Rows())
        throw LumoError(InvalidGridIndex, "Invalid row " + std::to_string(row) + " (the grid has " +
                                              std::to_string(Rows()) + " rows)");
    CheckCol(col);
}

// Rows, columns and items follow the records while bound, so calls that change them directly throw
// InvalidGridCall instead.
void FlexGridModel::RequireUnbound(const char* what) const {
    if (IsBound())
        throw LumoError(InvalidGridCall,
                        std::string(what) + " cannot be set while the grid is bound to records");
}

// A new line has no cell vector at all; OwnText treats that as "no own text in any column" and
// OwnTextForWrite allocates it on the first write.
FlexGridModel::Line FlexGridModel::NewLine(Bookmark record) const {
    Line line;
    line.record = record;
    return line;
}

// Callers must have checked row and col first. The pointer goes into lines_, so it is valid only
// until lines_ or that line's cells change.
const std::string* FlexGridModel::OwnText(int row, int col) const {
    const Line& line = lines_[static_cast<std::size_t>(row)];
    if (line.cells.empty()) return nullptr;
    const auto& own = line.cells[static_cast<std::size_t>(col)];
    return own ? &*own : nullptr;
}

std::optional<std::string>& FlexGridModel::OwnTextForWrite(int row, int col) {
    Line& line = lines_[static_cast<std::size_t>(row)];
    // The vector is sized to the current column count; SetCols and SetFixedCols resize only lines
    // that already have one.
    if (line.cells.empty()) line.cells.resize(columns_.size());
    return line.cells[static_cast<std::size_t>(col)];
}

// Gives -1 for a column that shows no field, such as a fixed column or any column of an unbound
// grid.
int FlexGridModel::FieldOfColumn(int col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].field;
}

bool FlexGridModel::IsBoundCell(int row, int col) const {
    return IsBound() && IsDataRow(row) && columns_[static_cast<std::size_t>(col)].field >= 0;
}

// Tries row minus fixedRows_ as the view index first, which is constant time when rows and records
// are in step; for fixedRows_ 1 and row 5 the guess is 4. Otherwise the bookmark is searched, and
// a negative result means the record is no longer in view.
long FlexGridModel::RecordIndex(int row) const {
    if (!IsBound() || !IsDataRow(row) || !recordset_->IsOpen()) return -1;
    const Bookmark record = lines_[static_cast<std::size_t>(row)].record;
    // Rows and records stand in the same order except while a change is being announced.
    const long guess = row - fixedRows_;
    if (guess < recordset_->ViewCount() && recordset_->BookmarkAt(guess) == record) return guess;
    return recordset_->IndexOfBookmark(record);
}

// ---- binding ---------------------------------------------------------------------------------

void FlexGridModel::Unsubscribe() {
    if (recordset_ && subscription_) recordset_->Unsubscribe(subscription_);
    // Cleared even without a record set, so a second call cannot unsubscribe the same id again.
    subscription_ = 0;
}

// Keeps the fixed columns with their fields cleared and, when binding, adds one column per field
// keyed by the field's name; when unbinding it keeps the other columns as plain ones so the grid
// keeps its shape. The fixed rows survive, their own texts in field columns are cleared, and the
// first fixed row gets the field names as titles. The data rows are then rebuilt from the visible
// records, all inside one model reset.
void FlexGridModel::Bind(std::shared_ptr<Recordset> recordset) {
    beginResetModel();
    Unsubscribe();
    recordset_ = std::move(recordset);
    std::vector<Column> columns(columns_.begin(),
                                columns_.begin() + std::min<long>(fixedCols_, Cols()));
    // Pads with default columns when the grid had fewer than fixedCols_ columns.
    columns.resize(static_cast<std::size_t>(fixedCols_));
    for (Column& c : columns) c.field = -1;
    if (recordset_) {
        for (int f = 0; f < recordset_->FieldCount(); ++f) {
            Column c;
            c.key = recordset_->FieldDefinition(f).name;
            c.field = f;
            columns.push_back(std::move(c));
        }
    } else {
        for (std::size_t c = columns.size(); c < columns_.size(); ++c) {
            Column plain = columns_[c];
            plain.field = -1;
            columns.push_back(std::move(plain));
        }
    }
    // Fixed rows keep their texts in the columns that stay; the titles name the fields.
    std::vector<Line> fixed(lines_.begin(), lines_.begin() + std::min(fixedRows_, Rows()));
    columns_ = std::move(columns);
    for (Line& line : fixed) {
        // Every kept fixed line now gets a full cell vector sized to the new columns, even one
        // that had none.
        line.cells.resize(columns_.size());
        if (recordset_)
            for (std::size_t c = static_cast<std::size_t>(fixedCols_); c < columns_.size(); ++c)
                line.cells[c].reset();
        line.record = 0;
    }
    // Titles go only into the first fixed row, and only when at least one fixed row exists.
    if (recordset_ && !fixed.empty())
        for (std::size_t c = static_cast<std::size_t>(fixedCols_); c < columns_.size(); ++c)
            fixed[0].cells[c] = columns_[c].key;
    lines_ = std::move(fixed);
    while (Rows() < fixedRows_) lines_.push_back(NewLine());
    rowOfRecordStale_ = true;
    if (recordset_) {
        const std::vector<Bookmark> records = VisibleRecords();
        lines_.reserve(lines_.size() + records.size());
        for (Bookmark b : records) lines_.push_back(NewLine(b));
        // Subscribing only after the lines exist means the first notice finds rows already in step
        // with the view.
        subscription_ =
            recordset_->Subscribe([this](const ChangeEvent& e) { OnRecordsetChange(e); });
    }
    endResetModel();
    ColumnsEdited();
    emit DataRefreshed();
}

// Does nothing when unbound; otherwise the data rows are rebuilt, which drops every own text in
// them.
void FlexGridModel::Refresh() {
    if (!IsBound()) return;
    RebuildRecords();
}

// Bookmarks in view order, or none when there is no record set or it is closed.
std::vector<Bookmark> FlexGridModel::VisibleRecords() const {
    std::vector<Bookmark> records;
    if (!recordset_ || !recordset_->IsOpen()) return records;
    const long count = recordset_->ViewCount();
    records.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) records.push_back(recordset_->BookmarkAt(i));
    return records;
}

// Bookmarks of the data rows in row order, to compare against VisibleRecords.
std::vector<Bookmark> FlexGridModel::CachedRecords() const {
    std::vector<Bookmark> records;
    for (int r = fixedRows_; r < Rows(); ++r)
        records.push_back(lines_[static_cast<std::size_t>(r)].record);
    return records;
}

// The map lives in mutable members and is rebuilt on the first lookup after any line change; with
// a duplicate bookmark, emplace keeps the first row. Returns -1 for a record with no row.
int FlexGridModel::RowOfRecord(Bookmark record) const {
    if (rowOfRecordStale_) {
        rowOfRecord_.clear();
        for (int r = fixedRows_; r < Rows(); ++r)
            rowOfRecord_.emplace(lines_[static_cast<std::size_t>(r)].record, r);
        rowOfRecordStale_ = false;
    }
    const auto found = rowOfRecord_.find(record);
    return found == rowOfRecord_.end() ? -1 : found->second;
}

void FlexGridModel::RebuildRecords() {
    beginResetModel();
    // Keeps only the fixed lines; every data line, with its own texts, is replaced.
    lines_.resize(static_cast<std::size_t>(fixedRows_));
    for (Bookmark b : VisibleRecords()) lines_.push_back(NewLine(b));
    rowOfRecordStale_ = true;
    endResetModel();
    emit DataRefreshed();
}

// dataIndex counts from the first data row. With fixedRows_ 1 and three data rows, index 3 gives
// row 4, which is now the last row, so the map gets one entry instead of being marked stale.
void FlexGridModel::InsertRecordLine(int dataIndex, Bookmark record) {
    const int row = fixedRows_ + dataIndex;
    beginInsertRows({}, row, row);
    lines_.insert(lines_.begin() + row, NewLine(record));
    if (row == Rows() - 1 && !rowOfRecordStale_)
        rowOfRecord_.emplace(record, row);  // appended: the other rows keep their numbers
    else
        rowOfRecordStale_ = true;
    endInsertRows();
}

void FlexGridModel::RemoveRecordLine(int dataIndex) {
    const int row = fixedRows_ + dataIndex;
    LUMO_ASSERT(IsDataRow(row), "a removed record's line is one of the data rows");
    beginRemoveRows({}, row, row);
    lines_.erase(lines_.begin() + row);
    // Every later row moves up one, so the map is stale.
    rowOfRecordStale_ = true;
    endRemoveRows();
}

// Clears own texts only in columns that show a field, and only for the changed field, or for all
// fields when field is negative; unbound columns keep their texts. The whole row is then
// repainted.
void FlexGridModel::RecordChanged(int row, int field) {
    LUMO_ASSERT(IsDataRow(row), "a changed record's line is one of the data rows (row " +
                                    std::to_string(row) + ")");
    Line& line = lines_[static_cast<std::size_t>(row)];
    for (std::size_t c = 0; c < line.cells.size(); ++c)
        if (columns_[c].field >= 0 && (field < 0 || columns_[c].field == field))
            line.cells[c].reset();  // the record's own value shows again
    CellsChanged(row, 0, row, Cols() - 1);
}

// Returns true when the change was followed or needs nothing, and false when the caller must
// compare the whole lists. Each case first checks that the grid and the view differ only by this
// one change.
bool FlexGridModel::FollowSimpleChange(const ChangeEvent& change) {
    const long cached = Rows() - fixedRows_;
    const long visible = recordset_->ViewCount();
    const int row = RowOfRecord(change.row);
    const auto recordAt = [&](long i) { return recordset_->BookmarkAt(i); };
    switch (change.kind) {
        case ChangeEvent::Kind::RowChanged:
            if (visible != cached) return false;
            // The record has no row: if it is not in view either there is nothing to show, but if
            // it is in view a filter let it in and the lists must be compared.
            if (row < 0) return recordset_->IndexOfBookmark(change.row) < 0;  // not shown here
            // The row's index in the view holds another record, so rows and records are out of
            // step.
            if (recordAt(row - fixedRows_) != change.row) return false;
            RecordChanged(row, change.field);
            return true;
        case ChangeEvent::Kind::RowInserted:
            // A record added at the end, the usual AddNew.
            if (visible != cached + 1 || recordAt(visible - 1) != change.row) return false;
            // The last cached line must still be the record just before the new one; otherwise
            // more than one row moved.
            if (cached > 0 && recordAt(cached - 1) != lines_.back().record) return false;
            InsertRecordLine(static_cast<int>(cached), change.row);
            emit RecordsMoved();
            return true;
        case ChangeEvent::Kind::RowRemoved: {
            if (row < 0 || visible != cached - 1) return false;
            const long at = row - fixedRows_;
            // at equal to visible means the last data row went. Since cached is visible plus one,
            // at below visible keeps row + 1 inside lines_, and at above zero keeps row - 1 at or
            // after the first data row.
            const bool nextMovedUp =
                at == visible || recordAt(at) == lines_[static_cast<std::size_t>(row) + 1].record;
            const bool previousStays =
                at == 0 || recordAt(at - 1) == lines_[static_cast<std::size_t>(row) - 1].record;
            if (!nextMovedUp || !previousStays) return false;
            RemoveRecordLine(static_cast<int>(at));
            emit RecordsMoved();
            return true;
        }
        case ChangeEvent::Kind::Reset:
            return false;
        case ChangeEvent::Kind::Moved:
            return true;  // no row changes
    }
    return false;
}

// Order matters: a current-record move changes no rows, and a reset rebuilds at once; only then
// are single changes tried, and last the full comparison.
void FlexGridModel::OnRecordsetChange(const ChangeEvent& change) {
    if (change.kind == ChangeEvent::Kind::Moved) {
        emit CurrentRecordMoved();
        return;
    }
    if (change.kind == ChangeEvent::Kind::Reset) {
        RebuildRecords();
        return;
    }
    if (FollowSimpleChange(change)) return;
    // Anything else (a filter that lets a changed record in or out): compare all records.
    const std::vector<Bookmark> cached = CachedRecords();
    const std::vector<Bookmark> visible = VisibleRecords();
    // Same records in the same order: only the changed record's texts may need refreshing.
    if (visible == cached) {
        const int row = RowOfRecord(change.row);
        if (row >= 0 && change.kind == ChangeEvent::Kind::RowChanged)
            RecordChanged(row, change.field);
        return;
    }
    // mismatch finds the first differing position. Cached A,B,C against visible A,X,B,C stops at
    // 1, and B,C after X equals B,C, so X is inserted at data index 1. For an append (visible
    // A,B,C,D) it stops at D, and both remainders are empty.
    const auto [v, c] = std::mismatch(visible.begin(), visible.end(), cached.begin(), cached.end());
    const int at = static_cast<int>(v - visible.begin());
    if (visible.size() == cached.size() + 1 && std::equal(v + 1, visible.end(), c, cached.end())) {
        InsertRecordLine(at, *v);
        emit RecordsMoved();
        return;
    }
    // Cached A,B,C against visible A,C stops at 1, and C equals the C after B, so data index 1 is
    // removed. Visible A,B stops at the end, and removal at index 2 follows.
    if (visible.size() + 1 == cached.size() && std::equal(v, visible.end(), c + 1, cached.end())) {
        RemoveRecordLine(at);
        emit RecordsMoved();
        return;
    }
    // Any larger difference rebuilds all data rows.
    RebuildRecords();
}

// ---- dimensions ------------------------------------------------------------------------------

void FlexGridModel::SetRows(int rows) {
    RequireUnbound("Rows");
    rows = std::max(rows, 0);
    if (rows > Rows()) {
        beginInsertRows({}, Rows(), rows - 1);
        while (Rows() < rows) lines_.push_back(NewLine());
        endInsertRows();
    } else if (rows < Rows()) {
        beginRemoveRows({}, rows, Rows() - 1);
        lines_.resize(static_cast<std::size_t>(rows));
        endRemoveRows();
    }
    fixedRows_ = std::min(fixedRows_, rows);
}

// Emits ColumnsChanged directly rather than through ColumnsEdited, so a batch does not hold it
// back.
void FlexGridModel::SetCols(int cols) {
    RequireUnbound("Cols");
    cols = std::max(cols, 0);
    if (cols > Cols()) {
        beginInsertColumns({}, Cols(), cols - 1);
        columns_.resize(static_cast<std::size_t>(cols));
        for (Line& line : lines_)
            if (!line.cells.empty()) line.cells.resize(columns_.size());
        endInsertColumns();
    } else if (cols < Cols()) {
        beginRemoveColumns({}, cols, Cols() - 1);
        columns_.resize(static_cast<std::size_t>(cols));
        for (Line& line : lines_)
            if (!line.cells.empty()) line.cells.resize(columns_.size());
        endRemoveColumns();
    }
    fixedCols_ = std::min(fixedCols_, cols);
    emit ColumnsChanged();
}

void FlexGridModel::SetFixedRows(int count) {
    count = std::max(count, 0);
    if (count == fixedRows_) return;
    if (!IsBound()) {
        if (count > Rows()) throw LumoError(InvalidGridIndex, "FixedRows cannot exceed Rows");
        fixedRows_ = count;
        CellsChanged(0, 0, Rows() - 1, Cols() - 1);
        ColumnsEdited();
        return;
    }
    beginResetModel();
    std::vector<Line> lines(lines_.begin(), lines_.begin() + std::min(count, fixedRows_));
    while (static_cast<int>(lines.size()) < count) lines.push_back(NewLine());
    lines.insert(lines.end(), lines_.begin() + fixedRows_, lines_.end());
    lines_ = std::move(lines);
    fixedRows_ = count;
    rowOfRecordStale_ = true;
    endResetModel();
    emit ColumnsChanged();
}

// Bound, the field columns keep their place at the end: with 2 fixed and 4 field columns, a count
// of 1 keeps column 0 and then the 4 field columns, and a count of 4 adds two blank columns before
// them. Each line's own texts are shifted the same way.
void FlexGridModel::SetFixedCols(int count) {
    count = std::max(count, 0);
    if (count == fixedCols_) return;
    if (!IsBound()) {
        if (count > Cols()) throw LumoError(InvalidGridIndex, "FixedCols cannot exceed Cols");
        fixedCols_ = count;
        CellsChanged(0, 0, Rows() - 1, Cols() - 1);
        ColumnsEdited();
        return;
    }
    const int fields = Cols() - fixedCols_;
    beginResetModel();
    const auto shift = [&](auto& items, auto blank) {
        std::remove_reference_t<decltype(items)> moved(items.begin(),
                                                       items.begin() + std::min(count, fixedCols_));
        while (static_cast<int>(moved.size()) < count) moved.push_back(blank);
        moved.insert(moved.end(), items.end() - fields, items.end());
        items = std::move(moved);
    };
    shift(columns_, Column{});
    for (Line& line : lines_)
        if (!line.cells.empty()) shift(line.cells, std::optional<std::string>{});
    fixedCols_ = count;
    endResetModel();
    emit ColumnsChanged();
}

// A negative row appends, and row equal to Rows() is also allowed; a larger row makes CheckCell
// throw. The text is split on tabs into columns from the left, so "a\t\tb" gives "a", "", "b",
// extra pieces are dropped and columns past the last piece get no own text.
void FlexGridModel::AddItem(std::string_view tabSeparatedCells, int row) {
    RequireUnbound("AddItem");
    if (row < 0) row = Rows();
    if (row > Rows()) CheckCell(row, 0);
    Line line = NewLine();
    line.cells.resize(columns_.size());
    std::size_t start = 0;
    // After a trailing tab start equals the size, which yields one more empty cell before the loop
    // ends.
    for (std::size_t c = 0; c < columns_.size() && start <= tabSeparatedCells.size(); ++c) {
        const std::size_t tab = tabSeparatedCells.find('\t', start);
        line.cells[c] = std::string(tabSeparatedCells.substr(start, tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    beginInsertRows({}, row, row);
    lines_.insert(lines_.begin() + row, std::move(line));
    endInsertRows();
}

void FlexGridModel::RemoveItem(int row) {
    RequireUnbound("RemoveItem");
    CheckCell(row, 0);
    beginRemoveRows({}, row, row);
    lines_.erase(lines_.begin() + row);
    endRemoveRows();
    // Removing a fixed line lowers fixedRows_ only when fewer lines remain than fixed rows.
    fixedRows_ = std::min(fixedRows_, Rows());
}

// ---- cells -----------------------------------------------------------------------------------

std::string FlexGridModel::Text(int row, int col) const {
    CheckCell(row, col);
    if (const std::string* own = OwnText(row, col)) return *own;
    if (!IsBoundCell(row, col)) return {};
    const long record = RecordIndex(row);
    if (record < 0) return {};
    return recordset_->ValueAt(record, columns_[static_cast<std::size_t>(col)].field).Text();
}

// Reads many cells without a record lookup per cell: all records' fields are collected once in
// view order, and each row takes the entry at its own position, searching only when that entry
// holds another bookmark. fromRow below 0 starts at row 0. Every column is checked before any
// visit, so a bad column throws before any callback runs.
void FlexGridModel::ForEachText(
    const std::vector<int>& cols, int fromRow,
    const std::function<void(int row, int col, std::string_view text)>& visit) const {
    for (const int col : cols) CheckCol(col);
    const bool bound = IsBound() && recordset_->IsOpen();
    // The records' fields in view order: rows and records stand in the same order except while a
    // change is being announced.
    std::vector<std::pair<Bookmark, std::span<const Value>>> records;
    if (bound) {
        records.reserve(static_cast<std::size_t>(std::max(Rows() - fixedRows_, 0)));
        recordset_->ForEachRecord([&](Bookmark record, std::span<const Value> fields) {
            records.emplace_back(record, fields);
        });
    }
    std::string buffer;
    for (int row = std::max(fromRow, 0); row < Rows(); ++row) {
        const Line& line = lines_[static_cast<std::size_t>(row)];
        std::span<const Value> fields;  // empty: the row shows no record
        if (bound && IsDataRow(row)) {
            auto index = static_cast<std::size_t>(row - fixedRows_);
            if (index >= records.size() || records[index].first != line.record)
                index = static_cast<std::size_t>(RecordIndex(row));  // -1: none
            if (index < records.size()) fields = records[index].second;
        }
        for (const int col : cols) {
            if (const std::string* own = OwnText(row, col)) {
                visit(row, col, *own);
                continue;
            }
            const int field = columns_[static_cast<std::size_t>(col)].field;
            if (field < 0 || static_cast<std::size_t>(field) >= fields.size())
                visit(row, col, {});
            else
                visit(row, col, fields[static_cast<std::size_t>(field)].TextView(buffer));
        }
    }
}

// A bound cell of a record set that is not read-only writes to the record and drops any own text
// so the record's value shows; if the row's record is gone, NoCurrentRecord is thrown. Any other
// cell, including a bound cell of a read-only set, keeps the text as the line's own text, which
// overrides the display.
void FlexGridModel::SetText(int row, int col, const std::string& text) {
    CheckCell(row, col);
    if (IsBoundCell(row, col) && recordset_->GetLockType() != LockType::ReadOnly) {
        const long record = RecordIndex(row);
        if (record < 0)
            throw LumoError(ErrorNumber::NoCurrentRecord, "The row's record is no longer there");
        Line& line = lines_[static_cast<std::size_t>(row)];
        if (!line.cells.empty()) line.cells[static_cast<std::size_t>(col)].reset();
        recordset_->SetValueAt(record, FieldOfColumn(col), CellValue(text));
        return;  // the record set's change notice repaints the row
    }
    OwnTextForWrite(row, col) = text;
    CellsChanged(row, col, row, col);
}

// The Currency format, matched without case, applies only to data rows and only when the text
// parses as a number; anything else shows unchanged.
QString FlexGridModel::DisplayText(int row, int col) const {
    const std::string text = Text(row, col);
    if (row >= fixedRows_ && EqualsNoCase(ColFormat(col), "Currency"))
        if (const auto number = ParseNumber(text)) return CurrencyText(*number);
    return ToQt(text);
}

// ---- columns ---------------------------------------------------------------------------------

void FlexGridModel::ColumnsEdited() {
    if (batchDepth_ > 0) {
        batchColumns_ = true;
        return;
    }
    emit ColumnsChanged();
}

// ---- notices ---------------------------------------------------------------------------------

void FlexGridModel::CellsChanged(int top, int left, int bottom, int right,
                                 const QList<int>& roles) {
    if (top > bottom || left > right) return;
    if (batchDepth_ == 0) {
        emit dataChanged(index(top, left), index(bottom, right), roles);
        return;
    }
    batchCells_ |= QRect(QPoint(left, top), QPoint(right, bottom));
}

// Only the outermost EndBatch emits, and an unmatched call is ignored. The union is clipped to the
// current grid: a batch that touched rows 0 to 9 of a grid now 5 rows high reports rows 0 to 4.
void FlexGridModel::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    // Rows or columns may have gone since a cell changed: the notice covers what is left.
    const QRect cells = std::exchange(batchCells_, QRect()) & QRect(0, 0, Cols(), Rows());
    const bool columns = std::exchange(batchColumns_, false);
    if (!cells.isEmpty())
        emit dataChanged(index(cells.top(), cells.left()), index(cells.bottom(), cells.right()));
    if (columns) emit ColumnsChanged();
}

const std::string& FlexGridModel::ColKey(int col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].key;
}

void FlexGridModel::SetColKey(int col, std::string key) {
    CheckCol(col);
    columns_[static_cast<std::size_t>(col)].key = std::move(key);
}

// Matches keys without case and returns the first match, or -1 when none does.
int FlexGridModel::ColIndex(std::string_view key) const {
    for (int c = 0; c < Cols(); ++c)
        if (EqualsNoCase(columns_[static_cast<std::size_t>(c)].key, key)) return c;
    return -1;
}

long FlexGridModel::ColWidth(int col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].width;
}

void FlexGridModel::SetColWidth(int col, long twips) {
    CheckCol(col);
    // Any negative width is stored as -1.
    columns_[static_cast<std::size_t>(col)].width = twips < 0 ? -1 : twips;
    ColumnsEdited();
}

bool FlexGridModel::ColHidden(int col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].hidden;
}

void FlexGridModel::SetColHidden(int col, bool hidden) {
    CheckCol(col);
    columns_[static_cast<std::size_t>(col)].hidden = hidden;
    ColumnsEdited();
}

FlexAlignment FlexGridModel::ColAlignment(int col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].alignment;
}

void FlexGridModel::SetColAlignment(int col, FlexAlignment alignment) {
    CheckCol(col);
    columns_[static_cast<std::size_t>(col)].alignment = alignment;
    // Only alignment is reported, so views need not reload the texts.
    CellsChanged(0, col, Rows() - 1, col, {Qt::TextAlignmentRole});
}

const std::string& FlexGridModel::ColFormat(int col) const {
    CheckCol(col);
    return columns_[static_cast<std::size_t>(col)].format;
}

void FlexGridModel::SetColFormat(int col, std::string format) {
    CheckCol(col);
    columns_[static_cast<std::size_t>(col)].format = std::move(format);
    CellsChanged(0, col, Rows() - 1, col, {Qt::DisplayRole});
}

// position is clamped to the grid, and the single column is rotated into place in columns_ and in
// every line's cells. Qt wants the destination before the move, so moving column 1 to position 3
// passes 4.
void FlexGridModel::MoveColumn(int col, int position) {
    CheckCol(col);
    position = std::clamp(position, 0, Cols() - 1);
    if (position == col) return;
    const auto rotate = [&](auto& items) {
        if (position < col)
            std::rotate(items.begin() + position, items.begin() + col, items.begin() + col + 1);
        else
            std::rotate(items.begin() + col, items.begin() + col + 1, items.begin() + position + 1);
    };
    beginMoveColumns({}, col, col, {}, position > col ? position + 1 : position);
    rotate(columns_);
    for (Line& line : lines_)
        if (!line.cells.empty()) rotate(line.cells);
    endMoveColumns();
    emit ColumnsChanged();
}

// ---- records ---------------------------------------------------------------------------------

int FlexGridModel::RowOfCurrentRecord() const {
    if (!IsBound() || !recordset_->IsOpen()) return -1;
    const long current = recordset_->CurrentIndex();
    if (current < 0) return -1;
    const Bookmark record = recordset_->BookmarkAt(current);
    // Rows stand in record order except while a change is being announced.
    const int guess = fixedRows_ + static_cast<int>(current);
    if (IsDataRow(guess) && lines_[static_cast<std::size_t>(guess)].record == record) return guess;
    return RowOfRecord(record);
}

void FlexGridModel::MakeRecordCurrent(int row) {
    if (!IsBound() || !IsDataRow(row) || !recordset_->IsOpen()) return;
    const Bookmark record = lines_[static_cast<std::size_t>(row)].record;
    const long current = recordset_->CurrentIndex();
    // Moving to the record it stands on would end an edit in progress (an AddNew not yet filled).
    if (current >= 0 && recordset_->BookmarkAt(current) == record) return;
    // A record that has left the view is not selected.
    if (recordset_->IndexOfBookmark(record) >= 0) recordset_->SetBookmark(record);
}

}  // namespace LumoBusiness63
