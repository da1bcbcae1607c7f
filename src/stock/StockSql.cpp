/*
 * Builds the SQL used by the sales-versus-stock comparison. A temporary table with ColorID, Long,
 * AS1..ASn and BS1..BSn is created empty, shop sales fill its A columns, customer stock fills its
 * B columns, and a grouped SELECT sums both sides with per-side totals. Customer and goods values
 * pass through SqlText; table names are inserted as given. A size count of zero makes
 * SizeColumnList and SizeSumExpression ask the host for the count.
 */
#include "LumoBusiness63/stock/StockSql.h"

#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63::StockSql {

namespace {

// ",S1 AS AS1,..." : the plain size columns renamed with a prefix.
std::string Renamed(int sizeCount, const std::string& prefix) {
    // With sizeCount 2 and prefix "A": ",S1 AS AS1,S2 AS AS2".
    return SizeColumnList(sizeCount, /*sum=*/false, 1, "", prefix, /*isNull=*/false,
                          /*rename=*/true, "", /*null=*/false);
}

// ",AS1,..." : the prefixed size columns as they are.
std::string Prefixed(int sizeCount, const std::string& prefix) {
    // With sizeCount 2 and prefix "A": ",AS1,AS2".
    return SizeColumnList(sizeCount, /*sum=*/false, 1, "", "", /*isNull=*/false,
                          /*rename=*/false, prefix, /*null=*/false);
}

// ",SUM(ISNULL(AS1,0)) AS AS1,..." + "    ," + "SUM(ISNULL(AS1,0)+...)" + " AS Total" + prefix
std::string SummedWithTotal(int sizeCount, const std::string& prefix) {
    // With sizeCount 2 and prefix "A" this ends in "SUM(ISNULL(AS1,0)+ISNULL(AS2,0)) AS TotalA".
    return SizeColumnList(sizeCount, /*sum=*/true, 1, "", prefix, /*isNull=*/true,
                          /*rename=*/true, prefix, /*null=*/false) +
           "    ," + SizeSumExpression(sizeCount, /*sum=*/true, "", prefix) + " AS Total" + prefix;
}

}  // namespace

std::string StockData(const std::string& goodsNo, int sizeCount) {
    // Each size column is summed with nulls as 0 and keeps its own name S1..Sn.
    return std::string("SELECT A.Warehouse_No,ISNULL(C.Warehouse_Na,'') AS Warehouse_Na") +
           "     ,A.Goods_No,ISNULL(E.Goods_Name,'') AS Goods_Name" +
           "     ,B.ColorID,ISNULL(D.Color,'') AS Color,B.Long" +
           SizeColumnList(sizeCount, /*sum=*/true, 1, "", "", /*isNull=*/true, /*rename=*/true, "",
                          /*null=*/false) +
           " FROM Stock A INNER JOIN StockDetail B ON A.StockCode = B.StockCode" +
           "             LEFT JOIN Warehouse C ON A.Warehouse_No = C.Warehouse_No" +
           "             LEFT JOIN vGoodsColor D ON A.Goods_No = D.Goods_No AND B.ColorID = "
           "D.ColorID " +
           "             LEFT JOIN Goods E ON A.Goods_No = E.Goods_No" + " WHERE A.Goods_No = '" +
           SqlText(goodsNo) + "'" +
           " GROUP BY "
           "A.Warehouse_No,C.Warehouse_Na,A.Goods_No,E.Goods_Name,B.ColorID,D.Color,B.Long";
}

std::string CreateTempTable(int sizeCount, const std::string& table) {
    // SELECT TOP 0 ... INTO creates the empty table with column types taken from DeliveryDetail;
    // the S columns appear twice, renamed once per side.
    return "SELECT TOP 0 ColorID, Long" + std::string("     ") + Renamed(sizeCount, "A") + "     " +
           Renamed(sizeCount, "B") + " INTO " + table + " FROM DeliveryDetail";
}

std::string InsertSales(const std::string& table, const std::string& shopSales, int sizeCount,
                        const std::string& customerId, const std::string& goodsNo) {
    // Only the main sales table is bracketed; its Goods and Detail tables are named by appending,
    // so "CheckL" gives CheckLGoods and CheckLDetail.
    return "INSERT INTO " + table + "     (ColorID, Long" + std::string(17, ' ') +
           Prefixed(sizeCount, "A") + ")" + " SELECT C.ColorID, C.Long" + Renamed(sizeCount, "A") +
           " FROM [" + shopSales + "] A INNER JOIN " + shopSales +
           "Goods B ON A.CheckID = B.CheckID" + "                INNER JOIN " + shopSales +
           "Detail C ON B.CheckGoodsID = C.CheckGoodsID" + " WHERE A.Customer_ID = '" +
           SqlText(customerId) + "'" + "     AND B.Goods_No = '" + SqlText(goodsNo) + "'";
}

std::string InsertStock(const std::string& table, int sizeCount, const std::string& customerId,
                        const std::string& goodsNo) {
    // Stock rows fill only the B columns and leave A null, and sales rows do the reverse, hence
    // the ISNULL in the sums.
    return "INSERT INTO " + table + "     (ColorID, Long" + Prefixed(sizeCount, "B") + ")" +
           " SELECT B.ColorID, B.Long" + Renamed(sizeCount, "B") +
           " FROM CStock A INNER JOIN CStockDetail B ON A.StockCode = B.StockCode" +
           " WHERE A.Customer_ID = '" + SqlText(customerId) + "'" + "     AND A.Goods_No = '" +
           SqlText(goodsNo) + "'";
}

std::string ComparisonResult(const std::string& table, int sizeCount, const std::string& goodsNo) {
    // Grouping merges sales and stock rows of the same color and length; the inner join keeps only
    // colors listed for this goods item.
    return "SELECT A.ColorID, B.Color, A.Long" + std::string("     ") +
           SummedWithTotal(sizeCount, "A") + "     " + SummedWithTotal(sizeCount, "B") + " FROM " +
           table + " A INNER JOIN vGoodsColor B ON A.ColorID = B.ColorID" +
           " WHERE B.Goods_No = '" + SqlText(goodsNo) + "'" +
           " GROUP BY A.ColorID, B.Color, A.Long";
}

std::string DropTempTable(const std::string& table) {
    // The text is a call of the p_DropTable procedure with the table name.
    return "p_DropTable " + table;
}

std::string SizeNames(const std::string& goodsNo) {
    // DisplayIndex sets the size order, and FieldName is the column SizeNameOf searches.
    return std::string("SELECT FieldName, Size") + " FROM vGoodsSize" + " WHERE Goods_No = '" +
           SqlText(goodsNo) + "'" + " ORDER BY DisplayIndex";
}

}  // namespace LumoBusiness63::StockSql
