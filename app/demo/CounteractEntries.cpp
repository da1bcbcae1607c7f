// The counteract in the demo host: the entry panel asks for a bill type and one of its bills,
// calls CounteractBill and says which bill came back; two scenarios counteract a sample order
// (a type with pm-detail lines) and a sample renotice (a type without).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "DemoHost.h"
#include "EntryActions.h"
#include "LumoBusiness63/BillType.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/counteract/ctlGoods.h"
#include "LumoBusiness63/counteract/frmCounteract.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "Scenarios.h"

namespace LumoDemo {

using namespace LumoBusiness63;

namespace {

// The bill types that counteract accepts, by value.
std::vector<BillType> CounteractTypes() {
    std::vector<BillType> types;
    // Probes each multiple of five from 10 to 400 as a bill type and keeps those whose table
    // description exists and allows counteracting. The combo box lists them in that numeric order.
    for (int value = 10; value <= 400; value += 5) {
        const auto type = static_cast<BillType>(value);
        const auto tables = LookupBillTables(type);
        if (tables && tables->counteractAccepted) types.push_back(type);
    }
    return types;
}

// The bill numbers of a type's main table, newest last.
void FillBills(QComboBox& bills, BillType type) {
    bills.clear();
    const auto tables = LookupBillTables(type);
    // A type without a table description leaves the list empty, because the list was cleared
    // first.
    if (!tables) return;
    auto rs = Session().Db().Execute("SELECT [" + tables->MainIDName + "] FROM [" +
                                     tables->MainTable + "] ORDER BY 1");
    for (; !rs->Eof(); rs->MoveNext()) bills.addItem(Q(rs->GetValue(0).Text()));
}

void CounteractChosenBill(DemoHost& host) {
    QDialog dialog(&host);
    dialog.setWindowTitle("冲减单据: 选择单据");
    auto* form = new QFormLayout(&dialog);
    auto* types = new QComboBox;
    for (BillType type : CounteractTypes())
        types->addItem(Q(std::to_string(static_cast<int>(type)) + " " + BillTypeName(type)),
                       static_cast<int>(type));
    auto* bills = new QComboBox;
    bills->setEditable(true);
    form->addRow("单据类型", types);
    form->addRow("单据编号", bills);
    form->addRow(OkCancelButtons(dialog));
    // The bill list is refilled whenever another type is chosen. The connection ends with the
    // dialog, which is its context object.
    QObject::connect(types, &QComboBox::currentIndexChanged, &dialog, [&] {
        FillBills(*bills, static_cast<BillType>(types->currentData().toInt()));
    });
    // The types were added before this connection existed, so the first type's bills are filled
    // here by hand.
    FillBills(*bills, static_cast<BillType>(types->currentData().toInt()));
    // Preselects the sample order of the counteract-order scenario. The box is editable, so any
    // number can be typed instead.
    bills->setCurrentText("A01000005");
    if (dialog.exec() != QDialog::Accepted) return;

    const auto type = static_cast<BillType>(types->currentData().toInt());
    const std::string made =
        host.Library().CounteractBill(bills->currentText().toStdString(), type);
    // An empty return is reported as no bill to locate; otherwise the new bill number is shown.
    Ui().Message(made.empty() ? "返回空文本: 没有要定位的单据" : "返回新单据编号 " + made,
                 MessageIcon::Information, MessageButtons::OK, DefaultButton::First,
                 "CounteractBill");
}

// Counteracts a bill with the given goods chosen, answering both questions with Yes; the window
// is photographed with the goods chosen.
std::string RunCounteract(DemoHost& host, const std::string& screenshot, const std::string& billID,
                          BillType type, const std::vector<std::string>& goods) {
    auto ui = std::make_shared<ScriptedUi>();
    const auto oldUi = SetUi(ui);
    bool opened = false, saved = false;
    // Queued with zero delay, this runs from inside the event loop of the modal window that
    // CounteractBill opens below. So that window is the active modal widget and the captured
    // locals are still alive. Any other modal widget leaves opened false.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<frmCounteract*>(QApplication::activeModalWidget());
        if (!form) return;
        opened = true;
        auto* control = dynamic_cast<ctlGoods*>(form->GoodsControl());
        if (control)
            for (const std::string& g : goods) control->Choose(g, true);
        form->setWindowState(Qt::WindowNoState);
        form->resize(900, 560);
        // Lets the resize take effect before grab() photographs the window.
        QApplication::processEvents();
        saved = form->grab().save(Q(screenshot));
        // Counteracting asks two questions, so two Yes answers are queued before the click, and
        // the scripted UI replays them in order.
        ui->AnswerNext(MessageResult::Yes);
        ui->AnswerNext(MessageResult::Yes);
        form->CounteractButton().click();
        // Closes the window if it is still open after counteracting, so that CounteractBill
        // returns.
        if (form->isVisible()) form->CancelButton().click();
    });
    std::string made;
    try {
        made = host.Library().CounteractBill(billID, type);
    } catch (const LumoError& e) {
        // The previous UI is restored on the error path too, and the error description becomes the
        // scenario's result.
        SetUi(oldUi);
        return e.Description();
    }
    SetUi(oldUi);
    if (!opened) return "CounteractBill opened no window";
    if (!saved) return "the screenshot could not be written to " + screenshot;
    // With no new bill, the last scripted message, if there is one, is appended as the reason.
    if (made.empty())
        return "no new bill: " +
               (ui->Messages().empty() ? std::string() : ui->Messages().back().text);
    std::printf("%s counteracted as %s\n", billID.c_str(), made.c_str());
    return {};
}

// Runs during static initialization of this file, registering the entry action and both scenarios.
const bool registered = [] {
    RegisterEntryAction("frmCounteract", CounteractChosenBill);
    RegisterScenario(
        {"counteract-order", "order A01000005 (with pm-detail lines): G001 and G003 counteracted",
         [](DemoHost& host, const std::string& png) {
             return RunCounteract(host, png, "A01000005", BillType::Order, {"G001", "G003"});
         }});
    RegisterScenario({"counteract-renotice",
                      "renotice R01000001 (a type without pm-detail lines): every goods item",
                      [](DemoHost& host, const std::string& png) {
                          std::vector<std::string> all;
                          // Every goods number on the renotice's goods lines is read from the
                          // table and chosen.
                          auto rs = Session().Db().Execute(
                              "SELECT Goods_No FROM RenoticeGoods WHERE RenoticeID = 'R01000001'");
                          for (; !rs->Eof(); rs->MoveNext()) all.push_back(rs->GetValue(0).Text());
                          return RunCounteract(host, png, "R01000001", BillType::Renotice, all);
                      }});
    return true;
}();

}  // namespace
}  // namespace LumoDemo
