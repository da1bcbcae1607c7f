// The statements of the stock views, checked against the exact texts they must send (n = 2).
#include <gtest/gtest.h>

#include "LumoBusiness63/stock/StockSql.h"

using namespace LumoBusiness63;

namespace {

// The name has the shape the comparison tests check on a real one, "##" followed by ten more
// characters for twelve in all, and every statement below pastes it in verbatim.
constexpr const char* Table = "##A1B2C3D4E5";

TEST(StockSql, StockByWarehouse) {
    // With n = 2 only S1 and S2 are summed, each NULL read as 0, and rows are grouped by
    // warehouse, goods item, colour and length, so one row comes back per warehouse, colour and
    // length. The LEFT JOINs keep a line whose warehouse, colour or goods name is missing and show
    // that name as empty text.
    EXPECT_EQ(StockSql::StockData("G001", 2),
              "SELECT A.Warehouse_No,ISNULL(C.Warehouse_Na,'') AS Warehouse_Na     ,A.Goods_No,"
              "ISNULL(E.Goods_Name,'') AS Goods_Name     ,B.ColorID,ISNULL(D.Color,'') AS Color,"
              "B.Long,SUM(ISNULL(S1,0)) AS S1,SUM(ISNULL(S2,0)) AS S2 FROM Stock A INNER JOIN "
              "StockDetail B ON A.StockCode = B.StockCode             LEFT JOIN Warehouse C ON "
              "A.Warehouse_No = C.Warehouse_No             LEFT JOIN vGoodsColor D ON A.Goods_No = "
              "D.Goods_No AND B.ColorID = D.ColorID              LEFT JOIN Goods E ON A.Goods_No = "
              "E.Goods_No WHERE A.Goods_No = 'G001' GROUP BY A.Warehouse_No,C.Warehouse_Na,"
              "A.Goods_No,E.Goods_Name,B.ColorID,D.Color,B.Long");
}

TEST(StockSql, SalesAgainstStock) {
    // SELECT TOP 0 ... INTO creates the table empty, with column types taken from DeliveryDetail.
    // Each size column appears twice, as AS<n> for sales and BS<n> for stock, so both kinds of
    // line fit in one table.
    EXPECT_EQ(StockSql::CreateTempTable(2, Table),
              "SELECT TOP 0 ColorID, Long     ,S1 AS AS1,S2 AS AS2     ,S1 AS BS1,S2 AS BS2 INTO "
              "##A1B2C3D4E5 FROM DeliveryDetail");
    // Sales lines fill only ColorID, Long and the AS columns and leave the BS columns NULL. The
    // family name is bracketed in FROM and also prefixes the goods and detail tables, so "Check"
    // gives [Check], CheckGoods and CheckDetail.
    EXPECT_EQ(StockSql::InsertSales(Table, "Check", 2, "C001", "G001"),
              "INSERT INTO ##A1B2C3D4E5     (ColorID, Long                 ,AS1,AS2) SELECT "
              "C.ColorID, C.Long,S1 AS AS1,S2 AS AS2 FROM [Check] A INNER JOIN CheckGoods B ON "
              "A.CheckID = B.CheckID                INNER JOIN CheckDetail C ON B.CheckGoodsID = "
              "C.CheckGoodsID WHERE A.Customer_ID = 'C001'     AND B.Goods_No = 'G001'");
    // Only the table names change, so both families land in the same AS columns and add up in the
    // result.
    EXPECT_EQ(StockSql::InsertSales(Table, "CheckL", 2, "C001", "G001"),
              "INSERT INTO ##A1B2C3D4E5     (ColorID, Long                 ,AS1,AS2) SELECT "
              "C.ColorID, C.Long,S1 AS AS1,S2 AS AS2 FROM [CheckL] A INNER JOIN CheckLGoods B ON "
              "A.CheckID = B.CheckID                INNER JOIN CheckLDetail C ON B.CheckGoodsID = "
              "C.CheckGoodsID WHERE A.Customer_ID = 'C001'     AND B.Goods_No = 'G001'");
    // Stock lines fill only the BS columns. The goods filter sits on the CStock header
    // (A.Goods_No), because this family has no goods line table.
    EXPECT_EQ(StockSql::InsertStock(Table, 2, "C001", "G001"),
              "INSERT INTO ##A1B2C3D4E5     (ColorID, Long,BS1,BS2) SELECT B.ColorID, B.Long,S1 AS "
              "BS1,S2 AS BS2 FROM CStock A INNER JOIN CStockDetail B ON A.StockCode = B.StockCode "
              "WHERE A.Customer_ID = 'C001'     AND A.Goods_No = 'G001'");
    // ISNULL turns the other kind's NULLs into 0 before summing, so a colour that was sold but is
    // not held gets a stock total of 0. Each Total adds up a row's sizes before the sum. Because
    // the join to vGoodsColor is an INNER JOIN, a colour with no row there for this goods item
    // drops out.
    EXPECT_EQ(StockSql::ComparisonResult(Table, 2, "G001"),
              "SELECT A.ColorID, B.Color, A.Long     ,SUM(ISNULL(AS1,0)) AS AS1,SUM(ISNULL(AS2,0)) "
              "AS AS2    ,SUM(ISNULL(AS1,0)+ISNULL(AS2,0)) AS TotalA     ,SUM(ISNULL(BS1,0)) AS "
              "BS1,SUM(ISNULL(BS2,0)) AS BS2    ,SUM(ISNULL(BS1,0)+ISNULL(BS2,0)) AS TotalB FROM "
              "##A1B2C3D4E5 A INNER JOIN vGoodsColor B ON A.ColorID = B.ColorID WHERE B.Goods_No = "
              "'G001' GROUP BY A.ColorID, B.Color, A.Long");
    // The drop is a stored procedure call that takes the bare table name as its argument.
    EXPECT_EQ(StockSql::DropTempTable(Table), "p_DropTable ##A1B2C3D4E5");
    // One row per size field name and its size, in DisplayIndex order.
    EXPECT_EQ(
        StockSql::SizeNames("G001"),
        "SELECT FieldName, Size FROM vGoodsSize WHERE Goods_No = 'G001' ORDER BY DisplayIndex");
}

// A goods number or shop code is operator input: a quote in it must stay inside its literal.
TEST(StockSql, QuotesInGoodsAndShopCodesAreDoubled) {
    // Each check finds the doubled quote inside its literal, with the statement's next keyword
    // right after the closing quote. The rest of the typed text therefore stays part of the value.
    EXPECT_NE(
        StockSql::StockData("G'1 OR 1=1", 2).find("WHERE A.Goods_No = 'G''1 OR 1=1' GROUP BY"),
        std::string::npos);
    const std::string sales = StockSql::InsertSales(Table, "Check", 2, "C'1", "G'1");
    EXPECT_NE(sales.find("A.Customer_ID = 'C''1'     AND B.Goods_No = 'G''1'"), std::string::npos);
    const std::string stock = StockSql::InsertStock(Table, 2, "C'1", "G'1");
    EXPECT_NE(stock.find("A.Customer_ID = 'C''1'     AND A.Goods_No = 'G''1'"), std::string::npos);
    EXPECT_NE(StockSql::ComparisonResult(Table, 2, "G'1").find("B.Goods_No = 'G''1' GROUP BY"),
              std::string::npos);
    EXPECT_NE(StockSql::SizeNames("G'1").find("Goods_No = 'G''1' ORDER BY"), std::string::npos);
}

}  // namespace
