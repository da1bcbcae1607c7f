// Shows one exported workbook and ends normally, printing the path it was shown at: the export
// folder test checks what such a run leaves behind in its temporary folder.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "LumoBusiness63/resultview/clsExcel.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "TestSets.h"

using namespace LumoBusiness63;

int main() {
    auto ui = std::make_shared<ScriptedUi>();
    SetUi(ui);
    SetWorkbookViewer([](const std::string& path) {
        if (std::filesystem::exists(path)) std::printf("%s\n", path.c_str());
        return true;
    });
    clsExcel excel;
    excel.ExportExcel(LumoTest::MakeSet({{"Goods_No"}}, {{"G1"}}), nullptr, "导出", 0, 3, true, 1);
    for (const auto& m : ui->Messages()) std::fprintf(stderr, "%s\n", m.text.c_str());
    return ui->Messages().empty() ? 0 : 1;
}
