/*
 * Entry points the host calls. Setters and getters keep their values in the session, and the other
 * methods open entry windows for boxes, goods labels, stock views, counteract, import and
 * maintenance. Box and label windows share one frame: it marks the session as cancelled, checks
 * the arguments the bill type needs, and only then clears the flag and shows the window modally.
 * So OperatorCancel stays true when a required argument is missing. Most window methods catch
 * failures and show an error box with the last step reached; the maintenance and proc-size import
 * windows let exceptions reach the caller.
 */
#include "LumoBusiness63/Business.h"

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

namespace {

// A value to test and the message shown when it is blank; the pointer must stay valid for the
// duration of the check.
struct ArgumentCheck {
    const std::string* value;
    const char* message;
};

bool IsBlank(const std::string& s) {
    return TrimBlanks(s).empty();
}

// The first missing value among the checks shows its message; true when all are present.
bool PassesChecks(std::initializer_list<ArgumentCheck> checks) {
    // Checks run in the listed order, so with supplier and warehouse both blank only the supplier
    // message appears; text of blanks alone counts as missing because IsBlank trims first.
    for (const ArgumentCheck& c : checks) {
        if (!IsBlank(*c.value)) continue;
        Ui().Message(c.message, MessageIcon::Information, MessageButtons::OK, DefaultButton::First,
                     "提示");
        return false;
    }
    return true;
}

constexpr const char* NoSupplier = "供应商不能为空，请选择！";
constexpr const char* NoSupplierNumber = "供应商编号不能为空，请选择！";
constexpr const char* NoWarehouse = "仓库编号不能为空，请选择！";
constexpr const char* NoCustomer = "客户编号不能为空，请选择！";
constexpr const char* NoShop = "店铺编号不能为空，请选择！";

// Only the listed bill types need arguments; any other type passes without a message. Arrival and
// WareReceive need supplier then warehouse, the load and stocktake types only a warehouse, WareOut
// customer and warehouse, and WareReturn supplier number and warehouse.
bool BoxArgumentsPresent(BillType type, const std::string& customer, const std::string& warehouse,
                         const std::string& supplier) {
    switch (type) {
        case BillType::Arrival:
        case BillType::WareReceive:
            return PassesChecks({{&supplier, NoSupplier}, {&warehouse, NoWarehouse}});
        case BillType::WareLoadIn:
        case BillType::WareLoadOut:
        case BillType::WarePdStock:
            return PassesChecks({{&warehouse, NoWarehouse}});
        case BillType::WareOut:
            return PassesChecks({{&customer, NoCustomer}, {&warehouse, NoWarehouse}});
        case BillType::WareReturn:
            return PassesChecks({{&supplier, NoSupplierNumber}, {&warehouse, NoWarehouse}});
        default:
            return true;
    }
}

// Goods labels never check the warehouse. Returns to factory and store need a supplier number;
// ScReturnCust and ScRushAcctCust need a shop, taken from the customer argument.
bool LabelArgumentsPresent(BillType type, const std::string& customer,
                           const std::string& supplier) {
    switch (type) {
        case BillType::ScBackFactory:
        case BillType::ScReturnStore:
            return PassesChecks({{&supplier, NoSupplierNumber}});
        case BillType::ScReturnCust:
        case BillType::ScRushAcctCust:
            return PassesChecks({{&customer, NoShop}});
        default:
            return true;
    }
}

// A null pointer from the host becomes an empty string, which the checks then treat as missing.
std::string Copy(const std::string* s) {
    return s ? *s : std::string();
}

// The frame shared by ShowBox and ShowGoodsLabel.
void ShowBillWindow(WindowName<ScanEntryRequest> window, bool isBox, BillType type,
                    const std::string& table, bool allowEdit, const std::string* customerArg,
                    const std::string* warehouseArg, const std::string* supplierArg,
                    const char* failureText) {
    // The window gets its own copies; the host's pointers are only read here and are never written
    // back.
    const std::string customer = Copy(customerArg), warehouse = Copy(warehouseArg),
                      supplier = Copy(supplierArg);
    // Steps records the last step number reached, and ShowErrorBox reports it with the failure
    // text.
    Steps at;
    try {
        at(1);
        // Set before the checks, so a missing argument, or a throw while checking, leaves the
        // session marked as cancelled.
        Session().operatorCancel = true;
        at(2);
        const bool present = isBox ? BoxArgumentsPresent(type, customer, warehouse, supplier)
                                   : LabelArgumentsPresent(type, customer, supplier);
        if (!present) return;
        at(3);
        // Cleared just before the window is created, so a failure from step 4 on leaves the flag
        // false.
        Session().operatorCancel = false;
        at(4);
        auto w = EntryWindows::Create(window);
        at(5);
        w->Take({type, table, allowEdit, customer, warehouse, supplier});
        at(6);
        w->ShowModal();
    } catch (...) {
        ShowErrorBox(failureText, "错误", at);
    }
}

// The maintenance windows have no handler of their own: failures reach the host.
void ShowMaintenanceWindow(WindowName<MaintenanceRequest> window) {
    auto w = EntryWindows::Create(window);
    w->Take({});
    w->ShowModal();
}

}  // namespace

// A new instance starts with the repair flag off and with no box or goods-label callbacks left in
// the session.
Business::Business() {
    Session().returnRepair = false;
    Session().boxCallback.reset();
    Session().goodsLabelCallback.reset();
}

// Destroying the object releases the session's connection; later database calls need Connect
// again.
Business::~Business() {
    Session().connection.reset();
}

bool Business::ReturnRepair() const {
    return Session().returnRepair;
}
void Business::ReturnRepair(bool value) {
    Session().returnRepair = value;
}
std::string Business::ReceiptMode() const {
    return Session().receiptMode;
}
void Business::ReceiptMode(const std::string& value) {
    // Stored trimmed, so the getter returns the trimmed text.
    Session().receiptMode = TrimBlanks(value);
}

// The connection is stored before the date query runs, so if the query throws, the new connection
// stays in the session while serverDate keeps its old value.
void Business::Connect(std::shared_ptr<Connection> value) {
    Session().connection = std::move(value);
    // The server's date, read once, bounds the credit calculation of deliveries.
    auto rs = Session().Db().Execute("SELECT SysDate = GetDate()");
    const Value sysDate = rs->Collect("SysDate");
    // Only the date part of the server time is kept.
    Session().serverDate = sysDate.ToDate().DatePart();
}

void Business::Operator(const std::string& value) {
    Session().operatorNo = value;
}
void Business::Zone(const std::string& value) {
    Session().zone = value;
}
bool Business::OperatorCancel() const {
    return Session().operatorCancel;
}
void Business::FBackDate(const std::string& value) {
    Session().fBackDate = value;
}
void Business::CustomerID(const std::string& value) {
    Session().customerID = value;
}
void Business::AppPath(const std::string& value) {
    Session().appPath = value;
}
void Business::SoftType(const std::string& value) {
    Session().softType = value;
}
std::string Business::ConnectionString() const {
    return Session().connectionString;
}
void Business::ConnectionString(const std::string& value) {
    Session().connectionString = value;
}

void Business::SetGoodsLabel(std::shared_ptr<IGoodsLabel> obj) {
    Session().goodsLabelCallback = std::move(obj);
}
void Business::SetBox(std::shared_ptr<IBox> obj) {
    Session().boxCallback = std::move(obj);
}

void Business::UpdateData() {
    ShowMaintenanceWindow(Windows::Update);
}
void Business::BackupData() {
    ShowMaintenanceWindow(Windows::Backup);
}
void Business::RestoreData() {
    ShowMaintenanceWindow(Windows::Restore);
}
void Business::ClearData() {
    ShowMaintenanceWindow(Windows::ClearData);
}

// Returns empty when the bill ID is blank, the bill type has no table set, or that type does not
// accept counteract. Otherwise it returns the new bill ID reported by the window after it closes,
// which may itself be empty.
std::string Business::CounteractBill(const std::string& sBillID, BillType nBillType) {
    return WithTrail("CounteractBill", [&](Steps& at) -> std::string {
        at(1);
        if (IsBlank(sBillID)) return {};
        at(2);
        const auto tables = LookupBillTables(nBillType);
        if (!tables || !tables->counteractAccepted) return {};
        at(3);
        auto w = EntryWindows::Create(Windows::Counteract);
        w->Take({tables->MainTable, tables->GoodsTable, tables->DetailTable, tables->PmDetailTable,
                 tables->MainIDName, tables->GoodsIDName, sBillID});
        at(4);
        w->ShowModal();
        at(5);
        return w->NewBillID();
    });
}

// Returns true on every path the lambda completes: import ran, or was skipped for a blank ID, a
// null recordset, or a type that does not accept imports. The recordsets are handed to the window
// by reference.
bool Business::ImportData(const std::string& sBillID, std::shared_ptr<Recordset>& rsGoods,
                          std::shared_ptr<Recordset>& rsDetail, BillType nBillType) {
    return WithTrail("ImportData", [&](Steps& at) {
        at(1);
        if (IsBlank(sBillID) || !rsGoods || !rsDetail) return true;
        at(2);
        const auto tables = LookupBillTables(nBillType);
        if (!tables || !tables->importAccepted) return true;
        at(3);
        auto w = EntryWindows::Create(Windows::ImportData);
        w->Take({tables->MainIDName, tables->GoodsIDName, sBillID, rsGoods, rsDetail});
        at(4);
        w->ShowModal();
        return true;
    });
}

// No argument checks and no error handling. "ProcSize_ID" serves as both the main and goods key
// name, and the result is always false.
bool Business::ImportProcSizeData(const std::string& sBillID, std::shared_ptr<Recordset>& rsMain,
                                  std::shared_ptr<Recordset>& rsGoods) {
    auto w = EntryWindows::Create(Windows::ImportProcSizeData);
    w->Take({"ProcSize_ID", "ProcSize_ID", sBillID, rsMain, rsGoods});
    w->ShowModal();
    return false;
}

// The stock window opens modeless, so this returns while it stays open; the sale-stock comparison
// below is modal.
void Business::ShowStock(const std::string& sGoods_No) {
    const std::string goods = sGoods_No;
    Steps at;
    try {
        at(1);
        auto w = EntryWindows::Create(Windows::Stock);
        at(2);
        w->Take({.customerID = {}, .goodsNo = goods});
        at(3);
        w->ShowModeless();
    } catch (...) {
        ShowErrorBox("查看仓库库存分布失败,请重试!", "错误", at);
    }
}

void Business::ShowSaleStockForSorting(const std::string& sCustomer_ID,
                                       const std::string& sGoods_No) {
    const std::string customer = sCustomer_ID, goods = sGoods_No;
    Steps at;
    try {
        at(1);
        auto w = EntryWindows::Create(Windows::SaleStockForSorting);
        at(2);
        w->Take({.customerID = customer, .goodsNo = goods});
        at(3);
        w->ShowModal();
    } catch (...) {
        ShowErrorBox("查看货品销售库存对比失败,请重试!", "错误", at);
    }
}

// ShowBox and ShowGoodsLabel differ only in the window, the argument checks applied and the
// failure text.
void Business::ShowBox(BillType eBillType, const std::string& cDataTable, bool bAllowEdit,
                       std::string* CustomerID, std::string* WarehouseID, std::string* SupplyNo) {
    ShowBillWindow(Windows::Boxes, /*isBox=*/true, eBillType, cDataTable, bAllowEdit, CustomerID,
                   WarehouseID, SupplyNo, "查看录入箱失败,请重试!");
}

void Business::ShowGoodsLabel(BillType eBillType, const std::string& cDataTable, bool bAllowEdit,
                              std::string* CustomerID, std::string* WarehouseID,
                              std::string* SupplyNo) {
    ShowBillWindow(Windows::GoodsLabel, /*isBox=*/false, eBillType, cDataTable, bAllowEdit,
                   CustomerID, WarehouseID, SupplyNo, "查看录入货品标签失败,请重试!");
}

// Unlike ShowBox, no arguments are checked and operatorCancel is set true but not cleared here.
// The window always gets BillType::Order with empty customer, warehouse and supplier.
void Business::ShowBoxBySm(const std::string& sBillBoxDetailTable, bool AllowEdit) {
    const std::string table = sBillBoxDetailTable;
    Steps at;
    try {
        at(1);
        Session().operatorCancel = true;
        at(2);
        auto w = EntryWindows::Create(Windows::BoxesBySm);
        at(3);
        w->Take({.billType = BillType::Order,
                 .dataTable = table,
                 .allowEdit = AllowEdit,
                 .customerID = {},
                 .warehouseID = {},
                 .supplyNo = {}});
        at(4);
        w->ShowModal();
    } catch (...) {
        ShowErrorBox("查看录入箱失败,请重试!", "错误", at);
    }
}

}  // namespace LumoBusiness63
