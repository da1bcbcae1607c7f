// The statement texts of the counteract, character for character, for the sample order with two
// size columns and the sample staging names.
#include <gtest/gtest.h>

#include <functional>

#include "LumoBusiness63/counteract/BillCounteract.h"
#include "counteract/CounteractFixture.h"

using namespace LumoBusiness63;

namespace {

// The names are listed in the order MainTemp, GoodsTemp, DetailTemp, PmDetailTemp,
// SelectedGoodsTemp. In the expected texts, CopyGoods writes into the second and joins the fifth
// as C.
const StagingTables Sample{"##A1B2C3D4E5", "##B2C3D4E5F6", "##C3D4E5F6A7", "##D4E5F6A7B8",
                           "##E5F6A7B8C9"};

struct TextCase {
    const char* name;
    // Each case stores a member function pointer wrapped in std::function, which is called with
    // the statements object.
    std::function<std::string(const CounteractStatements&)> build;
    const char* expected;
};

// The spacing inside these texts is compared character for character. With two size columns, S1
// and S2 appear in CopyDetails, InsertDetails and RecomputeQuantities. The IDENTITY column NEWID
// numbers the goods staging rows, and REPLACE(STR(NEWID,3),' ','0') turns 7 into "  7" and then
// "007".
const TextCase Cases[] = {
    {"CopyMain", &CounteractStatements::CopyMain,
     "SELECT *  INTO [##A1B2C3D4E5] FROM [Orders] WHERE OrderID = 'A01000005'"},
    {"SetOperator", &CounteractStatements::SetOperator,
     "UPDATE [##A1B2C3D4E5] SET Operator = '001'"},
    {"CopyGoods", &CounteractStatements::CopyGoods,
     "SELECT IDENTITY(int,1,1) AS NEWID,B.*  INTO [##B2C3D4E5F6] FROM [Orders] A INNER JOIN "
     "[OrderGoods] B          ON A.[OrderID] = B.[OrderID]     INNER JOIN [##E5F6A7B8C9] C ON "
     "B.Goods_No = C.Goods_No WHERE A.OrderID = 'A01000005'"},
    {"CopyDetails", &CounteractStatements::CopyDetails,
     "SELECT A.[OrderGoodsID],NEWID,ColorID,Long,-1*ISNULL(S1,0) AS S1,-1*ISNULL(S2,0) AS S2 INTO "
     "[##C3D4E5F6A7] FROM [##B2C3D4E5F6] A INNER JOIN [OrderDetail] B         ON A.[OrderGoodsID] "
     "= B.[OrderGoodsID] WHERE A.[OrderID] = 'A01000005'"},
    {"CopyPmDetails", &CounteractStatements::CopyPmDetails,
     "SELECT B.*  INTO [##D4E5F6A7B8] FROM [Orders] A INNER JOIN [OrderPmDetail] B          ON "
     "A.[OrderID] = B.[OrderID]     INNER JOIN [##E5F6A7B8C9] C ON B.Goods_No = C.Goods_No WHERE "
     "A.OrderID = 'A01000005'"},
    {"NegateCartons", &CounteractStatements::NegateCartons,
     "UPDATE [##D4E5F6A7B8] SET CartonQt = - CartonQt"},
    {"RenumberMain", &CounteractStatements::RenumberMain,
     "UPDATE ##A1B2C3D4E5 SET OrderID = 'A01000008'"},
    {"RenumberGoods", &CounteractStatements::RenumberGoods,
     "UPDATE ##B2C3D4E5F6     SET OrderID = 'A01000008'        ,OrderGoodsID = 'A01000008' + "
     "REPLACE(STR(NEWID,3),' ','0')"},
    {"RenumberDetails", &CounteractStatements::RenumberDetails,
     "UPDATE ##C3D4E5F6A7     SET OrderGoodsID = 'A01000008' + REPLACE(STR(NEWID,3),' ','0')"},
    {"RenumberPmDetails", &CounteractStatements::RenumberPmDetails,
     "UPDATE ##D4E5F6A7B8 SET OrderID = 'A01000008'"},
    {"InsertMain", &CounteractStatements::InsertMain,
     "INSERT INTO [Orders] SELECT * FROM [##A1B2C3D4E5]"},
    {"DropNumbering", &CounteractStatements::DropNumbering,
     "ALTER TABLE [##B2C3D4E5F6] DROP COLUMN NEWID"},
    {"InsertGoods", &CounteractStatements::InsertGoods,
     "INSERT INTO [OrderGoods] SELECT * FROM [##B2C3D4E5F6]"},
    {"InsertDetails", &CounteractStatements::InsertDetails,
     "INSERT INTO [OrderDetail]     (OrderGoodsID,ColorID,Long,S1,S2) SELECT "
     "OrderGoodsID,ColorID,Long,S1,S2 FROM [##C3D4E5F6A7]"},
    {"InsertPmDetails", &CounteractStatements::InsertPmDetails,
     "INSERT INTO [OrderPmDetail] SELECT * FROM [##D4E5F6A7B8]"},
    {"RecomputeQuantities", &CounteractStatements::RecomputeQuantities,
     "UPDATE [OrderGoods] SET Quantity=B.Qt     FROM [OrderGoods] A INNER JOIN (             "
     "SELECT A.[OrderGoodsID],SUM((ISNULL(S1,0)+ISNULL(S2,0))) AS Qt                 FROM "
     "[OrderGoods] A INNER JOIN [OrderDetail] B ON A.OrderGoodsID = B.OrderGoodsID              "
     "   WHERE A.OrderID = 'A01000008'                 GROUP BY A.[OrderGoodsID]           ) B "
     "ON A.[OrderGoodsID] = B.[OrderGoodsID]"},
    {"MarkNewBill", &CounteractStatements::MarkNewBill,
     "UPDATE [Orders]     SET Posted = 0, PostUser = NULL, PostedDate = NULL, Remark = "
     "'冲减单据[A01000005]' WHERE [OrderID] = 'A01000008'"},
};

class StatementText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatementText, IsTheCataloguedText) {
    // The arguments are the sample order, the fixed staging names, operator 001, new number
    // A01000008 and two size columns.
    const CounteractStatements sql(LumoTest::OrderTables(), Sample, "001", "A01000008",
                                   /*sizeCount=*/2);
    EXPECT_EQ(GetParam().build(sql), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Counteract, StatementText, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CounteractText, GoodsFilterAndDrops) {
    EXPECT_EQ(CounteractStatements::GoodsFilter(LumoTest::OrderTables()),
              " AND Goods_No IN (                 SELECT Goods_No                  FROM "
              "[OrderGoods]                  WHERE OrderID = 'A01000005')");
    // Dropping a staging table is a call to the p_DropTable procedure with the bare name.
    EXPECT_EQ(CounteractStatements::DropTable("##A1B2C3D4E5"), "p_DropTable ##A1B2C3D4E5");
}

// Bill numbers and the operator come from outside; a quote in them must not end the literal.
TEST(CounteractText, ValuesAreQuoted) {
    // A single quote in the old number, the operator or the new number is doubled, so A'1 becomes
    // 'A''1' in every statement built from it.
    const CounteractStatements sql(LumoTest::OrderTables("A'1"), Sample, "O'K", "A'2", 2);
    EXPECT_EQ(sql.CopyMain(), "SELECT *  INTO [##A1B2C3D4E5] FROM [Orders] WHERE OrderID = 'A''1'");
    EXPECT_EQ(sql.SetOperator(), "UPDATE [##A1B2C3D4E5] SET Operator = 'O''K'");
    EXPECT_EQ(sql.RenumberDetails(),
              "UPDATE ##C3D4E5F6A7     SET OrderGoodsID = 'A''2' + REPLACE(STR(NEWID,3),' ','0')");
    EXPECT_NE(sql.MarkNewBill().find("Remark = '冲减单据[A''1]' WHERE [OrderID] = 'A''2'"),
              std::string::npos);
    EXPECT_NE(CounteractStatements::GoodsFilter(LumoTest::OrderTables("A'1")).find("= 'A''1')"),
              std::string::npos);
}

TEST(CounteractText, StagingNamesAreFreshGlobalTemporaryNames) {
    // Every name must be 12 characters starting with "##". Names must differ within one set and
    // between two calls to MakeNew.
    const StagingTables a = StagingTables::MakeNew(), b = StagingTables::MakeNew();
    for (const std::string* name :
         {&a.MainTemp, &a.GoodsTemp, &a.DetailTemp, &a.PmDetailTemp, &a.SelectedGoodsTemp}) {
        EXPECT_EQ(name->size(), 12u);
        EXPECT_EQ(name->substr(0, 2), "##");
    }
    EXPECT_NE(a.MainTemp, a.GoodsTemp);
    EXPECT_NE(a.MainTemp, b.MainTemp);
}

}  // namespace
