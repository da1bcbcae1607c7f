// Quote safety: every public entry point that puts outside text into a statement takes a list of
// hostile values. A look-up answers as for any unknown value and leaves the database as it was;
// a value that is stored reads back unchanged, and the database then holds exactly that row more.
#include <gtest/gtest.h>

#include <functional>

#include "LumoBusiness63/boxes/BoxTest.h"
#include "LumoBusiness63/boxes/LooseCodeSheet.h"
#include "LumoBusiness63/boxes/mdlBarCodeShow.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/grid/frmGraduallyInputByGoods.h"
#include "LumoBusiness63/labels/LabelTest.h"
#include "LumoBusiness63/services/BillNumbers.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/Sql.h"
#include "services/DemoSession.h"
#include "support/FailureSweep.h"

using namespace LumoBusiness63;

namespace {

// One named hostile input; the name goes into the failure trace so a failing value can be told
// apart from the others in the output.
struct Hostile {
    const char* name;
    std::string value;
};

const std::vector<Hostile>& HostileValues() {
    // Built once as a function-local static, so every test walks the same values in the same
    // order. The nul entry is built with an explicit length of 16 because a string made from a
    // plain literal would stop at the nul and drop the part after it.
    static const std::vector<Hostile> values = {
        {"quote", "'"},
        {"two quotes", "''"},
        {"quote inside", "G0'01"},
        {"closing bracket", "G001]"},
        {"brackets", "[G001]"},
        {"percent", "G%"},
        {"underscore", "G00_"},
        {"wildcards after a real start", "A0_%"},
        {"bracket class", "A[0]"},
        {"star", "G*"},
        {"hash", "#G001#"},
        {"comment", "G001' --"},
        {"semicolon", "x'; DELETE FROM Goods; --"},
        {"always true", "' OR '1'='1"},
        {"nul byte", std::string("G001\0' OR '1'='1", 16)},
        {"ten thousand characters", std::string(10000, 'x')},
        {"invalid UTF-8",
         "G\xff\xfe"
         "001"},
        {"cut UTF-8", "G001\xe2\x82"},
        {"outside the code page", "G001\xf0\x9f\x98\x80\xe2\x84\xb5"},
    };
    return values;
}

//! One entry point: called with the value, it gives a comparable answer.
struct EntryPoint {
    const char* name;
    // Every answer is turned into a string, so yes/no, text and count results can all be compared
    // by one EXPECT_EQ against the answer for a plain unknown value.
    std::function<std::string(const std::string&)> call;
};

// Each test runs on a fresh demo session with a scripted UI in place of the real one, so any
// message an entry point raises is recorded rather than shown.
class QuoteSafety : public LumoTest::DemoSessionTest {
  protected:
    void SetUp() override {
        DemoSessionTest::SetUp();
        ui = std::make_shared<ScriptedUi>();
        // SetUi returns the UI it replaces; keeping it lets TearDown put it back for later tests.
        oldUi = SetUi(ui);
        Session().customerID = "C001";
    }
    void TearDown() override {
        SetUi(oldUi);
        DemoSessionTest::TearDown();
    }

    // Built afresh on each call. The lambdas capture the two bills and yesNo by value, so the
    // returned list stays usable after this function returns.
    static std::vector<EntryPoint> LookUps() {
        const BoxTestBill boxBill{BillType::Order, "C001", "W01", "S01", false};
        const LabelTestBill labelBill{BillType::Order, "C001", "W01", "S01"};
        auto yesNo = [](bool b) { return std::string(b ? "yes" : "no"); };
        return {
            {"goods number", [=](const std::string& v) { return yesNo(GoodsExists(v, true)); }},
            {"goods colour (goods)",
             [=](const std::string& v) { return yesNo(GoodsColorExists(v, "01")); }},
            {"goods colour (colour)",
             [=](const std::string& v) { return yesNo(GoodsColorExists("G001", v)); }},
            {"goods length",
             [=](const std::string& v) { return yesNo(GoodsLongExists("G001", v)); }},
            {"goods size", [=](const std::string& v) { return yesNo(GoodsSizeExists("G001", v)); }},
            {"size column of a size",
             [](const std::string& v) { return GetFieldOfSize("G001", v); }},
            {"goods name", [](const std::string& v) { return GetGoodsInfo(v, "Goods_Name"); }},
            {"shop name", [](const std::string& v) { return GetCustomerInfo(v, "Customer_Na"); }},
            {"colour name", [](const std::string& v) { return GetColorInfo(v, "", "Color"); }},
            {"option name", [](const std::string& v) { return GetOption(v); }},
            {"box number",
             [=](const std::string& v) {
                 // The callback returns false for any string it is given, so the answer depends on
                 // the box number alone.
                 return yesNo(TestBox(v, boxBill, [](const std::string&) { return false; }).passed);
             }},
            {"box in a factory receipt",
             [=](const std::string& v) { return yesNo(ExistWareReceipt(v)); }},
            {"loose-code box number",
             [](const std::string& v) { return LooseCodeSheet().CheckBoxNo(v).message; }},
            {"loose-code barcode",
             [](const std::string& v) {
                 // The enum result is cast to int so it can be compared as text with the answer
                 // for the unknown value.
                 return std::to_string(static_cast<int>(LooseCodeSheet().ReadBarcode("B0001", v)));
             }},
            {"goods search text",
             [](const std::string& v) {
                 // Runs the built search statement directly and compares how many rows it finds; a
                 // value that widened the search would give a count above the one for NONE.
                 return std::to_string(
                     Session().Db().Execute(GoodsLookupSql::FindGoodsData(v))->RecordCount());
             }},
            {"goods label",
             [=](const std::string& v) {
                 return yesNo(
                     TestGoodsLabel(v, labelBill, [](const std::string&) { return false; }).passed);
             }},
            {"bill-number prefix",
             [](const std::string& v) {
                 // A new series gives the prefix plus 000001, which differs per prefix; mapping it
                 // to one fixed phrase lets NONE's "NONE000001" and a hostile prefix's first
                 // number compare equal, while any other result is returned as it is and fails the
                 // comparison.
                 const std::string next = NextBillID("Orders", "OrderID", v, 6, true);
                 return next == v + "000001" ? std::string("first number") : next;
             }},
        };
    }

    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> oldUi;
};

// Every look-up answers a hostile value as it answers an unknown one, and nothing changes.
TEST_F(QuoteSafety, LookUpsAnswerHostileValuesAsUnknownOnes) {
    // Taken before any call, so the last check catches a write made by any entry point with any
    // value.
    const std::string before = LumoTest::DatabaseDump(*native);
    for (const EntryPoint& entry : LookUps()) {
        // Each entry point's answer for NONE is the reference that every hostile value must match.
        const std::string unknown = entry.call("NONE");
        for (const Hostile& h : HostileValues()) {
            SCOPED_TRACE(std::string(entry.name) + " with " + h.name);
            // A thrown LumoError is recorded as a failure instead of ending the test, so the
            // remaining values and entry points still run.
            try {
                EXPECT_EQ(entry.call(h.value), unknown);
            } catch (const LumoError& e) {
                ADD_FAILURE() << "refused: " << e.Description();
            }
        }
    }
    EXPECT_EQ(LumoTest::DatabaseDump(*native), before);
}

// A business option stores the value as given: it reads back unchanged and the option table
// holds exactly one row more.
TEST_F(QuoteSafety, StoredOptionsReadBackUnchanged) {
    // Counts the values stored; it names each option uniquely and gives the expected total for the
    // final count.
    int added = 0;
    for (const Hostile& h : HostileValues()) {
        SCOPED_TRACE(h.name);
        const std::string name = "Robustness" + std::to_string(++added);
        // Values are cut to their first 255 bytes before storing, so the ten-thousand-character
        // entry is compared by its stored part, while shorter values pass unchanged.
        const std::string value = h.value.substr(0, 255);
        SetAndGetOption(name, value, true);
        EXPECT_EQ(GetOption(name), value);
        // SqlText prepares the name for the quoted literal; a count of 1 shows the write added
        // exactly one row for this name and did not duplicate it.
        EXPECT_EQ(
            Scalar("SELECT COUNT(*) FROM Options WHERE Name = '" + SqlText(name) + "'").Whole(), 1);
    }
    // All names begin with Robustness, so this count must equal the number of values stored when
    // each write added exactly one row.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Options WHERE Name LIKE 'Robustness%'").Whole(), added);
}

// The barcode section doubles the quotes of what it cuts out, so that the part can stand between
// quotes in a statement.
TEST_F(QuoteSafety, TheBarcodeSectionIsAQuotedText) {
    for (const Hostile& h : HostileValues()) {
        SCOPED_TRACE(h.name);
        const std::string section = mdlBarCodeShow::GetBarcodeSection(h.value);
        // Flips on every single quote: a doubled quote flips twice and leaves the state closed,
        // while any unpaired quote leaves it open.
        bool openQuote = false;
        for (char c : section)
            if (c == '\'') openQuote = !openQuote;
        EXPECT_FALSE(openQuote) << section;
    }
}

}  // namespace
