/*
 * Decides whether a scanned box may join the bill. TestBox reads the box's row from Boxes and
 * refuses unknown, voided or already listed boxes. BillTypeRules then applies the bill type's
 * rules, and the first failing rule's message becomes the result. The rules are given as lazily
 * evaluated lists, so once one fails the later ones, with their lookups and notices, never run.
 * For Arrival and WareReceive a passing box may also bring up a label-reprint notice.
 */
#include "LumoBusiness63/boxes/BoxTest.h"

#include <functional>
#include <optional>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/Messages.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

namespace {

// The register's row of the box, as the rules read it.
struct RegisteredBox {
    std::string status;  // decimal text of the numeric BoxStatus
    std::string supplier;
    std::string warehouse;
    std::string customer;
};

// Codes match when they are equal after trimming, ignoring letter case.
bool SameCode(const std::string& a, const std::string& b) {
    return EqualsNoCase(TrimBlanks(a), TrimBlanks(b));
}

// Empty text never matches.
bool StartsWith(const std::string& text, char c) {
    return !text.empty() && text.front() == c;
}

BoxTestResult Pass() {
    return {true, {}};
}
BoxTestResult Fail(std::string message) {
    return {false, std::move(message)};
}

// One rule of the bill type: nothing when it holds, else its message.
using Rule = std::optional<std::string>;

// The message names the bill's supplier, not the one the box is registered to.
Rule SupplierRule(const RegisteredBox& box, const BoxTestBill& bill) {
    if (SameCode(box.supplier, bill.supplyNo)) return {};
    return "该箱号不属于供应商[" + TrimBlanks(bill.supplyNo) + "],请重输！";
}

Rule WarehouseRule(const RegisteredBox& box, const BoxTestBill& bill) {
    if (SameCode(box.warehouse, bill.warehouseID)) return {};
    return "该箱号不属于仓库[" + TrimBlanks(bill.warehouseID) + "],请重输！";
}

Rule CustomerRule(const RegisteredBox& box, const BoxTestBill& bill) {
    if (SameCode(box.customer, bill.customerID)) return {};
    return "该箱号不属于客户[" + TrimBlanks(bill.customerID) + "],请重输！";
}

// The expected mode depends on whether a posted receipt exists for the box. The session's mode
// must equal it exactly.
Rule ReceiptModeRule(const std::string& boxNo) {
    const std::string& mode = Session().receiptMode;
    const std::string expected = ExistWareReceipt(boxNo) ? "整箱返修" : "大货";
    if (mode == expected) return {};
    return "该箱的收货方式不是[" + mode + "],请检查!";
}

Rule StatusRule(bool holds, const char* message) {
    if (holds) return {};
    return std::string(message);
}

// A reprinted box label is due when the customer exchanged the box; the box still passes.
void ExchangeNotice(const std::string& boxNo) {
    // The notice appears when the box shows up as BoxNo2 in the exchange table.
    if (!LookupValue("CustBoxExchange", "BoxNo2", boxNo, "BoxNo2").Text().empty())
        ShowMessage("请重新打印箱唛!");
}

constexpr const char* NotInStock = "该箱号状态不为“库存”,请重输!";
// Differs from NotInStock only in its closing mark. The WareOut and WareLoadOut rules use it.
constexpr const char* NotInStockFull = "该箱号状态不为“库存”,请重输！";

// The first failing rule of the bill type; the rules run lazily, in order.
Rule BillTypeRules(const std::string& boxNo, const RegisteredBox& box, const BoxTestBill& bill) {
    const std::string& s = box.status;
    const bool returnRepair = Session().returnRepair;
    // Runs the rules in order and stops at the first one that returns a message.
    auto first = [](std::initializer_list<std::function<Rule()>> rules) -> Rule {
        for (const auto& rule : rules)
            if (Rule r = rule()) return r;
        return {};
    };
    auto supplier = [&] { return SupplierRule(box, bill); };
    auto warehouse = [&] { return WarehouseRule(box, bill); };
    switch (bill.billType) {
        case BillType::Arrival:
            // With return repair set, arrival checks the status alone and never shows the exchange
            // notice.
            if (returnRepair) return StatusRule(s == "24", "该箱状态不为“返修出库”,请重输! ");
            return first(
                {[&] { return StatusRule(StartsWith(s, '0'), "该箱状态不为“空箱”,请重输! "); },
                 [&] {
                     // This rule comes after the status check, so the notice appears only for
                     // boxes that passed it.
                     ExchangeNotice(boxNo);
                     return Rule();
                 }});
        case BillType::WareReceive:
            return first({supplier,
                          [&] {
                              // Status "0" passes only when the AllowEmptyStatusByWareReceive
                              // option is on.
                              const bool waiting =
                                  s == "31" || (s == "0" && bill.allowEmptyStatusByWareReceive);
                              return StatusRule(waiting, "该箱号不属于'待检'状态,请重输!");
                          },
                          [&] { return ReceiptModeRule(boxNo); },
                          [&] {
                              ExchangeNotice(boxNo);
                              return Rule();
                          }});
        case BillType::WareReturn:
            if (returnRepair)
                return first({supplier, warehouse, [&] {
                                  return StatusRule(s == "33", "该箱号状态不为“返修待出”,请重输!");
                              }});
            return first({supplier, warehouse,
                          [&] { return StatusRule(s == "32" || StartsWith(s, '1'), NotInStock); }});
        case BillType::WarePuRenotice:
            return first(
                {supplier, warehouse, [&] { return StatusRule(StartsWith(s, '1'), NotInStock); }});
        case BillType::WareOut:
            // Outgoing bills check the status, then that a customer is registered, then that it is
            // the bill's customer, then the warehouse.
            return first({[&] { return StatusRule(StartsWith(s, '1'), NotInStockFull); },
                          [&] {
                              return StatusRule(!TrimBlanks(box.customer).empty(),
                                                "该箱号对应的客户不能为空,请重输！");
                          },
                          [&] { return CustomerRule(box, bill); }, warehouse});
        case BillType::WareLoadOut:
            return first(
                {[&] { return StatusRule(StartsWith(s, '1'), NotInStockFull); }, warehouse});
        case BillType::WareLoadIn:
            return first({[&] { return StatusRule(s == "22", "该箱号状态不为“调出”,请重输！"); },
                          warehouse});
        case BillType::WarePdStock:
            return WarehouseRule(box, bill);
        default:
            // Bill types without rules accept every registered box.
            return {};
    }
}

}  // namespace

namespace BoxTestSql {

std::string Register(const std::string& boxNo) {
    return "SELECT * FROM Boxes WHERE (BoxNo = '" + SqlText(boxNo) + "')";
}

std::string ExistWareReceipt(const std::string& boxNo) {
    return "SELECT B.ReceiptMode\r\n"
           " FROM BoxBill A INNER JOIN PuReceipt B ON A.AccBillNo = B.PuReceiptID\r\n"
           " WHERE A.AccBillType = '厂家收货单'\r\n"
           "     AND A.BoxNo = '" +
           SqlText(boxNo) +
           "'\r\n"
           "     AND B.Posted = 1\r\n"
           "     AND B.Type = 1\r\n";
}

}  // namespace BoxTestSql

// True when any posted receipt row links to the box.
bool ExistWareReceipt(const std::string& boxNo) {
    auto rs = Session().Db().Execute(BoxTestSql::ExistWareReceipt(boxNo));
    return !rs->Eof();
}

// The bill types whose rules call ExchangeNotice.
bool TestBoxMayShowNotice(const BoxTestBill& bill) {
    return bill.billType == BillType::Arrival || bill.billType == BillType::WareReceive;
}

// Checks run in order: the register row, the void flag, presence in the work table, then the bill
// type's rules.
BoxTestResult TestBox(const std::string& boxNo, const BoxTestBill& bill,
                      const BoxInWorkTable& inWorkTable) {
    auto rs = Session().Db().Execute(BoxTestSql::Register(boxNo));
    if (rs->Eof()) return Fail("箱号不存在,请检查!");
    if (rs->Collect("Flag").Number() != 0) return Fail("此箱号已作废,请检查!");
    if (inWorkTable(boxNo)) return Fail("箱号已存在,请检查!");
    const RegisteredBox box{NumberText(rs->Collect("BoxStatus").Number()),
                            rs->Collect("Supply_No").Text(), rs->Collect("Warehouse_No").Text(),
                            rs->Collect("Customer_ID").Text()};
    // The register row is closed before the rules, which run their own queries.
    rs->Close();
    if (Rule failed = BillTypeRules(boxNo, box, bill)) return Fail(*failed);
    return Pass();
}

}  // namespace LumoBusiness63
