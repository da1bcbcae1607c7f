// The demo schema holds every table and column that the library's statements read, with types
// that fit, and the joins of those statements find each unqualified column in one table only.
#include <sstream>

#include "DemoFixture.h"
#include "DemoSchema.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

using namespace LumoBusiness63;
using DemoData::BillFamilies;
using DemoData::BillFamily;

namespace {

class SchemaTest : public LumoTest::DemoDatabaseTest {
  protected:
    //! 't' text, 'n' number, 'd' date, '?' for a column that does not exist.
    char KindOf(const std::string& table, const std::string& column) {
        // COLLATE NOCASE lets a statement's "Goods_no" match a column declared "Goods_No".
        auto rs = native->Execute("SELECT type FROM pragma_table_info('" + table +
                                  "') WHERE name = '" + column + "' COLLATE NOCASE");
        if (rs->Eof()) return '?';
        FieldDef field;
        // SqliteMapDeclaredType maps the declared type into field.type, which the checks below
        // sort into a kind.
        SqliteMapDeclaredType(rs->GetValue(0).Text(), field);
        if (IsTextType(field.type)) return 't';
        if (IsDateType(field.type)) return 'd';
        // Boolean columns such as Posted count as numbers, since the expected lists mark them 'n'.
        if (IsNumericType(field.type) || field.type == DataType::Boolean) return 'n';
        // Any other type gives 'x', which matches no expected kind, so the column is reported.
        return 'x';
    }

    //! columns: "Name:kind Name:kind ..."; reports every column missing or of another kind.
    void ExpectColumns(const std::string& table, const std::string& columns) {
        std::istringstream in(columns);
        for (std::string item; in >> item;) {
            // The name is the text before the colon and the kind is the last character: "Posted:n"
            // gives "Posted" and 'n'.
            const std::string name = item.substr(0, item.find(':'));
            EXPECT_EQ(KindOf(table, name), item.back()) << table << "." << name;
        }
    }

    static std::string Sizes(const std::string& kind) {
        std::string list;
        for (int k = 1; k <= DemoData::SizePositions; ++k)
            list += " S" + std::to_string(k) + ":" + kind;
        return list;
    }

    static std::string SizeSum() {
        std::string sum;
        for (int k = 1; k <= DemoData::SizePositions; ++k)
            sum += (k > 1 ? "+IFNULL(S" : "IFNULL(S") + std::to_string(k) + ",0)";
        return "(" + sum + ")";
    }

    long RowCount(const std::string& sql) {
        long count = 0;
        // Rows are counted by stepping through the result, which works for any statement, grouped
        // ones included.
        for (auto rs = native->Execute(sql); !rs->Eof(); rs->MoveNext()) ++count;
        return count;
    }
};

TEST_F(SchemaTest, TablesAndColumnsTheStatementsReadExist) {
    const std::pair<const char*, std::string> expected[] = {
        {"Goods", "Goods_No:t Goods_Name:t Brand:t Size_Class:t"},
        {"vGoods", "Goods_No:t Goods_Name:t HelpRemember:t"},
        {"GoodsColor", "Goods_No:t ColorID:t"},
        {"GoodsLong", "Goods_No:t Long:t"},
        {"vGoodsSize", "Goods_No:t Size:t FieldName:t DisplayIndex:n"},
        {"vGoodsColor", "Goods_No:t ColorID:t Color:t"},
        {"DictColor", "ColorID:t Color:t"},
        {"DictSize", "Size_Class:t Size:t FieldName:t DisplayIndex:n Posted:n"},
        {"DictMUnit", "MUnit:t"},
        {"DictPart", "Part:t"},
        {"Barcode", "BarCode:t Goods_No:t ColorID:t Long:t Size:t"},
        {"Customer", "Customer_ID:t Abbrev:t"},
        {"Warehouse", "Warehouse_No:t Warehouse_Na:t"},
        {"Supplier", "Supply_No:t"},
        {"RightBrand", "UserNo:t Brand:t"},
        {"RightWare", "UserNo:t Warehouse_No:t"},
        {"RightCust", "UserNo:t Customer_ID:t"},
        {"Right",
         "UserNo:t UserName:t Description:t Password:t SuperPower:n UnPosted:n "
         "OverCredit:n TranSet:n"},
        {"RightAdd", "UserNo:t ModuleID:t AddNew:n Modify:n DeleteRec:n ReadRec:n Post:n AddIn:n"},
        {"RightGroup", "UserNo:t GroupID:t"},
        {"GroupRight", "GroupID:t GroupName:t"},
        {"GroupRightAdd",
         "GroupID:t ModuleID:t AddNew:n Modify:n DeleteRec:n ReadRec:n Post:n AddIn:n"},
        {"UIModule", "ModuleID:t isVisible:n"},
        {"Boxes", "BoxNo:t Flag:n BoxStatus:n Supply_No:t Warehouse_No:t Customer_ID:t"},
        {"BoxDetail", "BoxNo:t Goods_No:t ColorID:t Long:t" + Sizes("n")},
        {"BoxBill", "BoxNo:t AccBillNo:t AccBillType:t"},
        {"CustBoxExchange", "BoxNo2:t"},
        {"GoodsLabel",
         "LabelNo:t Goods_No:t ColorID:t Long:t Size:t Quantity:n Flag:n "
         "LabelStatus:n BoxNo:t PureceiptID:t Customer_ID:t Supply_No:t FBackID:t"},
        {"GoodsLabelBill", "LabelNo:t AccBillNo:t AccBillType:t"},
        {"PuReceipt", "PuReceiptID:t ReceiptMode:t Posted:n Type:n"},
        {"CreditAudit", "Customer_ID:t Balance:n"},
        {"HReceivable", "Customer_ID:t SaveDate:d"},
        {"Delivery", "DeliveryID:t Delivery_Date:d Type:n Posted:n Customer_ID:t"},
        {"DeliveryGoods", "DeliveryID:t UnitPrice:n Quantity:n"},
        {"ScBackFactory", "BackID:t Back_Date:d"},
        {"ScBackFactoryGoods", "BackID:t Goods_No:t RepairDays:n"},
        {"Stock", "StockCode:t Warehouse_No:t Goods_No:t"},
        {"StockDetail", "StockCode:t ColorID:t Long:t" + Sizes("n")},
        {"CStock", "StockCode:t Customer_ID:t Goods_No:t"},
        {"CStockDetail", "StockCode:t ColorID:t Long:t" + Sizes("n")},
        {"HStock", "Goods_No:t"},
        {"HCStock", "Goods_No:t"},
        {"Cost", "Goods_No:t"},
        {"CompanyCost", "Goods_No:t"},
        {"ProcSize", "ProcSize_ID:t Manual_ID:t Size_Class:t"},
        {"ProcSizeGoods", "ProcSize_ID:t Part:t Error:t MUnit:t" + Sizes("n")},
        {"UpDateLog", "UpDateID:n UpDateUser:t UpDateDate:d"},
        {"InitTable", "ID:n ParentID:n Depth:n Caption:t IsVisible:n SoftExplain:t"},
        {"InitTableAdd", "ID:n TableName:t Condition:t"},
        {"BillID", "TableName:t"},
        {"Options", "Name:t Data:t"},
        {"SizeColTable", "TableName:t SizeType:t"},
    };
    // EXPECT_EQ does not stop the test, so one missing column does not hide others in the same
    // table.
    for (const auto& [table, columns] : expected) ExpectColumns(table, columns);
}

TEST_F(SchemaTest, EveryBillFamilyHasTheColumnsItsOperationsUse) {
    // The count of 27 is asserted first, so an empty or shortened family list cannot pass the
    // loop.
    ASSERT_EQ(BillFamilies().size(), 27u);
    for (const BillFamily& f : BillFamilies()) {
        // The family supplies the key column, which must be text, and the date column, which must
        // be a date, ahead of the columns every main table shares.
        ExpectColumns(f.main, f.mainId + ":t " + f.dateColumn +
                                  ":d Operator:t Posted:n PostUser:t PostedDate:d Remark:t "
                                  "Customer_ID:t Warehouse_No:t Supply_No:t Type:n");
        ExpectColumns(f.goods, f.goodsId + ":t " + f.mainId +
                                   ":t Goods_No:t Quantity:n UnitPrice:n BalancePrice:n Grade:t "
                                   "Location:t CartonMark:t");
        ExpectColumns(f.detail, f.goodsId + ":t ColorID:t Long:t" + Sizes("n"));
        // Only families with a pmDetail table get that check.
        if (!f.pmDetail.empty()) ExpectColumns(f.pmDetail, f.mainId + ":t Goods_No:t CartonQt:n");
        // The counteract selects ColorID, Long, NEWID and the sizes of goods and detail lines
        // unqualified, so the goods table must not have them.
        for (const char* column : {"ColorID", "Long", "NEWID", "S1"})
            EXPECT_EQ(KindOf(f.goods, column), '?') << f.goods << "." << column;
    }
    // These are columns needed by particular tables only, outside the common lists.
    ExpectColumns("Purchase", "Purchase_ID:t");
    ExpectColumns("PurchaseGoods", "Price:n");
    ExpectColumns("CheckGoods", "DiscountPrice:n");
}

// The joins of the counteract, run for every family: the negated detail copy and the quantity
// recomputation name ColorID, Long, NEWID and the sizes without a table.
TEST_F(SchemaTest, CounteractJoinsAreUnambiguousInEveryFamily) {
    for (const BillFamily& f : BillFamilies()) {
        // Every family's sample bill number is its prefix followed by 01000001.
        const std::string bill = f.prefix + "01000001";
        // GoodsTemp is recreated for each family on the same connection, so the previous one is
        // dropped first.
        native->Execute("DROP TABLE IF EXISTS temp.GoodsTemp");
        // The copy adds NEWID as a column holding 1 in front of the goods line's columns.
        native->Execute("CREATE TEMP TABLE GoodsTemp AS SELECT 1 AS NEWID, B.* FROM [" + f.main +
                        "] A INNER JOIN [" + f.goods + "] B ON A.[" + f.mainId + "] = B.[" +
                        f.mainId + "] WHERE A." + f.mainId + " = '" + bill + "'");
        // ColorID, Long, NEWID and S1 are unqualified here. SQLite refuses a column name found in
        // both joined tables as ambiguous, so the statement runs only if each one lives in a
        // single table, and it must also return rows.
        EXPECT_GT(RowCount("SELECT A.[" + f.goodsId +
                           "],NEWID,ColorID,Long,-1*IFNULL(S1,0) AS S1 "
                           "FROM GoodsTemp A INNER JOIN [" +
                           f.detail + "] B ON A.[" + f.goodsId + "] = B.[" + f.goodsId +
                           "] WHERE A.[" + f.mainId + "] = '" + bill + "'"),
                  0)
            << f.main;
        // The quantity of each goods line sums every size column of its detail lines, again with
        // the sizes unqualified.
        EXPECT_GT(
            RowCount("SELECT A.[" + f.goodsId + "],SUM(" + SizeSum() + ") AS Qt FROM [" + f.goods +
                     "] A INNER JOIN [" + f.detail + "] B ON A." + f.goodsId + " = B." + f.goodsId +
                     " WHERE A." + f.mainId + " = '" + bill + "' GROUP BY A.[" + f.goodsId + "]"),
            0)
            << f.main;
    }
}

// The look-ups of box, label, credit, stock and rights statements on their sample rows.
TEST_F(SchemaTest, LookUpJoinsFindTheSampleRows) {
    // Once joined to Goods and vGoodsColor, the lines of box B0001 hold 14 pieces in total.
    EXPECT_EQ(Scalar("SELECT SUM(Quantity) FROM (SELECT B.BoxNo, G.Goods_name, GC.Color, B.Long, " +
                     SizeSum() +
                     " AS Quantity FROM BoxDetail B INNER JOIN Goods G ON B.Goods_No = "
                     "G.Goods_no INNER JOIN vGoodsColor GC ON G.Goods_no = GC.Goods_No AND "
                     "B.ColorID = GC.ColorID WHERE (B.BoxNo = 'B0001'))")
                  .Whole(),
              14);
    // Box B0031 is tied through BoxBill to a posted receipt of Type 1, whose ReceiptMode is the
    // text expected below.
    EXPECT_EQ(Scalar("SELECT B.ReceiptMode FROM BoxBill A INNER JOIN PuReceipt B ON A.AccBillNo = "
                     "B.PuReceiptID WHERE A.AccBillType = '厂家收货单' AND A.BoxNo = 'B0031' "
                     "AND B.Posted = 1 AND B.Type = 1")
                  .Text(),
              "整箱返修");
    // Unposted deliveries of types 1 and 2 to C001 within the window add up to 12345.
    EXPECT_EQ(Scalar("SELECT SUM(B.UnitPrice * B.Quantity) AS Amount FROM Delivery A INNER JOIN "
                     "DeliveryGoods B ON A.DeliveryID = B.DeliveryID WHERE A.Delivery_Date > "
                     "'2024-01-31' AND A.Delivery_Date <= '2024-03-01' AND A.Type IN (1, 2) AND "
                     "A.Posted = 0 AND A.Customer_ID = 'C001'")
                  .Number(),
              12345.0);
    EXPECT_EQ(
        Scalar("SELECT [Size] FROM GoodsLabel B INNER JOIN Goods G ON B.Goods_No = G.Goods_no "
               "INNER JOIN vGoodsColor GC ON G.Goods_no = GC.Goods_No AND B.ColorID = "
               "GC.ColorID WHERE (B.LabelNo = 'L0001')")
            .Text(),
        "M");
    // The julianday difference is cast to a whole number of days before RepairDays is taken off;
    // label L0032 comes to 10.
    EXPECT_EQ(Scalar("SELECT CAST(julianday('2024-03-01') - julianday(B.Back_Date) AS INTEGER) - "
                     "BG.RepairDays AS Days FROM GoodsLabel L LEFT OUTER JOIN ScBackfactory B ON "
                     "B.BackID = L.FBackID LEFT OUTER JOIN ScBackfactoryGoods BG ON BG.BackID = "
                     "B.BackID AND BG.Goods_No = L.Goods_No WHERE (L.LabelNo = 'L0032')")
                  .Whole(),
              10);
    // Labels holds one label of G001 in size M with quantity 1, to be mapped to its size column.
    native->Execute(
        "CREATE TEMP TABLE Labels (CartonMark varchar(20), LabelNo varchar(20), "
        "Goods_No varchar(20), Size varchar(10), Quantity int)");
    native->Execute("INSERT INTO Labels VALUES ('', 'L0001', 'G001', 'M', 1)");
    // The size class of G001 leads through DictSize to column S1, which is joined with the
    // quantity as "S1:1".
    EXPECT_EQ(Scalar("SELECT S.FieldName || ':' || Quantity FROM Labels L INNER JOIN Goods G ON "
                     "L.Goods_No = G.Goods_no INNER JOIN DictSize S ON G.Size_class = "
                     "S.Size_Class AND L.[Size] = S.[Size]")
                  .Text(),
              "S1:1");
    // The stock overview of G001 must return rows with its warehouse, colour and goods joins in
    // place.
    EXPECT_GT(
        RowCount("SELECT A.Warehouse_No, C.Warehouse_Na, SUM(IFNULL(S1,0)) AS S1 FROM Stock A "
                 "INNER JOIN StockDetail B ON A.StockCode = B.StockCode LEFT JOIN Warehouse C "
                 "ON A.Warehouse_No = C.Warehouse_No LEFT JOIN vGoodsColor D ON A.Goods_No = "
                 "D.Goods_No AND B.ColorID = D.ColorID LEFT JOIN Goods E ON A.Goods_No = "
                 "E.Goods_No WHERE A.Goods_No = 'G001' GROUP BY A.Warehouse_No, "
                 "C.Warehouse_Na, B.ColorID, B.Long"),
        0);
    // Check and CheckL, each with its own Goods and Detail tables, both hold a line of G001 for
    // C001.
    for (const char* sales : {"Check", "CheckL"})
        EXPECT_GT(RowCount(std::string("SELECT C.ColorID, C.Long, S1 AS AS1 FROM [") + sales +
                           "] A INNER JOIN " + sales +
                           "Goods B ON A.CheckID = B.CheckID INNER JOIN " + sales +
                           "Detail C ON B.CheckGoodsID = C.CheckGoodsID WHERE "
                           "A.Customer_ID = 'C001' AND B.Goods_No = 'G001'"),
                  0)
            << sales;
    // C001's stock of G001 has exactly two detail rows.
    EXPECT_EQ(
        RowCount("SELECT B.ColorID, B.Long, S1 AS BS1 FROM CStock A INNER JOIN CStockDetail B "
                 "ON A.StockCode = B.StockCode WHERE A.Customer_ID = 'C001' AND "
                 "A.Goods_No = 'G001'"),
        2);
}

TEST_F(SchemaTest, TextComparesAsTheBusinessDatabaseDoes) {
    // Codes match without regard to case or trailing blanks, as SQL Server's collation does.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Boxes WHERE BoxNo = 'b0001  '").Whole(), 1);
    // Goods number and size also match in lower case through the view.
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM vGoodsSize WHERE Goods_No = 'g001' AND Size = 'm'").Whole(),
        1);
    // Option names match regardless of case in a plain statement too, not only through
    // p_SetAndGet_Options.
    EXPECT_EQ(Scalar("SELECT Data FROM Options WHERE Name = 'ALLOWSPANSHOPRETURN'").Text(), "0");
}

}  // namespace
