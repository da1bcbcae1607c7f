#pragma once

namespace LumoBusiness63 {

//! Registers "frmBackup", "frmRestore", "frmUpdate" and "frmClearData" with EntryWindows, so that
//! Business::BackupData, RestoreData, UpdateData and ClearData open them modally. The windows
//! take no properties.
void RegisterMaintenanceWindows();

}  // namespace LumoBusiness63
