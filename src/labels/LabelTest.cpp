/*
 * Decides whether a label may be entered on a bill of a given type. TestGoodsLabel reads the
 * label's register row and refuses a missing label, one whose Flag is not zero, or one the
 * caller's inWorkTable already holds. Otherwise it copies the fields the rules need into a
 * RecordedLabel and hands it to BillTypeRules. There each rule gives an empty optional when it
 * holds, or a message when it fails, and First runs rules in order and stops at the first failure,
 * so database lookups and operator questions happen only when the earlier rules pass. An empty
 * message is a refusal that callers do not announce.
 */
#include "LumoBusiness63/labels/LabelTest.h"

#include <optional>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

namespace {

// The recorded label, as the rules read it.
struct RecordedLabel {
    std::string labelNo;  // as the test was asked for it
    std::string status;   // decimal text of the numeric LabelStatus
    // WareOut refuses a label whose box number is not blank.
    std::string boxNo;
    std::string receipt;  // PureceiptID
    std::string customer;
    std::string supplier;
};

// One rule: nothing when it holds, else its message ("" for a refusal without a message).
using Rule = std::optional<std::string>;

bool SameCode(const std::string& a, const std::string& b) {
    // Ignores case and surrounding blanks, so "c01 " matches "C01".
    return EqualsNoCase(TrimBlanks(a), TrimBlanks(b));
}

bool StartsWith(const std::string& text, char c) {
    return !text.empty() && text.front() == c;
}

Rule StatusRule(bool holds, const char* message) {
    if (holds) return {};
    return std::string(message);
}

// Rules are lambdas, so a later one is not evaluated once an earlier one fails.
Rule First(std::initializer_list<std::function<Rule()>> rules) {
    for (const auto& rule : rules)
        if (Rule r = rule()) return r;
    return {};
}

constexpr const char* InStock = "该货品标签状态不为“库存”,请重输！";
constexpr const char* UnderRepair = "该货品标签状态不为“维修-收货”或“维修-修成”,请重输！";

// A label of an empty receipt bill already booked in by that factory receipt.
Rule ReceiptOccupationRule(const RecordedLabel& label) {
    // Applies only to status text starting with '0' when the label has a receipt; otherwise the
    // rule holds.
    if (!StartsWith(label.status, '0') || TrimBlanks(label.receipt).empty()) return {};
    const Value occupied =
        LookupValue("GoodsLabelBill", "LabelNo", label.labelNo, "LabelNo",
                    {{"AccBillNo", TrimBlanks(label.receipt)}, {"AccBillType", "厂家收货单"}});
    // A matching GoodsLabelBill row for that receipt refuses the label.
    if (occupied.Text().empty()) return {};
    return std::string("该货品标签已入库占用,请检查!");
}

// A shop returns its own labels; another shop's only where the business allows it and the
// operator agrees.
Rule ShopRule(const RecordedLabel& label) {
    const std::string& sessionCustomer = Session().customerID;
    if (SameCode(label.customer, sessionCustomer)) return {};
    const std::string shop = TrimBlanks(sessionCustomer);
    // Unless the AllowSpanShopReturn option reads numerically as exactly 1, a label of another
    // shop is refused with a message.
    if (NumericValueOfText(GetOption("AllowSpanShopReturn")) != 1)
        return "该货品标签状态不为不属于客户[" + shop + "],请重输！";
    // The question defaults to No. Answering Yes lets the label pass, while No gives an empty
    // message, a refusal with no sound.
    if (Ui().Message("该货品标签状态不为不属于客户[" + shop + "],是否继续?", MessageIcon::Question,
                     MessageButtons::YesNo, DefaultButton::Second,
                     "货品标签") == MessageResult::Yes)
        return {};
    return std::string();
}

Rule RepairPeriodRule(const RecordedLabel& label) {
    auto rs =
        Session().Db().Execute(LabelTestSql::RepairPeriod(Session().fBackDate, label.labelNo));
    // Days is the number of days from the back date to the session's fBackDate, minus RepairDays.
    // A back date 40 days earlier with 30 repair days gives 10, so the label is refused; no row or
    // zero or less passes.
    if (rs->Eof() || rs->Collect("Days").Number() <= 0) return {};
    return "该货品标签超过了维修周期" + NumberText(rs->Collect("RepairDays").Number()) +
           "天,请重输！";
}

Rule CustomerRule(const RecordedLabel& label, const LabelTestBill& bill) {
    if (SameCode(label.customer, bill.customerID)) return {};
    return "该货品标签状态不属于客户[" + bill.customerID + "]”,请重输！";
}

Rule SupplierRule(const RecordedLabel& label, const LabelTestBill& bill) {
    if (SameCode(label.supplier, bill.supplyNo)) return {};
    return "该货品标签状态不属于供应商[" + bill.supplyNo + "]”,请重输！";
}

// The first failing rule of the bill type; the rules run lazily, in order.
Rule BillTypeRules(const RecordedLabel& label, const LabelTestBill& bill) {
    // The status is the decimal text of a number, so StartsWith(s, '1') accepts 1, 12 or 150, and
    // '0' accepts 0 as well as 0-prefixed text.
    const std::string& s = label.status;
    // The session's returnRepair setting changes the rule for Arrival, WareReceive and WareReturn.
    const bool returnRepair = Session().returnRepair;
    switch (bill.billType) {
        case BillType::Arrival:
            if (returnRepair) return StatusRule(s == "26", "该货品标签状态不为“返修”,请重输！");
            return {};
        case BillType::WareReceive:
            if (returnRepair) return StatusRule(s == "42", "该货品标签状态不为“待检”,请重输！");
            return First({[&] {
                              return StatusRule(
                                  s == "26" || StartsWith(s, '0'),
                                  "该货品标签状态不为“空标签”或“采购退货(返修)”,请重输！");
                          },
                          [&] { return ReceiptOccupationRule(label); }});
        case BillType::WareCarton:
        case BillType::WareLoadOut:
        case BillType::WareLoadOutCarton:
        case BillType::WarePdStock:
        case BillType::WarePuRenotice:
            return StatusRule(StartsWith(s, '1'), InStock);
        case BillType::WareOut:
            return First({[&] { return StatusRule(StartsWith(s, '1'), InStock); },
                          [&] {
                              return StatusRule(TrimBlanks(label.boxNo).empty(),
                                                "该货品标签已经组箱,请检查!");
                          }});
        case BillType::WareReturn:
            if (returnRepair) return StatusRule(s == "41", "该货品标签状态不为“返修待出”,请重输！");
            return StatusRule(s == "43" || StartsWith(s, '1'),
                              "该货品标签状态不为“库存”或“待检”,请重输！");
        case BillType::WareLoadIn:
            return StatusRule(s == "25", "该货品标签状态不为“调出”,请重输！");
        case BillType::WareShouReturn:
            return First(
                {[&] { return StatusRule(s == "21", "该货品标签状态不为“出货”,请重输！"); },
                 [&] { return ShopRule(label); }});
        case BillType::ScBackFactory:
            return StatusRule(s == "31" || s == "33", UnderRepair);
        case BillType::ScReturnCust:
        case BillType::ScRushAcctCust:
            return First({[&] { return StatusRule(s == "31" || s == "33", UnderRepair); },
                          [&] { return CustomerRule(label, bill); }});
        case BillType::ScReturnStore:
            return First(
                {[&] { return StatusRule(s == "32", "该货品标签状态不为“维修-送修”,请重输！"); },
                 [&] { return RepairPeriodRule(label); },
                 [&] { return SupplierRule(label, bill); }});
        // Bill types not listed here accept any label that passed the register checks.
        default:
            return {};
    }
}

}  // namespace

namespace LabelTestSql {

std::string Register(const std::string& labelNo) {
    return "SELECT * FROM GoodsLabel WHERE (LabelNo = '" + SqlText(labelNo) + "')";
}

std::string RepairPeriod(const std::string& fBackDate, const std::string& labelNo) {
    // The left joins still give a row for a label with no back record; its Days then comes from
    // null values.
    return std::string(" ") + " SELECT DATEDIFF(day, B.Back_Date,'" + SqlText(fBackDate) +
           "') - BG.RepairDays AS Days, BG.RepairDays" +
           " FROM GoodsLabel L LEFT OUTER JOIN ScBackfactory B ON B.BackID = L.FBackID " +
           "     LEFT OUTER JOIN ScBackfactoryGoods BG ON BG.BackID = B.BackID AND BG.Goods_No = "
           "L.Goods_No" +
           " WHERE (L.LabelNo = '" + SqlText(labelNo) + "')";
}

}  // namespace LabelTestSql

LabelTestResult TestGoodsLabel(const std::string& labelNo, const LabelTestBill& bill,
                               const LabelInWorkTable& inWorkTable) {
    // labelNo is used exactly as given. TakeLabel passes trimmed upper-case text, while gathering
    // passes the text as read.
    auto rs = Session().Db().Execute(LabelTestSql::Register(labelNo));
    if (rs->Eof()) return {false, "货品标签不存在,请检查!"};
    if (rs->Collect("Flag").Number() != 0) return {false, "此货品标签已作废,请检查!"};
    // The work-table check runs only for labels that exist and are not flagged.
    if (inWorkTable(labelNo)) return {false, "货品标签已存在,请检查!"};
    const RecordedLabel label{labelNo,
                              NumberText(rs->Collect("LabelStatus").Number()),
                              rs->Collect("BoxNo").Text(),
                              rs->Collect("PureceiptID").Text(),
                              rs->Collect("Customer_ID").Text(),
                              rs->Collect("Supply_No").Text()};
    // The register recordset is closed before the rules run their own queries.
    rs->Close();
    if (Rule failed = BillTypeRules(label, bill)) return {false, *failed};
    return {true, {}};
}

}  // namespace LumoBusiness63
