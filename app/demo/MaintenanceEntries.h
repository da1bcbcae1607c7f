#pragma once

#include <filesystem>

namespace LumoDemo {

//! What the maintenance windows need from the demo's machine: the registry file naming the demo
//! database (unless QORM_REGISTRY names one already) and the query tool of the build.
void PrepareMaintenanceSettings(const std::filesystem::path& dataFolder);

}  // namespace LumoDemo
