// What the benchmarks on the large demo database share: the database in a folder of its own and
// the session a box-entry window is opened with.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchScratch.h"
#include "DemoDatabase.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/SizeColumns.h"

namespace LumoBench {

//! A new large demo database "Shop" in <temp>/<name> (emptied first, removed when the program
//! ends), with an empty app/ folder for the settings files. About 7 s.
inline std::filesystem::path LargeDemoFolder(const std::string& name) {
    namespace DemoData = LumoBusiness63::DemoData;
    const auto folder = FreshFolder(name);
    std::filesystem::create_directories(folder / "app");
    DemoData::CreateDemoDatabase(folder, "Shop", DemoData::Scale::Large);
    return folder;
}

//! The session of a box-entry window on the demo database in folder: the sample operator,
//! settings in folder/app, the library's components looked for in folder, a scripted UI, and the
//! host's box work table with the database's size columns.
inline void OpenBoxEntrySession(const std::filesystem::path& folder, const std::string& workTable) {
    using namespace LumoBusiness63;
    ResetSession();
    Session().connection = Connection::Open(DemoData::DemoConnectionString(folder, "Shop"));
    Session().operatorNo = DemoData::Sample::Operator;
    Session().appPath = (folder / "app").string() + "/";
    setenv("LUMO_LIBRARY_PATH", (folder.string() + "/").c_str(), 1);
    SetUi(std::make_shared<ScriptedUi>());
    std::string sizes;
    for (int k = 1; k <= GetSizeCount(1); ++k) sizes += "S" + std::to_string(k) + " int, ";
    Session().Db().Execute("CREATE TABLE " + workTable +
                           " (BoxNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), "
                           "ColorID varchar(10), Color varchar(20), Long varchar(10), " +
                           sizes + "Quantity int)");
}

}  // namespace LumoBench
