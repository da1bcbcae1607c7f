#pragma once

#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

namespace MaintenanceText {
//! The registry key (under HKEY_LOCAL_MACHINE) with the host's connection values.
inline constexpr const char* RegistryKey = "Software\\QORM\\CNString";
}  // namespace MaintenanceText

}  // namespace LumoBusiness63
