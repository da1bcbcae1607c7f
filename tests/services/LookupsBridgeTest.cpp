// The look-ups whose statements use the business dialect (IF Exists, the SysObjects catalogue).
#include <gtest/gtest.h>

#include "DemoSession.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"

using namespace LumoBusiness63;
namespace Sample = DemoData::Sample;

using Lookups = LumoTest::DemoSessionTest;

// Operator 001 finds goods of every brand. A limited operator finds only goods of brands it holds,
// and an operator with no brand finds none; an unknown goods number is never found.
TEST_F(Lookups, GoodsExistsWithTheBrandRight) {
    EXPECT_TRUE(GoodsExists(Sample::GoodsOfOtherBrand, true));  // 001 has "全部"
    Session().operatorNo = Sample::LimitedOperator;
    EXPECT_TRUE(GoodsExists(Sample::Goods, true));
    EXPECT_FALSE(GoodsExists(Sample::GoodsOfOtherBrand, true));
    EXPECT_FALSE(GoodsExists("NOPE", true));
    Session().operatorNo = Sample::OperatorWithoutBrands;
    EXPECT_FALSE(GoodsExists(Sample::Goods, true));
}

TEST_F(Lookups, TableExistsFindsUserTablesOnly) {
    EXPECT_TRUE(TableExists("Orders"));
    EXPECT_TRUE(TableExists("BillID"));
    EXPECT_FALSE(TableExists("NoSuchTable"));
    EXPECT_FALSE(TableExists("vGoodsSize"));  // a view
}

TEST_F(Lookups, AQuotedOperatorAndGoodsNumberPassTheBrandRight) {
    // Doubled quotes in these native inserts store a goods number and an operator that each
    // contain one single quote.
    Native("INSERT INTO Goods (Goods_No, Brand, Size_Class) VALUES ('G''01', 'LM', 'B')");
    Native("INSERT INTO RightBrand VALUES ('o''neil', 'LM')");
    Session().operatorNo = "o'neil";
    EXPECT_TRUE(GoodsExists("G'01", true));
    EXPECT_FALSE(GoodsExists(Sample::GoodsOfOtherBrand, true));
    // An operator number shaped like an always-true condition must match no brand right, so goods
    // of another brand stay hidden.
    Session().operatorNo = "x' OR '1'='1";
    EXPECT_FALSE(GoodsExists(Sample::GoodsOfOtherBrand, true));
}
