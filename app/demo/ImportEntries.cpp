// The import in the demo host: the entry panel asks for a bill, shows the host's own record sets
// of it, calls ImportData or ImportProcSizeData and shows the record sets again. Three scenarios
// import the sample files of demo-data/import/: order lines with refused lines, a process-size
// chart, and a size chart that lacks required columns.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "DemoHost.h"
#include "EntryActions.h"
#include "LumoBusiness63/BillType.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/import/frmImportData.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/Sql.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"

namespace LumoDemo {

using namespace LumoBusiness63;

namespace {

// Converts through fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string SampleFile(const std::string& name) {
    // Joins the file name to the sample directory named by the LUMO_DEMO_IMPORT_DIR macro at
    // compile time.
    return std::string(LUMO_DEMO_IMPORT_DIR) + "/" + name;
}

// The host's record set of a bill: what its bill window would hold, batch-optimistic.
std::shared_ptr<Recordset> HostSet(const std::string& table, const std::string& keyColumn,
                                   const std::string& billID) {
    auto rs = std::make_shared<Recordset>();
    rs->SetCursorLocation(CursorLocation::Client);
    // The key is matched as a prefix, so a detail table keyed by its own line id is found by the
    // bill number alone when those ids begin with it. An empty bill number selects every row.
    rs->Open(
        "SELECT * FROM [" + table + "] WHERE [" + keyColumn + "] LIKE '" + SqlText(billID) + "%'",
        Session().connection, CursorType::Static, LockType::BatchOptimistic);
    return rs;
}

// A record set as text: headings, then one line per record (the record set is not moved).
std::string Listing(Recordset& shown) {
    auto all = shown.Clone();  // every record, whatever the filter
    Recordset& rs = *all;
    std::string text;
    for (int i = 0; i < rs.FieldCount(); ++i) text += (i ? "\t" : "") + rs.FieldDefinition(i).name;
    text += "\n";
    for (long r = 0; r < rs.ViewCount(); ++r) {
        for (int i = 0; i < rs.FieldCount(); ++i) text += (i ? "\t" : "") + rs.ValueAt(r, i).Text();
        text += "\n";
    }
    return text;
}

std::string Listings(const std::string& title, Recordset& a, Recordset& b) {
    // Gives the title, the first set, a blank line and then the second set.
    return "== " + title + "\n" + Listing(a) + "\n" + Listing(b);
}

// Shows the host's record sets; false when the operator cancels.
bool ShowHostSets(QWidget* owner, const std::string& title, const std::string& text, bool ask) {
    QDialog dialog(owner);
    dialog.setWindowTitle(Q(title));
    dialog.resize(900, 480);
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(Q(text));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(view);
    // With ask, OK and Cancel decide the result. Without it only Close is offered, which rejects,
    // so the result is then always false and callers ignore it.
    if (ask) {
        layout->addWidget(OkCancelButtons(dialog));
    } else {
        auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
        QObject::connect(close, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(close);
    }
    return dialog.exec() == QDialog::Accepted;
}

std::vector<BillType> ImportTypes() {
    std::vector<BillType> types;
    for (int value = 10; value <= 400; value += 5) {
        const auto type = static_cast<BillType>(value);
        const auto tables = LookupBillTables(type);
        // Keeps the multiples of five from 10 to 400 whose table description allows import and
        // names a main table, since the bill list is read from that table.
        if (tables && tables->importAccepted && !tables->MainTable.empty()) types.push_back(type);
    }
    return types;
}

void ImportChosenBill(DemoHost& host) {
    QDialog dialog(&host);
    dialog.setWindowTitle("导入单据: 选择单据");
    auto* form = new QFormLayout(&dialog);
    auto* types = new QComboBox;
    for (BillType type : ImportTypes())
        types->addItem(Q(std::to_string(static_cast<int>(type)) + " " + BillTypeName(type)),
                       static_cast<int>(type));
    auto* bill = new QComboBox;
    bill->setEditable(true);
    form->addRow("单据类型", types);
    form->addRow("单据编号", bill);
    form->addRow(new QLabel(Q("示例文件: " + SampleFile("order-lines.csv"))));
    form->addRow(OkCancelButtons(dialog));
    // Refills the bill list from the chosen type's main table, sorted by bill number. It captures
    // the locals by reference and is connected with the dialog as context.
    const auto fill = [&] {
        bill->clear();
        const auto tables = LookupBillTables(static_cast<BillType>(types->currentData().toInt()));
        if (!tables) return;
        auto rs = Session().Db().Execute("SELECT [" + tables->MainIDName + "] FROM [" +
                                         tables->MainTable + "] ORDER BY 1");
        for (; !rs->Eof(); rs->MoveNext()) bill->addItem(Q(rs->GetValue(0).Text()));
    };
    QObject::connect(types, &QComboBox::currentIndexChanged, &dialog, fill);
    // Called once by hand because the type box was filled before the connection existed.
    fill();
    if (dialog.exec() != QDialog::Accepted) return;
    const auto type = static_cast<BillType>(types->currentData().toInt());
    const auto tables = LookupBillTables(type);
    const std::string billID = bill->currentText().toStdString();
    // The goods set is keyed by the main id and the detail set by the goods-line id, both matched
    // against the bill number as a prefix.
    auto goods = HostSet(tables->GoodsTable, tables->MainIDName, billID);
    auto detail = HostSet(tables->DetailTable, tables->GoodsIDName, billID);
    // Cancelling the before-view abandons the import without calling the library.
    if (!ShowHostSets(&host, "导入前: 主机的记录集", Listings(billID, *goods, *detail), true))
        return;
    // ImportData works on the host's own sets, so the after-view shows what it changed in them;
    // this code saves nothing.
    host.Library().ImportData(billID, goods, detail, type);
    ShowHostSets(&host, "导入后: 主机的记录集 (尚未保存)", Listings(billID, *goods, *detail),
                 false);
}

void ImportChosenProcSize(DemoHost& host) {
    QDialog dialog(&host);
    dialog.setWindowTitle("导入工艺尺寸: 选择单据");
    auto* form = new QFormLayout(&dialog);
    auto* bill = new QComboBox;
    bill->setEditable(true);
    auto rs = Session().Db().Execute("SELECT ProcSize_ID FROM ProcSize ORDER BY 1");
    for (; !rs->Eof(); rs->MoveNext()) bill->addItem(Q(rs->GetValue(0).Text()));
    form->addRow("单据编号", bill);
    form->addRow(new QLabel(Q("示例文件: " + SampleFile("proc-sizes.txt"))));
    form->addRow(OkCancelButtons(dialog));
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string billID = bill->currentText().toStdString();
    auto main = HostSet("ProcSize", "ProcSize_ID", billID);
    auto goods = HostSet("ProcSizeGoods", "ProcSize_ID", billID);
    if (!ShowHostSets(&host, "导入前: 主机的记录集", Listings(billID, *main, *goods), true)) return;
    // The boolean answer is shown in the after-view's title.
    const bool result = host.Library().ImportProcSizeData(billID, main, goods);
    ShowHostSets(&host,
                 std::string("导入后: 主机的记录集 (返回 ") + (result ? "True" : "False") + ")",
                 Listings(billID, *main, *goods), false);
}

// Opens the import window through the host's call, chooses the file as the operator would and
// presses the import button; act runs on the dialog first (after the file is chosen).
template <class Form>
void Operate(const std::string& file, int format, std::function<void(Form&)> act) {
    // The handler copies file, format and act because it runs later, when the host's call opens
    // the Form modally. So Operate must be called before that call. A negative format leaves the
    // format box as it is.
    WhenModal<Form>([file, format, act](Form& form) {
        form.SetFileName(file);
        if (format >= 0) form.Format().setCurrentIndex(format);
        act(form);
    });
}

std::string RunRefusedLines(DemoHost& host, const std::string& png) {
    auto goods = HostSet("OrderGoods", "OrderID", "A01000001");
    auto detail = HostSet("OrderDetail", "OrderGoodsID", "A01000001");
    std::printf("%s", Listings("A01000001 before", *goods, *detail).c_str());
    std::string error = "ImportData opened no window";
    Operate<frmImportData>(SampleFile("order-lines.csv"), 0, [&](frmImportData& form) {
        // Registered before the import button is pressed, so the result window that the import
        // opens is caught, photographed below the import dialog and closed.
        WhenModal<frmShowData>([&form, &error, png](frmShowData& result) {
            result.resize(720, 300);
            error = SaveStacked(form, result, png);
            // A wrong row count replaces any screenshot error. Five grid rows are what the check
            // takes as the listing of the four refused lines.
            if (result.Grid().Rows() != 5)
                error = "the result window does not list the four refused lines";
            result.ExitButton().click();
        });
        form.ImportButton().click();
    });
    // Operate only set up the handler; this call opens the import window that the handler drives.
    host.Library().ImportData("A01000001", goods, detail, BillType::Order);
    std::printf("%s", Listings("A01000001 after", *goods, *detail).c_str());
    // The goods-line count is checked only when no earlier error was found.
    if (error.empty() && goods->RecordCount() != 4)
        error = "the bill did not get its four goods lines";
    return error;
}

std::string RunProcSize(DemoHost& host, const std::string& png) {
    auto main = HostSet("ProcSize", "ProcSize_ID", "PS01000001");
    auto goods = HostSet("ProcSizeGoods", "ProcSize_ID", "PS01000001");
    std::printf("%s", Listings("PS01000001 before", *main, *goods).c_str());
    std::string error = "ImportProcSizeData opened no window";
    // Format index 1 is chosen for the text file, and the dialog is photographed before the import
    // runs.
    Operate<frmImportProcSizeData>(SampleFile("proc-sizes.txt"), 1,
                                   [&](frmImportProcSizeData& form) {
                                       error = SaveScreenshot(form, png);
                                       form.ImportButton().click();
                                   });
    const bool result = host.Library().ImportProcSizeData("PS01000001", main, goods);
    std::printf("%s", Listings("PS01000001 after", *main, *goods).c_str());
    // This scenario expects ImportProcSizeData to answer false, so a true answer fails it before
    // the part count is checked.
    if (result) return "ImportProcSizeData answered true";
    if (error.empty() && goods->RecordCount() != 3) error = "the bill did not get its three parts";
    return error;
}

std::string RunMissingColumns(DemoHost& host, const std::string& png) {
    auto ui = std::make_shared<ScriptedUi>();
    // The scripted UI records the message instead of showing it; the previous UI is swapped back
    // in once the library call returns.
    const auto oldUi = SetUi(ui);
    auto main = HostSet("ProcSize", "ProcSize_ID", "PS01000001");
    auto goods = HostSet("ProcSizeGoods", "ProcSize_ID", "PS01000001");
    std::string error = "ImportProcSizeData opened no window";
    Operate<frmImportProcSizeData>(
        SampleFile("proc-sizes-missing-columns.txt"), 1, [&](frmImportProcSizeData& form) {
            form.ImportButton().click();
            if (ui->Messages().empty()) {
                error = "no message";
            } else {
                // The message as the operator sees it, below the dialog.
                const auto& m = ui->Messages().back();
                // A real message box is rebuilt from the recorded title and text and shown, so
                // that it can be photographed below the dialog.
                QMessageBox box(QMessageBox::Critical, Q(m.title), Q(m.text));
                box.show();
                error = SaveStacked(form, box, png);
                std::printf("%s\n", m.text.c_str());
            }
            // Cancel closes the dialog in every case, so that ImportProcSizeData returns.
            form.CancelButton().click();
        });
    // Its answer is not used; the scenario's result is the screenshot error or the no-message
    // error.
    host.Library().ImportProcSizeData("PS01000001", main, goods);
    SetUi(oldUi);
    return error;
}

// Runs at static initialization of this file, registering both entry actions and the three
// scenarios.
const bool registered = [] {
    RegisterEntryAction("frmImportData", ImportChosenBill);
    RegisterEntryAction("frmImportProcSizeData", ImportChosenProcSize);
    RegisterScenario(
        {"import-refused-lines",
         "order lines into A01000001: four lines refused and listed in the result window",
         RunRefusedLines});
    RegisterScenario(
        {"import-proc-size", "a size chart into process-size bill PS01000001", RunProcSize});
    RegisterScenario({"import-missing-columns",
                      "a size chart without 单位 and S10: the list of missing columns",
                      RunMissingColumns});
    return true;
}();

}  // namespace
}  // namespace LumoDemo
