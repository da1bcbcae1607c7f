#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

//! One record. Original values are kept from the first change on, so that a pending change can
//! be written against, or reverted to, what was read.
struct Row {
    std::vector<Value> values;
    std::vector<Value> original;  // empty while unchanged since read
    int status = RecordStatus::Unmodified;
    Bookmark id = 0;
    bool gone = false;       // removed for good; kept only while a cursor stands on it
    std::uint64_t mark = 0;  // a candidate of the equality filter being applied (EqualityIndex)

    bool IsPendingDelete() const { return (status & RecordStatus::Deleted) != 0; }
    bool IsNew() const { return (status & RecordStatus::New) != 0; }
    const Value& Original(int field) const {
        return original.empty() ? values[static_cast<std::size_t>(field)]
                                : original[static_cast<std::size_t>(field)];
    }
};

//! The rows of a store by the folded text of one field, so that a filter "Field = 'text'" set
//! again and again on unchanged records (one per goods line, say) does not compare every row
//! each time. Valid while the store's versions and row count are those it was built for.
struct EqualityIndex {
    int field = -1;
    std::uint64_t structureVersion = 0, valueVersion = 0;
    std::size_t rowCount = 0;
    bool built = false;
    bool mixed = false;  // a value that is neither text nor null: the index cannot answer
    std::unordered_map<std::string, std::vector<Row*>> rows;

    //! The text as equality without regard to case and trailing blanks sees it.
    static std::string Key(std::string_view text);
};

//! The records shared by a record set and its clones.
struct RecordStore {
    std::vector<FieldDef> fields;
    mutable std::unordered_map<std::string, int>
        nameIndex;                           // lower-case name -> index, built on first use
    std::vector<std::shared_ptr<Row>> rows;  // in order, pending deletes included
    std::uint64_t structureVersion = 1;      // rows added, removed or re-statused
    std::uint64_t valueVersion = 1;          // any value changed
    Bookmark nextId = 1;
    std::size_t dropped = 0;  // gone rows still in `rows`
    std::shared_ptr<Connection> connection;
    std::string source;
    std::vector<Recordset*> cursors;
    mutable EqualityIndex equality;
    mutable std::uint64_t markGeneration = 0;

    void SetFields(std::vector<FieldDef> defs);
    //! -1 when there is no such field.
    int FieldIndex(const std::string& name) const;
    std::shared_ptr<Row> NewRow();
    //! Removes the row for good; it leaves `rows` at a later compaction.
    void Drop(Row& row);
    //! Takes out the gone rows no cursor stands on.
    void Compact();
    //! Compacts once the gone rows make up half of `rows`, so that a walk costs O(1) per move.
    void CompactIfWasteful();
    void Notify(const ChangeEvent& e) const;
    //! The index of the field when the same field was asked for before on the same records, so
    //! that a filter used once costs no index; null when there is none (yet) or it cannot answer.
    const EqualityIndex* EqualityOn(int field) const;
};

}  // namespace LumoBusiness63
