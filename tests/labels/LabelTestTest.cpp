// The label test: the register, the work table and every rule of every bill type with its exact
// message, the receipt-occupation, shop and repair-period rules, on the demo labels
// (docs/demo-database.md).
#include <gtest/gtest.h>

#include "LabelWindowFixture.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/labels/LabelTest.h"

using namespace LumoBusiness63;

namespace {

// One row of the rule table: the bill type, the label scanned, the exact message expected, and
// optionally the session's return-repair flag and the window's customer and supplier. These last
// two default to the demo values, so most rows give only type, label and message.
struct TestCase {
    const char* name;
    BillType type;
    const char* label;
    const char* expected;  // "" when the label passes
    // Copied into the session before the window opens, and it changes which rule applies:
    // WareReturn takes L0043 without it but refuses L0043 with it.
    bool returnRepair = false;
    const char* customer = "C001";  // the window's customer
    const char* supplier = "S01";   // the window's supplier
};

// Shared texts for the bill types that refuse with the same message, kept exact because every row
// compares the whole string.
constexpr const char* InStock = "该货品标签状态不为“库存”,请重输！";
constexpr const char* UnderRepair = "该货品标签状态不为“维修-收货”或“维修-修成”,请重输！";

// Rows are grouped by bill type under numeric markers, and each row's name becomes its test's
// name, so names must be unique identifiers. The refusal messages quote the window's customer or
// supplier exactly as given, blanks included, as the " C001" and "S01 " rows show. The customer
// match itself ignores case and outer blanks, since " c001 " passes.
const TestCase Cases[] = {
    {"UnknownLabel", BillType::Order, "L9999", "货品标签不存在,请检查!"},
    {"VoidLabel", BillType::Order, "L0099", "此货品标签已作废,请检查!"},
    {"RuleLessBillTakesAnyValidLabel", BillType::Order, "L0041", ""},
    {"QuoteInLabelNumber", BillType::Order, "L'01", ""},
    {"QuoteInUnknownLabelNumber", BillType::Order, "L'99", "货品标签不存在,请检查!"},
    // 50
    {"ArrivalRepairStatus26", BillType::Arrival, "L0026", "", true},
    {"ArrivalRepairRefusesStock", BillType::Arrival, "L0001", "该货品标签状态不为“返修”,请重输！",
     true},
    {"ArrivalTakesAnyStatus", BillType::Arrival, "L0043", ""},
    // 150
    {"ReceiveRepairStatus42", BillType::WareReceive, "L0042", "", true},
    {"ReceiveRepairRefuses41", BillType::WareReceive, "L0041", "该货品标签状态不为“待检”,请重输！",
     true},
    {"ReceiveStatus26", BillType::WareReceive, "L0026", ""},
    {"ReceiveEmptyLabel", BillType::WareReceive, "L0010", ""},
    {"ReceiveEmptyLabelOfAnUnbookedReceipt", BillType::WareReceive, "L0012", ""},
    {"ReceiveEmptyLabelBookedIn", BillType::WareReceive, "L0011", "该货品标签已入库占用,请检查!"},
    {"ReceiveRefusesStock", BillType::WareReceive, "L0001",
     "该货品标签状态不为“空标签”或“采购退货(返修)”,请重输！"},
    // 180, 200, 210, 240, 330
    {"CartonStock", BillType::WareCarton, "L0001", ""},
    {"CartonRefusesTransfer", BillType::WareCarton, "L0025", InStock},
    {"LoadOutPackedStock", BillType::WareLoadOut, "L0003", ""},
    {"LoadOutRefusesEmpty", BillType::WareLoadOut, "L0010", InStock},
    {"LoadOutCartonStock", BillType::WareLoadOutCarton, "L0002", ""},
    {"LoadOutCartonRefusesShipped", BillType::WareLoadOutCarton, "L0021", InStock},
    {"StockCountStock", BillType::WarePdStock, "L0050", ""},
    {"StockCountRefusesRepair", BillType::WarePdStock, "L0031", InStock},
    {"RenoticeStock", BillType::WarePuRenotice, "L0001", ""},
    {"RenoticeRefuses43", BillType::WarePuRenotice, "L0043", InStock},
    // 190
    {"DeliveryStock", BillType::WareOut, "L0001", ""},
    {"DeliveryRefusesEmpty", BillType::WareOut, "L0010", InStock},
    {"DeliveryRefusesPacked", BillType::WareOut, "L0003", "该货品标签已经组箱,请检查!"},
    // 220
    {"ReturnRepairStatus41", BillType::WareReturn, "L0041", "", true},
    {"ReturnRepairRefuses43", BillType::WareReturn, "L0043",
     "该货品标签状态不为“返修待出”,请重输！", true},
    {"ReturnStatus43", BillType::WareReturn, "L0043", ""},
    {"ReturnStock", BillType::WareReturn, "L0001", ""},
    {"ReturnRefuses42", BillType::WareReturn, "L0042", "该货品标签状态不为“库存”或“待检”,请重输！"},
    // 160
    {"LoadInTransfer", BillType::WareLoadIn, "L0025", ""},
    {"LoadInRefusesStock", BillType::WareLoadIn, "L0001", "该货品标签状态不为“调出”,请重输！"},
    // 170 (the session's shop is C001)
    {"ShopReturnOwnShop", BillType::WareShouReturn, "L0021", ""},
    {"ShopReturnRefusesStock", BillType::WareShouReturn, "L0001",
     "该货品标签状态不为“出货”,请重输！"},
    {"ShopReturnOtherShopNotAllowed", BillType::WareShouReturn, "L0022",
     "该货品标签状态不为不属于客户[C001],请重输！"},
    // 260
    {"BackFactoryReceived", BillType::ScBackFactory, "L0031", ""},
    {"BackFactoryRepaired", BillType::ScBackFactory, "L0033", ""},
    {"BackFactoryRefusesSent", BillType::ScBackFactory, "L0032", UnderRepair},
    // 280, 300
    {"ReturnCustomerCaseAndBlanks", BillType::ScReturnCust, "L0031", "", false, " c001 "},
    {"ReturnCustomerRefusesSent", BillType::ScReturnCust, "L0032", UnderRepair},
    {"ReturnCustomerOtherCustomerUntrimmed", BillType::ScReturnCust, "L0033",
     "该货品标签状态不属于客户[ C001]”,请重输！", false, " C001"},
    {"RushCustomerOwnCustomer", BillType::ScRushAcctCust, "L0033", "", false, "C002"},
    {"RushCustomerRefusesReturned", BillType::ScRushAcctCust, "L0026", UnderRepair},
    {"RushCustomerOtherCustomer", BillType::ScRushAcctCust, "L0031",
     "该货品标签状态不属于客户[C002]”,请重输！", false, "C002"},
    // 290 (FBackDate 2024-03-01)
    {"ReturnStoreWithinThePeriod", BillType::ScReturnStore, "L0034", ""},
    {"ReturnStoreRefusesReceived", BillType::ScReturnStore, "L0031",
     "该货品标签状态不为“维修-送修”,请重输！"},
    {"ReturnStoreFortyDaysAfterAThirtyDayReturn", BillType::ScReturnStore, "L0032",
     "该货品标签超过了维修周期30天,请重输！"},
    {"ReturnStoreOtherSupplierUntrimmed", BillType::ScReturnStore, "L0035",
     "该货品标签状态不属于供应商[S01 ]”,请重输！", false, "C001", "S01 "},
    // any other
    {"ShopSaleHasNoRules", BillType::ShopCheck, "L0026", ""},
};

// Joins the window fixture to gtest's value parameters, so each Cases row runs as its own test
// with a fresh empty work table.
class LabelTestRules : public LumoTest::LabelWindowTest,
                       public ::testing::WithParamInterface<TestCase> {};

// Each row through the window, as the operator meets it: the label scanned, the refusal shown and
// the label left out, or the label taken without a word.
TEST_P(LabelTestRules, FirstFailingRuleGivesItsMessage) {
    const TestCase& c = GetParam();
    // Session values go in before Open, so the window sees them from the start. The fixed back
    // date keeps the repair-period row reproducible: forty days after the back date against thirty
    // repair days gives a refusal on every run.
    Session().returnRepair = c.returnRepair;
    Session().fBackDate = "2024-03-01";
    // Only the warehouse is fixed; the customer and supplier come from the row.
    auto form = Open(c.type, /*allowEdit=*/true, c.customer, "W01", c.supplier);
    Scan(*form, c.label);
    // A row is a refusal exactly when it names a message.
    const bool refused = *c.expected != '\0';
    // Exactly one box with exactly the expected text on a refusal, and no box at all on a pass.
    EXPECT_EQ(MessageTexts(),
              refused ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    // A refused label adds no line and a taken one adds exactly one, since the table starts empty.
    EXPECT_EQ(LabelNumbers(*form).size(), refused ? 0u : 1u);
}

// Each row's name becomes the parameter suffix, e.g.
// Rows/LabelTestRules.FirstFailingRuleGivesItsMessage/UnknownLabel.
INSTANTIATE_TEST_SUITE_P(Rows, LabelTestRules, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

using LabelTestRule = LumoTest::LabelsTest;

// The callback says L0010 is already in the bill, and the "already exists" message comes back. For
// a WareOut bill, the row DeliveryRefusesEmpty shows that L0010 would otherwise fail the stock
// rule, so the duplicate check runs first. The callback is handed the label as typed.
TEST_F(LabelTestRule, ALabelAlreadyTakenIsRefusedBeforeTheBillRules) {
    std::string asked;
    const LabelTestResult result = TestGoodsLabel(
        "L0010", {BillType::WareOut, "C001", "W01", "S01"}, [&](const std::string& label) {
            asked = label;
            return true;
        });
    EXPECT_EQ(result.message, "货品标签已存在,请检查!");
    EXPECT_EQ(asked, "L0010");
}

// Another shop's label where the business allows returns across shops: the operator decides, and
// No refuses without a message.
TEST_F(LabelTestRule, ShopQuestionForAnotherShopsLabel) {
    // With the cross-shop option on, the session shop is given with blanks, yet the question
    // quotes it as C001.
    AllowSpanShopReturn();
    Session().customerID = " C001 ";
    const LabelTestBill bill{BillType::WareShouReturn, "C009", "W01", "S01"};
    // The duplicate callback never reports a taken label, so only the bill rules decide.
    const auto none = [](const std::string&) { return false; };
    // Each answer gets a cleared UI and a scripted reply. Yes passes and No refuses, and in both
    // cases the result carries no message of its own: the question box is the only one shown.
    for (const MessageResult answer : {MessageResult::Yes, MessageResult::No}) {
        ui->Clear();
        ui->AnswerNext(answer);
        const LabelTestResult result = TestGoodsLabel("L0022", bill, none);
        EXPECT_EQ(result.passed, answer == MessageResult::Yes);
        EXPECT_EQ(result.message, "");
        ASSERT_EQ(ui->Messages().size(), 1u);
        const auto& asked = ui->Messages()[0];
        EXPECT_EQ(asked.text, "该货品标签状态不为不属于客户[C001],是否继续?");
        EXPECT_EQ(asked.icon, MessageIcon::Question);
        EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
        // The second button (No) is the default, so Enter alone refuses the label.
        EXPECT_EQ(asked.defaultButton, DefaultButton::Second);
        EXPECT_EQ(asked.title, "货品标签");
    }
    // The session's shop decides, not the window's customer: the own shop's label asks nothing.
    ui->Clear();
    EXPECT_TRUE(TestGoodsLabel("L0021", bill, none).passed);
    EXPECT_TRUE(ui->Messages().empty());
}

// Both statements are compared character for character, spacing included. The quote in L'01 is
// doubled so the label stays inside one SQL literal. The period query subtracts the goods'
// RepairDays from the days between the back date and the given date. For example, forty days after
// a return with thirty repair days gives Days 10 and RepairDays 30.
TEST(LabelTestSqlText, StatementsAreSentCharacterForCharacter) {
    EXPECT_EQ(LabelTestSql::Register("L0001"),
              "SELECT * FROM GoodsLabel WHERE (LabelNo = 'L0001')");
    EXPECT_EQ(LabelTestSql::Register("L'01"), "SELECT * FROM GoodsLabel WHERE (LabelNo = 'L''01')");
    EXPECT_EQ(
        LabelTestSql::RepairPeriod("2024-03-01", "L0001"),
        "  SELECT DATEDIFF(day, B.Back_Date,'2024-03-01') - BG.RepairDays AS Days, BG.RepairDays "
        "FROM GoodsLabel L LEFT OUTER JOIN ScBackfactory B ON B.BackID = L.FBackID      LEFT OUTER "
        "JOIN ScBackfactoryGoods BG ON BG.BackID = B.BackID AND BG.Goods_No = L.Goods_No WHERE "
        "(L.LabelNo = 'L0001')");
}

}  // namespace
