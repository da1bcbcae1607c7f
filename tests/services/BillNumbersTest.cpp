// Bill numbers from the highest stored number under a prefix, on the demo database's orders.
#include <gtest/gtest.h>

#include "DemoSession.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/BillNumbers.h"

using namespace LumoBusiness63;

class BillNumbers : public LumoTest::DemoSessionTest {
  protected:
    void AddOrder(const std::string& id) {
        Native("INSERT INTO Orders (OrderID) VALUES ('" + id + "')");
    }
    std::string Next(const std::string& prefix, bool fixedWidth = true) {
        return NextBillID("Orders", "OrderID", prefix, 6, fixedWidth);
    }
};

TEST(BillNumberSql, TheMaximumQuery) {
    EXPECT_EQ(NextBillIDSql("Orders", "OrderID", "A01"),
              "SELECT MAX(OrderID) FROM [Orders] WHERE OrderID LIKE 'A01%'");
}

// A zone with LIKE's pattern characters or a quote numbers only the bills of its own prefix.
TEST(BillNumberSql, PatternCharactersOfThePrefixMatchThemselves) {
    EXPECT_EQ(NextBillIDSql("Orders", "OrderID", "A_%['"),
              "SELECT MAX(OrderID) FROM [Orders] WHERE OrderID LIKE 'A[_][%][[]''%'");
}

TEST_F(BillNumbers, APrefixWithPatternCharactersStartsItsOwnSeries) {
    EXPECT_EQ(Next("A0_"), "A0_000001");
    EXPECT_EQ(Next("A[0]"), "A[0]000001");
    AddOrder("A0_000004");
    EXPECT_EQ(Next("A0_"), "A0_000005");
}

TEST_F(BillNumbers, OneAboveTheHighestNumberUnderThePrefix) {
    EXPECT_EQ(Next("A01"), "A01000008");  // the demo's highest is A01000007
    EXPECT_EQ(Next("A02"), "A02000002");
    AddOrder("P000041");
    EXPECT_EQ(Next("P"), "P000042");
    AddOrder("P000999");
    EXPECT_EQ(Next("P"), "P001000");
}

TEST_F(BillNumbers, NoNumberUnderThePrefixStartsAtOne) {
    EXPECT_EQ(Next("Z9"), "Z9000001");
    EXPECT_EQ(Next("Z9", false), "Z91");
    EXPECT_EQ(NextBillID("Orders", "OrderID", "Z9", 3, true), "Z9001");
}

TEST_F(BillNumbers, FreeWidthReadsEverythingAfterThePrefix) {
    EXPECT_EQ(Next("A01", false), "A018");
    AddOrder("F12");
    EXPECT_EQ(Next("F", false), "F13");
}

TEST_F(BillNumbers, LongerPrefixesTakePartAndOnlyTheLastDigitsAreRead) {
    AddOrder("A011000050");  // zone "011" begins like zone "01"
    EXPECT_EQ(Next("A01"), "A01000051");
    AddOrder("QAAAAAA");  // no leading digit in the last six reads as 0
    EXPECT_EQ(Next("Q"), "Q000001");
}

TEST_F(BillNumbers, ASerialPast999999IsAnError) {
    AddOrder("P999999");
    try {
        Next("P");
        FAIL() << "no error";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), 5);
    }
}

TEST_F(BillNumbers, AQuoteInThePrefixStaysInsideTheLiteral) {
    AddOrder("O''K000003");
    EXPECT_EQ(Next("O'K"), "O'K000004");
}

TEST_F(BillNumbers, QueryErrorsReachTheCaller) {
    EXPECT_THROW(NextBillID("NoSuchTable", "OrderID", "A", 6, true), LumoError);
}
