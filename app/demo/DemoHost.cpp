/*
 * Builds the demo host window. Construction creates the demo database if the data folder has none,
 * opens the connection into a new Business object and hands it the box and goods-label callbacks.
 * It then lays out a session panel beside a panel of entry buttons. The session fields hold the
 * operator, zone and other session values, which reach the library only through ApplySession.
 * ApplySession is called once at the end of construction, by the Apply button, and by panels and
 * scenarios before they open a library window.
 */
#include "DemoHost.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "DemoDatabase.h"
#include "EntryActions.h"
#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/widgets/QtHelpers.h"
#include "MaintenanceEntries.h"

namespace LumoDemo {

using namespace LumoBusiness63;
namespace Sample = DemoData::Sample;

namespace {
constexpr const char* Catalog = "Shop";

// Converts a field's text through toStdString, which yields UTF-8.
std::string S(const QLineEdit* e) {
    return e->text().toStdString();
}
}  // namespace

DemoHost::DemoHost(const std::filesystem::path& dataFolder, QWidget* parent)
    : QMainWindow(parent), dataFolder_(dataFolder) {
    // The app subfolder is created up front because the default application-folder field points at
    // it.
    std::filesystem::create_directories(dataFolder_ / "app");
    // The database is created only when Shop.db is missing, so an existing one keeps its edits
    // between runs.
    if (!std::filesystem::exists(dataFolder_ / (std::string(Catalog) + ".db")))
        DemoData::CreateDemoDatabase(dataFolder_, Catalog, DemoData::Scale::Small);

    business_ = std::make_unique<Business>();
    box_ = std::make_shared<DemoBox>();
    label_ = std::make_shared<DemoGoodsLabel>();
    const std::string connectionString = DemoData::DemoConnectionString(dataFolder_, Catalog);
    PrepareMaintenanceSettings(dataFolder_);
    // The upgrade's query tool reads the login from the host's connection string.
    business_->ConnectionString(connectionString + ";Integrated Security=SSPI");
    business_->Connect(Connection::Open(connectionString));
    business_->SetBox(box_);
    business_->SetGoodsLabel(label_);

    setWindowTitle("QormLumo 演示主机");
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(BuildSessionPanel());
    layout->addWidget(BuildEntryPanel(), 1);
    setCentralWidget(central);
    statusBar()->showMessage(
        Q("数据库: " + (dataFolder_ / (std::string(Catalog) + ".db")).string()));
    // ApplySession reads every session field, so it must run after BuildSessionPanel has created
    // them; until then the field pointers are null.
    ApplySession();
}

DemoHost::~DemoHost() = default;

// Reads the field as it stands, so an edited path is used here even before Apply hands it to the
// library.
std::string DemoHost::AppFolder() const {
    return S(appPath_);
}

QLineEdit* DemoHost::AddField(QFormLayout* form, const QString& label, const QString& value) {
    auto* edit = new QLineEdit(value);
    form->addRow(label, edit);
    return edit;
}

QWidget* DemoHost::BuildSessionPanel() {
    auto* box = new QGroupBox("会话");
    auto* form = new QFormLayout(box);
    operator_ = AddField(form, "操作员", Sample::Operator);
    zone_ = AddField(form, "区域", Sample::Zone);
    softType_ = AddField(form, "软件类型", "01");
    customer_ = AddField(form, "客户(店铺)", Sample::Customer);
    receiptMode_ = AddField(form, "收货方式", "大货");
    backDate_ = AddField(form, "返修日期", "2024-03-01");
    appPath_ = AddField(form, "应用目录", Q((dataFolder_ / "app").string() + "/"));
    returnRepair_ = new QCheckBox("返修退货");
    form->addRow(returnRepair_);
    auto* apply = new QPushButton("应用");
    connect(apply, &QPushButton::clicked, this, [this] { ApplySession(); });
    form->addRow(apply);
    return box;
}

QWidget* DemoHost::BuildEntryPanel() {
    auto* box = new QGroupBox("业务功能");
    auto* list = new QVBoxLayout(box);
    struct Entry {
        const char* window;
        const char* caption;
    };
    // Each entry is offered once its window is part of the library build.
    const Entry entries[] = {
        {"frmBoxes", "录入箱 (ShowBox)"},
        {"frmGoodsLabel", "录入货品标签 (ShowGoodsLabel)"},
        {"frmBoxesBySm", "散码录入箱 (ShowBoxBySm)"},
        {"frmCounteract", "冲减单据 (CounteractBill)"},
        {"frmImportData", "导入单据 (ImportData)"},
        {"frmImportProcSizeData", "导入工艺尺寸 (ImportProcSizeData)"},
        {"frmStock", "仓库库存分布 (ShowStock)"},
        {"frmSaleStockForSorting", "销售库存对比 (ShowSaleStockForSorting)"},
        {"frmBackup", "数据备份 (BackupData)"},
        {"frmRestore", "数据恢复 (RestoreData)"},
        {"frmUpdate", "数据库升级 (UpdateData)"},
        {"frmClearData", "数据初始化 (ClearData)"},
    };
    for (const Entry& e : entries) {
        auto* button = new QPushButton(e.caption);
        button->setObjectName(e.window);
        // A button is enabled only when its window is registered in the library build. A
        // registered window with no entry action gets an enabled button that does nothing.
        const bool available = EntryWindows::IsRegistered(e.window);
        button->setEnabled(available);
        if (!available) button->setToolTip("此窗口尚未包含在本版本的库中");
        if (const EntryAction* action = FindEntryAction(e.window))
            connect(button, &QPushButton::clicked, this, [this, action] { (*action)(*this); });
        list->addWidget(button);
    }
    list->addStretch();
    return box;
}

void DemoHost::ApplySession() {
    business_->Operator(S(operator_));
    business_->Zone(S(zone_));
    business_->SoftType(S(softType_));
    business_->CustomerID(S(customer_));
    business_->ReceiptMode(S(receiptMode_));
    business_->FBackDate(S(backDate_));
    business_->AppPath(S(appPath_));
    business_->ReturnRepair(returnRepair_->isChecked());
}

}  // namespace LumoDemo
