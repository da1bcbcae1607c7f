// Goods-label entry in the demo host: a panel that creates the bill's label work table (with or
// without the carton column), chooses the bill type and the codes ShowGoodsLabel checks, lets the
// sample callback refuse a goods item, opens ShowGoodsLabel and lists what OK wrote. Two
// scenarios take their pictures: labels keyed into cartons, and a collector run with refused lines.
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "DemoDatabase.h"
#include "DemoHost.h"
#include "EntryActions.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/labels/frmGoodsLabel.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "ScanEntryPanel.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"

namespace LumoDemo {

using namespace LumoBusiness63;
namespace Sample = DemoData::Sample;

namespace {

//! The bill types whose labels the label test tells apart, and one without rules.
const ScanEntryPanel::BillTypeChoice LabelBillTypes[] = {
    {BillType::WareCarton, "180 装箱单 (WareCarton, 带箱号)"},
    {BillType::WareLoadOutCarton, "210 调出装箱单 (WareLoadOutCarton, 带箱号)"},
    {BillType::WareOut, "190 发货单 (WareOut)"},
    {BillType::Arrival, "50 到货单 (Arrival)"},
    {BillType::WareReceive, "150 厂家收货单 (WareReceive)"},
    {BillType::WareLoadIn, "160 调入单 (WareLoadIn)"},
    {BillType::WareShouReturn, "170 店铺退货单 (WareShouReturn)"},
    {BillType::WareLoadOut, "200 调出单 (WareLoadOut)"},
    {BillType::WareReturn, "220 退厂单 (WareReturn)"},
    {BillType::WarePdStock, "240 盘点单 (WarePdStock)"},
    {BillType::ScBackFactory, "260 返厂维修单 (ScBackFactory)"},
    {BillType::ScReturnCust, "280 维修退客户 (ScReturnCust)"},
    {BillType::ScReturnStore, "290 维修退店铺 (ScReturnStore)"},
    {BillType::ScRushAcctCust, "300 维修冲账 (ScRushAcctCust)"},
    {BillType::WarePuRenotice, "330 退货通知 (WarePuRenotice)"},
    {BillType::Order, "10 订货单 (无标签规则)"},
};

//! The columns of a label work table, with or without the carton.
std::string LabelTableColumns(bool withCartonMark) {
    return std::string(withCartonMark ? "CartonMark varchar(20), " : "") +
           "LabelNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), ColorID "
           "varchar(10), "
           "Color varchar(20), Long varchar(10), Size varchar(10), Quantity int";
}

//! The lines of a label work table, one text line each.
std::string LabelListing(const std::string& table, bool withCartonMark) {
    std::string text;
    auto rs =
        Session().Db().Execute(std::string("SELECT ") + (withCartonMark ? "CartonMark" : "''") +
                               ", LabelNo, Goods_No, ColorID, Long, Size, Quantity FROM " + table);
    for (; !rs->Eof(); rs->MoveNext()) {
        if (withCartonMark) text += "[" + rs->GetValue(0).Text() + "] ";
        text += rs->GetValue(1).Text() + "  " + rs->GetValue(2).Text() + "/" +
                rs->GetValue(3).Text() + "/" + rs->GetValue(4).Text() + "  " +
                rs->GetValue(5).Text() + "  " + rs->GetValue(6).Text() + "件\n";
    }
    return text;
}

//! The goods-label entry panel of the demo host. Each window gets a fresh work table, since OK
//! turns the table into size columns.
class LabelPanel : public ScanEntryPanel {
  public:
    explicit LabelPanel(DemoHost& host)
        : ScanEntryPanel(host, "录入货品标签演示 (ShowGoodsLabel)", LabelBillTypes, "G001",
                         "打开货品标签窗口") {
        cartonColumn_ = new QCheckBox("工作表含箱号列 (CartonMark)");
        cartonColumn_->setChecked(true);
        Options().addRow(cartonColumn_);
    }

  private:
    std::string Open(ScanEntryCall& call) override {
        const bool withCartonMark = cartonColumn_->isChecked();
        const HostWorkTable table(LabelTableColumns(withCartonMark));
        Host().GoodsLabelCallback().refusedGoods.clear();
        if (!call.refusedGoods.empty())
            Host().GoodsLabelCallback().refusedGoods.insert(call.refusedGoods);
        Host().Library().ShowGoodsLabel(call.type, table.Name(), call.allowEdit, &call.customer,
                                        &call.warehouse, &call.supplier);
        return LabelListing(table.Name(), withCartonMark);
    }

    QCheckBox* cartonColumn_;
};

void ShowLabelPanel(DemoHost& host) {
    LabelPanel panel(host);
    panel.exec();
}

// ---- scenarios ---------------------------------------------------------------------------------

void Scan(frmGoodsLabel& form, const std::string& label) {
    form.TxtGoodsLabelNo().setText(Q(label));
    PressEnter(form.TxtGoodsLabelNo());
}

//! Runs a scenario's steps on the label window that ShowGoodsLabel opens over a work table with
//! the carton column, with a scripted UI so that no message box waits for an operator.
std::string WithLabelWindow(DemoHost& host, BillType type, const std::shared_ptr<ScriptedUi>& ui,
                            const std::function<std::string(frmGoodsLabel&)>& steps) {
    host.ApplySession();
    const auto previousUi = SetUi(ui);
    const HostWorkTable table(LabelTableColumns(/*withCartonMark=*/true));
    std::string error = "ShowGoodsLabel opened no label window";
    WhenModal<frmGoodsLabel>([&](frmGoodsLabel& form) {
        form.resize(900, 540);
        QApplication::processEvents();
        error = steps(form);
        form.cmdCancel().click();
    });
    std::string customer = Sample::Customer, warehouse = Sample::Warehouse,
                supplier = Sample::Supplier;
    host.Library().ShowGoodsLabel(type, table.Name(), true, &customer, &warehouse, &supplier);
    SetUi(previousUi);
    return error;
}

std::string RunKeyedCartons(DemoHost& host, const std::string& screenshot) {
    auto ui = std::make_shared<ScriptedUi>();
    return WithLabelWindow(host, BillType::WareCarton, ui, [&](frmGoodsLabel& form) -> std::string {
        // Two cartons of two labels each, then a label not in stock and a void one.
        form.TxtCartonMark().setText("K-01");
        for (const char* label : {"L0001", "l0002"}) Scan(form, label);
        form.TxtCartonMark().setText("K-02");
        for (const char* label : {"L'01", "L0050", "L0010", "L0099"}) Scan(form, label);
        if (form.fg1().Rows() != 5) return "expected four labels in two cartons";
        if (ui->Messages().size() != 2) return "expected two refusals by the label test";
        return SaveScreenshot(form, screenshot);
    });
}

std::string RunLabelCollector(DemoHost& host, const std::string& screenshot) {
    const std::string file = host.AppFolder() + "Label.txt";
    std::ofstream(file, std::ios::binary) << ToCodePage(
        "时间,标签\r\n08:01,L0001\r\n08:01,L0002\r\n08:02,L0003\r\n08:02,L0010\r\n"
        "08:03,L9999\r\n08:03,L0099\r\n08:04,L0001\r\n08:05,L'01\r\n");
    auto ui = std::make_shared<ScriptedUi>();
    ui->ChooseNext(file);
    ui->AnswerNext(MessageResult::Yes);
    return WithLabelWindow(host, BillType::WareOut, ui, [&](frmGoodsLabel& form) -> std::string {
        std::string error = "the collector run showed no error lines";
        WhenModal<frmShowData>([&](frmShowData& shown) {
            shown.resize(760, 260);
            // The label window with the error lines below it, in one picture.
            error = SaveStacked(form, shown, screenshot);
            shown.ExitButton().click();
        });
        form.CmdGatherData().click();
        if (error.empty() && form.Sheet().Table().RecordCount() != 3)
            return "expected L0001, L0002 and L'01 taken";
        return error;
    });
}

const bool registered = [] {
    RegisterEntryAction("frmGoodsLabel", ShowLabelPanel);
    RegisterScenario(
        {"labels-carton",
         "Goods labels keyed into two cartons of a carton bill; one label not in stock and a "
         "void one refused (ShowGoodsLabel)",
         RunKeyedCartons});
    RegisterScenario(
        {"labels-collector",
         "A collector file of eight delivery labels: three taken, the refused lines listed "
         "with their reasons (ShowGoodsLabel)",
         RunLabelCollector});
    return true;
}();

}  // namespace
}  // namespace LumoDemo
