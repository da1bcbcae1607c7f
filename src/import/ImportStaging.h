#pragma once

#include <memory>

namespace LumoBusiness63 {
class Recordset;
}

namespace LumoBusiness63::ImportDetail {

//! A new, empty local record set with the fields of the host's record set (names, types, sizes
//! and order), where an import builds its lines before they replace the host's.
std::shared_ptr<Recordset> EmptyLike(Recordset& host);

//! Replaces every record of the host's record set by the staged records (the host's filter is
//! cleared first), then goes to the first record.
void ReplaceRows(Recordset& staged, Recordset& host);

}  // namespace LumoBusiness63::ImportDetail
