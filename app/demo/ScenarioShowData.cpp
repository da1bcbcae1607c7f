// Scenario: the error lines of a data-collector run shown in the result window and exported.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "DemoHost.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/resultview/clsExcel.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "Scenarios.h"

namespace LumoDemo {

using namespace LumoBusiness63;

namespace {

// Builds an in-memory recordset of five VarChar(50) columns holding five collector error rows. It
// is left on its first row so the result window reads it from the start.
std::shared_ptr<Recordset> CollectorErrors() {
    auto rs = std::make_shared<Recordset>();
    for (const char* name : {"箱号", "货号", "颜色编号", "内长", "错误信息"})
        rs->Fields().Append(name, DataType::VarChar, 50);
    rs->Open();
    const char* rows[][5] = {
        {"B0001", "G001", "01", "0", "箱号已存在,请检查!"},
        {"B9999", "", "", "", "箱号不存在!"},
        {"B0102", "G404", "01", "0", "货号不存在!"},
        {"B0103", "G002", "99", "0", "颜色不存在!"},
        {"B0104", "G003", "02", "9", "内长不存在!"},
    };
    for (const auto& row : rows) {
        // Each row is written as AddNew, then one value per column index in the order of the field
        // names above, then Update.
        rs->AddNew();
        for (int i = 0; i < 5; ++i) rs->SetValue(i, row[i]);
        rs->Update();
    }
    rs->MoveFirst();
    return rs;
}

std::string RunShowData(DemoHost& host, const std::string& screenshot) {
    std::string exported;
    // The viewer is swapped so that the export records the workbook path instead of opening it. It
    // is restored once the modal window has returned.
    const auto oldViewer = SetWorkbookViewer([&](const std::string& path) {
        exported = path;
        return true;
    });
    frmShowData form(&host);
    form.Caption("数据采集错误信息");
    form.RecordSet(CollectorErrors());
    bool saved = false;
    // The zero-delay timer fires inside the modal loop that ShowModal runs. It takes the picture,
    // clicks export, then clicks exit, which ends ShowModal.
    QTimer::singleShot(0, &form, [&] {
        saved = form.grab().save(QString::fromStdString(screenshot));
        form.ExportButton().click();
        form.ExitButton().click();
    });
    form.ShowModal();
    SetWorkbookViewer(oldViewer);
    // The picture is checked first, then the workbook, which must both have a path and exist on
    // disk.
    if (!saved) return "the screenshot could not be written to " + screenshot;
    if (exported.empty() || !std::filesystem::exists(exported))
        return "the export wrote no workbook";
    return {};
}

// The comma expression registers the scenario during static initialisation and gives the constant
// the value true.
const bool registered =
    (RegisterScenario(
         {"show-data-errors", "collector error lines in the result window, exported", RunShowData}),
     true);

}  // namespace
}  // namespace LumoDemo
