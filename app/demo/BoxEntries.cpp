// Box entry in the demo host: a panel that creates the bill's box work table, chooses the bill
// type and the codes ShowBox checks, lets the sample callback refuse a goods item, opens ShowBox
// and lists what OK wrote. Two scenarios take their pictures: keyed boxes with refusals, and a
// collector run with refused lines.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <optional>

#include "DemoDatabase.h"
#include "DemoHost.h"
#include "EntryActions.h"
#include "LumoBusiness63/boxes/frmBoxes.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/SessionContext.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "ScenarioSupport.h"
#include "ScanEntryPanel.h"
#include "Scenarios.h"

namespace LumoDemo {

using namespace LumoBusiness63;
namespace Sample = DemoData::Sample;

namespace {

//! The bill types whose boxes the box test tells apart, and one without rules.
const ScanEntryPanel::BillTypeChoice BoxBillTypes[] = {
    {BillType::WareOut, "190 发货单 (WareOut)"},
    {BillType::Arrival, "50 到货单 (Arrival)"},
    {BillType::WareReceive, "150 厂家收货单 (WareReceive)"},
    {BillType::WareLoadIn, "160 调入单 (WareLoadIn)"},
    {BillType::WareLoadOut, "200 调出单 (WareLoadOut)"},
    {BillType::WareReturn, "220 退厂单 (WareReturn)"},
    {BillType::WarePdStock, "240 盘点单 (WarePdStock)"},
    {BillType::WarePuRenotice, "330 退货通知 (WarePuRenotice)"},
    {BillType::Order, "10 订货单 (无箱规则)"},
};

//! The columns of a box work table.
std::string BoxTableColumns() {
    std::string sizes;
    for (int k = 1; k <= GetSizeCount(1); ++k) sizes += "S" + std::to_string(k) + " int, ";
    return "BoxNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), ColorID varchar(10), "
           "Color varchar(20), Long varchar(10), " +
           sizes + "Quantity int";
}

//! The lines of a box work table, one text line each.
std::string BoxListing(const std::string& table) {
    std::string text;
    auto rs = Session().Db().Execute("SELECT BoxNo, Goods_No, ColorID, Long, Quantity FROM " + table);
    for (; !rs->Eof(); rs->MoveNext())
        text += rs->GetValue(0).Text() + "  " + rs->GetValue(1).Text() + "/" + rs->GetValue(2).Text() + "/" +
                rs->GetValue(3).Text() + "  " + rs->GetValue(4).Text() + "件\n";
    return text;
}

//! The box entry panel of the demo host. The bill's work table lives as long as the panel, so
//! that a second window starts from what OK wrote before.
class BoxPanel : public ScanEntryPanel {
public:
    explicit BoxPanel(DemoHost& host)
        : ScanEntryPanel(host, "录入箱演示 (ShowBox)", BoxBillTypes, "G003", "打开录入箱窗口") {}

private:
    std::string Open(ScanEntryCall& call) override {
        if (!table_) table_.emplace(BoxTableColumns());
        Host().BoxCallback().refusedGoods.clear();
        if (!call.refusedGoods.empty()) Host().BoxCallback().refusedGoods.insert(call.refusedGoods);
        Host().Library().ShowBox(call.type, table_->Name(), call.allowEdit, &call.customer, &call.warehouse,
                                 &call.supplier);
        return BoxListing(table_->Name());
    }

    std::optional<HostWorkTable> table_;
};

void ShowBoxPanel(DemoHost& host) {
    BoxPanel panel(host);
    panel.exec();
}

// ---- scenarios ---------------------------------------------------------------------------------

//! Types a box number and releases Enter, as a scanner does.
void Scan(frmBoxes& form, const std::string& box) {
    form.TxtBoxNo().setText(Q(box));
    PressEnter(form.TxtBoxNo());
}

//! Runs a scenario's steps on the box window that ShowBox opens, with a scripted UI so that no
//! message box waits for an operator; the prompts it was asked are handed back.
std::string WithBoxWindow(DemoHost& host, BillType type, const std::shared_ptr<ScriptedUi>& ui,
                          const std::function<std::string(frmBoxes&)>& steps) {
    host.ApplySession();
    const auto previousUi = SetUi(ui);
    const HostWorkTable table(BoxTableColumns());
    std::string error = "ShowBox opened no box window";
    WhenModal<frmBoxes>([&](frmBoxes& form) {
        form.resize(1000, 560);
        QApplication::processEvents();
        error = steps(form);
        form.CmdCancel().click();
    });
    std::string customer = Sample::Customer, warehouse = Sample::Warehouse, supplier = Sample::Supplier;
    host.Library().ShowBox(type, table.Name(), true, &customer, &warehouse, &supplier);
    SetUi(previousUi);
    host.BoxCallback().refusedGoods.clear();
    return error;
}

std::string RunKeyedBoxes(DemoHost& host, const std::string& screenshot) {
    auto ui = std::make_shared<ScriptedUi>();
    host.BoxCallback().refusedGoods = {"G003"};
    return WithBoxWindow(host, BillType::WareOut, ui, [&](frmBoxes& form) -> std::string {
        // A box the host cuts short at G003, a printed label read through the sample rule plugin
        // (a whole box: the totals count every line shown), then a box already taken and one
        // not in stock.
        for (const char* box : {"B0001", "*B-0002*", "b0002", "B0010"}) Scan(form, box);
        if (form.fg1().Rows() != 5) return "expected B0002 whole and B0001 up to its G003 line";
        if (ui->Messages().size() != 2) return "expected two refusals by the box test";
        return SaveScreenshot(form, screenshot);
    });
}

std::string RunCollector(DemoHost& host, const std::string& screenshot) {
    const std::string file = host.AppFolder() + "Box.txt";
    std::ofstream(file, std::ios::binary)
        << ToCodePage("箱号,采集时间\r\nB0001,08:01\r\nB0002,08:01\r\nB0003,08:02\r\nB0004,08:02\r\n"
                      "B0006,08:03\r\nB0040,08:03\r\nB0041,08:04\r\nB0005,08:04\r\nB9999,08:05\r\n"
                      "B0002,08:05\r\n");
    auto ui = std::make_shared<ScriptedUi>();
    ui->ChooseNext(file);
    ui->AnswerNext(MessageResult::Yes);
    host.BoxCallback().refusedGoods = {"G004"};
    return WithBoxWindow(host, BillType::WareOut, ui, [&](frmBoxes& form) -> std::string {
        std::string error = "the collector run showed no error lines";
        WhenModal<frmShowData>([&](frmShowData& shown) {
            shown.resize(760, 300);
            // The box window with the error lines below it, in one picture.
            error = SaveStacked(form, shown, screenshot);
            shown.ExitButton().click();
        });
        form.CmdGatherData().click();
        return error;
    });
}

const bool registered = [] {
    RegisterEntryAction("frmBoxes", ShowBoxPanel);
    RegisterScenario({"boxes-keyed",
                      "Delivery boxes typed and scanned: a printed label, a box cut short by the host, "
                      "two refused by the box test (ShowBox)",
                      RunKeyedBoxes});
    RegisterScenario({"boxes-collector",
                      "A collector file of ten delivery boxes: two taken, the eight refused lines listed with "
                      "their reasons (ShowBox)",
                      RunCollector});
    return true;
}();

}  // namespace
}  // namespace LumoDemo
