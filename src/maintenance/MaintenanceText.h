#pragma once

#include <string>
#include <string_view>

namespace LumoBusiness63 {

namespace MaintenanceText {
//! The registry key (under HKEY_LOCAL_MACHINE) with the host's connection values.
inline constexpr const char* RegistryKey = "Software\\QORM\\CNString";
}  // namespace MaintenanceText

//! A name made safe for a place between square brackets of a statement: every "]" is doubled.
inline std::string SqlName(std::string_view name) {
    std::string out;
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out;
}

}  // namespace LumoBusiness63
