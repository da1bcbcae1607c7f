/*
 * Builds import lines in a local copy of the host's record set and then swaps them in. EmptyLike
 * makes the empty staging set, a client-side set with batch-optimistic locking and the host's
 * field layout. ReplaceRows then clears the host, copies each staged row into it and moves to the
 * first record.
 */
#include "ImportStaging.h"

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"

namespace LumoBusiness63::ImportDetail {

std::shared_ptr<Recordset> EmptyLike(Recordset& host) {
    auto staged = std::make_shared<Recordset>();
    staged->SetCursorLocation(CursorLocation::Client);
    for (int i = 0; i < host.FieldCount(); ++i) {
        const FieldDef& def = host.FieldDefinition(i);
        // Only name, type, size, precision and scale are copied from each field.
        FieldDef copy;
        copy.name = def.name;
        copy.type = def.type;
        copy.definedSize = def.definedSize;
        copy.precision = def.precision;
        copy.numericScale = def.numericScale;
        staged->Fields().Append(copy);
    }
    staged->SetLockType(LockType::BatchOptimistic);
    staged->Open();
    return staged;
}

void ReplaceRows(Recordset& staged, Recordset& host) {
    // The filter is cleared first so that the deletion reaches every host record, not only the
    // ones the filter shows.
    host.SetFilter("");
    DeleteAllRecords(host, true);
    const int fields = staged.FieldCount();
    for (long r = 0; r < staged.ViewCount(); ++r) {
        host.AddNew();
        for (int f = 0; f < fields; ++f) {
            const Value& v = staged.ValueAt(r, f);
            // Null or empty staged values are not written, so the host field keeps whatever a new
            // record starts with.
            if (!v.IsNullOrEmpty()) host.SetValue(f, v);
        }
        host.Update();
    }
    MoveFirstSafe(host);
}

}  // namespace LumoBusiness63::ImportDetail
