#pragma once

#include <string>

#include "SheetModel.h"

namespace LumoBusiness63::Sheet {

//! Writes the workbook to an .xlsx file, overwriting it. Throws LumoError 1004 with the writer's
//! reason when the file cannot be written.
void WriteXlsx(const Workbook& workbook, const std::string& path);

}  // namespace LumoBusiness63::Sheet
