/*
 * Builds lookup SQL for the host connection and offers helpers that probe, walk and empty
 * recordsets. TableExists and LookupValue each build their text with a companion *Sql function,
 * open it with OpenOnHost, read the result and close the recordset. The navigation and deletion
 * helpers wrap each recordset call in Ignoring, so a failing step is skipped and the routine goes
 * on; none of them throws. DeleteFilteredRecords applies the filter itself, reuses
 * DeleteAllRecords, then clears the filter and returns to the remembered record.
 */
#include "LumoBusiness63/services/RecordsetHelpers.h"

#include <optional>

#include "HostConnection.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

namespace {

// Runs one step of a routine that goes on after any error; false when the step failed.
template <class Step>
bool Ignoring(Step&& step) noexcept {
    // Any exception becomes false, so callers can chain steps and test whether one ran without
    // leaving the noexcept helpers.
    try {
        step();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string TableExistsSql(const std::string& table) {
    // SqlText doubles quotes in the name, which is bracketed inside Object_ID; the property test
    // keeps views and system objects from counting.
    return "SELECT * FROM SysObjects " + ("WHERE ID=Object_ID('[" + SqlText(table) + "]') ") +
           " AND ObjectProperty(ID,'IsUserTable')=1";
}

bool TableExists(const std::string& table) {
    auto rs = OpenOnHost(TableExistsSql(table));
    // A recordset at both BOF and EOF holds no rows.
    const bool empty = rs->Bof() && rs->Eof();
    rs->Close();
    return !empty;
}

std::string LookupValueSql(const std::string& table, const std::string& keyColumn,
                           const std::string& keyValue, const std::string& valueColumn,
                           const std::vector<LookupPair>& pairs) {
    // Only keyValue and pair values pass through SqlText; table and valueColumn are bracketed as
    // given, keyColumn is inserted bare.
    std::string sql = "SELECT [" + valueColumn + "] FROM [" + table + "] WHERE " + keyColumn +
                      "='" + SqlText(keyValue) + "'";
    // A pair whose value is blank after trimming adds no condition: {Color, "  "} is skipped,
    // {Color, "Red"} appends AND [Color]='Red'.
    for (const auto& pair : pairs)
        if (!TrimBlanks(pair.value).empty())
            sql += " AND [" + pair.column + "]='" + SqlText(pair.value) + "'";
    return sql;
}

Value LookupValue(const std::string& table, const std::string& keyColumn,
                  const std::string& keyValue, const std::string& valueColumn,
                  const std::vector<LookupPair>& pairs, std::int16_t* count) {
    auto rs = OpenOnHost(LookupValueSql(table, keyColumn, keyValue, valueColumn, pairs));
    Value value;
    // Only the first column of the first row is read; a null becomes "", and no row leaves the
    // default-constructed Value.
    if (!rs->Eof()) value = NullTo(rs->GetValue(0), "");
    // count is optional and receives RecordCount narrowed to 16 bits.
    if (count) *count = static_cast<std::int16_t>(rs->RecordCount());
    rs->Close();
    return value;
}

bool FieldExists(Recordset& rs, const std::string& name) {
    // Names are compared after ASCII lowercasing, so "Qty" finds a field named "QTY".
    const std::string wanted = ToLowerAscii(name);
    for (int i = 0; i < rs.FieldCount(); ++i)
        if (ToLowerAscii(rs.FieldDefinition(i).name) == wanted) return true;
    return false;
}

void MoveFirstSafe(Recordset& rs) noexcept {
    Ignoring([&] {
        if (rs.RecordCount() > 0) rs.MoveFirst();
    });
}

void MoveNextSafe(Recordset& rs) noexcept {
    Ignoring([&] {
        if (rs.Eof()) return;
        rs.MoveNext();
        // Stepping past the last record moves back onto it, so repeated calls stay on the last row
        // instead of at EOF.
        if (rs.Eof() && !rs.Bof()) rs.MovePrevious();
    });
}

void DeleteAllRecords(Recordset& rs, bool clearFilter) noexcept {
    if (clearFilter) Ignoring([&] { rs.SetFilter(""); });
    bool empty = true;
    Ignoring([&] { empty = rs.Bof() && rs.Eof(); });
    if (!empty) {
        Ignoring([&] { rs.MoveFirst(); });
        bool atEnd = false;
        // The loop stops when Eof reads true or when reading Eof throws.
        while (Ignoring([&] { atEnd = rs.Eof(); }) && !atEnd) {
            Ignoring([&] { rs.Delete(); });
            // A move that fails would leave the loop on the same record for ever.
            if (!Ignoring([&] { rs.MoveNext(); })) break;
        }
    }
    // Rows that could not be deleted remain; the cursor goes back to the first of them.
    Ignoring([&] {
        if (rs.RecordCount() > 0) rs.MoveFirst();
    });
}

void CancelPendingRecord(Recordset& rs) noexcept {
    Ignoring([&] { rs.CancelUpdate(); });
}

void DeleteFilteredRecords(Recordset& rs, const std::string& filter) noexcept {
    std::optional<Bookmark> remembered;
    Ignoring([&] {
        // A bookmark is only taken while the cursor sits on a record.
        if (!rs.Bof() && !rs.Eof()) remembered = rs.GetBookmark();
    });
    // Without the filter every record would be visible: nothing is deleted then.
    if (Ignoring([&] { rs.SetFilter(filter); })) DeleteAllRecords(rs, /*clearFilter=*/false);
    // The filter is cleared whether or not applying it succeeded.
    Ignoring([&] { rs.SetFilter(""); });
    Ignoring([&] {
        // Going back to a bookmark of a deleted record may throw; the failure is ignored.
        if (remembered) rs.SetBookmark(*remembered);
    });
}

void GetTitleRecordset(Recordset& source, std::shared_ptr<Recordset>& target) {
    WithTrail("GetTitleRecordset", [&](Steps& at) {
        at(1);
        // The target is replaced by a new, row-less recordset whose columns carry the source's
        // names, each VarChar of 50.
        target = std::make_shared<Recordset>();
        at(2);
        for (int i = 0; i < source.FieldCount(); ++i)
            target->Fields().Append(source.FieldDefinition(i).name, DataType::VarChar, 50);
        at(3);
        target->Open();
    });
}

Value NullTo(const Value& value, const Value& replacement) {
    return value.IsNull() ? replacement : value;
}

Value NullToZero(const Value& value) {
    return NullTo(value, 0);
}

}  // namespace LumoBusiness63
