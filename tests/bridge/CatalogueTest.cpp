// Every statement of the SQL catalogue, with its sample values, on the demo business database.
// Expected values come from the demo database's documented rows (docs/demo-database.md); where
// the documentation gives none, from the same question asked in SQLite's own dialect.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "BridgeFixture.h"
#include "DemoDatabase.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::Testing {
namespace {

// A global temporary table name with the ## prefix, used by both the box work-table test and the
// label-conversion test.
const std::string WorkTable = "##9A8B7C6D5E";

// Each test gets its own copy of the demo database. db_ talks to it through the bridge's dialect,
// and native_ opens the same file in SQLite's own dialect so that expected values can be read
// directly.
class Catalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        // The copy has to exist before either connection opens it.
        DemoData::CopySmallDemoDatabase(folder_.Path(), "Shop");
        db_ = Connection::Open(DemoData::DemoConnectionString(folder_.Path(), "Shop"));
        // This is the same connection string as db_, with ";Dialect=SQLite" added, so both
        // connections see the same rows, including uncommitted ones only after a commit.
        native_ = Connection::Open(DemoData::DemoConnectionString(folder_.Path(), "Shop") +
                                   ";Dialect=SQLite");
    }

    //! The box work table the host creates for the box windows, with one line.
    void CreateBoxWorkTable() {
        std::string sizes;
        // Builds ", S1 int, S2 int, …, S10 int", one column for each of the ten size slots.
        for (int k = 1; k <= 10; ++k) sizes += ", S" + std::to_string(k) + " int";
        // Only BoxNo, Goods_No, ColorID, Long, S1 and Quantity are filled. Goods_Name, Color, S2
        // to S10 stay NULL.
        db_->Execute("CREATE TABLE " + WorkTable +
                     " (BoxNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), "
                     "ColorID varchar(10), Color varchar(20), Long varchar(10)" +
                     sizes +
                     ", Quantity int)\n"
                     "INSERT INTO " +
                     WorkTable +
                     " (BoxNo, Goods_No, ColorID, Long, S1, Quantity) "
                     "VALUES ('B0001', 'G001', '01', '0', 2, 2)");
    }

    // Runs a statement on the native connection and returns its first value, or "<no rows>" if
    // there is none.
    std::string Native(const std::string& sql) { return Scalar(*native_, sql); }

    // Declared before the two connections, so it is destroyed after them. The connections close
    // before the folder is removed.
    ServerFolder folder_;
    std::shared_ptr<Connection> db_, native_;
};

// Sorts whole rows as strings, so "10" sorts before "2". It is used where the SQL has no ORDER BY
// and only the set of rows is compared.
Grid Sorted(Grid g) {
    std::sort(g.begin(), g.end());
    return g;
}

// Keeps the listed column indexes in the order they are given. For example, keep {0, 2} on {a, b,
// c} gives {a, c}. row.at throws std::out_of_range for an index past the row's width.
Grid Columns(const Grid& g, std::initializer_list<std::size_t> keep) {
    Grid out;
    for (const auto& row : g) {
        std::vector<std::string> r;
        for (std::size_t c : keep) r.push_back(row.at(c));
        out.push_back(std::move(r));
    }
    return out;
}

// ---- look-ups and checks ------------------------------------------------------------------------

struct QueryCase {
    // Becomes the test-name suffix through the name generator at INSTANTIATE_TEST_SUITE_P, so it
    // must be a valid gtest identifier and unique among the cases.
    const char* id;
    // Sent unchanged through db_, so the dialect's bracketed names, IF … ELSE batches and \r\n
    // line breaks are all exercised as written.
    const char* sql;
    Grid expected;  //!< the leading columns of every row, in order
};

// Gives each parameterised case a fresh Catalogue setup, meaning its own folder and its own copy
// of the demo database.
class CatalogueQuery : public Catalogue, public ::testing::WithParamInterface<QueryCase> {};

// Checks the row count first, so the loop can index expected rows safely. Then only the first
// want.size() columns of each row are compared, so extra columns such as Caption or SoftExplain
// are ignored.
TEST_P(CatalogueQuery, GivesTheDemoDatabasesRows) {
    const Grid rows = Rows(*db_, GetParam().sql);
    ASSERT_EQ(rows.size(), GetParam().expected.size()) << GetParam().sql;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& want = GetParam().expected[r];
        EXPECT_EQ(std::vector<std::string>(rows[r].begin(),
                                           rows[r].begin() + static_cast<long>(want.size())),
                  want)
            << GetParam().id << " row " << r;
    }
}

// An empty expected grid means the statement must return no rows at all. Rows are compared in the
// order they come back, which is why cases with more than one row use ORDER BY or a single fixed
// set.
const QueryCase QueryCases[] = {
    {"TableExists",
     "SELECT * FROM SysObjects WHERE ID=Object_ID('[Orders]')  AND "
     "ObjectProperty(ID,'IsUserTable')=1",
     {{"Orders"}}},
    {"NoSuchTable",
     "SELECT * FROM SysObjects WHERE ID=Object_ID('[OldBill]')  AND "
     "ObjectProperty(ID,'IsUserTable')=1",
     {}},
    {"GoodsColor",
     "SELECT ColorID  FROM GoodsColor  WHERE Goods_No = 'G001'     AND ColorID = '01'",
     {{"01"}}},
    {"GoodsLong",
     "SELECT Long  FROM GoodsLong  WHERE Goods_No = 'G001'     AND Long = '0'",
     {{"0"}}},
    {"GoodsSize",
     "SELECT Size  FROM vGoodsSize WHERE Goods_No = 'G001'     AND Size = 'M'",
     {{"M"}}},
    {"GoodsExists", "SELECT Goods_No FROM Goods WHERE Goods_No='G001'", {{"G001"}}},
    {"AllBrands",
     "IF Exists (SELECT * FROM RightBrand WHERE UserNo='001' AND Brand='全部') SELECT Goods_No  "
     "FROM Goods  WHERE "
     "Goods_No='G001' ELSE  SELECT B.Goods_No  FROM RightBrand A INNER JOIN Goods B ON "
     "A.Brand=B.Brand  WHERE "
     "UserNo='001' AND Goods_No='G001'",
     {{"G001"}}},
    {"BrandNotAllowed",
     "IF Exists (SELECT * FROM RightBrand WHERE UserNo='002' AND Brand='全部') SELECT Goods_No  "
     "FROM Goods  WHERE "
     "Goods_No='G005' ELSE  SELECT B.Goods_No  FROM RightBrand A INNER JOIN Goods B ON "
     "A.Brand=B.Brand  WHERE "
     "UserNo='002' AND Goods_No='G005'",
     {}},
    {"BrandAllowed",
     "IF Exists (SELECT * FROM RightBrand WHERE UserNo='002' AND Brand='全部') SELECT Goods_No  "
     "FROM Goods  WHERE "
     "Goods_No='G001' ELSE  SELECT B.Goods_No  FROM RightBrand A INNER JOIN Goods B ON "
     "A.Brand=B.Brand  WHERE "
     "UserNo='002' AND Goods_No='G001'",
     {{"G001"}}},
    {"SizeOfField",
     "SELECT Size  FROM vGoodsSize  WHERE Goods_No = 'G001'     AND FieldName = 'S1'",
     {{"M"}}},
    {"FieldOfSize",
     "SELECT FieldName  FROM vGoodsSize  WHERE Goods_No = 'G001'     AND Size = 'M'",
     {{"S1"}}},
    {"GoodsName", "SELECT [Goods_Name]  FROM Goods  WHERE Goods_No = 'G001' ", {{"男士纯棉衬衫"}}},
    {"GoodsColorName",
     "SELECT [Color]  FROM vGoodsColor  WHERE Goods_No = 'G001'     AND ColorID = '01' ",
     {{"黑色"}}},
    {"ColorName", "SELECT [Color]  FROM DictColor  WHERE ColorID = '01' ", {{"黑色"}}},
    {"HighestBillNumber",
     "SELECT MAX(OrderID) FROM [Orders] WHERE OrderID LIKE 'A01%'",
     {{"A01000007"}}},
    {"SizeTitles",
     "SELECT Size,FieldName FROM vGoodsSize WHERE Goods_No='G001' ORDER BY DisplayIndex",
     {{"M", "S1"}, {"L", "S2"}, {"XL", "S3"}, {"XXL", "S4"}, {"XXXL", "S5"}}},
    {"GoodsSearch",
     "SELECT Goods_No, Goods_Name, HelpRemember\r\n FROM vGoods\r\n WHERE Goods_No LIKE "
     "'%G001%'\r\n"
     "     OR Goods_Name LIKE 'G001%'\r\n     OR HelpRemember LIKE 'G001%'\r\n ORDER BY "
     "Goods_No\r\n",
     {{"G001", "男士纯棉衬衫", "NSCMCS"}}},
    {"SearchByMemoryCode",
     "SELECT Goods_No, Goods_Name, HelpRemember\r\n FROM vGoods\r\n WHERE Goods_No LIKE "
     "'%nscm%'\r\n"
     "     OR Goods_Name LIKE 'nscm%'\r\n     OR HelpRemember LIKE 'nscm%'\r\n ORDER BY "
     "Goods_No\r\n",
     {{"G001"}}},
    {"BoxRegister", "SELECT * FROM Boxes WHERE (BoxNo = 'B0001')", {{"B0001", "11"}}},
    {"NoReceipt",
     "SELECT B.ReceiptMode\r\n FROM BoxBill A INNER JOIN PuReceipt B ON A.AccBillNo = "
     "B.PuReceiptID\r\n"
     " WHERE A.AccBillType = '厂家收货单'\r\n     AND A.BoxNo = 'B0001'\r\n     AND B.Posted = "
     "1\r\n     AND B.Type = 1\r\n",
     {}},
    {"PostedReceipt",
     "SELECT B.ReceiptMode\r\n FROM BoxBill A INNER JOIN PuReceipt B ON A.AccBillNo = "
     "B.PuReceiptID\r\n"
     " WHERE A.AccBillType = '厂家收货单'\r\n     AND A.BoxNo = 'B0031'\r\n     AND B.Posted = "
     "1\r\n     AND B.Type = 1\r\n",
     {{"整箱返修"}}},
    {"NoExchange", "SELECT [BoxNo2] FROM [CustBoxExchange] WHERE BoxNo2='B0001'", {}},
    {"Exchange", "SELECT [BoxNo2] FROM [CustBoxExchange] WHERE BoxNo2='B0011'", {{"B0011"}}},
    {"SizeTitlesOfTheLine",
     "SELECT Size,FieldName,DisplayIndex FROM vGoodsSize A  WHERE Goods_No='G001' ORDER BY "
     "DisplayIndex",
     {{"M", "S1"}, {"L", "S2"}, {"XL", "S3"}, {"XXL", "S4"}, {"XXXL", "S5"}}},
    {"Balance", "SELECT [Balance] FROM [CreditAudit] WHERE Customer_ID='C001'", {{"50000"}}},
    {"LastSettlement",
     "SELECT SaveDate\r\n FROM HReceivable\r\n WHERE Customer_ID='C001'\r\n ORDER BY SaveDate "
     "DESC\r\n",
     {{"2024-01-31"}, {"2023-12-31"}}},
    {"OpenDeliveries",
     "SELECT SUM(B.UnitPrice * B.Quantity) AS Amount\r\n FROM Delivery A INNER JOIN DeliveryGoods "
     "B ON A.DeliveryID = "
     "B.DeliveryID\r\n WHERE A.Delivery_Date > '2024-01-31'\r\n     AND A.Delivery_Date <= "
     "'2024-03-01'\r\n"
     "     AND A.Type IN (1, 2)\r\n     AND A.Posted = 0\r\n     AND A.Customer_ID = 'C001'\r\n",
     {{"12345"}}},
    {"ColourOfACollectedBox",
     "SELECT [Goods_No] FROM GoodsColor WHERE [Goods_No] ='G001' AND [ColorId] ='01'",
     {{"G001"}}},
    {"LengthOfACollectedBox",
     "SELECT [Goods_No] FROM GoodsLong WHERE [Goods_No] ='G001' AND [Long] ='0'",
     {{"G001"}}},
    {"BoxValidation", "SELECT * FROM Boxes WHERE BoxNo = 'B0001'", {{"B0001", "11"}}},
    {"QuoteDoubled", "SELECT * FROM Boxes WHERE BoxNo = 'B''01'", {{"B'01", "11"}}},
    {"Barcode",
     "SELECT *\r\n FROM BarCode\r\n WHERE BarCode = '1234567890123'\r\n",
     {{"1234567890123", "G001", "01", "0", "M"}}},
    {"Label",
     "SELECT * FROM GoodsLabel WHERE (LabelNo = 'L0001')",
     {{"L0001", "G001", "01", "0", "M"}}},
    {"ReceiptOccupation",
     "SELECT [LabelNo] FROM [GoodsLabelBill] WHERE LabelNo='L0001' AND [AccBillNo]='A01000005' AND "
     "[AccBillType]='厂家收货单'",
     {{"L0001"}}},
    {"NoFactoryReturn",
     "  SELECT DATEDIFF(day, B.Back_Date,'2024-03-01') - BG.RepairDays AS Days, BG.RepairDays FROM "
     "GoodsLabel L LEFT "
     "OUTER JOIN ScBackfactory B ON B.BackID = L.FBackID      LEFT OUTER JOIN ScBackfactoryGoods "
     "BG ON BG.BackID = "
     "B.BackID AND BG.Goods_No = L.Goods_No WHERE (L.LabelNo = 'L0001')",
     {{"NULL", "NULL"}}},
    {"RepairPeriodOver",
     "  SELECT DATEDIFF(day, B.Back_Date,'2024-03-01') - BG.RepairDays AS Days, BG.RepairDays FROM "
     "GoodsLabel L LEFT "
     "OUTER JOIN ScBackfactory B ON B.BackID = L.FBackID      LEFT OUTER JOIN ScBackfactoryGoods "
     "BG ON BG.BackID = "
     "B.BackID AND BG.Goods_No = L.Goods_No WHERE (L.LabelNo = 'L0032')",
     {{"10", "30"}}},
    {"WithinThePeriod",
     "  SELECT DATEDIFF(day, B.Back_Date,'2024-03-01') - BG.RepairDays AS Days, BG.RepairDays FROM "
     "GoodsLabel L LEFT "
     "OUTER JOIN ScBackfactory B ON B.BackID = L.FBackID      LEFT OUTER JOIN ScBackfactoryGoods "
     "BG ON BG.BackID = "
     "B.BackID AND BG.Goods_No = L.Goods_No WHERE (L.LabelNo = 'L0034')",
     {{"-20", "30"}}},
    {"LabelLine",
     "SELECT B.LabelNo, B.Goods_No, G.Goods_name, B.ColorID, GC.Color, B.Long, [Size], B.Quantity "
     "FROM GoodsLabel B "
     "INNER JOIN Goods G ON B.Goods_No = G.Goods_no      INNER JOIN vGoodsColor GC ON G.Goods_no = "
     "GC.Goods_No  AND "
     "B.ColorID = GC.ColorID WHERE (B.LabelNo = 'L0001')",
     {{"L0001", "G001", "男士纯棉衬衫", "01", "黑色", "0", "M", "1"}}},
    {"SizeClass",
     "SELECT [Size_Class] FROM [DictSize] WHERE Size_Class='A'",
     {{"A"}, {"A"}, {"A"}, {"A"}, {"A"}}},
    {"UpgradeLevel", "SELECT MAX(UpDateID) AS UpDateID FROM UpDateLog", {{"5"}}},
    {"InitialisationGroups",
     "SELECT ID, ParentID, Depth, Caption, IsVisible, CONVERT(Varchar(1000), SoftExplain) AS "
     "SoftExplain FROM "
     "InitTable  WHERE isVisible = 1  ORDER BY ParentID,ID",
     {{"1", "0"},
      {"4", "0"},
      {"8", "0"},
      {"9", "0"},
      {"10", "0"},
      {"11", "0"},
      {"15", "0"},
      {"2", "1"},
      {"5", "1"},
      {"3", "4"},
      {"6", "4"},
      {"7", "4"},
      {"13", "4"},
      {"14", "9"},
      {"16", "14"}}},
    {"PriceBatchTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'PB#%' AND OBJECTPROPERTY(id, N'IsUserTable') = "
     "1",
     {{"PB#1"}}},
    {"PriceTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'P#%' AND OBJECTPROPERTY(id, N'IsUserTable') = "
     "1",
     {}},
    {"WareHistoryTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'HStock#%' AND OBJECTPROPERTY(id, "
     "N'IsUserTable') = 1",
     {{"HStock#202312"}}},
    {"CompanyCostTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'GsCost#%' AND OBJECTPROPERTY(id, "
     "N'IsUserTable') = 1",
     {}},
    {"AdjustTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'RG#%' AND OBJECTPROPERTY(id, N'IsUserTable') = "
     "1",
     {}},
    {"DiscountTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'MD#%' AND OBJECTPROPERTY(id, N'IsUserTable') = "
     "1",
     {}},
    {"PromoConditionTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'SPromoCondition#%' AND OBJECTPROPERTY(id, "
     "N'IsUserTable') = 1",
     {}},
    {"PromoContentTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'SPromoContent#%' AND OBJECTPROPERTY(id, "
     "N'IsUserTable') = 1",
     {}},
    {"ShopHistoryTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'HCStock#%' AND OBJECTPROPERTY(id, "
     "N'IsUserTable') = 1",
     {}},
    {"CostTables",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'Cost#%' AND OBJECTPROPERTY(id, N'IsUserTable') "
     "= 1",
     {}},
    {"GoodsCondition",
     "SELECT Goods_No FROM Goods WHERE 1 = 1 AND Goods_No IN (                 SELECT Goods_No     "
     "             FROM "
     "[OrderGoods]                  WHERE OrderID = 'A01000005') ORDER BY Goods_No",
     {{"G001"}, {"G003"}, {"G005"}}},
    {"TitleSizes",
     "SELECT FieldName, Size FROM vGoodsSize WHERE Goods_No = 'G001' ORDER BY DisplayIndex",
     {{"S1", "M"}, {"S2", "L"}, {"S3", "XL"}, {"S4", "XXL"}, {"S5", "XXXL"}}},
};

// The lambda names each instance after its id, for example
// Statements/CatalogueQuery.TableExists/….
INSTANTIATE_TEST_SUITE_P(Statements, CatalogueQuery, ::testing::ValuesIn(QueryCases),
                         [](const auto& info) { return std::string(info.param.id); });

TEST_F(Catalogue, ServerDateAndCustomerAbbreviation) {
    // The alias form "SysDate = GetDate()" must come back as a field named SysDate holding a
    // date-typed value, not text.
    auto rs = db_->Execute("SELECT SysDate = GetDate()");
    ASSERT_TRUE(rs->Fields()["SysDate"].GetValue().IsDate());
    // The dialect's spelling, with brackets and a trailing blank, must give the same value as the
    // plain native query.
    EXPECT_EQ(Scalar(*db_, "SELECT [Abbrev]  FROM Customer  WHERE Customer_ID='C001' "),
              Native("SELECT Abbrev FROM Customer WHERE Customer_ID = 'C001'"));
}

TEST_F(Catalogue, GoodsSearchWithoutText) {
    // Without a WHERE, vGoods must yield one row per Goods row. ORDER BY Goods_No puts G001 first.
    const Grid all =
        Rows(*db_,
             "SELECT Goods_No, Goods_Name, HelpRemember\r\n FROM vGoods\r\n ORDER BY Goods_No\r\n");
    EXPECT_EQ(std::to_string(all.size()), Native("SELECT COUNT(*) FROM Goods"));
    EXPECT_EQ(all.front().at(0), "G001");
}

TEST_F(Catalogue, ProcedureCommands) {
    // Parameters are set by name before Execute, and output values are read from the same
    // collection afterwards.
    Command size;
    size.SetActiveConnection(db_);
    size.SetCommandType(CommandType::StoredProc);
    size.SetCommandText("GetSizeCount");
    // @SizeCount is given a value even though it is read back as an output. After Execute it
    // should hold 10.
    size.Parameters()["@SizeCount"].value = Value(0);
    size.Parameters()["@Posted"].value = Value(1);
    size.Execute();
    EXPECT_EQ(size.Parameters()["@SizeCount"].value.Text(), "10");

    Command goods;
    goods.SetActiveConnection(db_);
    goods.SetCommandType(CommandType::StoredProc);
    goods.SetCommandText("p_GetGoodsSizeCount");
    goods.Parameters()["@Goods_No"].value = Value("G001");
    // An empty @GoodsTable is passed, and the expected count of 5 comes from G001's size class
    // using S1 to S5.
    goods.Parameters()["@GoodsTable"].value = Value("");
    goods.Execute();
    EXPECT_EQ(goods.Parameters()["@SizeCount"].value.Text(), "5") << "class B uses S1 to S5";

    // @IsSet 0 reads the option named @Name into @Data, and 1 stores @Data under that name. The
    // lambda returns @Data as it stands after the call.
    auto option = [&](int isSet, const char* name, const char* data) {
        Command c;
        c.SetActiveConnection(db_);
        c.SetCommandType(CommandType::StoredProc);
        c.SetCommandText("p_SetAndGet_Options");
        c.Parameters()["@IsSet"].value = Value(isSet);
        c.Parameters()["@Name"].value = Value(name);
        c.Parameters()["@Data"].value = Value(data);
        c.Execute();
        return c.Parameters()["@Data"].value.Text();
    };
    // Reads an option that the copy already holds.
    EXPECT_EQ(option(0, "AllowEmptyStatusByWareReceive", ""), "0");
    // Writes the value; the read that follows checks that it was stored rather than just echoed
    // back.
    option(1, "BarcodeStartNum", "3");
    EXPECT_EQ(option(0, "BarcodeStartNum", ""), "3");
}

// ---- box windows --------------------------------------------------------------------------------

TEST_F(Catalogue, BoxWorkTable) {
    CreateBoxWorkTable();
    // The same one-row table is read three ways: SELECT *, an aggregate, and a query with \r\n
    // breaks. Each must see the single B0001 line.
    EXPECT_EQ(Rows(*db_, "SELECT * FROM " + WorkTable).size(), 1u);
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(DISTINCT BoxNo) FROM " + WorkTable), "1");
    EXPECT_EQ(Rows(*db_, "SELECT *\r\n FROM " + WorkTable + "\r\n").size(), 1u);
    auto rs = db_->Execute("SELECT * FROM " + WorkTable);
    // The field's base table must be the ## work table itself, not an empty or internal name, so
    // that edits to the record set can be written back to it.
    EXPECT_EQ(rs->Fields()["BoxNo"].BaseTableName(), WorkTable)
        << "the record set writes back to the work table";
}

TEST_F(Catalogue, WholeBoxLines) {
    // Quantity is worked out per line as ISNULL(S1,0)+ISNULL(S2,0). For example, colour 01 gives
    // 2+3=5, colour 02 gives 0+4=4, and G003 with both sizes NULL gives 0.
    const Grid lines = Rows(*db_,
                            "SELECT B.BoxNo, B.Goods_No, G.Goods_name, B.ColorID, GC.Color, "
                            "B.Long,S1,S2 , (ISNULL(S1,0)+ISNULL(S2,0)) "
                            "AS Quantity FROM BoxDetail B INNER JOIN Goods G ON B.Goods_No = "
                            "G.Goods_no                  INNER JOIN "
                            "vGoodsColor GC ON G.Goods_no = GC.Goods_No AND B.ColorID = GC.ColorID "
                            "WHERE (B.BoxNo = 'B0001')");
    // Sorting is needed because the SQL has no ORDER BY. Columns 2 and 4 are the names and are
    // left out, while NULL S1 and S2 values stay as "NULL".
    EXPECT_EQ(Sorted(Columns(lines, {0, 1, 3, 5, 6, 7, 8})),
              (Grid{{"B0001", "G001", "01", "0", "2", "3", "5"},
                    {"B0001", "G001", "02", "0", "NULL", "4", "4"},
                    {"B0001", "G003", "04", "0", "NULL", "NULL", "0"}}));
    const Grid collected = Rows(*db_,
                                "SELECT BoxNo, Goods_No, ColorID, Long ,S1,S2\r\n FROM "
                                "BoxDetail\r\n WHERE BoxNo = 'B0001'\r\n");
    // The plain read of BoxDetail must give the same three lines as the joined query, so no line
    // is lost in the join to Goods and vGoodsColor.
    EXPECT_EQ(collected.size(), 3u);
}

// ---- goods-label conversion ---------------------------------------------------------------------

TEST_F(Catalogue, LabelConversion) {
    db_->Execute("CREATE TABLE " + WorkTable +
                 " (CartonMark varchar(20), LabelNo varchar(20), Goods_No varchar(20), "
                 "Goods_Name varchar(50), ColorID varchar(10), Color varchar(20), Long "
                 "varchar(10), Size varchar(10), "
                 "Quantity int)");
    // L0001 is copied twice and L0031 once, so the table holds three lines with identical L0001
    // rows. The later GROUP BY merges those two.
    for (const char* label : {"L0001", "L0001", "L0031"})
        db_->Execute("INSERT INTO " + WorkTable +
                     " SELECT '', B.LabelNo, B.Goods_No, G.Goods_Name, B.ColorID, "
                     "GC.Color, B.Long, B.Size, B.Quantity FROM GoodsLabel B INNER JOIN Goods G ON "
                     "B.Goods_No = "
                     "G.Goods_No INNER JOIN vGoodsColor GC ON GC.Goods_No = B.Goods_No AND "
                     "GC.ColorID = B.ColorID "
                     "WHERE B.LabelNo = '" +
                     std::string(label) + "'");
    EXPECT_EQ(Rows(*db_, "SELECT * FROM " + WorkTable).size(), 3u);

    // One ALTER adds two columns at once, in the dialect's comma form.
    db_->Execute("ALTER TABLE " + WorkTable + " ADD  S1 int, S2 int");
    // Each pass copies Quantity into S1 or S2 only where the label's Size maps to that field in
    // DictSize, so an M label fills S1 and an L label fills S2.
    for (const char* k : {"1", "2"})
        db_->Execute(" Update " + WorkTable + " SET S" + k + " = Quantity FROM " + WorkTable +
                     " L INNER JOIN Goods G ON L.Goods_No = G.Goods_no INNER JOIN DictSize S ON "
                     "G.Size_class = "
                     "S.Size_Class AND L.[Size] = S.[Size] WHERE (S.FieldName = 'S" +
                     k + "')");
    // SELECT INTO creates a second global temp table. Its columns come out as the eight grouped
    // columns, then Quantity, S1, S2, which is the work table's own order, so the INSERT … SELECT
    // * below lines up.
    db_->Execute(
        "SELECT CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long, Size     , "
        "SUM(Quantity) AS "
        "Quantity,SUM(ISNULL(S1,0)) AS S1,SUM(ISNULL(S2,0)) AS S2 INTO ##A1B2C3D4E5 FROM " +
        WorkTable +
        " GROUP BY CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long, Size ORDER BY "
        "CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long");
    // The work table is emptied and refilled from the grouped copy, so the rows are replaced while
    // the table keeps its name and columns.
    db_->Execute("TRUNCATE TABLE " + WorkTable);
    db_->Execute("INSERT INTO " + WorkTable + " SELECT * FROM ##A1B2C3D4E5");
    // The drop goes through the p_DropTable procedure, called without EXEC. The next two checks
    // show that the table is gone from the catalogue and can no longer be queried.
    db_->Execute("p_DropTable '##A1B2C3D4E5'");

    // Columns 1, 4, 6, 7, 8, 9, 10 are LabelNo, ColorID, Long, Size, Quantity, S1 and S2. The two
    // L0001 rows add up to Quantity 2 and S1 2, while L0031 (size L) gives S2 1.
    EXPECT_EQ(
        Columns(Rows(*db_, "SELECT * FROM " + WorkTable + " ORDER BY LabelNo"),
                {1, 4, 6, 7, 8, 9, 10}),
        (Grid{{"L0001", "01", "0", "M", "2", "2", "0"}, {"L0031", "01", "1", "L", "1", "0", "1"}}));
    EXPECT_EQ(
        Scalar(*db_,
               "SELECT COUNT(*) FROM SysObjects WHERE ID = Object_ID('tempdb..##A1B2C3D4E5')"),
        "0");
    EXPECT_THROW(db_->Execute("SELECT * FROM ##A1B2C3D4E5"), LumoError);
}

// ---- imports ------------------------------------------------------------------------------------

TEST_F(Catalogue, DictionaryInsertsOnlyWhatIsMissing) {
    // Each guarded insert runs twice; the IF NOT Exists guard must stop the second one.
    for (int run = 0; run < 2; ++run) {
        db_->Execute(
            "IF NOT Exists(SELECT * FROM [DictMUnit] WHERE [MUnit]='cm')   INSERT INTO "
            "[DictMUnit](MUnit) VALUES('cm')");
        db_->Execute(
            "IF NOT Exists(SELECT * FROM [DictPart] WHERE [Part]='Collar')   INSERT INTO "
            "[DictPart](Part) VALUES('Collar')");
    }
    // Whether 'CM ' is taken as a match for 'cm' or inserted as a separate value, exactly one row
    // equal to 'cm' must remain.
    db_->Execute(
        "IF NOT Exists(SELECT * FROM [DictMUnit] WHERE [MUnit]='CM ')   INSERT INTO "
        "[DictMUnit](MUnit) VALUES('CM ')");
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM DictMUnit WHERE MUnit = 'cm'"), "1");
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM DictPart WHERE Part = 'Collar'"), "1");
}

// ---- counteract ---------------------------------------------------------------------------------

TEST_F(Catalogue, CounteractStatementsMakeTheNegativeBill) {
    // The goods control's choice: G001 and G003 of the bill.
    db_->Execute(
        "SELECT Goods_No INTO ##E5F6A7B8C9 FROM OrderGoods WHERE OrderID = 'A01000005' AND "
        "Goods_No <> 'G005'");
    // The count is taken on the native connection before the transaction starts, so the detail-row
    // growth can be checked afterwards.
    const std::string before = Native("SELECT COUNT(*) FROM OrderDetail");
    db_->BeginTrans();
    // The highest existing number is A01000007, so the new bill gets A01000008.
    EXPECT_EQ(Scalar(*db_, "SELECT MAX(OrderID) FROM [Orders] WHERE OrderID LIKE 'A01%'"),
              "A01000007");
    // The order of steps matters. Each source table is copied into a ## table, the copies are
    // changed (operator, negated sizes and CartonQt, new numbers), and only then inserted back.
    // Quantity is recomputed last from the inserted details.
    for (const char* sql :
         {"SELECT *  INTO [##A1B2C3D4E5] FROM [Orders] WHERE OrderID = 'A01000005'",
          "UPDATE [##A1B2C3D4E5] SET Operator = '001'",
          "SELECT IDENTITY(int,1,1) AS NEWID,B.*  INTO [##B2C3D4E5F6] FROM [Orders] A INNER JOIN "
          "[OrderGoods] B"
          "          ON A.[OrderID] = B.[OrderID]     INNER JOIN [##E5F6A7B8C9] C ON B.Goods_No = "
          "C.Goods_No WHERE "
          "A.OrderID = 'A01000005'",
          "SELECT A.[OrderGoodsID],NEWID,ColorID,Long,-1*ISNULL(S1,0) AS S1,-1*ISNULL(S2,0) AS S2 "
          "INTO "
          "[##C3D4E5F6A7] FROM [##B2C3D4E5F6] A INNER JOIN [OrderDetail] B         ON "
          "A.[OrderGoodsID] = "
          "B.[OrderGoodsID] WHERE A.[OrderID] = 'A01000005'",
          "SELECT B.*  INTO [##D4E5F6A7B8] FROM [Orders] A INNER JOIN [OrderPmDetail] B          "
          "ON A.[OrderID] = "
          "B.[OrderID]     INNER JOIN [##E5F6A7B8C9] C ON B.Goods_No = C.Goods_No WHERE A.OrderID "
          "= 'A01000005'",
          "UPDATE [##D4E5F6A7B8] SET CartonQt = - CartonQt",
          "UPDATE ##A1B2C3D4E5 SET OrderID = 'A01000008'",
          "UPDATE ##B2C3D4E5F6     SET OrderID = 'A01000008'        ,OrderGoodsID = 'A01000008' + "
          "REPLACE(STR(NEWID,3),' ','0')",
          "UPDATE ##C3D4E5F6A7     SET OrderGoodsID = 'A01000008' + REPLACE(STR(NEWID,3),' ','0')",
          "UPDATE ##D4E5F6A7B8 SET OrderID = 'A01000008'",
          "INSERT INTO [Orders] SELECT * FROM [##A1B2C3D4E5]",
          "ALTER TABLE [##B2C3D4E5F6] DROP COLUMN NEWID",
          "INSERT INTO [OrderGoods] SELECT * FROM [##B2C3D4E5F6]",
          "INSERT INTO [OrderDetail]     (OrderGoodsID,ColorID,Long,S1,S2) SELECT "
          "OrderGoodsID,ColorID,Long,S1,S2 "
          "FROM [##C3D4E5F6A7]",
          "INSERT INTO [OrderPmDetail] SELECT * FROM [##D4E5F6A7B8]",
          "UPDATE [OrderGoods] SET Quantity=B.Qt     FROM [OrderGoods] A INNER JOIN (             "
          "SELECT "
          "A.[OrderGoodsID],SUM((ISNULL(S1,0)+ISNULL(S2,0))) AS Qt                 FROM "
          "[OrderGoods] A INNER JOIN "
          "[OrderDetail] B ON A.OrderGoodsID = B.OrderGoodsID                 WHERE A.OrderID = "
          "'A01000008'       "
          "          GROUP BY A.[OrderGoodsID]           ) B ON A.[OrderGoodsID] = "
          "B.[OrderGoodsID]",
          "UPDATE [Orders]     SET Posted = 0, PostUser = NULL, PostedDate = NULL, Remark = "
          "'冲减单据[A01000005]' "
          "WHERE [OrderID] = 'A01000008'"})
        db_->Execute(sql);
    // Every copy and insert commits as one unit. FailedCounteractLeavesTheBillsAsTheyWere covers
    // the rollback side.
    db_->CommitTrans();
    // Only three of the five ## tables are dropped. ##D4E5F6A7B8 and the goods choice stay, and
    // the last check relies on that.
    for (const char* sql :
         {"p_DropTable ##A1B2C3D4E5", "p_DropTable ##B2C3D4E5F6", "p_DropTable ##C3D4E5F6A7"})
        db_->Execute(sql);

    // Read natively, so Posted shows as the native text "False" and the cleared PostUser shows as
    // "NULL".
    EXPECT_EQ(Rows(*native_,
                   "SELECT OrderID, Operator, Posted, PostUser, Remark, Customer_ID FROM Orders "
                   "WHERE OrderID = 'A01000008'"),
              (Grid{{"A01000008", "001", "False", "NULL", "冲减单据[A01000005]", "C001"}}));
    // OrderGoodsID is 'A01000008' plus REPLACE(STR(NEWID,3),' ','0'). NEWID 1 gives "  1", which
    // becomes "001". G001's quantity is (-3-2)+(0-4) = -9, and G003's is 0.
    EXPECT_EQ(Rows(*native_,
                   "SELECT OrderGoodsID, Goods_No, Quantity FROM OrderGoods WHERE OrderID = "
                   "'A01000008' ORDER BY 1"),
              (Grid{{"A01000008001", "G001", "-9"}, {"A01000008002", "G003", "0"}}));
    // S3 is NULL because the insert into OrderDetail lists only OrderGoodsID, ColorID, Long, S1
    // and S2. The NULL source sizes became 0 through -1*ISNULL(…,0).
    EXPECT_EQ(Rows(*native_,
                   "SELECT OrderGoodsID, ColorID, Long, S1, S2, S3 FROM OrderDetail WHERE "
                   "OrderGoodsID LIKE 'A01000008%' ORDER BY 1, 2"),
              (Grid{{"A01000008001", "01", "0", "-3", "-2", "NULL"},
                    {"A01000008001", "02", "0", "0", "-4", "NULL"},
                    {"A01000008002", "04", "0", "0", "0", "NULL"}}));
    // Three detail rows were added: two for G001 and one for G003.
    EXPECT_EQ(std::stoi(Native("SELECT COUNT(*) FROM OrderDetail")), std::stoi(before) + 3);
    // CartonQt was negated, so no row of the new bill may stay positive.
    EXPECT_EQ(
        Native("SELECT COUNT(*) FROM OrderPmDetail WHERE OrderID = 'A01000008' AND CartonQt > 0"),
        "0");
    EXPECT_EQ(Native("SELECT COUNT(*) FROM OrderPmDetail WHERE OrderID = 'A01000008'"),
              Native("SELECT COUNT(*) FROM OrderPmDetail WHERE OrderID = 'A01000005' AND Goods_No "
                     "<> 'G005'"));
    EXPECT_THROW(db_->Execute("SELECT * FROM ##B2C3D4E5F6"), LumoError) << "dropped";
    // The 0u + stoul makes both sides unsigned for the comparison. The table is still readable
    // because it was not in the drop list.
    EXPECT_EQ(Rows(*db_, "SELECT * FROM ##D4E5F6A7B8").size(),
              0u + std::stoul(Native("SELECT COUNT(*) FROM OrderPmDetail WHERE OrderID = "
                                     "'A01000005' AND Goods_No <> 'G005'")))
        << "PmDetailTemp stays until the connection closes";
}

TEST_F(Catalogue, FailedCounteractLeavesTheBillsAsTheyWere) {
    const std::string orders = Native("SELECT COUNT(*) FROM Orders");
    db_->BeginTrans();
    // The header row is copied and renumbered, but ##B2C3D4E5F6 is never created in this test.
    db_->Execute("SELECT *  INTO [##A1B2C3D4E5] FROM [Orders] WHERE OrderID = 'A01000005'");
    db_->Execute("UPDATE ##A1B2C3D4E5 SET OrderID = 'A01000008'");
    db_->Execute("INSERT INTO [Orders] SELECT * FROM [##A1B2C3D4E5]");
    // Inserting from the missing temp table throws, just as a real step failing halfway through
    // would.
    EXPECT_THROW(db_->Execute("INSERT INTO [OrderGoods] SELECT * FROM [##B2C3D4E5F6]"), LumoError);
    // The rollback must also remove the header row already inserted into Orders. The next check
    // compares Orders with the count taken before the transaction.
    db_->RollbackTrans();
    // The temp table is dropped after the rollback and must still exist to be dropped.
    db_->Execute("p_DropTable ##A1B2C3D4E5");
    EXPECT_EQ(Native("SELECT COUNT(*) FROM Orders"), orders);
}

// ---- maintenance --------------------------------------------------------------------------------

TEST_F(Catalogue, BackupNowAndScheduledBackup) {
    // Writing the backup inside this test's folder means it is removed together with the folder.
    const std::string file = (folder_.Path() / "x.bak").string();
    const std::string backup = "BACKUP DATABASE  [Shop] TO DISK=N'" + file +
                               "' WITH  DESCRIPTION=N'Backup by CorvaneSoft',INIT,"
                               "NOUNLOAD,NAME = N'Backup by CorvaneSoft',SKIP,STATS=10,NOFORMAT";
    db_->BeginTrans();
    db_->CommandTimeout(3000);
    // Backup is refused inside an open transaction. The rollback that follows ends the transaction
    // before the same backup is run outside it.
    EXPECT_THROW(db_->Execute(backup), LumoError)
        << "the server refuses a backup inside a transaction (3021)";
    db_->RollbackTrans();
    db_->Execute(backup);
    ASSERT_TRUE(std::filesystem::exists(file));
    // The backup file is opened directly as a SQLite database, and its Goods count must match the
    // live one.
    EXPECT_EQ(Scalar(*Connection::Open("Provider=SQLite;Data Source=" + file),
                     "SELECT COUNT(*) FROM Goods"),
              Native("SELECT COUNT(*) FROM Goods"));
    // The start date is passed as an eight-digit number. Afterwards sysjobs must hold exactly one
    // job.
    ScheduleBackup(db_, "20240301");
    EXPECT_EQ(Rows(*db_, "SELECT name FROM msdb.dbo.sysjobs"), (Grid{{"Backup by CorvaneSoft"}}));
}

TEST_F(Catalogue, Restore) {
    const std::string file = (folder_.Path() / "b.bak").string();
    db_->Execute("BACKUP DATABASE  [Shop] TO DISK=N'" + file +
                 "' WITH  DESCRIPTION=N'Backup by CorvaneSoft',INIT,"
                 "NOUNLOAD,NAME = N'Backup by CorvaneSoft',SKIP,STATS=10,NOFORMAT");
    // Goods is emptied, so a non-zero count later can only come from the restore.
    db_->Execute("DELETE FROM Goods");
    // The restore runs from a separate connection to the Master catalog, not from db_ on Shop.
    Connection::Open(folder_.ConnectionString("Master"))
        ->Execute("RESTORE DATABASE Shop FROM DISK=N'" + file + "' WITH FILE=1,REPLACE");
    EXPECT_NE(Native("SELECT COUNT(*) FROM Goods"), "0");
}

TEST_F(Catalogue, UpgradeRecordsItsLevel) {
    db_->BeginTrans();
    db_->Execute(
        "INSERT INTO UpDateLog (UpDateID,UpDateUser,UpDateDate) VALUES (7,'001',GetDate())");
    db_->Execute("p_AlterSizeCol 'ADD'");
    std::int64_t affected = 0;
    // Passing &affected asks Execute to report the rows changed. An UPDATE with no WHERE changes
    // every DictSize row, which must equal the native count.
    db_->Execute("UPDATE DictSize SET Posted=1", &affected);
    db_->CommitTrans();
    EXPECT_EQ(std::to_string(affected), Native("SELECT COUNT(*) FROM DictSize"));
    EXPECT_EQ(Scalar(*db_, "SELECT MAX(UpDateID) AS UpDateID FROM UpDateLog"), "7");
    // The first ten characters of the stored GetDate() value must match today's date as DateTime
    // formats it.
    EXPECT_EQ(Native("SELECT substr(UpDateDate, 1, 10) FROM UpDateLog WHERE UpDateID = 7"),
              DateTime::Now().DateText());
}

TEST_F(Catalogue, InitialisationClearsTheChosenGroups) {
    // Scalar returns the first column of the first row in ID order.
    EXPECT_EQ(Scalar(*db_, "SELECT * FROM InitTableAdd ORDER BY ID"), "2");
    db_->BeginTrans();
    db_->Execute("DROP TABLE [PB#1]");
    for (const char* t : {"HStock", "HCStock", "Cost", "CompanyCost"})
        db_->Execute(std::string("TRUNCATE TABLE ") + t);
    // Only posted bills are deleted first. The next two checks show that unposted ones survive
    // before TRUNCATE clears the rest.
    db_->Execute("DELETE FROM [Orders] WHERE 1 = 1 AND Posted = 1");
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Orders WHERE Posted = 1"), "0");
    EXPECT_NE(Scalar(*db_, "SELECT COUNT(*) FROM Orders"), "0");
    db_->Execute("TRUNCATE TABLE [Orders]");
    db_->Execute("DELETE FROM BillID WHERE TableName = 'Orders'");
    db_->Execute("TRUNCATE TABLE [OrderGoods]");
    // The size columns are dropped through p_AlterSizeCol before DictSize is emptied;
    // UpgradeRecordsItsLevel adds them the same way with 'ADD'.
    db_->Execute("p_AlterSizeCol 'DROP'");
    db_->Execute("TRUNCATE TABLE DictSize");
    // Every rights table is emptied before the SYSTEM user and group 001 are seeded again below.
    for (const char* t : {"Right", "RightAdd", "RightGroup", "RightWare", "RightCust", "RightBrand",
                          "GroupRight", "GroupRightAdd"})
        db_->Execute(std::string("TRUNCATE TABLE [") + t + "]");
    for (const char* sql :
         {"INSERT INTO GroupRight (GroupID, GroupName) VALUES ('001', '001')",
          "INSERT INTO GroupRightAdd (GroupID, ModuleID, AddNew, Modify, DeleteRec, ReadRec, Post, "
          "AddIn) SELECT "
          "DISTINCT '001', ModuleID, 1, 1, 1, 1, 1, 1     FROM UIModule     WHERE isVisible = 1 "
          "AND LEFT(ModuleID, 1) <> '_'",
          "INSERT INTO RightGroup (UserNo, GroupID) VALUES ('SYSTEM', '001')",
          "INSERT INTO [Right]      (UserNo, UserName, Description, Password, SuperPower, "
          "UnPosted, OverCredit, "
          "TranSet)  VALUES ('SYSTEM', 'SYSTEM', '系统管理员', '', 1, 1, 1, 1)",
          "INSERT INTO RightAdd (UserNo, ModuleID, AddNew, Modify, DeleteRec, ReadRec, Post, "
          "AddIn) SELECT DISTINCT "
          "'SYSTEM', ModuleID, 1, 1, 1, 1, 1, 1     FROM UIModule     WHERE isVisible = 1 AND "
          "LEFT(ModuleID, 1) <> '_'",
          "INSERT INTO [RightBrand] (UserNo,Brand) VALUES ('SYSTEM','全部')",
          "INSERT INTO [RightWare] (UserNo,Warehouse_No) VALUES ('SYSTEM','全部')",
          "INSERT INTO [RightCust] (UserNo,Customer_ID) VALUES ('SYSTEM','全部')"})
        db_->Execute(sql);
    db_->CommitTrans();
    EXPECT_EQ(Native("SELECT COUNT(*) FROM sqlite_master WHERE name = 'PB#1'"), "0");
    EXPECT_EQ(Native("SELECT (SELECT COUNT(*) FROM HStock) + (SELECT COUNT(*) FROM Cost) + (SELECT "
                     "COUNT(*) FROM OrderGoods)"),
              "0");
    EXPECT_EQ(Native("SELECT COUNT(*) FROM Orders"), "0");
    EXPECT_EQ(Native("SELECT COUNT(*) FROM BillID WHERE TableName = 'Orders'"), "0");
    EXPECT_EQ(Native("SELECT COUNT(*) FROM DictSize"), "0");
    EXPECT_EQ(Rows(*native_, "SELECT UserNo, Description FROM [Right]"),
              (Grid{{"SYSTEM", "系统管理员"}}));
    // RightAdd gets one row per visible module whose ID does not start with '_'.
    EXPECT_EQ(Native("SELECT COUNT(*) FROM RightAdd"), "10") << "the visible modules but _DEBUG";
    // The ESCAPE makes '_' literal. Without it, '_%' would match any non-empty ModuleID.
    EXPECT_EQ(Native("SELECT COUNT(*) FROM GroupRightAdd WHERE ModuleID LIKE '\\_%' ESCAPE '\\'"),
              "0");
}

// ---- stock views --------------------------------------------------------------------------------

TEST_F(Catalogue, StockByWarehouse) {
    const Grid rows =
        Rows(*db_,
             "SELECT A.Warehouse_No,ISNULL(C.Warehouse_Na,'') AS Warehouse_Na     "
             ",A.Goods_No,ISNULL(E.Goods_Name,'') AS "
             "Goods_Name     ,B.ColorID,ISNULL(D.Color,'') AS Color,B.Long,SUM(ISNULL(S1,0)) AS "
             "S1,SUM(ISNULL(S2,0)) AS S2 "
             "FROM Stock A INNER JOIN StockDetail B ON A.StockCode = B.StockCode             LEFT "
             "JOIN Warehouse C ON "
             "A.Warehouse_No = C.Warehouse_No             LEFT JOIN vGoodsColor D ON A.Goods_No = "
             "D.Goods_No AND B.ColorID "
             "= D.ColorID              LEFT JOIN Goods E ON A.Goods_No = E.Goods_No WHERE "
             "A.Goods_No = 'G001' GROUP BY "
             "A.Warehouse_No,C.Warehouse_Na,A.Goods_No,E.Goods_Name,B.ColorID,D.Color,B.Long");
    // The number of grouped rows must equal the native count of distinct warehouse, colour and
    // length groups for G001.
    EXPECT_EQ(std::to_string(rows.size()),
              Native("SELECT COUNT(*) FROM (SELECT 1 FROM Stock A JOIN StockDetail B ON "
                     "A.StockCode = B.StockCode "
                     "WHERE A.Goods_No = 'G001' GROUP BY A.Warehouse_No, B.ColorID, B.Long)"));
    long s1 = 0;
    // Column 7 is SUM(ISNULL(S1,0)), so it is never NULL and stol can read every row.
    for (const auto& r : rows) s1 += std::stol(r.at(7));
    EXPECT_EQ(std::to_string(s1),
              Native("SELECT IFNULL(SUM(B.S1), 0) FROM Stock A JOIN StockDetail B ON "
                     "A.StockCode = B.StockCode WHERE A.Goods_No = 'G001'"));
    EXPECT_EQ(rows.front().at(3), "男士纯棉衬衫");
}

// Builds one ## table with sales sizes (AS1, AS2) and stock sizes (BS1, BS2), then totals both per
// colour.
TEST_F(Catalogue, SalesAgainstStock) {
    // TOP 0 … INTO creates the table empty, with column types taken from DeliveryDetail and
    // renamed by the aliases.
    db_->Execute(
        "SELECT TOP 0 ColorID, Long     ,S1 AS AS1,S2 AS AS2     ,S1 AS BS1,S2 AS BS2 INTO "
        "##A1B2C3D4E5 FROM DeliveryDetail");
    // The table prefix expands to three names per pass: Check, CheckGoods, CheckDetail, and then
    // CheckL, CheckLGoods, CheckLDetail. Both passes fill only the A side.
    for (const char* t : {"Check", "CheckL"})
        db_->Execute(
            std::string(
                "INSERT INTO ##A1B2C3D4E5     (ColorID, Long                 ,AS1,AS2) SELECT "
                "C.ColorID, C.Long,S1 AS AS1,S2 AS AS2 FROM [") +
            t + "] A INNER JOIN " + t +
            "Goods B ON A.CheckID = B.CheckID                INNER JOIN " + t +
            "Detail C ON B.CheckGoodsID = C.CheckGoodsID WHERE A.Customer_ID = 'C001'     AND "
            "B.Goods_No = 'G001'");
    // The customer's stock fills only the B side, so each row has NULLs on the side it does not
    // belong to. ISNULL in the totals turns those into 0.
    db_->Execute(
        "INSERT INTO ##A1B2C3D4E5     (ColorID, Long,BS1,BS2) SELECT B.ColorID, B.Long,S1 AS "
        "BS1,S2 AS BS2 "
        "FROM CStock A INNER JOIN CStockDetail B ON A.StockCode = B.StockCode WHERE A.Customer_ID "
        "= 'C001'     "
        "AND A.Goods_No = 'G001'");
    const Grid result =
        Rows(*db_,
             "SELECT A.ColorID, B.Color, A.Long     ,SUM(ISNULL(AS1,0)) AS AS1,SUM(ISNULL(AS2,0)) "
             "AS AS2    "
             ",SUM(ISNULL(AS1,0)+ISNULL(AS2,0)) AS TotalA     ,SUM(ISNULL(BS1,0)) AS "
             "BS1,SUM(ISNULL(BS2,0)) AS BS2    "
             ",SUM(ISNULL(BS1,0)+ISNULL(BS2,0)) AS TotalB FROM ##A1B2C3D4E5 A INNER JOIN "
             "vGoodsColor B ON A.ColorID = "
             "B.ColorID WHERE B.Goods_No = 'G001' GROUP BY A.ColorID, B.Color, A.Long");
    // Columns 0 and 2 to 8 are ColorID, Long, AS1, AS2, TotalA, BS1, BS2 and TotalB, with the
    // Color name left out. Colour 01 gives TotalA 3+1 = 4 and TotalB 4+2 = 6.
    EXPECT_EQ(Sorted(Columns(result, {0, 2, 3, 4, 5, 6, 7, 8})),
              (Grid{{"01", "0", "3", "1", "4", "4", "2", "6"},
                    {"02", "0", "0", "3", "3", "0", "0", "0"},
                    {"03", "0", "0", "0", "0", "0", "1", "1"}}));
    db_->Execute("p_DropTable ##A1B2C3D4E5");
    EXPECT_THROW(db_->Execute("SELECT * FROM ##A1B2C3D4E5"), LumoError);
}

}  // namespace
}  // namespace LumoBusiness63::Testing
