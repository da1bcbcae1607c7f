// What a shop sold against what it holds, gathered on the demo database: C001 sold G001 in
// K01000005 ([Check]: 01/0 S1=2 S2=1, 02/0 S2=3) and L01000005 ([CheckL]: 01/0 S1=1 S3=2) and
// holds 01/0 (S1=4 S2=2) and 03/0 (S2=1 S4=3). G001's sizes are M L XL XXL XXXL in S1..S5.
#include <gtest/gtest.h>

#include <algorithm>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/stock/SaleStockComparison.h"
#include "services/DemoSession.h"

using namespace LumoBusiness63;

namespace {

using Lines = std::vector<std::string>;

// The records of a record set without its Color column, fields joined by "|".
Lines LinesOf(Recordset& rs, bool withColor = false) {
    Lines lines;
    for (long i = 0; i < rs.ViewCount(); ++i) {
        std::string line;
        bool first = true;
        for (int f = 0; f < rs.FieldCount(); ++f) {
            if (!withColor && rs.FieldDefinition(f).name == "Color") continue;
            line += (first ? "" : "|") + rs.ValueAt(i, f).Text();
            first = false;
        }
        lines.push_back(line);
    }
    return lines;
}

// The result's lines in order: the statement leaves the order of its groups open.
Lines ResultLines(Recordset& rs) {
    Lines lines = LinesOf(rs);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class SaleStockComparisonTest : public LumoTest::DemoSessionTest {
  protected:
    SaleStockComparison Gather(const std::string& customer, const std::string& goods) {
        SaleStockComparison data(customer, goods);
        data.Prepare();
        data.CreateTempTable();
        data.GetData();
        return data;
    }
};

TEST_F(SaleStockComparisonTest, BothShopSalesFamiliesAddUpBesideTheShopStock) {
    bool shown = false;
    SaleStockComparison data("C001", "G001");
    data.Prepare();
    EXPECT_EQ(data.SizeCount(), 5);
    EXPECT_EQ(data.TableName().size(), 12u);
    EXPECT_EQ(data.TableName().rfind("##", 0), 0u);
    data.CreateTempTable();
    data.GetData([&] { shown = true; });
    EXPECT_TRUE(shown);

    Recordset& result = *data.Result();
    std::vector<std::string> names;
    for (int f = 0; f < result.FieldCount(); ++f) names.push_back(result.FieldDefinition(f).name);
    EXPECT_EQ(names, (std::vector<std::string>{"ColorID", "Color", "Long", "AS1", "AS2", "AS3",
                                               "AS4", "AS5", "TotalA", "BS1", "BS2", "BS3", "BS4",
                                               "BS5", "TotalB"}));
    // 01/0 sold in both families (S1 2+1) and in stock; 02/0 sold without stock (stock total 0);
    // 03/0 in stock, never sold (sales total 0).
    EXPECT_EQ(ResultLines(result),
              (Lines{"01|0|3|1|2|0|0|6|4|2|0|0|0|6", "02|0|0|3|0|0|0|3|0|0|0|0|0|0",
                     "03|0|0|0|0|0|0|0|0|1|0|3|0|4"}));
    result.MoveFirst();
    result.Find("ColorID = '01'");
    EXPECT_EQ(result.Collect("Color").Text(),
              Scalar("SELECT Color FROM DictColor WHERE ColorID = '01'").Text());

    // The temporary table is gone once the result is read.
    EXPECT_THROW(Session().Db().Execute("SELECT * FROM " + data.TableName()), LumoError);
}

TEST_F(SaleStockComparisonTest, TitleRowsNameTheGoodsItemsSizes) {
    const SaleStockComparison data = Gather("C001", "G001");
    EXPECT_EQ(
        LinesOf(*data.Title(), /*withColor=*/true),
        (Lines{"颜色编号|颜色说明|内长|销售|销售|销售|销售|销售|合计|库存|库存|库存|库存|库存|合计",
               "颜色编号|颜色说明|内长|M|L|XL|XXL|XXXL|合计|M|L|XL|XXL|XXXL|合计"}));
}

// G007's sizes are 小 in S1 and 大 in S3: S2 has no size, so its heading stays blank. C001 has
// neither sold nor held it.
TEST_F(SaleStockComparisonTest, SizeColumnWithoutASizeHasABlankHeading) {
    const SaleStockComparison data = Gather("C001", "G007");
    EXPECT_EQ(data.SizeCount(), 3);
    EXPECT_EQ(data.Result()->RecordCount(), 0);
    EXPECT_EQ(LinesOf(*data.Title(), /*withColor=*/true),
              (Lines{"颜色编号|颜色说明|内长|销售|销售|销售|合计|库存|库存|库存|合计",
                     "颜色编号|颜色说明|内长|小||大|合计|小||大|合计"}));
    EXPECT_TRUE(data.Title()->ValueAt(1, 4).IsNull());
}

// Shop codes and goods numbers are typed by operators; a quote is part of the code.
TEST_F(SaleStockComparisonTest, QuotesInShopAndGoodsCodesStayInsideTheirValues) {
    Native(
        "INSERT INTO CStock (StockCode, Customer_ID, Goods_No, Quantity) VALUES ('CSQ1', 'C''9', "
        "'G001', 7)");
    Native("INSERT INTO CStockDetail (StockCode, ColorID, Long, S1) VALUES ('CSQ1', '01', '0', 7)");
    EXPECT_EQ(ResultLines(*Gather("C'9", "G001").Result()),
              (Lines{"01|0|0|0|0|0|0|0|7|0|0|0|0|7"}));

    const SaleStockComparison injected = Gather("C001' OR '1'='1", "G001' OR '1'='1");
    EXPECT_EQ(injected.Result()->RecordCount(), 0);
}

// A failing step passes the error on with the procedure's name; the table stays until the
// connection closes.
TEST_F(SaleStockComparisonTest, FailingStepLeavesWithItsTrailAndKeepsTheTable) {
    Native("ALTER TABLE CStockDetail RENAME TO CStockDetailAway");
    SaleStockComparison data("C001", "G001");
    data.Prepare();
    data.CreateTempTable();
    try {
        data.GetData();
        FAIL() << "the stock step should fail";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Source().find("GetData[2]"), std::string::npos) << e.Source();
    }
    EXPECT_EQ(
        Session().Db().Execute("SELECT COUNT(*) FROM " + data.TableName())->GetValue(0).Text(),
        "3");
}

TEST_F(SaleStockComparisonTest, EmptyGoodsNumberCannotBePrepared) {
    SaleStockComparison data("C001", "");
    try {
        data.Prepare();
        FAIL() << "an empty goods number has no sizes";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Source().find("GetGoodsSizeCountEx"), std::string::npos) << e.Source();
    }
}

}  // namespace
