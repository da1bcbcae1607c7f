// Writing pending changes of a record set back to its base table.
#include <algorithm>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/data/Transaction.h"
#include "RecordStore.h"

namespace LumoBusiness63 {

namespace {

// The one table a record set writes to. fields and keys hold positions in store.fields, not column
// numbers of the table, so a row's current and original values are read at the same index.
struct WriteTarget {
    std::string table;
    std::vector<int> fields;  // the columns of that table
    std::vector<int> keys;    // its primary-key columns among them
};

// Takes the base table of the first field that names one. Fields of any other base table are left
// out of fields and keys, so for a join only that first table is written. Table names match as
// EqualsNoCase does: without case and ignoring trailing spaces.
WriteTarget ResolveTarget(const RecordStore& store) {
    WriteTarget t;
    for (const FieldDef& f : store.fields)
        if (!f.baseTable.empty()) {
            t.table = f.baseTable;
            break;
        }
    if (t.table.empty())
        throw LumoError(ErrorNumber::NotSupported,
                        "The record set has no base table to write its changes to (source: " +
                            store.source + ")");
    for (std::size_t i = 0; i < store.fields.size(); ++i) {
        const FieldDef& f = store.fields[i];
        if (!EqualsNoCase(f.baseTable, t.table)) continue;
        t.fields.push_back(static_cast<int>(i));
        if (f.keyColumn) t.keys.push_back(static_cast<int>(i));
    }
    return t;
}

// Names the column in the table, falling back to the field name when no base column is recorded.
const std::string& ColumnName(const FieldDef& f) {
    return f.baseColumn.empty() ? f.name : f.baseColumn;
}

// Builds the statement for one row. An insert sends every target column except null or empty
// values and auto-increment columns. An update sends only the columns whose value differs from the
// original, and a delete sends none. Example: key id, fields id, name and qty, with qty changed
// from 3 to 4, gives columns [qty] and values [4]. The where part is id = its original and qty =
// 3, with keyColumns 1.
RowWrite MakeWrite(const RecordStore& store, const WriteTarget& target, const Row& row,
                   RowWrite::Kind kind) {
    RowWrite w;
    w.kind = kind;
    w.table = target.table;
    for (int f : target.fields) {
        const FieldDef& def = store.fields[static_cast<std::size_t>(f)];
        const Value& v = row.values[static_cast<std::size_t>(f)];
        if (kind == RowWrite::Kind::Insert) {
            if (v.IsNullOrEmpty() || def.autoIncrement) continue;
        } else if (kind == RowWrite::Kind::Update) {
            if (v == row.Original(f)) continue;
        } else {
            continue;
        }
        w.columns.push_back(ColumnName(def));
        w.values.push_back(v);
    }
    if (kind == RowWrite::Kind::Insert) return w;
    w.byKey = !target.keys.empty();
    auto search = [&](int f) {
        w.whereColumns.push_back(ColumnName(store.fields[static_cast<std::size_t>(f)]));
        w.whereValues.push_back(row.Original(f));
    };
    // With no key known, every target column must still hold its original value for the row to be
    // found.
    if (!w.byKey) {
        for (int f : target.fields) search(f);
        return w;
    }
    // The key and the original values of the changed columns, as the platform's default
    // update criteria: a change another writer made to one of them is a conflict.
    for (int f : target.keys) search(f);
    // Counts how many of the leading where entries are key columns.
    w.keyColumns = target.keys.size();
    if (kind == RowWrite::Kind::Update)
        for (int f : target.fields) {
            const auto field = static_cast<std::size_t>(f);
            if (!store.fields[field].keyColumn && !(row.values[field] == row.Original(f)))
                search(f);
        }
    return w;
}

// A deleted row is written as a delete even when it is also new or modified.
RowWrite::Kind KindOf(const Row& row) {
    if (row.IsPendingDelete()) return RowWrite::Kind::Delete;
    if (row.IsNew()) return RowWrite::Kind::Insert;
    return RowWrite::Kind::Update;
}

[[noreturn]] void RowNotLocated(const std::string& table) {
    throw LumoError(ErrorNumber::RowNotLocated,
                    "Row cannot be located for updating. Some values may have been changed "
                    "since it was last read. (table " +
                        table + ")");
}

// A deleted row is only flagged gone. Any other row drops its originals and becomes unmodified, so
// its next update compares against the values just written.
void MarkWritten(Row& row) {
    if (row.IsPendingDelete()) {
        row.gone = true;
        return;
    }
    row.original.clear();
    row.status = RecordStatus::Unmodified;
}

bool IsPending(const Row& row) {
    return !row.gone &&
           (row.status & (RecordStatus::New | RecordStatus::Modified | RecordStatus::Deleted)) != 0;
}

}  // namespace

// Writes one row at once. WriteRow returns how many rows it touched. Zero fails an update or
// delete, whose where part matched nothing, but is accepted for an insert. After a delete the row
// is not marked here, so its status is left to the caller.
void Recordset::WriteImmediate(Row& row, bool isDelete) {
    const WriteTarget target = ResolveTarget(*store_);
    const RowWrite::Kind kind = isDelete ? RowWrite::Kind::Delete : KindOf(row);
    RowWrite w = MakeWrite(*store_, target, row, kind);
    if (kind == RowWrite::Kind::Update && w.columns.empty()) return;
    if (store_->connection->Driver().WriteRow(w) == 0 && kind != RowWrite::Kind::Insert)
        RowNotLocated(target.table);
    if (!isDelete) MarkWritten(row);
}

// Collects the pending rows (the current one or all of them) and writes them in one transaction.
// When every write succeeds, it clears their pending state and refreshes. A conflict throws
// RowNotLocated before Commit, so no row is marked written, and the conflicting rows carry
// ConcurrencyViolation.
void Recordset::UpdateBatch(Affect affect) {
    RequireOpen();
    FinishEdit();
    std::vector<Row*> pending;
    if (affect == Affect::Current) {
        Row& row = CurrentRow();
        if (IsPending(row)) pending.push_back(&row);
    } else {
        for (const auto& sp : store_->rows)
            if (IsPending(*sp)) pending.push_back(sp.get());
    }
    // Flags from an earlier attempt are cleared, so only this batch's conflicts show.
    for (Row* row : pending) row->status &= ~RecordStatus::ConcurrencyViolation;
    if (pending.empty()) return;

    // With no connection the changes are only accepted in memory.
    if (store_->connection) {
        const WriteTarget target = ResolveTarget(*store_);
        Connection& conn = *store_->connection;
        DriverConnection& driver = conn.Driver();
        // Inside the caller's transaction this is a savepoint, so a failure undoes this batch
        // only and leaves the caller's earlier writes to its commit or rollback.
        Transaction transaction(conn);
        // Every row is tried, so that the conflicting-records filter shows all conflicts; then
        // nothing is kept when there was one.
        bool conflict = false;
        for (Row* row : pending) {
            // A row added and then deleted before any write has nothing in the table. It is
            // skipped here but still reaches MarkWritten below, which flags it gone.
            if (row->IsNew() && row->IsPendingDelete()) continue;
            const RowWrite::Kind kind = KindOf(*row);
            RowWrite w = MakeWrite(*store_, target, *row, kind);
            if (kind == RowWrite::Kind::Update && w.columns.empty()) continue;
            if (driver.WriteRow(w) == 0 && kind != RowWrite::Kind::Insert) {
                row->status |= RecordStatus::ConcurrencyViolation;
                conflict = true;
            }
        }
        if (conflict) RowNotLocated(target.table);
        transaction.Commit();
    }
    for (Row* row : pending) MarkWritten(*row);
    // Runs only after every pending row is marked, so Compact and Refresh see the written state.
    ++store_->structureVersion;
    store_->Compact();
    Refresh();
}

}  // namespace LumoBusiness63
