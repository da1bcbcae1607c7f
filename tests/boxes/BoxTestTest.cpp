// The box test: the register, the work table and every rule of every bill type, with the exact
// messages, on the demo boxes (docs/demo-database.md).
#include <gtest/gtest.h>

#include "BoxWindowFixture.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/BoxTest.h"

using namespace LumoBusiness63;

namespace {

// One box test: bill type, box, expected message, and the session and window settings, which
// default to no return repair, receipt mode 大货, supplier S01, warehouse W01 and customer C001.
struct TestCase {
    const char* name;
    BillType type;
    const char* box;
    const char* expected;  // "" when the box passes
    bool returnRepair = false;
    const char* receiptMode = "大货";
    bool allowEmpty = false;
    const char* supplier = "S01";
    const char* warehouse = "W01";
    const char* customer = "C001";
    bool exchangeNotice = false;
};

// These two differ only in the closing exclamation mark, plain or full-width, and each bill type
// expects one of them exactly.
constexpr const char* NotInStock = "该箱号状态不为“库存”,请重输!";
constexpr const char* NotInStockFull = "该箱号状态不为“库存”,请重输！";

// Some expected messages end in a space, and that space must match too. The supplier " s01 "
// passes as S01, so blanks and case are ignored there, yet " S01 " still appears inside the
// other-supplier message.
const TestCase Cases[] = {
    {"UnknownBox", BillType::Order, "B9999", "箱号不存在,请检查!"},
    {"VoidBox", BillType::Order, "B0006", "此箱号已作废,请检查!"},
    {"RuleLessBillTakesAnyValidBox", BillType::Order, "B0024", ""},
    {"QuoteInBoxNumber", BillType::Order, "B'01", ""},
    {"ArrivalRepairStatus24", BillType::Arrival, "B0024", "", true},
    {"ArrivalRepairRefusesEmpty", BillType::Arrival, "B0010", "该箱状态不为“返修出库”,请重输! ",
     true},
    {"ArrivalEmptyBox", BillType::Arrival, "B0010", ""},
    {"ArrivalRefusesStock", BillType::Arrival, "B0001", "该箱状态不为“空箱”,请重输! "},
    {"ArrivalExchangeNotice", BillType::Arrival, "B0011", "", false, "大货", false, "S01", "W01",
     "C001", true},
    {"ReceiveWaiting", BillType::WareReceive, "B0032", ""},
    {"ReceiveSupplierBlanksAndCase", BillType::WareReceive, "B0032", "", false, "大货", false,
     " s01 "},
    {"ReceiveOtherSupplier", BillType::WareReceive, "B0035", "该箱号不属于供应商[S01],请重输！",
     false, "大货", false, " S01 "},
    {"ReceiveEmptyStatusOff", BillType::WareReceive, "B0010", "该箱号不属于'待检'状态,请重输!"},
    {"ReceiveEmptyStatusOn", BillType::WareReceive, "B0010", "", false, "大货", true},
    {"ReceiveEmptyStatusOnNotice", BillType::WareReceive, "B0011", "", false, "大货", true, "S01",
     "W01", "C001", true},
    {"ReceiveReceiptNeedsRepairMode", BillType::WareReceive, "B0031",
     "该箱的收货方式不是[大货],请检查!"},
    {"ReceiveReceiptRepairMode", BillType::WareReceive, "B0031", "", false, "整箱返修"},
    {"ReceiveNoReceiptNeedsBulkMode", BillType::WareReceive, "B0032",
     "该箱的收货方式不是[整箱返修],请检查!", false, "整箱返修"},
    {"ReturnRepairStatus33", BillType::WareReturn, "B0033", "", true},
    {"ReturnRepairRefuses32", BillType::WareReturn, "B0034", "该箱号状态不为“返修待出”,请重输!",
     true},
    {"ReturnStatus32", BillType::WareReturn, "B0034", ""},
    {"ReturnStock", BillType::WareReturn, "B0001", ""},
    {"ReturnRefusesEmpty", BillType::WareReturn, "B0010", NotInStock},
    {"ReturnOtherWarehouse", BillType::WareReturn, "B0001", "该箱号不属于仓库[W02],请重输！", false,
     "大货", false, "S01", "W02"},
    {"ReturnOtherSupplierFirst", BillType::WareReturn, "B0005", "该箱号不属于供应商[S01],请重输！"},
    {"RenoticeStock", BillType::WarePuRenotice, "B0001", ""},
    {"RenoticeRefuses32", BillType::WarePuRenotice, "B0034", NotInStock},
    {"DeliveryStock", BillType::WareOut, "B0001", ""},
    {"DeliveryRefusesEmpty", BillType::WareOut, "B0010", NotInStockFull},
    {"DeliveryBoxWithoutCustomer", BillType::WareOut, "B0004", "该箱号对应的客户不能为空,请重输！",
     false, "大货", false, "S01", "W01", " "},
    {"DeliveryOtherCustomer", BillType::WareOut, "B0005", "该箱号不属于客户[C001],请重输！"},
    {"DeliveryOtherWarehouse", BillType::WareOut, "B0001", "该箱号不属于仓库[W02],请重输！", false,
     "大货", false, "S01", "W02"},
    {"LoadOutStock", BillType::WareLoadOut, "B0004", ""},
    {"LoadOutRefusesTransfer", BillType::WareLoadOut, "B0022", NotInStockFull},
    {"LoadOutOtherWarehouse", BillType::WareLoadOut, "B0001", "该箱号不属于仓库[W02],请重输！",
     false, "大货", false, "S01", "W02"},
    {"LoadInTransfer", BillType::WareLoadIn, "B0022", ""},
    {"LoadInRefusesStock", BillType::WareLoadIn, "B0001", "该箱号状态不为“调出”,请重输！"},
    {"StockCount", BillType::WarePdStock, "B0010", ""},
    {"StockCountOtherWarehouse", BillType::WarePdStock, "B0010", "该箱号不属于仓库[W02],请重输！",
     false, "大货", false, "S01", "W02"},
};

class BoxTestRules : public LumoTest::BoxWindowTest,
                     public ::testing::WithParamInterface<TestCase> {};

// Each row through the window, as the operator meets it: the box scanned, the exchange notice and
// the refusal shown, the box counted only when taken.
TEST_P(BoxTestRules, FirstFailingRuleGivesItsMessage) {
    const TestCase& c = GetParam();
    // The session settings are put in place before the window opens.
    Session().returnRepair = c.returnRepair;
    Session().receiptMode = c.receiptMode;
    if (c.allowEmpty)
        Native("UPDATE Options SET Data = '1' WHERE Name = 'AllowEmptyStatusByWareReceive'");
    auto form = Open(c.type, /*allowEdit=*/true, c.customer, c.warehouse, c.supplier);
    Scan(*form, c.box);
    std::vector<std::string> shown;
    // The exchange notice comes before any refusal.
    if (c.exchangeNotice) shown.emplace_back("请重新打印箱唛!");
    if (*c.expected) shown.emplace_back(c.expected);
    EXPECT_EQ(MessageTexts(), shown);
    // The box count shows 0 when the box is refused and 1 when it is taken.
    EXPECT_EQ(Text(form->lblBoxCount()), *c.expected ? "0" : "1");
}

INSTANTIATE_TEST_SUITE_P(Rows, BoxTestRules, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

using BoxTestWorkTable = LumoTest::BoxesTest;

// The taken-check is asked with the box number, and its true answer gives the "already exists"
// message before any bill rule runs.
TEST_F(BoxTestWorkTable, ABoxAlreadyTakenIsRefusedBeforeTheBillRules) {
    std::string asked;
    const BoxTestResult result = TestBox("B0010", {BillType::WareOut, "C001", "W01", "S01", false},
                                         [&](const std::string& box) {
                                             asked = box;
                                             return true;
                                         });
    EXPECT_EQ(result.message, "箱号已存在,请检查!");
    EXPECT_EQ(asked, "B0010");
}

TEST(BoxTestSqlText, StatementsAreSentCharacterForCharacter) {
    // A quote in the box number is doubled, as in B''01.
    EXPECT_EQ(BoxTestSql::Register("B0001"), "SELECT * FROM Boxes WHERE (BoxNo = 'B0001')");
    EXPECT_EQ(BoxTestSql::Register("B'01"), "SELECT * FROM Boxes WHERE (BoxNo = 'B''01')");
    // The receipt query is compared with its CRLF line breaks and indentation exactly.
    EXPECT_EQ(BoxTestSql::ExistWareReceipt("B0001"),
              "SELECT B.ReceiptMode\r\n"
              " FROM BoxBill A INNER JOIN PuReceipt B ON A.AccBillNo = B.PuReceiptID\r\n"
              " WHERE A.AccBillType = '厂家收货单'\r\n"
              "     AND A.BoxNo = 'B0001'\r\n"
              "     AND B.Posted = 1\r\n"
              "     AND B.Type = 1\r\n");
}

}  // namespace
