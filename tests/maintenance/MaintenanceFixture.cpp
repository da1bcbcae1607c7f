/*
 * Gives each maintenance test a session bound to the demo database's connection, operator 001 and
 * the test's own application folder. It also puts a scripted UI service in place and writes a
 * registry file naming catalog Shop in the server folder. SetUp keeps the UI service it replaces,
 * and TearDown puts it back before resetting the session. Resetting the registry ScopedEnv in
 * TearDown ends the environment variable that points at the registry file.
 */
#include "maintenance/MaintenanceFixture.h"

#include <fstream>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoTest {

using namespace LumoBusiness63;

void MaintenanceTest::SetUp() {
    DemoDatabaseTest::SetUp();
    ResetSession();
    Session().connection = connection;
    Session().connectionString = ConnectionString() + ";Integrated Security=SSPI";
    Session().operatorNo = "001";
    Session().appPath = AppPath();
    ui = std::make_shared<ScriptedUi>();
    oldUi = SetUi(ui);
    WriteRegistry("Shop", folder.Path().string());
}

void MaintenanceTest::TearDown() {
    SetUi(oldUi);
    ResetSession();
    registry.reset();
}

void MaintenanceTest::WriteRegistry(const std::string& catalog, const std::string& dataSource,
                                    const std::string& loginMode, const std::string& userId,
                                    const std::string& password) {
    const std::string file = appFolder.File("registry.reg");
    // Opened with trunc, so each call replaces any registry file written earlier in the same test.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        << "[HKEY_LOCAL_MACHINE\\Software\\QORM\\CNString]\r\n";
    auto value = [&](const char* name, const std::string& v) {
        if (v.empty()) return;
        std::string escaped;
        for (char c : v) {
            // Backslashes and double quotes get a backslash in front, so a folder path survives as
            // one quoted value.
            if (c == '\\' || c == '"') escaped += '\\';
            escaped += c;
        }
        out << "\"" << name << "\"=\"" << escaped << "\"\r\n";
    };
    value("Catalog", catalog);
    value("DataSource", dataSource);
    value("LoginMode", loginMode);
    value("UserId", userId);
    value("Password", password);
    out.close();
    // Reset before emplace, so the old ScopedEnv undoes its change before the new one sets
    // QORM_REGISTRY.
    registry.reset();
    registry.emplace("QORM_REGISTRY", file);
}

std::string MaintenanceTest::MessageTexts() const {
    std::string all;
    // The separator goes in only between texts, so one message gives its bare text and none gives
    // "".
    for (const auto& m : ui->Messages()) all += (all.empty() ? "" : " | ") + m.text;
    return all;
}

}  // namespace LumoTest
