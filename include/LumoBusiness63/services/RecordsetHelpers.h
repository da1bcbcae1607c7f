#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! True when the table is a user table of the host's database. Statement errors reach the caller.
bool TableExists(const std::string& table);
//! The statement TableExists sends.
std::string TableExistsSql(const std::string& table);

//! One optional condition of LookupValue; ignored when its value is blank.
struct LookupPair {
    std::string column;
    std::string value;
};

//! [valueColumn] of the first row of table where keyColumn='keyValue' (and every non-blank
//! optional pair matches): null gives "", no row gives an empty value. count, when given,
//! receives the record count. Statement errors reach the caller.
Value LookupValue(const std::string& table, const std::string& keyColumn,
                  const std::string& keyValue, const std::string& valueColumn,
                  const std::vector<LookupPair>& pairs = {}, std::int16_t* count = nullptr);
//! The statement LookupValue sends.
std::string LookupValueSql(const std::string& table, const std::string& keyColumn,
                           const std::string& keyValue, const std::string& valueColumn,
                           const std::vector<LookupPair>& pairs = {});

//! True when the record set has a field of that name, compared without regard to case.
bool FieldExists(Recordset& rs, const std::string& name);
//! Moves to the first record when there is one; never fails.
void MoveFirstSafe(Recordset& rs) noexcept;
//! Moves to the next record, staying on the last one instead of passing it; never fails.
void MoveNextSafe(Recordset& rs) noexcept;
//! Deletes every record visible through the filter (all records when clearFilter is set, which
//! clears the filter first), then moves to the first remaining record; never fails.
void DeleteAllRecords(Recordset& rs, bool clearFilter) noexcept;
//! Deletes the records the filter picks, then clears the filter and goes back to the record that
//! was current (where it is still there); nothing is deleted when the filter cannot be set. Never
//! fails.
void DeleteFilteredRecords(Recordset& rs, const std::string& filter) noexcept;
//! Cancels the current record's pending edit, or the record being added; never fails.
void CancelPendingRecord(Recordset& rs) noexcept;
//! Fills the current record through fill() and saves it with Update. A failure cancels the
//! record's pending edit (or the record being added), so that nothing half-filled stays pending
//! for a later Update or UpdateBatch, and reaches the caller.
template <class Fill>
void FillRecord(Recordset& rs, Fill&& fill) {
    try {
        fill();
        rs.Update();
    } catch (...) {
        CancelPendingRecord(rs);
        throw;
    }
}
//! Appends a record and fills it as FillRecord does: a failure leaves no new record.
template <class Fill>
void AddFilledRecord(Recordset& rs, Fill&& fill) {
    rs.AddNew();
    FillRecord(rs, std::forward<Fill>(fill));
}
//! target becomes a new, open, empty local record set with one VarChar(50) field per field of
//! source, same names and order. Failures leave with " --> GetTitleRecordset".
void GetTitleRecordset(Recordset& source, std::shared_ptr<Recordset>& target);

//! The replacement when the value is null, else the value.
Value NullTo(const Value& value, const Value& replacement);
//! 0 when the value is null, else the value.
Value NullToZero(const Value& value);

}  // namespace LumoBusiness63
