// Box entry in the demo host: a panel that creates the bill's box work table, chooses the bill
// type and the codes ShowBox checks, lets the sample callback refuse a goods item, opens ShowBox
// and lists what OK wrote; a second panel does the same for loose-code entry (ShowBoxBySm). The
// scenarios take their pictures: keyed boxes with refusals, a collector run with refused lines,
// a box filled piece by piece, and the goods look-up narrowed by a search text.
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <optional>

#include "DemoDatabase.h"
#include "DemoHost.h"
#include "EntryActions.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/frmBoxes.h"
#include "LumoBusiness63/boxes/frmBoxesBySm.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/frmGraduallyInputByGoods.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "ScanEntryPanel.h"
#include "ScenarioSupport.h"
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
    auto rs =
        Session().Db().Execute("SELECT BoxNo, Goods_No, ColorID, Long, Quantity FROM " + table);
    for (; !rs->Eof(); rs->MoveNext())
        text += rs->GetValue(0).Text() + "  " + rs->GetValue(1).Text() + "/" +
                rs->GetValue(2).Text() + "/" + rs->GetValue(3).Text() + "  " +
                rs->GetValue(4).Text() + "件\n";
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
        Host().Library().ShowBox(call.type, table_->Name(), call.allowEdit, &call.customer,
                                 &call.warehouse, &call.supplier);
        return BoxListing(table_->Name());
    }

    std::optional<HostWorkTable> table_;
};

void ShowBoxPanel(DemoHost& host) {
    BoxPanel panel(host);
    panel.exec();
}

//! The loose-code entry panel: AllowEdit, the goods item the host's callback refuses, the window,
//! then OperatorCancel and what the work table holds. The table lives as long as the panel.
class LooseCodePanel : public QDialog {
  public:
    explicit LooseCodePanel(DemoHost& host) : QDialog(&host), host_(host) {
        setWindowTitle("散码录入箱演示 (ShowBoxBySm)");
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        refused_ = new QLineEdit(Sample::RefusedLooseGoods);
        allowEdit_ = new QCheckBox("允许修改 (AllowEdit)");
        allowEdit_->setChecked(true);
        form->addRow("主机拒收货号", refused_);
        form->addRow(allowEdit_);
        layout->addLayout(form);
        auto* open = new QPushButton("打开散码录入箱窗口");
        connect(open, &QPushButton::clicked, this, [this] { OpenWindow(); });
        layout->addWidget(open);
        result_ = new QLabel;
        layout->addWidget(result_);
        lines_ = new QPlainTextEdit;
        lines_->setReadOnly(true);
        layout->addWidget(lines_);
        resize(460, 380);
    }

  private:
    void OpenWindow() {
        host_.ApplySession();
        if (!table_) table_.emplace(BoxTableColumns());
        host_.BoxCallback().refusedGoods.clear();
        if (const std::string refused = refused_->text().trimmed().toStdString(); !refused.empty())
            host_.BoxCallback().refusedGoods.insert(refused);
        host_.Library().ShowBoxBySm(table_->Name(), allowEdit_->isChecked());
        result_->setText(QString("OperatorCancel = %1")
                             .arg(host_.Library().OperatorCancel() ? "true" : "false"));
        lines_->setPlainText(Q(BoxListing(table_->Name())));
    }

    DemoHost& host_;
    QLineEdit* refused_;
    QCheckBox* allowEdit_;
    QLabel* result_;
    QPlainTextEdit* lines_;
    std::optional<HostWorkTable> table_;
};

void ShowLooseCodePanel(DemoHost& host) {
    LooseCodePanel panel(host);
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
    std::string customer = Sample::Customer, warehouse = Sample::Warehouse,
                supplier = Sample::Supplier;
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
    std::ofstream(file, std::ios::binary) << ToCodePage(
        "箱号,采集时间\r\nB0001,08:01\r\nB0002,08:01\r\nB0003,08:02\r\nB0004,08:02\r\n"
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

//! The first barcode of the register for a piece.
std::string BarcodeOf(const std::string& goods, const std::string& color, const std::string& size) {
    auto rs = Session().Db().Execute("SELECT BarCode FROM Barcode WHERE Goods_No = '" + goods +
                                     "' AND ColorID = '" + color + "' AND Long = '0' AND Size = '" +
                                     size + "' ORDER BY BarCode");
    return rs->Eof() ? std::string() : rs->GetValue(0).Text();
}

std::string RunLooseCode(DemoHost& host, const std::string& screenshot) {
    host.ApplySession();
    auto ui = std::make_shared<ScriptedUi>();
    const auto previousUi = SetUi(ui);
    host.BoxCallback().refusedGoods = {Sample::RefusedLooseGoods};
    const HostWorkTable table(BoxTableColumns());
    std::string error = "ShowBoxBySm opened no loose-code window";
    WhenModal<frmBoxesBySm>([&](frmBoxesBySm& form) {
        error = [&]() -> std::string {
            form.setWindowState(Qt::WindowNoState);
            form.resize(1000, 420);
            QApplication::processEvents();
            form.TxtBoxNo().setText("B0001");
            if (!form.TxtBoxNo_Validate()) return "the box B0001 was refused";
            // Pieces of two goods items, one the host refuses and one unknown barcode.
            for (const std::string& code :
                 {std::string(Sample::Barcode), std::string(Sample::Barcode),
                  BarcodeOf("G001", "01", "L"), BarcodeOf("G001", "02", "XL"),
                  std::string(Sample::RefusedPieces[0].barcode), std::string("6999999999999"),
                  BarcodeOf("G003", "04", "30"), BarcodeOf("G003", "04", "30")}) {
                form.TxtBarcode().setText(Q(code));
                PressEnter(form.TxtBarcode());
            }
            // A size corrected by hand: three pieces of M on the first line.
            FlexGrid& grid = form.fg1();
            grid.setFocus();
            grid.Select(1, grid.ColIndex("S1"));
            if (!grid.EditCell()) return "the size cell did not open for editing";
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (!editor) return "no cell editor";
            editor->setText("3");
            PressEnter(*editor);
            QApplication::processEvents();
            if (form.LblQuantity().text() != "7")
                return "expected 7 pieces, not " + form.LblQuantity().text().toStdString();
            if (ui->Messages().size() != 1 || ui->Messages()[0].text != "没有此条形码!")
                return "expected the unknown barcode's message only";
            grid.Select(1, grid.ColIndex("S1"));
            return SaveScreenshot(form, screenshot);
        }();
        form.cmdCancel().click();
    });
    host.Library().ShowBoxBySm(table.Name(), true);
    SetUi(previousUi);
    host.BoxCallback().refusedGoods.clear();
    return error;
}

std::string RunGoodsLookup(DemoHost& host, const std::string& screenshot) {
    host.ApplySession();
    frmGraduallyInputByGoods lookup;
    lookup.SetGoods_no("");
    std::string error = "the goods look-up did not open";
    WhenModal<frmGraduallyInputByGoods>([&](frmGraduallyInputByGoods& shown) {
        shown.TxtGoods_No().setText("LM24");
        for (int i = 0; i < 2; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(&shown.TxtGoods_No(), &down);
        }
        error = shown.fgGoods().Rows() > 2 ? SaveScreenshot(shown, screenshot)
                                           : "the search LM24 found too few goods";
        PressEnter(shown.TxtGoods_No());
    });
    lookup.ShowModal();
    if (error.empty() && lookup.Goods_no().rfind("LM24", 0) != 0)
        return "the choice was not an LM24 goods item";
    return error;
}

const bool registered = [] {
    RegisterEntryAction("frmBoxes", ShowBoxPanel);
    RegisterEntryAction("frmBoxesBySm", ShowLooseCodePanel);
    RegisterScenario(
        {"loose-code-entry",
         "A box filled piece by piece from loose barcodes: one piece refused by the host, one "
         "unknown barcode, one size corrected by hand (ShowBoxBySm)",
         RunLooseCode});
    RegisterScenario(
        {"goods-lookup",
         "The goods look-up window narrowed by the search text LM24, the third goods item "
         "highlighted",
         RunGoodsLookup});
    RegisterScenario(
        {"boxes-keyed",
         "Delivery boxes typed and scanned: a printed label, a box cut short by the host, "
         "two refused by the box test (ShowBox)",
         RunKeyedBoxes});
    RegisterScenario(
        {"boxes-collector",
         "A collector file of ten delivery boxes: two taken, the eight refused lines listed with "
         "their reasons (ShowBox)",
         RunCollector});
    return true;
}();

}  // namespace
}  // namespace LumoDemo
