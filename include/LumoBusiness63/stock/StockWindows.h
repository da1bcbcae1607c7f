#pragma once

namespace LumoBusiness63 {

//! Registers "frmStock" (one window at a time, shown without blocking; a second ShowStock
//! reloads it with the new goods number) and "frmSaleStockForSorting" (modal) with
//! EntryWindows, so that Business::ShowStock and Business::ShowSaleStockForSorting open them.
void RegisterStockWindows();

}  // namespace LumoBusiness63
