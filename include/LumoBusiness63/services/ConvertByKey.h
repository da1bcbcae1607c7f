#pragma once

#include <string>
#include <string_view>

namespace LumoBusiness63 {

//! The 92-character table of ConvertByKey: every printable ASCII character except the blank,
//! "'" and "\"", once each. LUMO_CONVERT_TABLE replaces the built-in order; throws LumoError 5
//! when that setting is not such a table.
std::string ConvertTable();

//! The fixed key under which the SoftExplain texts of data initialisation are written:
//! LUMO_SOFTEXPLAIN_KEY, else the built-in key.
std::string SoftExplainKey();

//! Key-driven substitution over ConvertTable(); its own inverse under the same key. Key
//! characters outside the table add nothing; an empty key gives "". Throws LumoError 5 for a
//! text character outside the table.
std::string ConvertByKey(std::string_view text, std::string_view key);

}  // namespace LumoBusiness63
