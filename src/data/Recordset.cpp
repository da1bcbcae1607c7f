/*
 * Implements a record set as a cursor over a RecordStore that its clones share. Each cursor keeps
 * view_, the rows it shows after deletes, the filter group and the criteria are applied. view_ is
 * rebuilt lazily whenever ViewKey differs from viewVersion_, so edits through any cursor reach the
 * others on their next read. The position is current_ plus pos_; currentGone_ marks a current row
 * that left the view, and pos_ then names the record after it. Edits keep their rows in sticky_,
 * so they stay visible under the filter. Edits are written at once through the connection unless
 * the lock is batch optimistic, and events go both to the store's cursors and to this set's
 * listeners.
 */
#include "LumoBusiness63/data/Recordset.h"

#include <algorithm>

#include "Criteria.h"
#include "LumoBusiness63/data/Assert.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "RecordStore.h"

namespace LumoBusiness63 {

namespace {

// The failures of the checks every move and read makes are kept out of line, so that the checks
// themselves stay small enough to inline.
[[noreturn, gnu::cold, gnu::noinline]] void ObjectClosed() {
    throw LumoError(ErrorNumber::ObjectClosed,
                    "Operation is not allowed when the object is closed.");
}

[[noreturn, gnu::cold, gnu::noinline]] void NoSuchField(int index) {
    throw LumoError(ErrorNumber::ItemNotFound,
                    "Item cannot be found in the collection corresponding to the requested name "
                    "or ordinal: field " +
                        std::to_string(index));
}

[[noreturn, gnu::cold, gnu::noinline]] void NoCurrentRecord() {
    throw LumoError(ErrorNumber::NoCurrentRecord,
                    "Either BOF or EOF is True, or the current record has been deleted. "
                    "Requested operation requires a current record.");
}

// Only a batch optimistic lock holds changes back for UpdateBatch; every other lock with a
// connection writes at once.
bool IsBatchLock(LockType lock) {
    return lock == LockType::BatchOptimistic;
}

std::uint64_t Utf8Characters(std::string_view s) {
    std::uint64_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), that is, characters: "é"
    // is two bytes and one character.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// ---- Field / Fields ---------------------------------------------------------------------------

const std::string& Field::Name() const {
    return Definition().name;
}
DataType Field::Type() const {
    return Definition().type;
}
std::int64_t Field::DefinedSize() const {
    return Definition().definedSize;
}
const std::string& Field::BaseTableName() const {
    return Definition().baseTable;
}
const FieldDef& Field::Definition() const {
    // Every Field member goes through the record set, so each access checks the index against the
    // current field list.
    return rs_->FieldDefinition(index_);
}
const Value& Field::GetValue() const {
    return rs_->GetValue(index_);
}
void Field::SetValue(const Value& v) {
    rs_->SetValue(index_, v);
}
Value Field::OriginalValue() const {
    return rs_->OriginalValue(index_);
}

int Fields::Count() const {
    return rs_->FieldCount();
}

Field Fields::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw LumoError(ErrorNumber::ItemNotFound,
                        "Item cannot be found in the collection corresponding to the requested "
                        "name or ordinal: field " +
                            std::to_string(index));
    return Field(rs_, index);
}

Field Fields::operator[](const std::string& name) const {
    return Field(rs_, IndexOf(name));
}

// Before Open the pending definitions are searched, with the same case rule as the store's lookup.
int Fields::Find(const std::string& name) const {
    if (rs_->store_) return rs_->store_->FieldIndex(name);
    for (std::size_t i = 0; i < rs_->pendingFields_.size(); ++i)
        if (EqualsNoCase(rs_->pendingFields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

int Fields::IndexOf(const std::string& name) const {
    const int i = Find(name);
    if (i < 0)
        throw LumoError(ErrorNumber::ItemNotFound,
                        "Item cannot be found in the collection corresponding to the requested "
                        "name or ordinal: field '" +
                            name + "'");
    return i;
}

void Fields::Append(const std::string& name, DataType type, std::int64_t definedSize) {
    FieldDef def;
    def.name = name;
    def.type = type;
    def.definedSize = definedSize;
    Append(def);
}

void Fields::Append(const FieldDef& def) {
    // Fields can only be added while the set is closed; the store's field list is fixed once it
    // exists.
    if (rs_->store_)
        throw LumoError(ErrorNumber::NotSupported,
                        "Fields cannot be appended to an open record set ('" + def.name + "')");
    if (def.name.empty()) throw LumoError(ErrorNumber::InvalidArgument, "A field needs a name");
    // A name that differs only in case counts as a duplicate, because Find ignores case.
    if (Find(def.name) >= 0)
        throw LumoError(ErrorNumber::InvalidArgument,
                        "The field '" + def.name + "' already exists");
    rs_->pendingFields_.push_back(def);
}

// ---- life cycle ------------------------------------------------------------------------------

Recordset::Recordset() = default;

Recordset::~Recordset() {
    // Without this the store would keep notifying a destroyed record set.
    if (store_) std::erase(store_->cursors, this);
}

void Recordset::AttachStore(std::shared_ptr<RecordStore> store) {
    if (store_) std::erase(store_->cursors, this);
    store_ = std::move(store);
    store_->cursors.push_back(this);
    // 0 never equals a ViewKey, since the store's versions start at 1, so the next read rebuilds
    // the view.
    viewVersion_ = 0;
    filter_.reset();
    filterText_.clear();
    filterGroup_ = FilterGroup::None;
    sticky_.clear();
    editMode_ = EditMode::None;
    ResetCursorToFirst();
}

void Recordset::Open() {
    if (store_) throw LumoError(ErrorNumber::NotSupported, "The record set is already open");
    if (pendingFields_.empty())
        throw LumoError(ErrorNumber::InvalidArgument,
                        "A local record set needs at least one field before it is opened");
    auto store = std::make_shared<RecordStore>();
    store->SetFields(std::move(pendingFields_));
    pendingFields_.clear();
    // A local set gets a keyset cursor and, unless a writable lock was asked for, a batch
    // optimistic lock, so it can be filled with AddNew.
    if (cursorType_ == CursorType::ForwardOnly) cursorType_ = CursorType::Keyset;
    if (lockType_ == LockType::ReadOnly || lockType_ == LockType::Unspecified)
        lockType_ = LockType::BatchOptimistic;
    AttachStore(std::move(store));
}

void Recordset::Open(const std::string& source, const std::shared_ptr<Connection>& connection,
                     CursorType cursor, LockType lock, int options) {
    if (store_) throw LumoError(ErrorNumber::NotSupported, "The record set is already open");
    if (!connection) {
        // Without a connection the source is opened by OpenFile.
        OpenFile(source);
        return;
    }
    std::string text = source;
    // With the Table option the source is a table name and is read whole.
    if (options == CommandOption::Table) text = "SELECT * FROM [" + source + "]";
    QueryResult result = connection->Driver().Execute(text);
    if (!result.hasRows)
        throw LumoError(
            ErrorNumber::InvalidArgument,
            "The statement returns no records and cannot be opened as a record set: " + source);
    // The temporary set registers itself as a cursor; it leaves the store's cursors when it is
    // destroyed on return, and this set then keeps the store.
    auto opened = FromResult(std::move(result), connection, source, cursor, lock);
    cursorType_ = opened->cursorType_;
    lockType_ = opened->lockType_;
    AttachStore(opened->store_);
}

std::shared_ptr<Recordset> Recordset::FromResult(QueryResult&& result,
                                                 const std::shared_ptr<Connection>& connection,
                                                 const std::string& source, CursorType cursor,
                                                 LockType lock) {
    auto store = std::make_shared<RecordStore>();
    store->SetFields(std::move(result.fields));
    store->rows.reserve(result.rows.size());
    for (auto& values : result.rows) {
        // Every value is read by its field's index without a further check.
        LUMO_ASSERT(values.size() == store->fields.size(),
                    "a driver gave a row of " + std::to_string(values.size()) + " values for " +
                        std::to_string(store->fields.size()) + " fields (" + source + ")");
        auto row = std::make_shared<Row>();
        row->values = std::move(values);
        row->id = store->nextId++;
        store->rows.push_back(std::move(row));
    }
    store->connection = connection;
    store->source = source;
    auto rs = std::make_shared<Recordset>();
    // Without explicit choices, a result from a connection is forward-only and read-only.
    rs->cursorType_ = cursor == CursorType::Unspecified ? CursorType::ForwardOnly : cursor;
    rs->lockType_ = lock == LockType::Unspecified ? LockType::ReadOnly : lock;
    rs->cursorLocation_ = CursorLocation::Client;
    rs->AttachStore(std::move(store));
    return rs;
}

void Recordset::Close() {
    RequireOpen();
    // The store lives on while clones still hold it; only this cursor leaves.
    std::erase(store_->cursors, this);
    store_.reset();
    view_.clear();
    current_ = nullptr;
    filter_.reset();
    filterText_.clear();
    sticky_.clear();
    editMode_ = EditMode::None;
}

bool Recordset::IsOpen() const {
    return store_ != nullptr;
}

std::shared_ptr<Connection> Recordset::ActiveConnection() const {
    return store_ ? store_->connection : nullptr;
}

const std::string& Recordset::Source() const {
    RequireOpen();
    return store_->source;
}

void Recordset::RequireOpen() const {
    if (!store_) ObjectClosed();
}

void Recordset::RequireUpdatable() const {
    RequireOpen();
    if (lockType_ == LockType::ReadOnly)
        throw LumoError(ErrorNumber::ReadOnly,
                        "Current Recordset does not support updating. This may be a limitation "
                        "of the provider, or of the selected locktype.");
}

// ---- view maintenance ------------------------------------------------------------------------

bool Recordset::IsVisible(const Row& row) const {
    // Gone rows and rows pending delete never show, whatever the filter. Sticky rows skip only the
    // criteria, not the group.
    if (row.gone || row.IsPendingDelete()) return false;
    switch (filterGroup_) {
        case FilterGroup::PendingRecords:
            if ((row.status & (RecordStatus::New | RecordStatus::Modified)) == 0) return false;
            break;
        case FilterGroup::ConflictingRecords:
            if ((row.status & RecordStatus::ConcurrencyViolation) == 0) return false;
            break;
        default:
            break;
    }
    if (!filter_) return true;
    return sticky_.contains(&row) || filter_->Matches(row.values);
}

// What the view depends on: the rows present, and with a filter also their values.
std::uint64_t Recordset::ViewKey() const {
    // Without a filter only rows appearing, leaving or changing status matter; with a filter a
    // value change can also move a row in or out of view.
    return filter_ ? store_->structureVersion * 1'000'003ULL + store_->valueVersion
                   : store_->structureVersion;
}

void Recordset::Refresh() const {
    RequireOpen();
    const std::uint64_t wanted = ViewKey();
    // The view is rebuilt only when the store changed since the last rebuild.
    if (viewVersion_ != wanted) {
        RebuildView();
        viewVersion_ = wanted;
    }
}

void Recordset::RebuildView() const {
    const long oldSize = static_cast<long>(view_.size());
    // EOF and BOF are taken from the old view before it is cleared, and only when no record is
    // current.
    const bool atEof = !currentGone_ && !current_ && pos_ >= oldSize;
    const bool atBof = !currentGone_ && !current_ && pos_ < 0;
    view_.clear();
    long currentIndex = -1;
    long insertionPoint = -1;
    // A filter "Field = 'text'" right after it was set: only the rows the index names can match.
    std::uint64_t candidates = 0;
    // The index is tried only for a plain criteria filter, with no sticky rows and no current
    // record.
    if (filter_ && filterGroup_ == FilterGroup::None && sticky_.empty() && !current_) {
        if (const auto eq = filter_->TextEquality())
            if (const EqualityIndex* index = store_->EqualityOn(eq->first)) {
                // A new generation makes every older mark stale without clearing any row, and only
                // rows with this mark are tested. A key the index lacks leaves every row unmarked
                // and the view empty.
                candidates = ++store_->markGeneration;
                if (auto it = index->rows.find(EqualityIndex::Key(eq->second));
                    it != index->rows.end())
                    for (Row* row : it->second) row->mark = candidates;
            }
    }
    for (const auto& sp : store_->rows) {
        const bool visible = (candidates == 0 || sp->mark == candidates) && IsVisible(*sp);
        // insertionPoint counts the visible rows before an invisible current row, which is where
        // it would stand in the new view.
        if (current_ && sp.get() == current_) {
            if (visible)
                currentIndex = static_cast<long>(view_.size());
            else
                insertionPoint = static_cast<long>(view_.size());
        }
        if (visible) view_.push_back(sp.get());
    }
    const long size = static_cast<long>(view_.size());
    if (current_) {
        if (currentIndex >= 0) {
            pos_ = currentIndex;
            currentGone_ = false;
        } else {
            // The current record left the view (deleted or filtered out): it stays current until
            // the next move, which starts from where it stood.
            currentGone_ = true;
            // Example: in view A B C with B current, deleting B gives insertionPoint 1, so pos_
            // names C. A current row after every visible row gets pos_ = size.
            pos_ = insertionPoint >= 0 ? insertionPoint : size;
        }
    } else if (atEof) {
        // A cursor at EOF stays past the new end, however many rows the rebuild added.
        pos_ = size;
    } else if (atBof) {
        pos_ = -1;
    }
}

void Recordset::ResetCursorToFirst() {
    viewVersion_ = 0;
    current_ = nullptr;
    currentGone_ = false;
    pos_ = -1;
    // After a forced rebuild the cursor stands on the first visible row, or at BOF with pos_ = -1
    // when the view is empty.
    Refresh();
    if (!view_.empty()) {
        pos_ = 0;
        current_ = view_[0];
    }
}

Row& Recordset::CurrentRow() const {
    // The refresh comes first, so a change made through a clone is seen before the current row is
    // checked.
    Refresh();
    if (!current_ || currentGone_) NoCurrentRecord();
    return *current_;
}

void Recordset::RequireCurrent() const {
    (void)CurrentRow();
}

Row* Recordset::FindRow(Bookmark bookmark) const {
    // A linear search by id; gone rows are skipped, but rows pending delete or filtered out are
    // found.
    for (const auto& sp : store_->rows)
        if (sp->id == bookmark && !sp->gone) return sp.get();
    return nullptr;
}

// ---- fields and values -----------------------------------------------------------------------

int Recordset::FieldCount() const {
    return store_ ? static_cast<int>(store_->fields.size())
                  : static_cast<int>(pendingFields_.size());
}

const FieldDef& Recordset::FieldDefinition(int index) const {
    // Before Open the definitions are those added with Append.
    const auto& defs = store_ ? store_->fields : pendingFields_;
    if (index < 0 || index >= static_cast<int>(defs.size())) NoSuchField(index);
    return defs[static_cast<std::size_t>(index)];
}

const Value& Recordset::Collect(const std::string& name) const {
    RequireOpen();
    // Fields takes a non-const pointer; IndexOf only reads through it.
    return GetValue(LumoBusiness63::Fields(const_cast<Recordset*>(this)).IndexOf(name));
}

void Recordset::Collect(const std::string& name, const Value& value) {
    RequireOpen();
    SetValue(Fields().IndexOf(name), value);
}

const Value& Recordset::GetValue(int field) const {
    const Row& row = CurrentRow();
    (void)FieldDefinition(field);
    return row.values[static_cast<std::size_t>(field)];
}

Value Recordset::OriginalValue(int field) const {
    const Row& row = CurrentRow();
    (void)FieldDefinition(field);
    return row.Original(field);
}

void Recordset::BeginEdit(Row& row) {
    // The snapshot is taken once per edit, so CancelUpdate goes back to the values from before the
    // first SetValue. In Add mode no snapshot is taken.
    if (editMode_ != EditMode::None) return;
    editSnapshot_ = row.values;
    editMode_ = EditMode::InProgress;
}

void Recordset::SetValue(int field, const Value& value) {
    RequireUpdatable();
    // CurrentRow throws when there is no current record, before any index is taken.
    Row& row = CurrentRow();
    SetValueAt(CurrentIndex(), field, value);
    (void)row;
}

void Recordset::SetValueAt(long viewIndex, int field, const Value& value) {
    RequireUpdatable();
    Refresh();
    if (viewIndex < 0 || viewIndex >= static_cast<long>(view_.size())) NoCurrentRecord();
    const FieldDef& def = FieldDefinition(field);
    Row& row = *view_[static_cast<std::size_t>(viewIndex)];
    // A Variant field keeps the value as given; any other field stores it converted to its own
    // type.
    Value converted = def.type == DataType::Variant ? value : value.ConvertTo(def.type);
    // A field's size is known for a table's column and for a field defined by Append; an
    // expression's size came from its values only.
    const bool sizeKnown = !def.baseTable.empty() || !store_->connection;
    // The size is checked in characters: a field of 10 accepts "ÄÄÄÄÄ", which is 10 bytes but 5
    // characters.
    if (sizeKnown && IsTextType(def.type) && converted.IsText() && def.definedSize > 0 &&
        Utf8Characters(converted.AsText()) > static_cast<std::uint64_t>(def.definedSize))
        throw LumoError(
            ErrorNumber::BadFile,
            "Multiple-step operation generated errors. Check each status value. (field " +
                def.name + " holds " + std::to_string(def.definedSize) + " characters)");
    // Only the current row enters edit mode; a row set through another view index gets no
    // snapshot.
    if (&row == current_) BeginEdit(row);
    // Originals are taken on the first change of a row that was read; a new row has none, so
    // Original gives its current values.
    if (row.original.empty() && !row.IsNew()) row.original = row.values;
    if (!row.IsNew())
        row.status = (row.status & ~RecordStatus::Unmodified) | RecordStatus::Modified;
    row.values[static_cast<std::size_t>(field)] = std::move(converted);
    // The edited row stays visible in this view even when it no longer matches the filter.
    sticky_.insert(&row);
    // Taken before the version bump: a view that was current is stamped again and not rebuilt,
    // while other cursors see the new valueVersion.
    const bool fresh = viewVersion_ == ViewKey();
    ++store_->valueVersion;
    // Our own view cannot change by this edit: the row is kept visible here.
    if (fresh) viewVersion_ = ViewKey();
    // A row that is not current is written at once, since no Update follows for it; the current
    // row is written by Update.
    if (&row != current_ && lockType_ != LockType::BatchOptimistic && store_->connection)
        WriteImmediate(row, false);
    store_->Notify({ChangeEvent::Kind::RowChanged, row.id, field});
}

// ---- position --------------------------------------------------------------------------------

bool Recordset::Bof() const {
    Refresh();
    // With currentGone_ the cursor stands between records, so neither BOF nor EOF holds; an empty
    // view is both.
    if (currentGone_) return false;
    return view_.empty() || pos_ < 0;
}

bool Recordset::Eof() const {
    Refresh();
    if (currentGone_) return false;
    return view_.empty() || pos_ >= static_cast<long>(view_.size());
}

long Recordset::RecordCount() const {
    Refresh();
    return static_cast<long>(view_.size());
}

long Recordset::CurrentIndex() const {
    Refresh();
    // -1 at BOF, at EOF, or when the current row has left the view.
    if (!current_ || currentGone_) return -1;
    return pos_;
}

long Recordset::AbsolutePosition() const {
    const long i = CurrentIndex();
    return i < 0 ? -1 : i + 1;
}

void Recordset::FinishEdit() {
    // Every move and search first completes a pending edit through Update, which may write to the
    // database.
    if (editMode_ != EditMode::None) Update();
}

void Recordset::MoveFirst() {
    RequireOpen();
    FinishEdit();
    Refresh();
    currentGone_ = false;
    pos_ = view_.empty() ? -1 : 0;
    current_ = view_.empty() ? nullptr : view_[0];
    NotifyMoved();
}

void Recordset::MoveLast() {
    RequireOpen();
    FinishEdit();
    Refresh();
    currentGone_ = false;
    // On an empty view pos_ is 0, which Bof and Eof still report as both true because the view is
    // empty.
    pos_ = view_.empty() ? 0 : static_cast<long>(view_.size()) - 1;
    current_ = view_.empty() ? nullptr : view_.back();
    NotifyMoved();
}

void Recordset::Move(long count) {
    RequireOpen();
    FinishEdit();
    Refresh();
    const long size = static_cast<long>(view_.size());
    long target;
    if (currentGone_) {
        // pos_ already names the record after the removed one.
        target = count > 0 ? pos_ + count - 1 : pos_ + count;
    } else {
        // Moving further past EOF or before BOF throws. From BOF, Move(1) reaches the first
        // record.
        if ((count > 0 && pos_ >= size) || (count < 0 && pos_ < 0)) NoCurrentRecord();
        target = pos_ + count;
    }
    currentGone_ = false;
    // A jump past either end does not throw; the cursor stops at BOF or EOF.
    if (target < 0) {
        pos_ = -1;
        current_ = nullptr;
    } else if (target >= size) {
        pos_ = size;
        current_ = nullptr;
    } else {
        pos_ = target;
        current_ = view_[static_cast<std::size_t>(target)];
    }
    // Once current_ has left a removed row, that row can be taken out.
    store_->CompactIfWasteful();
    NotifyMoved();
}

void Recordset::MoveNext() {
    Move(1);
}
void Recordset::MovePrevious() {
    Move(-1);
}

Bookmark Recordset::GetBookmark() const {
    return CurrentRow().id;
}

void Recordset::SetBookmark(Bookmark bookmark) {
    RequireOpen();
    FinishEdit();
    const long i = IndexOfBookmark(bookmark);
    // Only a row visible in this view can be made current by bookmark.
    if (i < 0)
        throw LumoError(ErrorNumber::InvalidArgument,
                        "The bookmark " + std::to_string(bookmark) + " names no visible record");
    pos_ = i;
    currentGone_ = false;
    current_ = view_[static_cast<std::size_t>(i)];
    NotifyMoved();
}

long Recordset::IndexOfBookmark(Bookmark bookmark) const {
    Refresh();
    for (std::size_t i = 0; i < view_.size(); ++i)
        if (view_[i]->id == bookmark) return static_cast<long>(i);
    return -1;
}

const Value& Recordset::ValueAt(long viewIndex, int field) const {
    Refresh();
    if (viewIndex < 0 || viewIndex >= static_cast<long>(view_.size())) NoCurrentRecord();
    (void)FieldDefinition(field);
    return view_[static_cast<std::size_t>(viewIndex)]->values[static_cast<std::size_t>(field)];
}

Bookmark Recordset::BookmarkAt(long viewIndex) const {
    Refresh();
    if (viewIndex < 0 || viewIndex >= static_cast<long>(view_.size())) NoCurrentRecord();
    return view_[static_cast<std::size_t>(viewIndex)]->id;
}

void Recordset::ForEachRecord(
    const std::function<void(Bookmark record, std::span<const Value> fields)>& visit) const {
    Refresh();
    // By index: a visit that changed the record set anyway would not leave a dangling iterator.
    for (std::size_t i = 0; i < view_.size(); ++i) visit(view_[i]->id, view_[i]->values);
}

// ---- changes ---------------------------------------------------------------------------------

void Recordset::AddNew() {
    RequireUpdatable();
    // The earlier edit is completed and the view refreshed first, so appending to view_ below
    // keeps it in step with the store.
    FinishEdit();
    Refresh();
    auto row = store_->NewRow();
    row->status = RecordStatus::New;
    store_->rows.push_back(row);
    // Sticky, so the row is not hidden by the filter while it is still blank; its values all start
    // null.
    sticky_.insert(row.get());
    // Both versions are raised, so every other cursor on the store rebuilds its view and finds the
    // new row.
    ++store_->structureVersion;
    ++store_->valueVersion;
    // The new row is the last of the store and visible here: append it instead of rebuilding.
    view_.push_back(row.get());
    viewVersion_ = ViewKey();
    current_ = row.get();
    currentGone_ = false;
    pos_ = static_cast<long>(view_.size()) - 1;
    editSnapshot_.clear();
    editMode_ = EditMode::Add;
    store_->Notify({ChangeEvent::Kind::RowInserted, row->id, -1});
}

void Recordset::Update() {
    RequireOpen();
    if (editMode_ == EditMode::None) return;
    Row& row = CurrentRow();
    // Under a batch lock, or without a connection, the changes stay in the row's status and
    // originals until UpdateBatch or CancelBatch.
    if (store_->connection && !IsBatchLock(lockType_)) WriteImmediate(row, false);
    editMode_ = EditMode::None;
    editSnapshot_.clear();
}

void Recordset::CancelUpdate() {
    RequireOpen();
    if (editMode_ == EditMode::None) return;
    auto row = current_;
    const EditMode mode = editMode_;
    // The mode is cleared first, so the MoveLast below does not run Update on the abandoned row.
    editMode_ = EditMode::None;
    if (!row) return;
    if (mode == EditMode::Add) {
        // A row being added was never written, so cancelling drops it for good and moves to the
        // last record.
        store_->Drop(*row);
        ++store_->structureVersion;
        store_->Notify({ChangeEvent::Kind::RowRemoved, row->id, -1});
        MoveLast();
        return;
    }
    row->values = editSnapshot_;
    // Restoring the values a row was read with makes it unchanged again; a row changed by an
    // earlier edit stays Modified.
    if (row->original == row->values) {
        row->original.clear();
        row->status = RecordStatus::Unmodified;
    }
    ++store_->valueVersion;
    store_->Notify({ChangeEvent::Kind::RowChanged, row->id, -1});
}

void Recordset::Delete(Affect affect) {
    RequireUpdatable();
    // Other Affect values throw before anything changes.
    if (affect != Affect::Current)
        throw LumoError(ErrorNumber::NotSupported, "Only the current record can be deleted");
    // A pending edit is written first; a row being added is not, and is dropped below as new.
    if (editMode_ == EditMode::InProgress) Update();
    editMode_ = EditMode::None;
    Row& row = CurrentRow();
    if (store_->connection && !IsBatchLock(lockType_)) {
        // With immediate writes, a row that was read is deleted in the database and then dropped;
        // a new row was never written, so it is only dropped.
        if (!row.IsNew()) WriteImmediate(row, true);
        store_->Drop(row);
    } else if (row.IsNew()) {
        store_->Drop(row);  // never written anywhere
    } else {
        // Under a batch lock, a row that was read only gets the Deleted bit; IsVisible hides it,
        // and CancelBatch can bring it back.
        row.status |= RecordStatus::Deleted;  // written by UpdateBatch
    }
    sticky_.erase(&row);
    const bool fresh = viewVersion_ == ViewKey();
    ++store_->structureVersion;
    if (fresh) {
        // The row leaves the view and stays current until the next move, which starts at pos_.
        view_.erase(view_.begin() + pos_);
        currentGone_ = true;
        viewVersion_ = ViewKey();
    }
    store_->Notify({ChangeEvent::Kind::RowRemoved, row.id, -1});
    Refresh();
}

int Recordset::Status() const {
    const Row& row = CurrentRow();
    const int conflict =
        row.status & RecordStatus::ConcurrencyViolation;  // set by the last UpdateBatch
    // A delete takes precedence over new, and new over modified.
    if (row.IsPendingDelete()) return RecordStatus::Deleted | conflict;
    if (row.IsNew()) return RecordStatus::New | conflict;
    if (row.status & RecordStatus::Modified) return RecordStatus::Modified | conflict;
    return RecordStatus::Unmodified | conflict;
}

// Every pending change in the store is undone for every cursor, whatever Affect says: new rows are
// dropped, read rows get their originals back.
void Recordset::CancelBatch(Affect) {
    RequireOpen();
    editMode_ = EditMode::None;
    for (auto& row : store_->rows) {
        if (row->gone) continue;
        if (row->IsNew()) {
            store_->Drop(*row);
            continue;
        }
        if (!row->original.empty()) row->values = row->original;
        row->original.clear();
        row->status = RecordStatus::Unmodified;
    }
    ++store_->structureVersion;
    ++store_->valueVersion;
    // Compaction here removes the new rows dropped above, except where a cursor stands on one.
    store_->Compact();
    store_->Notify({ChangeEvent::Kind::Reset, 0, -1});
    // The view is rebuilt and the cursor placed on the first record.
    ResetCursorToFirst();
}

// ---- filter and find -------------------------------------------------------------------------

void Recordset::SetFilter(const std::string& criteria) {
    RequireOpen();
    FinishEdit();
    // A blank text removes both the criteria and the group.
    if (TrimBlanks(criteria).empty()) {
        filter_.reset();
        filterText_.clear();
        filterGroup_ = FilterGroup::None;
    } else {
        // Compile throws before anything is assigned, so a malformed filter leaves the previous
        // one in force.
        filter_ = Criteria::Compile(criteria, store_->fields);
        filterText_ = criteria;
        filterGroup_ = FilterGroup::None;
    }
    // The edited rows kept visible under the old filter are no longer exempt from the new one.
    sticky_.clear();
    ResetCursorToFirst();
    // Only this set's listeners get the Reset; clones keep their own filters.
    Notify({ChangeEvent::Kind::Reset, 0, -1});
}

void Recordset::SetFilter(FilterGroup group) {
    RequireOpen();
    FinishEdit();
    // A group filter replaces any criteria filter; both cannot be set at once.
    filter_.reset();
    filterText_.clear();
    filterGroup_ = group;
    sticky_.clear();
    ResetCursorToFirst();
    Notify({ChangeEvent::Kind::Reset, 0, -1});
}

void Recordset::Find(const std::string& criteria, long skipRecords, SearchDirection direction,
                     std::optional<Bookmark> start) {
    RequireOpen();
    FinishEdit();
    // Compiled as a single clause; the criteria must be valid before the position is looked at.
    auto crit = Criteria::Compile(criteria, store_->fields, /*singleClause=*/true);
    Refresh();
    long from;
    if (start) {
        from = IndexOfBookmark(*start);
        if (from < 0)
            throw LumoError(ErrorNumber::InvalidArgument,
                            "Find: the start bookmark names no record");
    } else {
        from = CurrentIndex();
        if (from < 0) NoCurrentRecord();
    }
    const long step = direction == SearchDirection::Forward ? 1 : -1;
    const long size = static_cast<long>(view_.size());
    // With skipRecords 0 the start record itself is tested; from index 2 with 1 skipped going
    // forward, the search starts at 3.
    for (long i = from + step * skipRecords; i >= 0 && i < size; i += step) {
        if (crit->Matches(view_[static_cast<std::size_t>(i)]->values)) {
            pos_ = i;
            currentGone_ = false;
            current_ = view_[static_cast<std::size_t>(i)];
            NotifyMoved();
            return;
        }
    }
    // With no match, a forward search ends at EOF and a backward search at BOF.
    currentGone_ = false;
    current_ = nullptr;
    pos_ = direction == SearchDirection::Forward ? size : -1;
    NotifyMoved();
}

std::shared_ptr<Recordset> Recordset::Clone(LockType lock) {
    RequireOpen();
    auto clone = std::make_shared<Recordset>();
    clone->cursorType_ = cursorType_;
    clone->cursorLocation_ = cursorLocation_;
    // An unspecified lock means the clone uses this set's lock.
    clone->lockType_ = lock == LockType::Unspecified ? lockType_ : lock;
    // The clone shares rows and changes but starts with no filter, its own view, and its position
    // on the first record.
    clone->AttachStore(store_);
    return clone;
}

std::string Recordset::GetString(long rows, const std::string& columnDelimiter,
                                 const std::string& rowDelimiter, const std::string& nullExpr) {
    RequireOpen();
    FinishEdit();
    Refresh();
    std::string out;
    // With currentGone_, pos_ already names the next record; from BOF the output starts at the
    // first record.
    long begin = currentGone_ ? pos_ : std::max(pos_, 0L);
    const long size = static_cast<long>(view_.size());
    // With 5 records, the cursor at 1 and rows 2, records 1 and 2 are written and the cursor ends
    // on record 3; a negative rows value writes to the end.
    long end = rows < 0 ? size : std::min(size, begin + rows);
    for (long i = begin; i < end; ++i) {
        const Row& row = *view_[static_cast<std::size_t>(i)];
        for (std::size_t f = 0; f < row.values.size(); ++f) {
            if (f > 0) out += columnDelimiter;
            // Null and empty values both become nullExpr. Every row, including the last, ends with
            // rowDelimiter.
            out += row.values[f].IsNullOrEmpty() ? nullExpr : row.values[f].Text();
        }
        out += rowDelimiter;
    }
    currentGone_ = false;
    if (end >= size) {
        pos_ = size;
        current_ = nullptr;
    } else {
        pos_ = end;
        current_ = view_[static_cast<std::size_t>(end)];
    }
    NotifyMoved();
    return out;
}

// ---- notification ----------------------------------------------------------------------------

int Recordset::Subscribe(Listener listener) {
    // Tokens only grow, so removing one listener never affects another's token.
    const int token = nextToken_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void Recordset::Unsubscribe(int token) {
    std::erase_if(listeners_, [token](const auto& p) { return p.first == token; });
}

void Recordset::Notify(const ChangeEvent& e) {
    // A copy, so a listener may subscribe or unsubscribe during the call; one removed meanwhile
    // still gets this event.
    const auto copy = listeners_;
    for (const auto& [token, fn] : copy) fn(e);
}

void Recordset::NotifyMoved() {
    if (listeners_.empty()) return;
    // 0 means no current record, since row ids start at 1.
    Notify({ChangeEvent::Kind::Moved, current_ && !currentGone_ ? current_->id : 0, -1});
}

}  // namespace LumoBusiness63
