// Size-column names and the SQL fragments over all size columns.
#include <gtest/gtest.h>

#include "DemoSchema.h"
#include "DemoSession.h"
#include "LumoBusiness63/services/SizeColumns.h"

using namespace LumoBusiness63;

// Without a prefix, a name must be S in either case followed by a whole number and nothing else;
// NaN and infinity spellings are refused. A prefix must be given in lower case, and it then
// matches either case in front of the S. An upper-case prefix never matches, and a name lacking a
// given prefix fails.
TEST(IsSizeField, AcceptsSAndANumberWithTheLowerCasePrefix) {
    struct Case {
        const char* name;
        const char* prefix;
        bool expected;
    } cases[] = {
        {"S12", "", true},     {"s3", "", true},    {"S", "", false},    {"Size", "", false},
        {"S1A", "", false},    {"AS3", "", false},  {"AS3", "a", true},  {"as3", "a", true},
        {"S3", "a", false},    {"AS3", "A", false}, {"as3", "A", false}, {"BS10", "b", true},
        {"", "", false},       {"SNaN", "", false}, {"Sinf", "", false}, {"S-Infinity", "", false},
        {"ASnan", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSizeField(c.name, c.prefix), c.expected) << c.name << " / " << c.prefix;
}

// The uses of the fragments by the other windows, for n = 2, character for character.
TEST(SizeFragments, TheTableOfUses) {
    // The arguments are, in order: count, sum, factor, table qualifier, alias prefix, ISNULL,
    // rename, column prefix and, in the next test, null. Each column starts with a comma, and a
    // factor of 1 is left out. The alias prefix changes only the AS name, and the column prefix
    // changes only the column read.
    struct Case {
        std::string actual;
        const char* expected;
    } cases[] = {
        {SizeColumnList(2), ",S1,S2"},
        {SizeColumnList(2, /*sum=*/true, 1, "", "", /*isNull=*/true, /*rename=*/true),
         ",SUM(ISNULL(S1,0)) AS S1,SUM(ISNULL(S2,0)) AS S2"},
        {SizeColumnList(2, /*sum=*/false, -1, "", "", /*isNull=*/true, /*rename=*/true),
         ",-1*ISNULL(S1,0) AS S1,-1*ISNULL(S2,0) AS S2"},
        {SizeColumnList(2, /*sum=*/false, 1, "", "A", /*isNull=*/false, /*rename=*/true),
         ",S1 AS AS1,S2 AS AS2"},
        {SizeColumnList(2, /*sum=*/false, 1, "", "B", /*isNull=*/false, /*rename=*/true),
         ",S1 AS BS1,S2 AS BS2"},
        {SizeColumnList(2, /*sum=*/false, 1, "", "", /*isNull=*/false, /*rename=*/false, "A"),
         ",AS1,AS2"},
        {SizeColumnList(2, /*sum=*/false, 1, "", "", /*isNull=*/false, /*rename=*/false, "B"),
         ",BS1,BS2"},
        {SizeColumnList(2, /*sum=*/true, 1, "", "A", /*isNull=*/true, /*rename=*/true, "A"),
         ",SUM(ISNULL(AS1,0)) AS AS1,SUM(ISNULL(AS2,0)) AS AS2"},
        {SizeColumnList(2, /*sum=*/true, 1, "", "B", /*isNull=*/true, /*rename=*/true, "B"),
         ",SUM(ISNULL(BS1,0)) AS BS1,SUM(ISNULL(BS2,0)) AS BS2"},
        {SizeSumExpression(2, false, "", ""), "(ISNULL(S1,0)+ISNULL(S2,0))"},
        {SizeSumExpression(2, true, "", "A"), "SUM(ISNULL(AS1,0)+ISNULL(AS2,0))"},
        {SizeSumExpression(2, true, "", "B"), "SUM(ISNULL(BS1,0)+ISNULL(BS2,0))"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// The null flag replaces the column with NULL, which is still wrapped by the factor, ISNULL and
// SUM; with factor 3, each column becomes SUM(3*ISNULL(NULL,0)) AS S1, S2 and so on. A table
// qualifier such as a is written as a. before each column. SizeSumExpression adds one ISNULL term
// per column inside parentheses.
TEST(SizeFragments, NullAliasAndTheRemainingCombinations) {
    EXPECT_EQ(SizeColumnList(2, false, 1, "", "", false, /*rename=*/true, "", /*null=*/true),
              ",NULL AS S1,NULL AS S2");
    EXPECT_EQ(SizeColumnList(2, /*sum=*/true, 3, "", "", /*isNull=*/true, /*rename=*/true, "",
                             /*null=*/true),
              ",SUM(3*ISNULL(NULL,0)) AS S1,SUM(3*ISNULL(NULL,0)) AS S2");
    EXPECT_EQ(SizeColumnList(2, /*sum=*/true, 1, "a"), ",SUM(a.S1),SUM(a.S2)");
    EXPECT_EQ(SizeColumnList(1, /*sum=*/false, 1, "B", "", /*isNull=*/true), ",ISNULL(B.S1,0)");
    EXPECT_EQ(SizeSumExpression(3, false, "a", ""),
              "(ISNULL(a.S1,0)+ISNULL(a.S2,0)+ISNULL(a.S3,0))");
}

using SizeCount = LumoTest::DemoSessionTest;

// A count of 0 makes the fragments ask the database for the number of size columns. They then
// match the fragments built for the count GetSizeCount reports.
TEST_F(SizeCount, CountZeroAsksTheDatabase) {
    const int n = GetSizeCount(1);
    EXPECT_EQ(n, DemoData::SizePositions);
    EXPECT_EQ(SizeColumnList(0), SizeColumnList(n));
    EXPECT_EQ(SizeColumnList(0, /*sum=*/true, 1, "", "", /*isNull=*/true, /*rename=*/true),
              SizeColumnList(n, /*sum=*/true, 1, "", "", /*isNull=*/true, /*rename=*/true));
    EXPECT_EQ(SizeSumExpression(0, false, "", ""), SizeSumExpression(n, false, "", ""));
}

// With DictSize empty, the count is 0. The list is empty, and the sum becomes bare parentheses or
// SUM() with nothing inside.
TEST_F(SizeCount, NoSizeColumnsGiveEmptyListAndEmptyParentheses) {
    Native("DELETE FROM DictSize");
    EXPECT_EQ(GetSizeCount(1), 0);
    EXPECT_EQ(SizeColumnList(0), "");
    EXPECT_EQ(SizeSumExpression(0, false, "", ""), "()");
    EXPECT_EQ(SizeSumExpression(0, true, "", ""), "SUM()");
}
