/*
 * Checks the bill-type tables: BillTypeName gives each listed value its exact name and "" for an
 * unknown one, and LookupBillTables returns a record, or none, whose counteract and import flags
 * and table names follow the rules these tests spell out value by value.
 */
#include <gtest/gtest.h>

#include <set>

#include "LumoBusiness63/BillType.h"

using namespace LumoBusiness63;

namespace {

// Every bill type value the tests treat as known; 115 is the only one off the step of ten.
const int AllValues[] = {10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110, 115, 120,
                         130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240, 250,
                         260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 400};

// Names keep their irregular spelling and case, and a record can have ID names set while its
// MainTable stays empty.
TEST(BillTypes, IrregularNamesAreKeptExactly) {
    EXPECT_EQ(BillTypeName(BillType::PURCHASE), "PURCHASE");
    EXPECT_EQ(BillTypeName(BillType::WareShouReturn), "WareShouReturn");
    EXPECT_EQ(BillTypeName(static_cast<BillType>(999)), "");
    auto t = LookupBillTables(BillType::PURCHASE);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->MainIDName, "Purchase_ID");
    auto apply = LookupBillTables(BillType::ShopApplyOut);
    ASSERT_TRUE(apply);
    EXPECT_EQ(apply->MainIDName, "ShopApplyoutID");
    EXPECT_EQ(apply->GoodsIDName, "ShopApplyoutGoodsID");
    EXPECT_EQ(apply->MainTable, "");
    EXPECT_EQ(LookupBillTables(BillType::ShopReturn)->MainTable, "DealeReturn");
    EXPECT_EQ(LookupBillTables(BillType::ShopLoadOut)->GoodsTable, "ShopTOutGoods");
    EXPECT_EQ(LookupBillTables(BillType::Order)->MainTable, "Orders");
    EXPECT_EQ(LookupBillTables(BillType::Order)->GoodsTable, "OrderGoods");
    EXPECT_EQ(LookupBillTables(BillType::ShopCheckL)->MainIDName, "CheckID");
}

// The rule in numbers: 115 gives counteract false and import true, 270 gives counteract true and
// import false, 400 has a record with both false, and 340 and 350 have a name but no record.
TEST(BillTypes, AcceptanceFlagsOfEveryValue) {
    const std::set<int> counteractOnly = {260, 270, 280, 290, 300, 310};
    const std::set<int> neither = {340, 350, 400};
    for (int v : AllValues) {
        SCOPED_TRACE(v);
        EXPECT_NE(BillTypeName(static_cast<BillType>(v)), "");
        auto t = LookupBillTables(static_cast<BillType>(v));
        if (v == 340 || v == 350) {
            EXPECT_FALSE(t);
            continue;
        }
        ASSERT_TRUE(t);
        EXPECT_EQ(t->counteractAccepted, v != 115 && !neither.contains(v));
        EXPECT_EQ(t->importAccepted, !counteractOnly.contains(v) && !neither.contains(v));
        if (t->counteractAccepted) {
            EXPECT_FALSE(t->MainTable.empty());
            EXPECT_FALSE(t->DetailTable.empty());
            EXPECT_FALSE(t->GoodsIDName.empty());
        }
    }
    // 15 lies between two known values, so a value near a known one still gets no record.
    for (int outside : {0, 999, 15, -10})
        EXPECT_FALSE(LookupBillTables(static_cast<BillType>(outside)));
}

TEST(BillTypes, SharedFamiliesAndPmDetailTables) {
    const std::set<int> withoutPm = {70,  80,  90,  100, 110, 120, 210, 250,
                                     260, 270, 280, 290, 300, 310, 320, 330};
    for (int v : AllValues) {
        auto t = LookupBillTables(static_cast<BillType>(v));
        if (!t || !t->counteractAccepted) continue;
        EXPECT_EQ(t->PmDetailTable.empty(), withoutPm.contains(v)) << v;
        if (!t->PmDetailTable.empty()) {
            std::string expected = t->GoodsTable;
            // rfind takes the last "Goods", so a GoodsTable such as "ShopTOutGoods" would give
            // "ShopTOutPmDetail".
            expected.replace(expected.rfind("Goods"), 5, "PmDetail");
            EXPECT_EQ(t->PmDetailTable, expected);
        }
    }
    // Dereferences both lookups, so each value passed must have a record.
    auto same = [](int a, int b) {
        return LookupBillTables(static_cast<BillType>(a))->MainTable ==
               LookupBillTables(static_cast<BillType>(b))->MainTable;
    };
    EXPECT_TRUE(same(80, 90));
    EXPECT_TRUE(same(130, 230));
    EXPECT_TRUE(same(140, 240));
    EXPECT_TRUE(same(150, 160) && same(160, 170));
    EXPECT_TRUE(same(190, 200));
    // Both 100 and 250 lack a PmDetail table, yet they still keep separate main tables.
    EXPECT_FALSE(same(100, 250));
}

}  // namespace
