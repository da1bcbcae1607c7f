/*
 * Restores a backup file over the catalog named in the registry. Connection values come from one
 * registry key under HKEY_LOCAL_MACHINE and are turned into a connection string. That string is
 * opened directly, or against the embedded SQLite engine when its Data Source is an existing
 * folder.
 */
#include "LumoBusiness63/maintenance/RestoreDatabase.h"

#include <filesystem>

#include "LumoBusiness63/data/Driver.h"
#include "LumoBusiness63/services/Registry.h"
#include "LumoBusiness63/services/Sql.h"
#include "MaintenanceText.h"

namespace LumoBusiness63 {

namespace {

std::string Registry(const char* value) {
    return ReadRegistry(RegistryRoot::LocalMachine, MaintenanceText::RegistryKey, value);
}

// An existing folder as Data Source marks the embedded engine rather than a server name; an empty
// value never does.
bool IsServerFolder(const std::string& dataSource) {
    std::error_code ec;
    return !dataSource.empty() && std::filesystem::is_directory(dataSource, ec);
}

}  // namespace

RegistryConnection RegistryConnection::Read(const std::string& catalog) {
    RegistryConnection r;
    r.dataSource = Registry("DataSource");
    // A catalog passed in overrides the registry value.
    r.catalog = catalog.empty() ? Registry("Catalog") : catalog;
    r.userId = Registry("UserId");
    r.password = Registry("Password");
    // Lowered so BuildConnectString matches "windows" in any case.
    r.loginMode = ToLowerAscii(Registry("LoginMode"));
    return r;
}

std::string BuildConnectString(const std::string& database) {
    return BuildConnectString(RegistryConnection::Read(database), database);
}

std::string BuildConnectString(const RegistryConnection& r, const std::string& database) {
    const std::string catalog = database.empty() ? r.catalog : database;
    // Windows mode selects integrated login; any other mode uses the stored user and password.
    if (r.loginMode == "windows")
        return std::string("Provider=SQLOLEDB") + ";Integrated Security=SSPI" +
               ";Persist Security Info=False" + ";Initial Catalog=" + catalog +
               ";Data Source=" + r.dataSource;
    return std::string("Provider=SQLOLEDB") + ";Persist Security Info=False" +
           ";User ID=" + r.userId + ";PassWord=" + r.password + ";Initial Catalog=" + catalog +
           ";Data Source=" + r.dataSource;
}

std::string RestoreStatement(const std::string& catalog, const std::string& file) {
    // Names go through SqlName and SqlText. FILE=1 takes the first backup set in the file, and
    // REPLACE overwrites an existing database.
    return "RESTORE DATABASE [" + SqlName(catalog) + "] FROM DISK=N'" + SqlText(file) +
           "' WITH FILE=1,REPLACE";
}

std::shared_ptr<Connection> OpenServerConnection(const std::string& connectString) {
    const ConnectionStringParts parts(connectString);
    const std::string folder = parts.Get("Data Source");
    if (!IsServerFolder(folder)) return Connection::Open(connectString);
    std::string catalog = parts.Get("Initial Catalog");
    // The embedded engine has no master database: the server folder is the server, and its
    // msdb (made on first use) is where a connection to the server itself goes.
    const bool server = catalog.empty() || EqualsNoCase(catalog, "Master");
    // Example: a catalog of "Master" becomes msdb, opened with Create=yes.
    if (server) catalog = "msdb";
    return Connection::Open("Provider=SQLite;Data Source=" + folder +
                            ";Initial Catalog=" + catalog + (server ? ";Create=yes" : ""));
}

void RunRestore(const std::string& file) {
    // Connects to the server as Master but restores the catalog named in the registry.
    auto restore = OpenServerConnection(BuildConnectString("Master"));
    const std::string catalog = Registry("Catalog");
    restore->Execute(RestoreStatement(catalog, file));
}

}  // namespace LumoBusiness63
