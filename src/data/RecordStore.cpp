/*
 * Holds the rows shared by a record set and its clones, along with the bookkeeping they all read.
 * Fields are looked up by name without regard to case. New rows get increasing bookmark ids.
 * Removed rows are only marked gone and are compacted away later, but never while a cursor stands
 * on one. EqualityOn gives the record sets a lazily built index for text-equality filters, and
 * Notify passes change events to every registered cursor.
 */
#include "RecordStore.h"

#include <algorithm>

namespace LumoBusiness63 {

namespace {
// Below this many fields a plain scan beats building an index for every result.
constexpr std::size_t IndexedFieldCount = 16;
}  // namespace

void RecordStore::SetFields(std::vector<FieldDef> defs) {
    fields = std::move(defs);
    nameIndex.clear();
}

int RecordStore::FieldIndex(const std::string& name) const {
    // With 16 fields or more, the name map is used; it starts empty after SetFields.
    if (fields.size() < IndexedFieldCount) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (EqualsNoCase(fields[i].name, name)) return static_cast<int>(i);
        return -1;
    }
    if (nameIndex.empty())
        for (std::size_t i = 0; i < fields.size(); ++i)
            nameIndex.emplace(ToLowerAscii(TrimBlanks(fields[i].name)), static_cast<int>(i));
    auto it = nameIndex.find(ToLowerAscii(TrimBlanks(name)));
    return it == nameIndex.end() ? -1 : it->second;
}

std::shared_ptr<Row> RecordStore::NewRow() {
    auto row = std::make_shared<Row>();
    row->values.assign(fields.size(), Value::Null());
    // Ids come from nextId and are never reused, so a bookmark cannot come to name a different
    // row.
    row->id = nextId++;
    return row;
}

void RecordStore::Drop(Row& row) {
    // Dropping twice does not count twice, so dropped stays the number of gone rows.
    if (row.gone) return;
    row.gone = true;
    ++dropped;
}

void RecordStore::Compact() {
    // A removed row stays while a cursor still stands on it, so that the cursor can find its
    // place for the next move.
    const auto stoodOn = [this](const Row* row) {
        return std::any_of(cursors.begin(), cursors.end(),
                           [row](const Recordset* cursor) { return cursor->current_ == row; });
    };
    std::erase_if(rows,
                  [&](const std::shared_ptr<Row>& r) { return r->gone && !stoodOn(r.get()); });
    // Counted again, because the gone rows that a cursor stands on remain in rows.
    dropped = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r->gone; }));
}

void RecordStore::CompactIfWasteful() {
    // With 10 rows, compaction starts at 6 dropped, since 6 > 10 / 2.
    if (dropped > rows.size() / 2) Compact();
}

std::string EqualityIndex::Key(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return ToLowerAscii(text);
}

const EqualityIndex* RecordStore::EqualityOn(int field) const {
    EqualityIndex& e = equality;
    const bool current = e.field == field && e.structureVersion == structureVersion &&
                         e.valueVersion == valueVersion && e.rowCount == rows.size();
    // Any change of field, versions or row count counts as a first request again and throws away
    // what was built.
    if (!current) {
        // The first request on these records only notes them.
        e = EqualityIndex{};
        e.field = field;
        e.structureVersion = structureVersion;
        e.valueVersion = valueVersion;
        e.rowCount = rows.size();
        return nullptr;
    }
    if (!e.built) {
        for (const auto& row : rows) {
            const Value& v = row->values[static_cast<std::size_t>(field)];
            // A value that is neither text nor null or empty makes the index unusable for these
            // records; every later request returns null until the records change.
            if (v.IsText())
                e.rows[EqualityIndex::Key(v.AsText())].push_back(row.get());
            else if (!v.IsNullOrEmpty())
                e.mixed = true;
        }
        e.built = true;
    }
    return e.mixed ? nullptr : &e;
}

void RecordStore::Notify(const ChangeEvent& e) const {
    // Membership is checked again before each call, so a cursor closed by an earlier listener is
    // not notified.
    const auto targets = cursors;  // a listener may open or close clones
    for (Recordset* rs : targets)
        if (std::find(cursors.begin(), cursors.end(), rs) != cursors.end()) rs->Notify(e);
}

}  // namespace LumoBusiness63
