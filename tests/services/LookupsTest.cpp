// Dictionary checks and look-ups, options and the record-set helpers that read the database, on
// the demo business database.
#include <gtest/gtest.h>

#include "DemoSession.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"

using namespace LumoBusiness63;
namespace Sample = DemoData::Sample;

using Lookups = LumoTest::DemoSessionTest;

// Each helper's SQL is compared as exact text, so doubled spaces and trailing spaces are part of
// what is checked. GoodsExists with true wraps the query in IF Exists on RightBrand: a user
// holding the brand '全部' searches every item, and any other user searches only items whose Brand
// they hold. GetColorInfo with an empty goods number reads DictColor instead of vGoodsColor.
// LookupValueSql brackets the table and the value column but not the key column.
TEST(LookupSqlText, StatementsAreSentCharacterForCharacter) {
    struct Case {
        std::string actual;
        const char* expected;
    } cases[] = {
        {LookupSql::GoodsColorExists("G001", "01"),
         "SELECT ColorID  FROM GoodsColor  WHERE Goods_No = 'G001'     AND ColorID = '01'"},
        {LookupSql::GoodsLongExists("G001", "0"),
         "SELECT Long  FROM GoodsLong  WHERE Goods_No = 'G001'     AND Long = '0'"},
        {LookupSql::GoodsSizeExists("G001", "M"),
         "SELECT Size  FROM vGoodsSize WHERE Goods_No = 'G001'     AND Size = 'M'"},
        {LookupSql::GoodsExists("G001", false, "001"),
         "SELECT Goods_No FROM Goods WHERE Goods_No='G001'"},
        {LookupSql::GoodsExists("G001", true, "001"),
         "IF Exists (SELECT * FROM RightBrand WHERE UserNo='001' AND Brand='全部') SELECT Goods_No "
         " FROM Goods  WHERE Goods_No='G001' ELSE  SELECT B.Goods_No  FROM RightBrand A INNER JOIN "
         "Goods B ON A.Brand=B.Brand  WHERE UserNo='001' AND Goods_No='G001'"},
        {LookupSql::GetSizeOfField("G001", "S1"),
         "SELECT Size  FROM vGoodsSize  WHERE Goods_No = 'G001'     AND FieldName = 'S1'"},
        {LookupSql::GetFieldOfSize("G001", "M"),
         "SELECT FieldName  FROM vGoodsSize  WHERE Goods_No = 'G001'     AND Size = 'M'"},
        {LookupSql::GetGoodsInfo("G001", "Goods_Name", ""),
         "SELECT [Goods_Name]  FROM Goods  WHERE Goods_No = 'G001' "},
        {LookupSql::GetCustomerInfo("C001", "Abbrev", ""),
         "SELECT [Abbrev]  FROM Customer  WHERE Customer_ID='C001' "},
        {LookupSql::GetColorInfo("01", "G001", "Color", ""),
         "SELECT [Color]  FROM vGoodsColor  WHERE Goods_No = 'G001'     AND ColorID = '01' "},
        {LookupSql::GetColorInfo("01", "", "Color", ""),
         "SELECT [Color]  FROM DictColor  WHERE ColorID = '01' "},
        {LookupSql::DetailFilter("OrderGoodsID", "A01000005001"), "[OrderGoodsID]='A01000005001'"},
        {TableExistsSql("Orders"),
         "SELECT * FROM SysObjects WHERE ID=Object_ID('[Orders]')  AND "
         "ObjectProperty(ID,'IsUserTable')=1"},
        {LookupValueSql("CustBoxExchange", "BoxNo2", "B0001", "BoxNo2"),
         "SELECT [BoxNo2] FROM [CustBoxExchange] WHERE BoxNo2='B0001'"},
        {LookupValueSql("T", "K", "k", "V", {{"A", "a"}, {"B", "  "}, {"C", "c"}}),
         "SELECT [V] FROM [T] WHERE K='k' AND [A]='a' AND [C]='c'"},
        {LookupSql::GoodsExists("G'1", true, "o'n"),
         "IF Exists (SELECT * FROM RightBrand WHERE UserNo='o''n' AND Brand='全部') SELECT "
         "Goods_No "
         " FROM Goods  WHERE Goods_No='G''1' ELSE  SELECT B.Goods_No  FROM RightBrand A INNER JOIN "
         "Goods B ON A.Brand=B.Brand  WHERE UserNo='o''n' AND Goods_No='G''1'"},
    };
    // The last two cases show two rules. LookupValueSql leaves out any extra pair whose value is
    // blank (here B, with two spaces) and joins the rest with AND, in order. Every single quote in
    // a value is doubled, so G'1 becomes G''1 in both branches of the IF.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// LookupValue returns a Value. A null column gives empty text, while a key that matches no row
// gives an empty Value whose Text is also empty, so only IsEmpty tells the two apart.
TEST_F(Lookups, LookupValueIgnoresBlankPairsAndTurnsNullIntoEmptyText) {
    // The count starts at -1 so that the check below proves LookupValue wrote it.
    std::int16_t count = -1;
    // The Zone pair holds only spaces and is dropped, so the look-up still finds customer C001 and
    // reports a count of 1.
    EXPECT_EQ(LookupValue("Customer", "Customer_ID", "C001", "Abbrev", {{"Zone", "   "}}, &count),
              Value("杭州1店"));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LookupValue("Customer", "Customer_ID", "C001", "Remark"), Value(""));  // null column
    // A Zone value that matches nothing removes the only row from the result.
    const Value none = LookupValue("Customer", "Customer_ID", "C001", "Abbrev", {{"Zone", "none"}});
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.Text(), "");
    // The key and value columns may differ: the row whose BoxNo2 is B0011 yields its BoxNo.
    EXPECT_EQ(LookupValue("CustBoxExchange", "BoxNo2", "B0011", "BoxNo"), Value("B0006"));
}

// Each check is true for the demo sample's own goods number, colour, length and size, and false
// for a value the demo data lacks. GoodsExists with false takes the plain query, with no
// brand-rights branch.
TEST_F(Lookups, ExistenceChecks) {
    EXPECT_TRUE(GoodsColorExists(Sample::Goods, Sample::Color));
    EXPECT_FALSE(GoodsColorExists(Sample::Goods, "99"));
    EXPECT_TRUE(GoodsLongExists(Sample::Goods, Sample::Long));
    EXPECT_FALSE(GoodsLongExists(Sample::Goods, "9"));
    EXPECT_TRUE(GoodsSizeExists(Sample::Goods, Sample::Size));
    EXPECT_FALSE(GoodsSizeExists(Sample::Goods, "XS"));
    EXPECT_TRUE(GoodsExists(Sample::Goods, false));
    EXPECT_FALSE(GoodsExists("NOPE", false));
}

// GetFieldOfSize and GetSizeOfField translate both ways between a size and its column name through
// vGoodsSize. Every miss (an unknown size, unknown goods or a null column) returns empty text
// rather than raising.
TEST_F(Lookups, SizeTranslationAndDictionaryValues) {
    EXPECT_EQ(GetFieldOfSize(Sample::Goods, Sample::Size), "S1");
    EXPECT_EQ(GetFieldOfSize(Sample::Goods, "XS"), "");
    EXPECT_EQ(GetSizeOfField(Sample::Goods, "S2"), "L");
    EXPECT_EQ(GetGoodsInfo(Sample::Goods, "Goods_Name"), "男士纯棉衬衫");
    EXPECT_EQ(GetGoodsInfo("NOPE", "Goods_Name"), "");
    EXPECT_EQ(GetGoodsInfo(Sample::Goods, "Remark"), "");
    EXPECT_EQ(GetCustomerInfo(Sample::Customer, "Abbrev"), "杭州1店");
    EXPECT_EQ(GetColorInfo(Sample::Color, Sample::Goods, "Color"), "黑色");
    EXPECT_EQ(GetColorInfo(Sample::Color, "", "Color"), "黑色");
    // Removing colour 02 from GoodsColor separates the two look-ups. With a goods number,
    // GetColorInfo asks vGoodsColor; with an empty one, it asks DictColor, as the SQL cases above
    // show.
    Native("DELETE FROM GoodsColor WHERE ColorID = '02'");
    EXPECT_EQ(GetColorInfo("02", Sample::Goods, "Color"), "");  // not a colour of the item
    EXPECT_EQ(GetColorInfo("02", "", "Color"), "白色");         // but in the dictionary
}

// The demo data stores this option as 0. SetAndGetOption with true writes the new value and
// returns empty text here, and GetOption then reads 1. An option that does not exist reads as
// empty text.
TEST_F(Lookups, OptionsAreStoredAndRead) {
    EXPECT_EQ(GetOption("AllowEmptyStatusByWareReceive"), "0");
    EXPECT_EQ(SetAndGetOption("AllowEmptyStatusByWareReceive", "1", true), "");
    EXPECT_EQ(GetOption("AllowEmptyStatusByWareReceive"), "1");
    EXPECT_EQ(GetOption("NoSuchOption"), "");
}

TEST_F(Lookups, GoodsSizeCountExCountsTheItemsSizesAndNeedsAnArgument) {
    // The sample item has 5 sizes. An empty goods number is refused with a LumoError rather than
    // giving a count.
    EXPECT_EQ(GetGoodsSizeCountEx(Sample::Goods, ""), 5);
    try {
        GetGoodsSizeCountEx("", "");
        // This line is reached only if nothing was thrown; FAIL ends the test there.
        FAIL() << "no error";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Source(), " --> GetGoodsSizeCountEx[1]");
    }
}

// Values with a single quote reach the database as data; they never end the literal early.
TEST_F(Lookups, QuotesInValuesReachTheDatabaseIntact) {
    // The rows are inserted with raw SQL, where each quote is written doubled. Each helper call
    // below therefore receives the value with a single quote and must double it itself.
    Native(
        "INSERT INTO Goods (Goods_No, Goods_Name, Brand, Size_Class) "
        "VALUES ('G''01', 'O''Brien', 'LM', 'B')");
    Native("INSERT INTO GoodsColor VALUES ('G''01', '01')");
    Native("INSERT INTO CustBoxExchange (BoxNo2, BoxNo) VALUES ('B''9', 'B0001')");
    Native("INSERT INTO RightBrand VALUES ('o''neil', 'LM')");
    EXPECT_TRUE(GoodsExists("G'01", false));
    // A value shaped to close the literal and add OR '1'='1' finds nothing, because the helper
    // doubles its quotes and the whole text is compared as one goods number.
    EXPECT_FALSE(GoodsExists("x' OR '1'='1", false));
    EXPECT_EQ(GetGoodsInfo("G'01", "Goods_Name"), "O'Brien");
    EXPECT_TRUE(GoodsColorExists("G'01", "01"));
    // No size rows were inserted for G'01. Its column S1 for size M therefore comes through
    // vGoodsSize from the new Goods row and its Size_Class B.
    EXPECT_EQ(GetFieldOfSize("G'01", "M"), "S1");
    EXPECT_EQ(LookupValue("CustBoxExchange", "BoxNo2", "B'9", "BoxNo"), Value("B0001"));
}

namespace {

// Builds an unconnected record set. Every field is appended with a defined size of 20, the cursor
// and lock types are set before Open, and each row's values are written by field ordinal, so they
// must follow the order of the fields. The set is moved to its first record only when it has one.
std::shared_ptr<Recordset> LocalSet(const std::vector<std::pair<std::string, DataType>>& fields,
                                    const std::vector<std::vector<Value>>& rows) {
    auto rs = std::make_shared<Recordset>();
    for (const auto& [name, type] : fields) rs->Fields().Append(name, type, 20);
    rs->SetCursorType(CursorType::Static);
    rs->SetLockType(LockType::BatchOptimistic);
    rs->Open();
    for (const auto& row : rows) {
        rs->AddNew();
        for (std::size_t i = 0; i < row.size(); ++i) rs->SetValue(static_cast<int>(i), row[i]);
        rs->Update();
    }
    if (rs->RecordCount() > 0) rs->MoveFirst();
    return rs;
}

// Reads one column of every record as text. The filter is cleared first because DeleteEmptyRow
// leaves one on the details set, which would otherwise hide all but the last goods line's details.
// MoveFirstSafe copes with a set left empty.
std::vector<std::string> Column(Recordset& rs, const std::string& name) {
    std::vector<std::string> values;
    rs.SetFilter("");
    for (MoveFirstSafe(rs); !rs.Eof(); rs.MoveNext()) values.push_back(rs.Collect(name).Text());
    return values;
}

}  // namespace

// DeleteEmptyRow drops each detail whose colour is blank or whose sizes are all 0 or null. It then
// drops each goods line whose goods number is blank or that has no details left, and rewrites
// Quantity as the sum of the kept sizes. Trace: A001 keeps 1+2 and null+4, so 99 becomes 7; A004
// keeps only 0+6, so 0 becomes 6; A'05 keeps 2+0, so 0 becomes 2.
TEST(DeleteEmptyRow, DropsEmptyLinesAndSumsTheKeptOnes) {
    auto goods = LocalSet({{"OrderGoodsID", DataType::VarChar},
                           {"Goods_no", DataType::VarChar},
                           {"Quantity", DataType::Integer}},
                          {{"A001", "G001", 99},   // two kept details: 3 + 4
                           {"A002", "  ", 5},      // blank goods number: goes with its details
                           {"A003", "G003", 1},    // only empty details: goes
                           {"A004", "G004", 0},    // one detail without colour, one kept
                           {"A'05", "G005", 0}});  // a quote in the key value
    // A null size counts as 0, both when deciding whether a detail is empty and when summing.
    const Value null = Value::Null();
    auto details =
        LocalSet({{"OrderGoodsID", DataType::VarChar},
                  {"ColorID", DataType::VarChar},
                  {"Long", DataType::VarChar},
                  {"S1", DataType::Integer},
                  {"S2", DataType::Integer}},
                 {{"A001", "01", "0", 1, 2},
                  {"A001", "02", "0", null, 4},
                  {"A001", "03", "0", 0, null},  // all sizes 0 or null: dropped
                  {"A002", "01", "0", 7, 7},
                  {"A003", "01", "0", 0, 0},
                  {"A004", " ", "0", 5, 0},  // blank colour: dropped although it has a quantity
                  {"A004", "01", "1", 0, 6},
                  {"A'05", "01", "0", 2, 0}});
    // The sets are changed in place, and the call reports success with true.
    ASSERT_TRUE(DeleteEmptyRow(*goods, *details, "OrderGoodsID"));
    // The details filter is left on the last goods line worked on, with the quote in A'05 doubled.
    // This shows that each goods line filters its details by the key column in turn.
    EXPECT_EQ(details->GetFilter(), "[OrderGoodsID]='A''05'");
    EXPECT_EQ(Column(*goods, "OrderGoodsID"), (std::vector<std::string>{"A001", "A004", "A'05"}));
    EXPECT_EQ(Column(*goods, "Quantity"), (std::vector<std::string>{"7", "6", "2"}));
    // These are the S2 values of the kept details in set order: 2 and 4 from A001, 6 from A004 and
    // 0 from A'05. The A002 details, with 7, have gone with their goods line.
    EXPECT_EQ(Column(*details, "S2"), (std::vector<std::string>{"2", "4", "6", "0"}));
}

// An empty goods set returns true, even though the details set has no size or colour columns. A
// goods set lacking a Quantity column is refused, with step 3 of DeleteEmptyRow in the trail.
TEST(DeleteEmptyRow, AnEmptyGoodsSetIsDoneAndFailuresCarryTheTrail) {
    auto goods = LocalSet({{"OrderGoodsID", DataType::VarChar},
                           {"Goods_no", DataType::VarChar},
                           {"Quantity", DataType::Integer}},
                          {});
    auto details = LocalSet({{"OrderGoodsID", DataType::VarChar}}, {});
    EXPECT_TRUE(DeleteEmptyRow(*goods, *details, "OrderGoodsID"));

    auto noQuantity = LocalSet({{"OrderGoodsID", DataType::VarChar}}, {{"A001"}});
    try {
        DeleteEmptyRow(*noQuantity, *details, "OrderGoodsID");
        FAIL() << "no error";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Source(), " --> DeleteEmptyRow[3]");
    }
}

// A blank colour after the size columns still empties the line, and the goods line it leaves
// without quantity goes too.
TEST(DeleteEmptyRow, ABlankColourAfterTheSizeColumnsLeavesNoGoodsLineBehind) {
    // Trace: A001's only detail has S1 = 5 but colour ' ', so it is dropped, and A001 goes for
    // lack of details. A002, with colour 01, stays, so both sets end up holding only A002.
    auto goods = LocalSet({{"OrderGoodsID", DataType::VarChar},
                           {"Goods_no", DataType::VarChar},
                           {"Quantity", DataType::Integer}},
                          {{"A001", "G001", 0}, {"A002", "G002", 0}});
    auto details = LocalSet({{"OrderGoodsID", DataType::VarChar},
                             {"S1", DataType::Integer},
                             {"ColorID", DataType::VarChar}},
                            {{"A001", 5, " "}, {"A002", 3, "01"}});
    ASSERT_TRUE(DeleteEmptyRow(*goods, *details, "OrderGoodsID"));
    EXPECT_EQ(Column(*goods, "OrderGoodsID"), std::vector<std::string>{"A002"});
    EXPECT_EQ(Column(*details, "OrderGoodsID"), std::vector<std::string>{"A002"});
}
