#pragma once

#include <memory>
#include <string>

#include "LumoBusiness63/data/Connection.h"

namespace LumoBusiness63 {

namespace RestoreText {
inline constexpr const char* Caption = "数据库恢复";
inline constexpr const char* Warning = "注意:数据恢复将把当前数据回复到备份时的状态,请警慎操作!";
inline constexpr const char* Succeeded = "数据恢复成功!";
inline constexpr const char* Failed = "恢复数据失败,请重试!";
}  // namespace RestoreText

//! The connection values the host keeps in the registry (HKLM "Software\QORM\CNString").
struct RegistryConnection {
    std::string dataSource;
    std::string catalog;
    std::string userId;
    std::string password;
    std::string loginMode;  //!< lower-cased

    //! Reads "DataSource", "Catalog" (only when catalog is not given), "UserId", "Password" and
    //! "LoginMode" in that order; a missing value is "".
    static RegistryConnection Read(const std::string& catalog = {});
};

//! The OLE DB connection string of the registry's server, with the database as initial catalog
//! (the registry's "Catalog" when database is empty): Windows authentication when "LoginMode"
//! is "windows" in any case, else the registry's user and password.
std::string BuildConnectString(const std::string& database);
//! The same from given values.
std::string BuildConnectString(const RegistryConnection& values, const std::string& database);

//! "RESTORE DATABASE [catalog] FROM DISK=N'file' WITH FILE=1,REPLACE", the catalog bracketed
//! with "]" doubled and the file text (untrimmed) with its quotes doubled.
std::string RestoreStatement(const std::string& catalog, const std::string& file);

//! Opens the restore's own connection. A Data Source that is a folder of this machine is a
//! server folder of the embedded engine: the connection goes there, and the catalog "Master"
//! names the server itself (its msdb). Anything else opens as it is. Failures throw LumoError.
std::shared_ptr<Connection> OpenServerConnection(const std::string& connectString);

//! The restore of the OK button, without messages: a connection of its own to Master, then the
//! restore statement with the registry's catalog. Errors reach the caller; the session's own
//! connection stays open and sees the restored data afterwards.
void RunRestore(const std::string& file);

}  // namespace LumoBusiness63
