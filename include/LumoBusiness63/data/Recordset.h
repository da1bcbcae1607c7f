#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "LumoBusiness63/data/Field.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

class Connection;
class Criteria;
struct RecordStore;
struct Row;
struct QueryResult;

enum class CursorType { Unspecified = -1, ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };
enum class LockType {
    Unspecified = -1,
    ReadOnly = 1,
    Pessimistic = 2,
    Optimistic = 3,
    BatchOptimistic = 4
};
enum class CursorLocation { Server = 2, Client = 3 };
enum class Affect { Current = 1, Group = 2, All = 3 };
enum class FilterGroup {
    None = 0,
    PendingRecords = 1,
    AffectedRecords = 2,
    FetchedRecords = 3,
    ConflictingRecords = 5
};
enum class SearchDirection { Forward = 1, Backward = -1 };
enum class EditMode { None = 0, InProgress = 1, Add = 2 };

//! Record status bits as the platform numbers them.
namespace RecordStatus {
inline constexpr int OK = 0;
inline constexpr int New = 0x1;
inline constexpr int Modified = 0x2;
inline constexpr int Deleted = 0x4;
inline constexpr int Unmodified = 0x8;
inline constexpr int ConcurrencyViolation = 0x800;
}  // namespace RecordStatus

//! Options of Execute and Open.
namespace CommandOption {
inline constexpr int Unspecified = -1;
inline constexpr int Text = 1;
inline constexpr int Table = 2;
inline constexpr int StoredProc = 4;
inline constexpr int Unknown = 8;
inline constexpr int ExecuteNoRecords = 0x80;
}  // namespace CommandOption

//! A bookmark names one record for the life of the records it belongs to; clones share them.
using Bookmark = std::uint64_t;

//! What changed in the records a record set shows. Moved goes only to the listeners of the record
//! set whose current record changed by a move (not by adding, deleting or filtering, which the
//! other kinds report); its row is the new current record, 0 at BOF or EOF.
struct ChangeEvent {
    enum class Kind { RowInserted, RowRemoved, RowChanged, Reset, Moved };
    Kind kind;
    Bookmark row = 0;
    int field = -1;  //!< the changed field for RowChanged, -1 when several or unknown
};

class Recordset;

//! One field of the current record of a record set.
class Field {
  public:
    Field(Recordset* owner, int index) : rs_(owner), index_(index) {}
    const std::string& Name() const;
    DataType Type() const;
    std::int64_t DefinedSize() const;
    //! The BASETABLENAME property: the table the column comes from, "" for expressions.
    const std::string& BaseTableName() const;
    const FieldDef& Definition() const;
    int Index() const { return index_; }
    //! Throws LumoError when there is no current record.
    const Value& GetValue() const;
    void SetValue(const Value& v);
    //! The value as it was read from the source, before pending changes.
    Value OriginalValue() const;

  private:
    Recordset* rs_;
    int index_;
};

//! The field list of a record set; Append works only before a local set is opened.
class Fields {
  public:
    explicit Fields(Recordset* owner) : rs_(owner) {}
    int Count() const;
    Field operator[](int index) const;
    Field operator[](const std::string& name) const;
    //! Throws LumoError (item not found) for an unknown name.
    int IndexOf(const std::string& name) const;
    //! -1 for an unknown name.
    int Find(const std::string& name) const;
    void Append(const std::string& name, DataType type, std::int64_t definedSize = 0);
    void Append(const FieldDef& def);

  private:
    Recordset* rs_;
};

//! An in-memory table with a cursor, standing in for the platform's record set. Clones share the
//! records and keep their own position and filter. All failures throw LumoError.
class Recordset : public std::enable_shared_from_this<Recordset> {
  public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // ---- opening and closing
    void SetCursorLocation(CursorLocation location) { cursorLocation_ = location; }
    void SetCursorType(CursorType type) { cursorType_ = type; }
    void SetLockType(LockType type) { lockType_ = type; }
    CursorLocation GetCursorLocation() const { return cursorLocation_; }
    CursorType GetCursorType() const { return cursorType_; }
    LockType GetLockType() const { return lockType_; }

    //! Opens a local record set from the fields appended so far.
    void Open();
    //! Opens a query or a table on a connection; with no connection the source is the path of a
    //! saved record set.
    void Open(const std::string& source, const std::shared_ptr<Connection>& connection,
              CursorType cursor = CursorType::ForwardOnly, LockType lock = LockType::ReadOnly,
              int options = CommandOption::Unspecified);
    //! Opens a saved record set file.
    void OpenFile(const std::string& path);
    //! Writes fields and records to a file of our own versioned format (overwriting it).
    void Save(const std::string& path);
    void Close();
    bool IsOpen() const;
    std::shared_ptr<Connection> ActiveConnection() const;
    const std::string& Source() const;

    //! Builds an open record set over a query result (used by connections and commands).
    static std::shared_ptr<Recordset> FromResult(QueryResult&& result,
                                                 const std::shared_ptr<Connection>& connection,
                                                 const std::string& source, CursorType cursor,
                                                 LockType lock);

    // ---- fields and values
    LumoBusiness63::Fields Fields() { return LumoBusiness63::Fields(this); }
    Field operator[](const std::string& name) { return Fields()[name]; }
    Field operator[](int index) { return Fields()[index]; }
    int FieldCount() const;
    const FieldDef& FieldDefinition(int index) const;
    //! Reads the named field of the current record.
    const Value& Collect(const std::string& name) const;
    //! Writes the named field of the current record (starting an edit).
    void Collect(const std::string& name, const Value& value);
    const Value& GetValue(int field) const;
    void SetValue(int field, const Value& value);
    Value OriginalValue(int field) const;

    // ---- position
    bool Bof() const;
    bool Eof() const;
    long RecordCount() const;
    //! 1-based position in the visible records, -1 when there is no current record.
    long AbsolutePosition() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long count);
    Bookmark GetBookmark() const;
    void SetBookmark(Bookmark bookmark);

    // ---- changes
    void AddNew();
    void Update();
    void CancelUpdate();
    EditMode GetEditMode() const { return editMode_; }
    //! Deletes the current record; it stays current until the next move.
    void Delete(Affect affect = Affect::Current);
    //! Writes every pending insert, change and delete in one transaction. On failure nothing is
    //! written and the pending changes stay.
    void UpdateBatch(Affect affect = Affect::All);
    void CancelBatch(Affect affect = Affect::All);
    int Status() const;

    // ---- filtering and searching
    const std::string& GetFilter() const { return filterText_; }
    //! Applies a criteria text at once; "" clears. The first matching record becomes current.
    void SetFilter(const std::string& criteria);
    void SetFilter(FilterGroup group);
    //! Searches from the current record (or from start) for a one-column criterion; not found
    //! leaves the record set at EOF (forward) or BOF (backward).
    void Find(const std::string& criteria, long skipRecords = 0,
              SearchDirection direction = SearchDirection::Forward,
              std::optional<Bookmark> start = std::nullopt);
    //! A record set over the same records with its own position and no filter.
    std::shared_ptr<Recordset> Clone(LockType lock = LockType::Unspecified);

    //! The visible records from the current one on, fields joined by columnDelimiter, records
    //! each followed by rowDelimiter, nulls as nullExpr; leaves the record set at EOF.
    std::string GetString(long rows = -1, const std::string& columnDelimiter = "\t",
                          const std::string& rowDelimiter = "\r", const std::string& nullExpr = "");

    // ---- direct access to the visible records, for bound views
    long ViewCount() const { return RecordCount(); }
    const Value& ValueAt(long viewIndex, int field) const;
    //! Writes a field of a visible record without moving the cursor.
    void SetValueAt(long viewIndex, int field, const Value& value);
    Bookmark BookmarkAt(long viewIndex) const;
    //! Gives `visit` each visible record's bookmark and fields, in view order: the records read
    //! with one check. `visit` must not change the record set.
    void ForEachRecord(
        const std::function<void(Bookmark record, std::span<const Value> fields)>& visit) const;
    //! -1 when the record is not visible.
    long IndexOfBookmark(Bookmark bookmark) const;
    //! 0-based index of the current record in the visible records, -1 at BOF or EOF.
    long CurrentIndex() const;

    // ---- change notification
    using Listener = std::function<void(const ChangeEvent&)>;
    int Subscribe(Listener listener);
    void Unsubscribe(int token);

  private:
    friend class Field;
    friend class LumoBusiness63::Fields;
    friend struct RecordStore;

    void RequireOpen() const;
    void RequireUpdatable() const;
    void RequireCurrent() const;
    void Refresh() const;
    std::uint64_t ViewKey() const;
    void RebuildView() const;
    bool IsVisible(const Row& row) const;
    Row& CurrentRow() const;
    void BeginEdit(Row& row);
    void FinishEdit();
    void WriteImmediate(Row& row, bool isDelete);
    void Notify(const ChangeEvent& e);
    void NotifyMoved();
    void ResetCursorToFirst();
    void AttachStore(std::shared_ptr<RecordStore> store);
    Row* FindRow(Bookmark bookmark) const;

    std::shared_ptr<RecordStore> store_;
    CursorLocation cursorLocation_ = CursorLocation::Server;
    CursorType cursorType_ = CursorType::ForwardOnly;
    LockType lockType_ = LockType::ReadOnly;
    std::vector<FieldDef> pendingFields_;  // appended before a local Open

    // The cursor: current row, its index in the view, and whether it was deleted under us.
    mutable std::vector<Row*> view_;
    mutable std::uint64_t viewVersion_ = 0;
    // The row the cursor stands on. The store keeps it, even once removed, while a cursor of
    // the store stands on it (RecordStore::Compact asks), so a move costs no reference count.
    mutable Row* current_ = nullptr;
    mutable long pos_ = -1;  // -1 BOF, view size EOF
    mutable bool currentGone_ = false;

    std::string filterText_;
    FilterGroup filterGroup_ = FilterGroup::None;
    std::shared_ptr<Criteria> filter_;
    std::unordered_set<const Row*> sticky_;  // added or edited here since the filter was set

    EditMode editMode_ = EditMode::None;
    std::vector<Value> editSnapshot_;

    std::vector<std::pair<int, Listener>> listeners_;
    int nextToken_ = 1;
};

}  // namespace LumoBusiness63
