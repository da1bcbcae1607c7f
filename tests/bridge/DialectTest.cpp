// The forms of the business dialect, each with the result SQL Server gives on the fixture's
// small tables (BridgeFixture.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "BridgeFixture.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

namespace LumoBusiness63::Testing {
namespace {

//! A query that runs for hours: the goods joined with themselves n times.
std::string CrossJoin(int n) {
    // Each added alias G1, G2 and so on is a distinct name, so the server's rule against one
    // exposed name twice (1013) is not hit. CrossJoin(3) gives "SELECT COUNT(*) FROM Goods G0,
    // Goods G1, Goods G2". With the fixture's three goods the count runs over 3^n combinations:
    // 3^20 is about 3.5 billion, far past a one-second time-out.
    std::string sql = "SELECT COUNT(*) FROM Goods G0";
    for (int i = 1; i < n; ++i) sql += ", Goods G" + std::to_string(i);
    return sql;
}

// Concatenates n copies of text; n of zero or less gives an empty string. For example, Repeated("
// + 1", 2) is " + 1 + 1".
std::string Repeated(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// Long chains of one operator, as generated scripts write them.
const std::string ChainedAnd =
    "SELECT COUNT(*) FROM Goods WHERE Qty >= 0" + Repeated(" AND Qty >= 0", 200);
// The same 201 comparisons; only the row whose Qty is 5 qualifies, g002 in the fixture.
const std::string ChainedOr =
    "SELECT Goods_No FROM Goods WHERE Qty = 5" + Repeated(" OR Qty = 5", 200);
// 200 terms of Qty in all. For G001 (Qty 3) the sum is 600, which the case expects.
const std::string ChainedPlus =
    "SELECT Qty" + Repeated(" + Qty", 199) + " FROM Goods WHERE Goods_No = 'G001'";
// The first column joins 100 one-letter texts. The second measures '' followed by 150 copies of
// G001's two-letter Brand, giving LEN 300. Both chains must stay text concatenation all the way,
// never turning numeric.
const std::string ChainedConcat = "SELECT 'a'" + Repeated(" + 'a'", 99) + ", LEN(''" +
                                  Repeated(" + Brand", 150) +
                                  ") FROM Goods WHERE Goods_No = 'G001'";
// 100 terms of 30000000 sum to 3,000,000,000, past the int maximum 2147483647; the running sum
// first crosses it at the 72nd term, which is where 8115 must come from.
const std::string LongIntChain = "SELECT 30000000" + Repeated(" + 30000000", 99);
const std::string NestedComments = Repeated("/*", 30000) + Repeated("*/", 30000) + " SELECT 1";

// name becomes the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P, so it must be
// unique in its table and made only of letters, digits and underscores. sql may point into the
// namespace-scope strings above; those are defined earlier in this file, so they are built before
// this table and outlive every test.
struct FormCase {
    const char* name;
    const char* sql;
    Grid expected;
};

// BridgeTest supplies the open connection db_, already filled with the fixture's Goods and Sizes
// rows; the parameter is one FormCase.
class DialectForm : public BridgeTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(DialectForm, GivesTheServersResult) {
    // Rows returns every row as texts, so the expectations compare text cells; streaming the
    // statement names the failing form in the report.
    EXPECT_EQ(Rows(*db_, GetParam().sql), GetParam().expected) << GetParam().sql;
}

// Goods_No values differ in case (G001, g002, G003), so many cases show case-insensitive matching:
// 'G002' finds g002. Operators of one level go left to right: 1 & 3 + 4 is (1 & 3) + 4 = 5, 2 + 3
// & 1 is 5 & 1 = 1, 6 | 1 - 1 is 7 - 1 = 6, and 5 ^ 1 + 1 is 4 + 1 = 5. A null cell reads "NULL",
// as in PlusWithNullIsNull. STR(2.5) pads to the default width of ten and rounds to 3.
const FormCase FormCases[] = {
    {"TopTakesFirstRowsInOrder",
     "SELECT TOP 2 Goods_No FROM Goods ORDER BY Goods_No",
     {{"G001"}, {"g002"}}},
    {"TopZeroGivesNoRows", "SELECT TOP 0 Goods_No FROM Goods", {}},
    {"ColumnComparisonIgnoresCase",
     "SELECT Goods_No FROM Goods WHERE Goods_No = 'G002'",
     {{"g002"}}},
    {"TrailingBlanksDoNotCount",
     "SELECT Goods_No FROM Goods WHERE Goods_Name = 'SHIRT' ORDER BY Goods_No",
     {{"G001"}, {"g002"}}},
    {"LiteralsCompareAsText",
     "SELECT CASE WHEN 'abc' = 'ABC  ' THEN 1 ELSE 0 END, CASE WHEN 'a' < 'B' THEN 1 ELSE 0 END",
     {{"1", "1"}}},
    {"ExpressionsCompareAsText",
     "SELECT Goods_No FROM Goods WHERE LEFT(Brand, 1) = 'l' ORDER BY Goods_No",
     {{"G001"}, {"G003"}}},
    {"InListIgnoresCase", "SELECT Goods_No FROM Goods WHERE Brand IN ('mx', 'xx')", {{"g002"}}},
    {"PlusJoinsTexts",
     "SELECT 'A' + Goods_No + '-' + Brand FROM Goods WHERE Goods_No = 'G001'",
     {{"AG001-LM"}}},
    {"PlusAddsNumbers",
     "SELECT ISNULL(S1,0)+ISNULL(S2,0) FROM Sizes ORDER BY Goods_No, ColorID",
     {{"3"}, {"4"}, {"4"}}},
    {"PlusOfTextAndNumberAdds", "SELECT '5' + 1", {{"6"}}},
    {"PlusWithNullIsNull",
     "SELECT 'A' + Goods_Name FROM Goods WHERE Goods_No = 'G003'",
     {{"NULL"}}},
    {"UnicodeLiteral", "SELECT N'全部'", {{"全部"}}},
    {"StrRightJustifiesAndRounds",
     "SELECT STR(5,3), STR(1223,2), STR(123.45,6,1), STR(2.5), STR(-12,4)",
     {{"  5", "**", " 123.5", "         3", " -12"}}},
    {"ReplaceIgnoresCase",
     "SELECT REPLACE(STR(7,3),' ','0'), REPLACE('ABCabc','b','x')",
     {{"007", "AxCaxc"}}},
    {"LeftTakesCharacters",
     "SELECT LEFT('abcdef', 3), LEFT(12345, 2), LEFT(N'全部商品', 2)",
     {{"abc", "12", "全部"}}},
    {"DateDiffCountsMidnights",
     "SELECT DATEDIFF(day, '2024-02-28 23:59', '2024-03-01 00:01'), DATEDIFF(day, '2024-03-02', "
     "'2024-03-01'), "
     "DATEDIFF(dd, '2024-03-01 08:00', '2024-03-01 20:00')",
     {{"2", "-1", "0"}}},
    {"DateDiffOfColumns",
     "SELECT Goods_No, DATEDIFF(day, CreateDate, '2024-03-05') FROM Goods ORDER BY Goods_No",
     {{"G001", "4"}, {"g002", "6"}, {"G003", "4"}}},
    {"ConvertToVarcharCuts",
     "SELECT CONVERT(varchar(3), 'abcdef'), CONVERT(Varchar(10), 12345), CONVERT(varchar(10), "
     "CreateDate, 120) "
     "FROM Goods WHERE Goods_No = 'G001'",
     {{"abc", "12345", "2024-03-01"}}},
    {"IsNullReplacesNull",
     "SELECT Goods_No, ISNULL(Goods_Name, 'none') FROM Goods ORDER BY Goods_No",
     {{"G001", "Shirt"}, {"g002", "shirt "}, {"G003", "none"}}},
    {"IsNullHasTheTypeOfItsCheck",
     "SELECT ISNULL(CONVERT(varchar(3), NULL), 'abcdef'), ISNULL(Qty, '7') FROM Goods WHERE "
     "Goods_No = 'G003'",
     {{"abc", "7"}}},
    {"AliasEqualsExpression",
     "SELECT Name = Goods_No, [Second Name] = Brand FROM Goods WHERE Goods_No = 'G003'",
     {{"G003", "LM"}}},
    {"LikeIgnoresTrailingBlanksOfTheValue",
     "SELECT Goods_No FROM Goods WHERE Goods_Name LIKE 'shirt' ORDER BY Goods_No",
     {{"G001"}, {"g002"}}},
    {"LikeWithSets",
     "SELECT Goods_No FROM Goods WHERE Goods_No LIKE 'g00[^2]' ORDER BY Goods_No",
     {{"G001"}, {"G003"}}},
    {"LikeWithWildcards",
     "SELECT Goods_No FROM Goods WHERE Goods_No LIKE '%2' OR Goods_No LIKE '_003'",
     {{"g002"}, {"G003"}}},
    {"DatesCompareAsDates",
     "SELECT Goods_No FROM Goods WHERE CreateDate <= '2024-03-01' ORDER BY Goods_No",
     {{"G001"}, {"g002"}}},
    {"DatesBetween",
     "SELECT Goods_No FROM Goods WHERE CreateDate BETWEEN '2024-03-01' AND '2024-03-01 23:59' "
     "ORDER BY Goods_No",
     {{"G001"}, {"G003"}}},
    {"GroupByIgnoresCase",
     "SELECT COUNT(*) FROM (SELECT Goods_Name FROM Goods WHERE Goods_Name IS NOT NULL GROUP BY "
     "Goods_Name) AS g",
     {{"1"}}},
    {"DistinctIgnoresCase", "SELECT COUNT(DISTINCT Goods_Name) FROM Goods", {{"1"}}},
    {"OrderByIgnoresCase",
     "SELECT Goods_No FROM Goods ORDER BY Goods_No DESC",
     {{"G003"}, {"g002"}, {"G001"}}},
    {"AverageOfIntegersIsInteger",
     "SELECT AVG(S1), 7 / 2, 7 % 3, -1 * 5 FROM Sizes",
     {{"2", "3", "1", "-5"}}},
    {"CaseWithOperand",
     "SELECT CASE Brand WHEN 'lm' THEN 'L' ELSE 'O' END FROM Goods ORDER BY Goods_No",
     {{"L"}, {"O"}, {"L"}}},
    {"DerivedTableJoin",
     "SELECT A.Goods_No, B.Total FROM Goods A INNER JOIN (SELECT Goods_No, SUM(ISNULL(S2,0)) AS "
     "Total "
     "FROM Sizes GROUP BY Goods_No) B ON A.Goods_No = B.Goods_No ORDER BY A.Goods_No",
     {{"G001", "6"}, {"G003", "0"}}},
    {"LeftOuterJoin",
     "SELECT A.Goods_No, ISNULL(B.ColorID, '') FROM Goods A LEFT OUTER JOIN Sizes B ON B.Goods_No "
     "= A.Goods_No "
     "AND B.ColorID = '02' ORDER BY A.Goods_No",
     {{"G001", "02"}, {"g002", ""}, {"G003", ""}}},
    {"SysObjectsFindsATable",
     "SELECT name, xtype FROM SysObjects WHERE ID=Object_ID('[Goods]')  AND "
     "ObjectProperty(ID,'IsUserTable')=1",
     {{"Goods", "U"}}},
    {"ObjectIdOfNothingIsNull",
     "SELECT CASE WHEN Object_ID('[dbo].[Nothing]') IS NULL THEN 1 ELSE 0 END",
     {{"1"}}},
    {"SysObjectsByName",
     "SELECT Name  FROM SysObjects WHERE Name LIKE 'siz%' AND OBJECTPROPERTY(id, N'IsUserTable') = "
     "1",
     {{"Sizes"}}},
    {"EngineProcedureIsAProcedure",
     "SELECT OBJECTPROPERTY(OBJECT_ID(N'[dbo].[bridge_Echo]'), N'IsProcedure'), "
     "OBJECTPROPERTY(OBJECT_ID(N'Goods'), N'IsProcedure')",
     {{"1", "0"}}},
    {"IfExistsElse",
     "IF Exists (SELECT * FROM Goods WHERE Brand='mx') SELECT 'yes' ELSE  SELECT 'no'",
     {{"yes"}}},
    {"IfNotExists",
     "IF NOT Exists(SELECT * FROM Goods WHERE Brand='QQ')   SELECT 'absent'",
     {{"absent"}}},
    {"BlockWithVariables",
     "DECLARE @n int\nSELECT @n = COUNT(*) FROM Goods\nIF (@n > 2)\nBEGIN\n    SET @n = @n * 10\n  "
     "  SELECT @n\nEND",
     {{"30"}}},
    {"SelectAssignmentWithoutRowsKeepsTheValue",
     "DECLARE @x varchar(10)\nSET @x = 'kept'\nSELECT @x = Goods_No FROM Goods WHERE 1 = 0\nSELECT "
     "@x",
     {{"kept"}}},
    {"GotoSkipsToTheLabel",
     "DECLARE @n int\nSET @n = 1\nGOTO Skip\nSET @n = 2\nSkip:\nSELECT @n",
     {{"1"}}},
    {"CommentsAndBrackets",
     "-- a comment\nSELECT [Goods_No] /* inline */ FROM [dbo].[Goods] WHERE [Brand] = 'MX' -- "
     "trailing",
     {{"g002"}}},
    {"SetOptionsHaveNoEffect",
     "SET QUOTED_IDENTIFIER  ON    SET ANSI_NULLS  ON SET NOCOUNT ON SELECT COUNT(*) FROM Goods",
     {{"3"}}},
    {"FirstResultOfTheBatch", "SELECT 'first' SELECT 'second'", {{"first"}}},
    // Chains of operators, however long, keep the server's order: + - & | ^ bind alike, left to
    // right.
    {"ChainedAnd", ChainedAnd.c_str(), {{"2"}}},
    {"ChainedOr", ChainedOr.c_str(), {{"g002"}}},
    {"ChainedPlus", ChainedPlus.c_str(), {{"600"}}},
    {"ChainedConcatenation", ChainedConcat.c_str(), {{std::string(100, 'a'), "300"}}},
    {"OperatorsOfOneLevelLeftToRight",
     "SELECT 1 & 3 + 4, 2 + 3 & 1, 10 - 2 - 3, 5 - (3 - 1), 6 | 1 - 1, 5 ^ 1 + 1",
     {{"5", "1", "5", "3", "6", "5"}}},
    {"ProductsBeforeSums",
     "SELECT 2 * 3 + 4 * 5, 100 / 10 / 5, 2 + 3 * 4 - 1, 7 % 4 * 2, 'a' + 'b' + STR(1 + 2, 2)",
     {{"26", "2", "13", "6", "ab 3"}}},
    {"NestedComments", NestedComments.c_str(), {{"1"}}},
};

// Test names come from each case's name; a duplicate name within one instantiation would make
// gtest refuse the suite.
INSTANTIATE_TEST_SUITE_P(Forms, DialectForm, ::testing::ValuesIn(FormCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the server's rules on types -------------------------------------------------------------
// Each case gives the server's result or the server's error number. Typed is a table with one
// column of each type the rules are about.

struct RuleCase {
    // Used only as the test's name; it must be unique within its own instantiation.
    const char* name;
    // May hold several statements separated by newlines; each case runs them as one batch.
    const char* sql;
    // Ignored when serverError is nonzero.
    Grid expected;        //!< the server's result when it gives one
    // Zero selects the result check; any other value means Execute must throw a LumoError whose
    // ServerNumber equals it.
    int serverError = 0;  //!< the server's error number when it refuses
};

// Every RuleCase runs on a fresh fixture that also has Typed, so a case starts with an empty Typed
// and may insert into it freely.
class ServerRule : public BridgeTest, public ::testing::WithParamInterface<RuleCase> {
  protected:
    void SetUp() override {
        // The base SetUp must run first: it opens db_, which the CREATE TABLE below needs.
        BridgeTest::SetUp();
        // ID is an IDENTITY column, so INSERT without a column list must skip it. V varchar(5) and
        // C char(4) set the length limits, and Dec decimal(6,2) and M money set the scales that
        // the length and number cases test.
        db_->Execute(
            "CREATE TABLE Typed (ID int IDENTITY(1,1), D datetime, SD smalldatetime, V varchar(5), "
            "C char(4), N int, Dec decimal(6,2), M money, B bit, F float)");
    }
};

TEST_P(ServerRule, GivesTheServersResultOrError) {
    const RuleCase& c = GetParam();
    // Result cases use Rows, which fetches the rows; error cases use Execute, because only the
    // thrown error matters.
    if (c.serverError == 0) {
        EXPECT_EQ(Rows(*db_, c.sql), c.expected) << c.sql;
        return;
    }
    // FAIL() ends the test at once when no error is thrown, so the catch is reached only through
    // an exception. An exception of any other type escapes and fails the test as an error.
    try {
        db_->Execute(c.sql);
        FAIL() << "no error for " << c.sql;
    } catch (const LumoError& e) {
        // ServerNumber is the number SQL Server itself would give, as opposed to the library's own
        // Number() that the DialectError cases check.
        EXPECT_EQ(e.ServerNumber(), c.serverError) << e.Description();
    }
}

// x must be a string literal, since the expansion pastes literals: DATE121("D") becomes
// "CONVERT(varchar(23), D, 121)". Style 121 is yyyy-mm-dd hh:mi:ss.mmm, exactly 23 characters, so
// no part is cut.
#define DATE121(x) "CONVERT(varchar(23), " x ", 121)"

// Every text form of a date is stored as one value.
const RuleCase DateStoreCases[] = {
    {"TextFormsAreOneValue",
     "INSERT INTO Typed (D) VALUES ('20240302'), ('2024-03-02'), ('2024-03-02 00:00:00'), "
     "('2024/3/2')\n"
     "SELECT COUNT(DISTINCT D), COUNT(*), " DATE121("MIN(D)") ", " DATE121("MAX(D)") " FROM Typed",
     {{"1", "4", "2024-03-02 00:00:00.000", "2024-03-02 00:00:00.000"}}},
    {"GroupedAsOneValue",
     "INSERT INTO Typed (D) VALUES ('20240302'), ('2024-03-02'), ('2024/3/2 00:00')\n"
     "SELECT COUNT(*) FROM Typed GROUP BY D",
     {{"3"}}},
    {"OrderedAsDates",
     "INSERT INTO Typed (D) VALUES ('2024/3/10'), ('2024-12-01'), ('20240309')\n"
     "SELECT " DATE121("D") " FROM Typed ORDER BY D",
     {{"2024-03-09 00:00:00.000"}, {"2024-03-10 00:00:00.000"}, {"2024-12-01 00:00:00.000"}}},
    {"EqualToAnyForm",
     "INSERT INTO Typed (D) VALUES ('20240302')\nSELECT COUNT(*) FROM Typed WHERE D = '2024/3/2'",
     {{"1"}}},
    {"DateDiffOfStoredDates",
     "INSERT INTO Typed (D) VALUES ('20240302')\nSELECT DATEDIFF(day, D, '2024-03-05') FROM Typed",
     {{"3"}}},
    {"UpdateStoresTheSameForm",
     "INSERT INTO Typed (D) VALUES ('2024-03-02')\nUPDATE Typed SET D = '20240305'\n"
     "SELECT " DATE121("D") " FROM Typed WHERE D = '2024-03-05 00:00'",
     {{"2024-03-05 00:00:00.000"}}},
    {"InsertSelectStoresTheSameForm",
     "INSERT INTO Typed (D) SELECT '20240302' UNION ALL SELECT '2024-03-02 00:00:00'\n"
     "SELECT COUNT(DISTINCT D) FROM Typed",
     {{"1"}}},
    {"NotADateIs241", "INSERT INTO Typed (D) VALUES ('2024-13-01')", {}, 241},
    {"WordIsNotADate", "UPDATE Goods SET CreateDate = 'tomorrow'", {}, 241},
    {"EmptyTextIs1900",
     "INSERT INTO Typed (D) VALUES ('')\nSELECT " DATE121("D") " FROM Typed",
     {{"1900-01-01 00:00:00.000"}}},
    {"MillisecondsInStepsOf300th",
     "INSERT INTO Typed (D) VALUES ('2024-01-01 10:00:00.998'), ('2024-01-01 10:00:00.002'), "
     "('2024-01-01 23:59:59.999')\n"
     "SELECT " DATE121("D") " FROM Typed ORDER BY D",
     {{"2024-01-01 10:00:00.003"}, {"2024-01-01 10:00:00.997"}, {"2024-01-02 00:00:00.000"}}},
    {"SmallDateTimeRoundsToTheMinute",
     "INSERT INTO Typed (SD) VALUES ('2024-01-01 10:00:29.998'), ('2024-01-01 10:00:30')\n"
     "SELECT " DATE121("SD") " FROM Typed ORDER BY SD",
     {{"2024-01-01 10:00:00.000"}, {"2024-01-01 10:01:00.000"}}},
    {"DatetimeBefore1753IsOutOfRange", "INSERT INTO Typed (D) VALUES ('1752-12-31')", {}, 242},
    {"SmallDateTimeAfter2079IsOutOfRange", "INSERT INTO Typed (SD) VALUES ('2080-01-01')", {}, 242},
    {"SelectIntoStoresTheSameForm",
     "SELECT DATEADD(day, 1, CreateDate) AS Next INTO #Next FROM Goods WHERE Goods_No = 'G001'\n"
     "SELECT " DATE121("Next") " FROM #Next",
     {{"2024-03-02 00:00:00.000"}}},
};
// These cases check that every text form of a date is stored as one value. '20240302',
// '2024-03-02' and '2024/3/2' count as one DISTINCT value and one group. Milliseconds move in
// steps of 1/300 s: .998 becomes .997, .002 becomes .003, and 23:59:59.999 rolls over to the next
// midnight. For smalldatetime, 29.998 seconds rounds down and 30 seconds rounds up to the next
// minute. An empty text is 1900-01-01. Dates before 1753, or smalldatetimes after 2079, give 242;
// a text that is no date gives 241.
INSTANTIATE_TEST_SUITE_P(DatesKeepOneForm, ServerRule, ::testing::ValuesIn(DateStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts keep their length, numbers their type.
const RuleCase LengthAndNumberCases[] = {
    {"TextTooLongIs8152", "INSERT INTO Typed (V) VALUES ('abcdefgh')", {}, 8152},
    {"TextTooLongByUpdateIs8152", "UPDATE Goods SET Brand = '123456789012345678901'", {}, 8152},
    {"TextTooLongByInsertSelectIs8152",
     "INSERT INTO Typed (V) SELECT Goods_Name + 'xx' FROM Goods",
     {},
     8152},
    {"TrailingBlanksBeyondTheLengthGo",
     "INSERT INTO Typed (V) VALUES ('abcde   ')\nSELECT '[' + V + ']' FROM Typed",
     {{"[abcde]"}}},
    {"CharIsBlankPadded",
     "INSERT INTO Typed (C) VALUES ('ab')\nSELECT '[' + C + ']' FROM Typed",
     {{"[ab  ]"}}},
    {"TextIntoIntIs245", "INSERT INTO Typed (N) VALUES ('abc')", {}, 245},
    {"DecimalTextIntoIntIs245", "INSERT INTO Typed (N) VALUES ('1.7')", {}, 245},
    {"NumberIntoIntIsTruncated",
     "INSERT INTO Typed (N) VALUES (1.7)\nINSERT INTO Typed (N) VALUES (-2.9)\nSELECT SUM(N) FROM "
     "Typed",
     {{"-1"}}},
    {"EmptyTextIntoIntIsZero", "INSERT INTO Typed (N) VALUES ('')\nSELECT N FROM Typed", {{"0"}}},
    {"IntOverflowIs8115", "INSERT INTO Typed (N) VALUES (3000000000)", {}, 8115},
    {"DecimalRoundsToItsScale",
     "INSERT INTO Typed (Dec) VALUES (1.235)\nINSERT INTO Typed (Dec) VALUES ('-2.345')\n"
     "SELECT Dec FROM Typed ORDER BY ID",
     {{"1.24"}, {"-2.35"}}},
    {"DecimalOverflowIs8115", "INSERT INTO Typed (Dec) VALUES (12345.678)", {}, 8115},
    {"TextIntoDecimalIs8114", "INSERT INTO Typed (Dec) VALUES ('x')", {}, 8114},
    {"MoneyRoundsToFourPlaces",
     "INSERT INTO Typed (M) VALUES (1.23456)\nSELECT M FROM Typed",
     {{"1.2346"}}},
    {"TextIntoMoneyIs235", "UPDATE Goods SET Price = 'cheap'", {}, 235},
    {"BitTakesWordsAndNumbers",
     "INSERT INTO Typed (B) VALUES ('true')\nINSERT INTO Typed (B) VALUES (5)\n"
     "INSERT INTO Typed (B) VALUES (0)\nSELECT SUM(CONVERT(int, B)) FROM Typed",
     {{"2"}}},
    {"TextIntoFloatIs8114", "INSERT INTO Typed (F) VALUES ('1,5')", {}, 8114},
};
// Worked values from these cases: 1.7 and -2.9 stored into int become 1 and -2, so SUM is -1.
// Decimal(6,2) rounds 1.235 to 1.24 and -2.345 to -2.35, but 12345.678 needs five integer digits
// where four fit, so it gives 8115. 'abcde   ' into varchar(5) loses only blanks and succeeds,
// while 'abcdefgh' gives 8152. 'true' and 5 both store bit 1 and 0 stores 0, so the SUM is 2. The
// prefix keeps IntOverflowIs8115 here apart from the case of the same name in Arithmetic.
INSTANTIATE_TEST_SUITE_P(LengthsAndNumbers, ServerRule, ::testing::ValuesIn(LengthAndNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Arithmetic fails where the server fails.
const RuleCase ArithmeticCases[] = {
    {"TextPlusNumberIs245", "SELECT 'x' + 5", {}, 245},
    {"TextColumnPlusNumberIs245", "SELECT Brand + 1 FROM Goods", {}, 245},
    {"NumericTextPlusNumberAdds", "SELECT '5' + 1, 2 * '3', '' + 4", {{"6", "6", "4"}}},
    {"DivideByZeroIs8134", "SELECT 5 / 0", {}, 8134},
    {"ModuloByZeroIs8134", "SELECT 5 % 0", {}, 8134},
    {"ColumnDividedByZeroIs8134", "SELECT Qty / 0 FROM Goods", {}, 8134},
    {"IntOverflowIs8115", "SELECT 2147483647 + 1", {}, 8115},
    {"IntProductOverflowIs8115", "SELECT 65536 * 65536", {}, 8115},
    {"BigintDoesNotOverflowThere", "SELECT 2147483648 + 1", {{"2147483649"}}},
    {"IntegerTooWideForVarcharIsAStar",
     "SELECT CONVERT(varchar(3), 12345), CONVERT(char(2), Qty * 100) FROM Goods WHERE Goods_No = "
     "'G001'",
     {{"*", "* "}}},
    {"DecimalTooWideForVarcharIs8115", "SELECT CONVERT(varchar(3), 123.45)", {}, 8115},
    {"EmptyTextToIntIsZero", "SELECT CONVERT(int, ''), CAST(' 42 ' AS int)", {{"0", "42"}}},
    // The same rules hold inside a chain of operators, however long.
    {"IntOverflowBeforeAFloatJoinsIs8115", "SELECT 1 + 2147483647 + 0.5", {}, 8115},
    {"IntOverflowInsideARunIs8115", "SELECT 2147483647 + 1 - 1", {}, 8115},
    {"IntProductOverflowInsideARunIs8115", "SELECT 65536 * 65536 / 65536", {}, 8115},
    {"LongIntChainOverflowIs8115", LongIntChain.c_str(), {}, 8115},
    {"JoinedTextsThenANumberIs245", "SELECT 'a' + 'b' + 1", {}, 245},
    {"DivideByZeroInsideAChainIs8134", "SELECT 1 + 6 / 0 * 2", {}, 8134},
    {"ChainKeepsIntegerDivisionAndOrder",
     "SELECT 2 + 3 * 4 - 10 / 4 % 3, '1' + '2' + 3, 7 / 2 * 2",
     {{"12", "15", "6"}}},
};
// ChainKeepsIntegerDivisionAndOrder works out as follows. 2 + 3*4 - 10/4%3 is 2 + 12 - (2 % 3) =
// 12. '1' + '2' joins to the text '12', and adding 3 then converts it to give 15. 7/2*2 is 3*2 =
// 6. An integer too wide for its varchar becomes "*", and for char(2) "* " padded to the length,
// while a decimal too wide gives 8115. An overflow or division by zero anywhere in a chain must
// still raise its error, even when a later float term would otherwise widen the type.
INSTANTIATE_TEST_SUITE_P(Arithmetic, ServerRule, ::testing::ValuesIn(ArithmeticCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Dates and numbers together; dates before 1970.
const RuleCase DateArithmeticCases[] = {
    {"DateLessANumberIsTheDayBefore",
     "SELECT CONVERT(varchar(10), CreateDate - 1, 120), CONVERT(varchar(10), CreateDate + 1, 120) "
     "FROM Goods WHERE Goods_No = 'G001'",
     {{"2024-02-29", "2024-03-02"}}},
    {"ConvertedDateLessNumbers",
     "SELECT CONVERT(varchar(16), CONVERT(datetime, '2024-03-01') - 1.5, 120)",
     {{"2024-02-28 12:00"}}},
    {"DateChainAddsAndTakesDays",
     "SELECT CONVERT(varchar(10), CreateDate - 1 + 3 - 1, 120), CONVERT(varchar(10), 2 + "
     "CreateDate - 1, 120) "
     "FROM Goods WHERE Goods_No = 'G001'",
     {{"2024-03-02", "2024-03-02"}}},
    {"GetDateLessOneIsYesterday", "SELECT DATEDIFF(day, GETDATE() - 1, GETDATE())", {{"1"}}},
    {"WeekdayBefore1970",
     "SELECT DATEPART(weekday, '1969-12-31'), DATEPART(dw, '1900-01-01'), DATEPART(dw, "
     "'2024-03-03')",
     {{"4", "2", "1"}}},
    {"MillisecondPart",
     "SELECT DATEPART(ms, '2024-01-01 10:00:00.123'), DATEPART(millisecond, DATEADD(ms, 500, "
     "'2024-01-01'))",
     {{"123", "500"}}},
    {"DateAddKeepsMilliseconds",
     "SELECT " DATE121("DATEADD(millisecond, 10, '2024-01-01 10:00:00.5')"),
     {{"2024-01-01 10:00:00.510"}}},
};
// G001's CreateDate is 2024-03-01, so subtracting 1 lands on the leap day 2024-02-29, and 1.5 days
// back from midnight is 2024-02-28 12:00. Weekdays count Sunday as 1: 1969-12-31 was a Wednesday
// (4), 1900-01-01 a Monday (2), 2024-03-03 a Sunday (1). These cases show that days before the
// 1970 epoch still give correct weekdays. DATEADD of milliseconds adds to the .500 already
// present, giving .510.
INSTANTIATE_TEST_SUITE_P(DateArithmetic, ServerRule, ::testing::ValuesIn(DateArithmeticCases),
                         [](const auto& info) { return std::string(info.param.name); });

// More of the server's rules: variables, arguments, LIKE and names.
const RuleCase MoreRuleCases[] = {
    {"DateVariableHoldsADate",
     "DECLARE @d date = '12-21-16'\nSELECT CONVERT(varchar(10), @d, 120)",
     {{"2016-12-21"}}},
    {"NumericVariableHoldsAWholeNumber", "DECLARE @n numeric = 12345.12\nSELECT @n", {{"12345"}}},
    {"IntVariableTruncates", "DECLARE @i int\nSET @i = 3.7\nSELECT @i", {{"3"}}},
    {"CharVariableIsBlankPadded",
     "DECLARE @c char(10)\nSET @c = 'ab'\nSELECT '[' + @c + ']'",
     {{"[ab        ]"}}},
    {"VarcharVariableCutsWithoutError",
     "DECLARE @v varchar(3)\nSET @v = 'abcdef'\nSELECT @v",
     {{"abc"}}},
    {"TextIntoIntVariableIs245", "DECLARE @i int\nSET @i = 'x'", {}, 245},
    {"NegativeLeftLengthIs537", "SELECT LEFT('abc', -1)", {}, 537},
    {"NegativeSubstringLengthIs537", "SELECT SUBSTRING(Goods_No, 1, -1) FROM Goods", {}, 537},
    {"NegativeRightLengthIs536", "SELECT RIGHT('abc', -1)", {}, 536},
    {"UnclosedLikeSetMatchesNothing",
     "SELECT CASE WHEN 'a[b' LIKE 'a[%' THEN 1 ELSE 0 END, CASE WHEN 'a[b' LIKE 'a[[]%' THEN 1 "
     "ELSE 0 END",
     {{"0", "1"}}},
    {"UnboundMultiPartNameIs4104", "DELETE x FROM Goods x WHERE Goods.Qty > 25", {}, 4104},
    {"SameExposedNameTwiceIs1013", "SELECT COUNT(*) FROM Goods, Sizes, Goods", {}, 1013},
    {"AliasesMakeNamesDistinct",
     "SELECT COUNT(*) FROM Goods a, Goods b WHERE a.Goods_No = b.Goods_No",
     {{"3"}}},
    {"LikeRangeIgnoresCase",
     "SELECT CASE WHEN 'B' LIKE '[a-c]' THEN 1 ELSE 0 END, CASE WHEN 'd' LIKE '[A-C]' THEN 1 ELSE "
     "0 END",
     {{"1", "0"}}},
    {"LikeEscapeFromAColumn",
     "CREATE TABLE #E (V varchar(5), E varchar(1))\nINSERT INTO #E VALUES ('a%b', '!')\nINSERT "
     "INTO #E VALUES ('axb', '!')\n"
     "SELECT V FROM #E WHERE V LIKE 'a!%b' ESCAPE E",
     {{"a%b"}}},
};
// Examples from these cases. '12-21-16' reads month-day-year as 2016-12-21. numeric with no
// precision has scale 0, so 12345.12 keeps 12345. In LIKE, 'a[%' opens a set that never closes and
// matches nothing, while '[[]' matches a literal bracket. A negative length gives 537 for LEFT and
// SUBSTRING but 536 for RIGHT. Goods named twice without aliases gives 1013, and a name outside
// the FROM's aliases gives 4104.
INSTANTIATE_TEST_SUITE_P(MoreRules, ServerRule, ::testing::ValuesIn(MoreRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// INSERT without a column list fills every column but the IDENTITY one; a table created earlier
// in the same batch is written by its column types too.
const RuleCase InsertCases[] = {
    {"WithoutAColumnListSkipsTheIdentity",
     "INSERT INTO Typed VALUES ('20240302', NULL, 'ab', NULL, 5, NULL, NULL, 1, NULL)\n"
     "INSERT INTO Typed VALUES (NULL, NULL, 'cd', NULL, 6.9, NULL, NULL, 0, NULL)\nSELECT ID, V, N "
     "FROM Typed ORDER BY ID",
     {{"1", "ab", "5"}, {"2", "cd", "6"}}},
    {"IdentityValueWithoutAColumnListIs8101",
     "INSERT INTO Typed VALUES (7, NULL, NULL, 'ab', NULL, 5, NULL, NULL, 1, NULL)",
     {},
     8101},
    {"TooFewValuesWithoutAColumnListIs213", "INSERT INTO Typed VALUES ('ab')", {}, 213},
    {"TableOfTheSameBatchSkipsItsIdentity",
     "CREATE TABLE #T (ID int IDENTITY(1,1), Name varchar(3), D datetime)\nINSERT INTO #T VALUES "
     "('x', '20240302')\n"
     "INSERT INTO #T VALUES ('y', '2024/3/2')\nSELECT ID, Name, " DATE121(
         "D") " FROM #T ORDER BY ID",
     {{"1", "x", "2024-03-02 00:00:00.000"}, {"2", "y", "2024-03-02 00:00:00.000"}}},
    {"TableOfTheSameBatchKeepsItsLengths",
     "CREATE TABLE #L (V varchar(3))\nINSERT INTO #L VALUES ('abcdef')",
     {},
     8152},
    {"ExistingTableKeepsItsOwnColumns",
     "IF OBJECT_ID('Typed') IS NULL CREATE TABLE Typed (V varchar(1))\nINSERT INTO Typed (V) "
     "VALUES ('abcde')\nSELECT V FROM Typed",
     {{"abcde"}}},
};
// Typed has nine columns besides ID (D, SD, V, C, N, Dec, M, B, F), so nine values fill a row, ten
// give 8101, and one gives 213. The 6.9 bound for N is cut to 6. In
// ExistingTableKeepsItsOwnColumns, the guarded CREATE is skipped because SetUp already made Typed.
// V stays varchar(5), so 'abcde' fits rather than giving 8152.
INSTANTIATE_TEST_SUITE_P(Insert, ServerRule, ::testing::ValuesIn(InsertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// numeric keeps to 38 digits and to its precision and scale: beyond them is an error, never a
// float.
const RuleCase NumericCases[] = {
    {"ArithmeticBeyond38DigitsIs8115",
     "SELECT CAST(5000000000000000000000000000000000000 AS numeric(38)) * 100",
     {},
     8115},
    {"SumBeyond38DigitsIs8115",
     "SELECT CAST(90000000000000000000000000000000000000 AS numeric(38)) + "
     "CAST(20000000000000000000000000000000000000 AS numeric(38))",
     {},
     8115},
    {"NumberOfMoreThan38DigitsIs1007", "SELECT 1234567890123456789012345678901234567890", {}, 1007},
    {"ConvertBeyondThePrecisionIs8115", "SELECT CONVERT(numeric(5,2), 1234.5)", {}, 8115},
    {"ConvertRoundsToTheScale",
     "SELECT CONVERT(numeric(6,2), 2.345), CAST('-1.005' AS decimal(5,2)), CONVERT(money, 1.23456)",
     {{"2.35", "-1.01", "1.2346"}}},
    {"TextToNumericIs8114", "SELECT CONVERT(numeric(6,2), 'x')", {}, 8114},
    {"NumericWithinRangeAdds",
     "SELECT 12345.12 + 1, CONVERT(numeric, 12345.6)",
     {{"12346.12", "12346"}}},
};
// CONVERT(numeric(5,2), 1234.5) needs four integer digits where three fit, so it gives 8115.
// Rounding is half away from zero: 2.345 becomes 2.35, -1.005 becomes -1.01, and money keeps four
// places, so 1.23456 becomes 1.2346. A literal of 40 digits is refused already when read (1007),
// before any arithmetic.
INSTANTIATE_TEST_SUITE_P(Numeric, ServerRule, ::testing::ValuesIn(NumericCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What SQLite refuses while it runs a statement is told in the server's words and number.
const RuleCase SqliteFailureCases[] = {
    {"MissingTableIs208", "SELECT * FROM Nothing", {}, 208},
    {"MissingColumnIs207", "SELECT Nothing FROM Goods", {}, 207},
    {"AmbiguousColumnIs209", "SELECT Goods_No FROM Goods a, Goods b", {}, 209},
    {"ExistingTableIs2714", "CREATE TABLE Goods (A int)", {}, 2714},
    {"UnionOfUnequalListsIs205", "SELECT 1, 2 UNION SELECT 3", {}, 205},
    {"MoreValuesThanColumnsIs110", "INSERT INTO Typed (V) VALUES ('a', 1)", {}, 110},
    {"MoreColumnsThanValuesIs109", "INSERT INTO Typed (V, N) VALUES ('a')", {}, 109},
    {"NullIntoANotNullColumnIs515",
     "CREATE TABLE #N (A int NOT NULL)\nINSERT INTO #N VALUES (NULL)",
     {},
     515},
    {"DuplicateKeyIs2627",
     "CREATE TABLE #K (A int PRIMARY KEY)\nINSERT INTO #K VALUES (1)\nINSERT INTO #K VALUES (1)",
     {},
     2627},
};
// These statements pass translation and fail only inside SQLite. The cases check that the error
// carries the server's number, for example a second CREATE TABLE Goods giving 2714.
INSTANTIATE_TEST_SUITE_P(SqliteFailures, ServerRule, ::testing::ValuesIn(SqliteFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- statements with effects ------------------------------------------------------------------

class Dialect : public BridgeTest {};

TEST_F(Dialect, AliasNamesTheColumnAndGetDateIsADate) {
    // The "Name = expression" form must set the column's name, which FieldDefinition(0) reads
    // back.
    auto rs = db_->Execute("SELECT SysDate = GetDate()");
    EXPECT_EQ(rs->FieldDefinition(0).name, "SysDate");
    ASSERT_TRUE(rs->GetValue(0).IsDate());
    // Only the date part is compared with DateTime::Now().
    EXPECT_EQ(rs->GetValue(0).AsDate().DateText(), DateTime::Now().DateText());
}

TEST_F(Dialect, SelectIntoCopiesDeclaredTypesAndCollation) {
    // TOP 0 creates the copy with no rows, so its column types come from the declarations and not
    // from any value.
    db_->Execute(
        "SELECT TOP 0 Goods_No, Price, CreateDate, Qty * 2 AS Twice INTO #Copy FROM Goods");
    db_->Execute("INSERT INTO #Copy VALUES ('x1', 1.5, '2024-01-02', 4)");
    // 'X1 ' differs from the stored 'x1' in case and a trailing blank; it must still match, which
    // shows the copy kept the text collation.
    auto rs = db_->Execute("SELECT * FROM #Copy WHERE Goods_No = 'X1 '");
    ASSERT_FALSE(rs->Eof()) << "text columns of the copy compare without case and trailing blanks";
    EXPECT_EQ(rs->FieldDefinition(0).type, DataType::VarChar);
    // The declared length of Goods_No, 20 as this check expects, carries over to the copy's
    // column.
    EXPECT_EQ(rs->FieldDefinition(0).definedSize, 20);
    EXPECT_EQ(rs->FieldDefinition(1).type, DataType::Currency);
    EXPECT_EQ(rs->FieldDefinition(2).type, DataType::DBTimeStamp);
    // Qty * 2 has no declared type; the copy types it Integer.
    EXPECT_EQ(rs->FieldDefinition(3).type, DataType::Integer);
}

TEST_F(Dialect, IdentityNumbersRowsInTheOrderProduced) {
    db_->Execute(
        "SELECT IDENTITY(int,1,1) AS NEWID, G.*  INTO [##Numbered] FROM Goods G ORDER BY Goods_No "
        "DESC");
    EXPECT_EQ(Rows(*db_, "SELECT NEWID, Goods_No FROM ##Numbered ORDER BY NEWID"),
              (Grid{{"1", "G003"}, {"2", "g002"}, {"3", "G001"}}));
    db_->Execute("ALTER TABLE [##Numbered] DROP COLUMN NEWID");
    // After NEWID is dropped, the copy is expected to keep 6 columns.
    EXPECT_EQ(Rows(*db_, "SELECT * FROM ##Numbered WHERE Goods_No = 'G001'").at(0).size(), 6u);
}

TEST_F(Dialect, SelectIntoTypesExpressionColumns) {
    db_->Execute(
        "SELECT Goods_No, SUM(ISNULL(S1,0)) AS S1, -1*ISNULL(MAX(S2),0) AS S2, 'x' + Goods_No AS "
        "Tag "
        "INTO ##Sum FROM Sizes GROUP BY Goods_No");
    // FieldDefinition indexes follow the SELECT list: 1 is S1, 2 is S2, 3 is Tag.
    auto rs = db_->Execute("SELECT * FROM ##Sum ORDER BY Goods_No");
    EXPECT_EQ(rs->FieldDefinition(1).type, DataType::Integer);
    EXPECT_EQ(rs->FieldDefinition(2).type, DataType::Integer);
    EXPECT_EQ(rs->FieldDefinition(3).type, DataType::VarChar);
    // G001's Sizes rows sum S1 to 1 and have a largest S2 of 4, giving -4. G003's one row has S1 4
    // and no S2, giving 0. g002 has no Sizes rows and so no row here.
    EXPECT_EQ(Rows(*db_, "SELECT * FROM ##Sum ORDER BY Goods_No"),
              (Grid{{"G001", "1", "-4", "xG001"}, {"G003", "4", "0", "xG003"}}));
}

TEST_F(Dialect, TemporaryTablesLiveUntilDroppedOrClosed) {
    db_->Execute("SELECT * INTO ##Mine FROM Goods");
    // A second, separate connection to the same database.
    auto other = Open();
    EXPECT_THROW(other->Execute("SELECT * FROM ##Mine"), LumoError)
        << "another session does not see it";
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM ##Mine"), "3");
    db_->Execute("DROP TABLE ##Mine");
    EXPECT_THROW(db_->Execute("SELECT * FROM ##Mine"), LumoError);
    db_->Execute("SELECT * INTO #Again FROM Goods");
    // Reassigning db_ drops this test's reference to the first connection, so #Again must not be
    // visible through the new one.
    db_ = Open();
    EXPECT_THROW(db_->Execute("SELECT * FROM #Again"), LumoError) << "gone with the connection";
}

TEST_F(Dialect, UpdateFromUpdatesTheTargetNamedByAlias) {
    db_->Execute("SELECT Goods_No, Brand, 0 AS S1 INTO ##Work FROM Goods");
    // The target ##Work is given through its alias L in the FROM. Only rows whose Goods brand is
    // 'LM' (G001 and G003) take Goods' Qty.
    db_->Execute(
        " Update ##Work SET S1 = Qty FROM ##Work L INNER JOIN Goods G ON L.Goods_No = G.Goods_no "
        "WHERE (G.Brand = 'LM')");
    // Here the target is the alias W itself.
    db_->Execute("UPDATE W SET Brand = 'Z' FROM ##Work W WHERE W.Goods_No = 'g002'");
    EXPECT_EQ(Rows(*db_, "SELECT Goods_No, Brand, S1 FROM ##Work ORDER BY Goods_No"),
              (Grid{{"G001", "LM", "3"}, {"g002", "Z", "0"}, {"G003", "LM", "NULL"}}));
}

TEST_F(Dialect, UpdateFromADerivedTable) {
    // Qty is set to each goods' S1 + S2 total, 7 for G001 and 4 for G003. The inner join leaves
    // g002, which has no Sizes rows, untouched at 5.
    db_->Execute(
        "UPDATE [Goods] SET Qty=B.Qt     FROM [Goods] A INNER JOIN (             SELECT "
        "A.[Goods_No],"
        "SUM((ISNULL(S1,0)+ISNULL(S2,0))) AS Qt                 FROM [Goods] A INNER JOIN [Sizes] "
        "B "
        "ON A.Goods_No = B.Goods_No                 GROUP BY A.[Goods_No]           ) B ON "
        "A.[Goods_No] = B.[Goods_No]");
    EXPECT_EQ(Rows(*db_, "SELECT Goods_No, Qty FROM Goods ORDER BY Goods_No"),
              (Grid{{"G001", "7"}, {"g002", "5"}, {"G003", "4"}}));
}

TEST_F(Dialect, TruncateRollsBackWithTheTransaction) {
    db_->BeginTrans();
    db_->Execute("TRUNCATE TABLE Goods");
    // Inside the transaction, the truncation is visible to the connection itself.
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "0");
    db_->RollbackTrans();
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "3");
}

TEST_F(Dialect, TruncateRestartsIdentityNumbering) {
    // Two inserts take IDs 1 and 2; after TRUNCATE the next insert must start again at 1, all
    // within one batch.
    db_->Execute(
        "CREATE TABLE Log (ID int IDENTITY(1,1) NOT NULL, Note varchar(10))\n"
        "INSERT INTO Log (Note) VALUES ('a')\nINSERT INTO Log (Note) VALUES ('b')\n"
        "TRUNCATE TABLE [Log]\nINSERT INTO Log (Note) VALUES ('c')");
    EXPECT_EQ(Rows(*db_, "SELECT ID, Note FROM Log"), (Grid{{"1", "c"}}));
}

TEST_F(Dialect, AlterTableAddsAndDropsColumns) {
    // Two columns added by one ADD clause.
    db_->Execute("ALTER TABLE Sizes ADD  S3 int, S4 varchar(5)");
    db_->Execute("UPDATE Sizes SET S4 = 'ab' WHERE Goods_No = 'G003'");
    // An added varchar column gets the same case-insensitive comparison as the fixture's own text
    // columns.
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Sizes WHERE S4 = 'AB'"), "1")
        << "added text columns ignore case";
    db_->Execute("ALTER TABLE Sizes DROP COLUMN S3, S4");
    // After both drops, Sizes is back to its fixture columns: Goods_No, ColorID, S1 and S2.
    EXPECT_EQ(Rows(*db_, "SELECT * FROM Sizes WHERE Goods_No = 'G003'"),
              (Grid{{"G003", "01", "4", "NULL"}}));
}

TEST_F(Dialect, FailedBatchInATransactionLeavesNothingHalfApplied) {
    db_->BeginTrans();
    // The third statement fails on a missing table. The insert of N1 and the update before it must
    // both be undone, while the caller's transaction stays open.
    EXPECT_THROW(
        db_->Execute("INSERT INTO Goods (Goods_No) VALUES ('N1')\nUPDATE Goods SET Qty = 0\n"
                     "INSERT INTO Nothing VALUES (1)"),
        LumoError);
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods WHERE Goods_No = 'N1' OR Qty = 0"), "0");
    // The transaction is still usable after the failed batch; committing keeps only N2, so Goods
    // has 3 + 1 rows.
    db_->Execute("INSERT INTO Goods (Goods_No) VALUES ('N2')");
    db_->CommitTrans();
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "4");
}

TEST_F(Dialect, FailedBatchOutsideATransactionLeavesNothingHalfApplied) {
    // The second statement fails because G001 already exists in Goods. The ##Half made by the
    // first statement must vanish with it, although no transaction was open.
    EXPECT_THROW(
        db_->Execute(
            "SELECT * INTO ##Half FROM Goods\nINSERT INTO Goods (Goods_No) VALUES ('G001')"),
        LumoError);
    EXPECT_THROW(db_->Execute("SELECT * FROM ##Half"), LumoError);
}

// Whatever path writes a date, the column keeps one form, so that a record set finds the row
// again by its values.
TEST_F(Dialect, EveryWritePathStoresADateInOneForm) {
    // Stamps has no key column, so a record set can find a row again only by comparing all its
    // values.
    db_->Execute("CREATE TABLE Stamps (Path varchar(20), D datetime)");
    db_->Execute("INSERT INTO Stamps VALUES ('literal', '20240302')");
    // Paths covered: a literal, a variable, an UPDATE, an INSERT ... SELECT, a procedure parameter
    // and a record set row. Each writes the same day in a different text form, giving six rows in
    // all.
    db_->Execute(
        "DECLARE @d datetime\nSET @d = '2024/3/2'\nINSERT INTO Stamps (Path, D) VALUES "
        "('variable', @d)");
    db_->Execute(
        "INSERT INTO Stamps (Path, D) VALUES ('update', NULL)\nUPDATE Stamps SET D = '2024-03-02 "
        "00:00:00' WHERE Path = 'update'");
    db_->Execute("INSERT INTO Stamps (Path, D) SELECT 'insert select', '2024-3-2'");
    db_->Execute(
        "CREATE PROCEDURE AddStamp @Path varchar(20), @D datetime AS INSERT INTO Stamps VALUES "
        "(@Path, @D)");
    // This path binds the date as a typed DateTime parameter instead of text.
    Command command;
    command.SetActiveConnection(db_);
    command.SetCommandType(CommandType::StoredProc);
    command.SetCommandText("AddStamp");
    command.Parameters()["@Path"].value = Value("parameter");
    command.Parameters()["@D"].value = Value(DateTime::FromParts(2024, 3, 2));
    command.Execute();
    // This path adds a row through a record set with batch updating: Update keeps the new row and
    // UpdateBatch writes it.
    auto rs = std::make_shared<Recordset>();
    rs->Open("SELECT * FROM Stamps", db_, CursorType::Static, LockType::BatchOptimistic);
    rs->AddNew();
    rs->Collect("Path", "record set");
    rs->Collect("D", Value(DateTime::FromParts(2024, 3, 2)));
    rs->Update();
    rs->UpdateBatch();
    // The copy made through DATEADD must store the same form, which the check on #Copied confirms.
    db_->Execute(
        "SELECT Path, DATEADD(day, 0, D) AS D INTO #Copied FROM Stamps WHERE Path = 'literal'");

    // With Dialect=SQLite the same database file is read without translation, so typeof and || are
    // SQLite's own. The single DISTINCT row proves every write path stored the same text.
    auto raw = Connection::Open(folder_.ConnectionString("Shop") + ";Dialect=SQLite");
    EXPECT_EQ(Rows(*raw, "SELECT DISTINCT typeof(D) || ' ' || D FROM Stamps"),
              (Grid{{"text 2024-03-02 00:00:00.000"}}));
    EXPECT_EQ(Rows(*raw, "SELECT COUNT(*) FROM Stamps"), (Grid{{"6"}}));
    EXPECT_EQ(Rows(*db_, "SELECT COUNT(*) FROM #Copied WHERE D = '2024-03-02'"), (Grid{{"1"}}));

    // Stamps has no key: the record set finds each row by all its values, the date among them.
    rs = std::make_shared<Recordset>();
    rs->Open("SELECT * FROM Stamps", db_, CursorType::Static, LockType::BatchOptimistic);
    // Each row's date must read back as the same DateTime, whatever path wrote it.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        EXPECT_EQ(rs->Collect("D"), Value(DateTime::FromParts(2024, 3, 2)));
        rs->Collect("Path", rs->Collect("Path").Text() + "!");
    }
    // All six rows must be found by their old values, the date among them, for all six Paths to
    // gain the "!".
    rs->UpdateBatch();
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Stamps WHERE Path LIKE '%!'"), "6");
}

// A #table that a procedure creates ends with it; a procedure creating a #t its caller has gets
// its own, and the caller's is there again afterwards.
TEST_F(Dialect, TemporaryTablesOfAProcedureEndWithIt) {
    // SetQty creates #t on each call. Running it twice works only if the first call's #t ended
    // with that call.
    db_->Execute(
        "CREATE PROCEDURE SetQty @n int AS\nCREATE TABLE #t (N int)\nINSERT INTO #t VALUES (@n)\n"
        "UPDATE Goods SET Qty = (SELECT N FROM #t) WHERE Goods_No = 'G001'");
    db_->Execute("EXEC SetQty 3");
    db_->Execute("EXEC SetQty 4");
    EXPECT_EQ(Scalar(*db_, "SELECT Qty FROM Goods WHERE Goods_No = 'G001'"), "4");
    // The procedure's #t is gone once the procedure returns.
    EXPECT_THROW(db_->Execute("SELECT * FROM #t"), LumoError);

    // Wrapper has its own #t. SetQty inside it must create a separate #t, and the outer one must
    // still hold 'outer' afterwards.
    db_->Execute(
        "CREATE PROCEDURE Wrapper AS\nCREATE TABLE #t (Name varchar(10))\nINSERT INTO #t VALUES "
        "('outer')\n"
        "EXEC SetQty 5\nSELECT Name FROM #t");
    EXPECT_EQ(Rows(*db_, "EXEC Wrapper"), (Grid{{"outer"}}));
    // The same holds when the caller is a plain batch rather than a procedure.
    EXPECT_EQ(
        Rows(*db_,
             "CREATE TABLE #t (Name varchar(10))\nINSERT INTO #t VALUES ('batch')\nEXEC SetQty 6\n"
             "SELECT Name FROM #t"),
        (Grid{{"batch"}}));
    EXPECT_EQ(Scalar(*db_, "SELECT Qty FROM Goods WHERE Goods_No = 'G001'"), "6");

    // Called as a command, and with a failure inside it, the procedure's table goes too.
    Command command;
    command.SetActiveConnection(db_);
    command.SetCommandType(CommandType::StoredProc);
    command.SetCommandText("SetQty");
    // Value(7LL) binds a 64-bit integer to the int parameter @n.
    command.Parameters()["@n"].value = Value(7LL);
    command.Execute();
    // A second Execute of the same Command must succeed, so the first call's #t is gone here too.
    command.Execute();
    db_->Execute("CREATE PROCEDURE FailsLate AS\nCREATE TABLE #f (N int)\nSELECT 1 / 0");
    // FailsLate creates #f and then fails on division by zero; #f must still end with the failed
    // procedure.
    EXPECT_THROW(db_->Execute("EXEC FailsLate"), LumoError);
    EXPECT_THROW(db_->Execute("SELECT * FROM #f"), LumoError);
    // The batch's own #t from above survives all of these calls.
    EXPECT_EQ(Rows(*db_, "SELECT Name FROM #t"), (Grid{{"batch"}}));

    // A global ##table outlives the procedure that made it.
    db_->Execute("CREATE PROCEDURE MakeGlobal AS\nCREATE TABLE ##g (N int)");
    db_->Execute("EXEC MakeGlobal");
    // A count of 0 shows that ##g still exists, empty, after MakeGlobal returned.
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM ##g"), "0");
}

TEST_F(Dialect, RecordSetFieldKeepsItsDefinedSize) {
    auto rs = std::make_shared<Recordset>();
    rs->Open("SELECT * FROM Goods WHERE Goods_No = 'G001'", db_, CursorType::Static,
             LockType::BatchOptimistic);
    // A value longer than the field's defined size (20 for Brand) is refused as soon as it is set,
    // not only on UpdateBatch.
    EXPECT_THROW(rs->Collect("Brand", std::string(21, 'x')), LumoError);
    rs->Collect("Brand", std::string(20, 'x'));
    rs->UpdateBatch();
    EXPECT_EQ(Scalar(*db_, "SELECT LEN(Brand) FROM Goods WHERE Goods_No = 'G001'"), "20");
}

// The translation is kept per statement form; values that became parameters and values that
// are part of the SQLite text must both take effect on the next run.
TEST_F(Dialect, CachedTranslationsUseEachRunsValues) {
    // The two statements differ only in their literal value; the second run must use 'G003' and
    // not the first run's 'G001'.
    EXPECT_EQ(Scalar(*db_, "SELECT Goods_No FROM Goods WHERE (Goods_No = 'G001')"), "G001");
    EXPECT_EQ(Scalar(*db_, "SELECT Goods_No FROM Goods WHERE (Goods_No = 'G003')"), "G003");
    // TOP's count must also change between runs: 1 row, then 3.
    EXPECT_EQ(Rows(*db_, "SELECT TOP 1 Goods_No FROM Goods ORDER BY Goods_No").size(), 1u);
    EXPECT_EQ(Rows(*db_, "SELECT TOP 3 Goods_No FROM Goods ORDER BY Goods_No").size(), 3u);
    // STR's length argument must change the width of the result: three characters, then five.
    EXPECT_EQ(Scalar(*db_, "SELECT STR(1,3)"), "  1");
    EXPECT_EQ(Scalar(*db_, "SELECT STR(1,5)"), "    1");
}

TEST_F(Dialect, TransactionStatementsNest) {
    // The inner BEGIN TRAN raises the count to 2; each COMMIT lowers it by one.
    EXPECT_EQ(
        Rows(*db_, "BEGIN TRANSACTION\nBEGIN TRAN\nSELECT @@TRANCOUNT\nCOMMIT TRANSACTION\nCOMMIT"),
        (Grid{{"2"}}));
    // ROLLBACK undoes the DELETE in the same batch, so all three goods remain.
    db_->Execute("BEGIN TRANSACTION\nDELETE FROM Goods\nIF (@@TRANCOUNT > 0) ROLLBACK TRANSACTION");
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "3");
    // With no transaction open, a COMMIT sent as text is an error.
    EXPECT_THROW(db_->Execute("COMMIT TRANSACTION"), LumoError);
}

// A batch that fails after its own BEGIN TRANSACTION must not leave that transaction open: the
// connection's next BeginTrans would fail and every later change would hang on it.
TEST_F(Dialect, FailedBatchDoesNotLeaveItsTransactionOpen) {
    // The failure comes after the batch's own BEGIN TRANSACTION. The DELETE must be undone and no
    // transaction may stay open, or the BeginTrans below would fail.
    EXPECT_THROW(
        db_->Execute(
            "BEGIN TRANSACTION\nDELETE FROM Goods\nINSERT INTO Nothing VALUES (1)\nCOMMIT"),
        LumoError);
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "3");
    db_->BeginTrans();
    // Inside the connection's transaction, the batch's nested BEGIN TRAN must be undone along with
    // its DELETE, leaving only the caller's level.
    EXPECT_THROW(
        db_->Execute("BEGIN TRAN\nDELETE FROM Goods WHERE Brand = 'MX'\nSELECT * FROM Nothing"),
        LumoError);
    // 1 is the caller's BeginTrans; the batch's own level is gone, and g002 is back.
    EXPECT_EQ(Scalar(*db_, "SELECT @@TRANCOUNT"), "1");
    db_->Execute("DELETE FROM Goods WHERE Goods_No = 'G003'");
    db_->CommitTrans();
    // Only the G003 deletion, made after the failure, is committed.
    EXPECT_EQ(Rows(*db_, "SELECT Goods_No FROM Goods ORDER BY Goods_No"),
              (Grid{{"G001"}, {"g002"}}));
}

// A COMMIT or ROLLBACK sent as text ends the transaction of BeginTrans as it does on the server;
// the connection then knows that none is open.
TEST_F(Dialect, TransactionEndedByTextIsEndedForTheConnection) {
    db_->BeginTrans();
    db_->Execute("DELETE FROM Goods WHERE Goods_No = 'G003'");
    // A COMMIT sent as text ends the transaction that BeginTrans opened.
    db_->Execute("COMMIT TRANSACTION");
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_THROW(db_->CommitTrans(), LumoError) << "the server has no transaction to commit either";
    db_->BeginTrans();
    db_->Execute("DELETE FROM Goods");
    // The ROLLBACK runs only when a transaction is open. It undoes the DELETE, so G001 and g002
    // still exist for the last step.
    db_->Execute("IF @@TRANCOUNT > 0 ROLLBACK");
    EXPECT_FALSE(db_->InTransaction());
    db_->BeginTrans();
    db_->Execute("DELETE FROM Goods WHERE Goods_No = 'g002'");
    db_->CommitTrans();
    // After committing the g002 deletion, only G001 remains out of the fixture's three.
    EXPECT_EQ(Rows(*db_, "SELECT Goods_No FROM Goods"), (Grid{{"G001"}}));
}

// Another workstation holds the write lock for a while. A writing transaction that reads first
// waits for the lock instead of failing with "database is locked".
TEST_F(Dialect, WritingTransactionWaitsForAnotherWorkstationsLock) {
    // A second connection stands for another workstation. Its open transaction holds the write
    // lock until the thread below commits it after 400 ms.
    auto other = Open();
    other->BeginTrans();
    other->Execute("UPDATE Goods SET Qty = 10 WHERE Goods_No = 'G001'");
    // The thread captures other by reference; join is called before other's next use and before
    // the test ends.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other->CommitTrans();
    });
    try {
        db_->BeginTrans();
        // The result 11 requires this read to see other's committed 10, so the wait must happen
        // before this read and not only at the UPDATE.
        const std::string qty = Scalar(*db_, "SELECT Qty FROM Goods WHERE Goods_No = 'G001'");
        db_->Execute("UPDATE Goods SET Qty = " + qty + " + 1 WHERE Goods_No = 'G001'");
        db_->CommitTrans();
    } catch (const LumoError& e) {
        // A LumoError here is recorded as a failure without ending the test, so release is still
        // joined.
        ADD_FAILURE() << e.Description();
    }
    release.join();
    EXPECT_EQ(Scalar(*db_, "SELECT Qty FROM Goods WHERE Goods_No = 'G001'"), "11");
    // A batch with its own transaction and a batch of several changes wait the same way.
    other->BeginTrans();
    other->Execute("UPDATE Goods SET Qty = 20 WHERE Goods_No = 'G001'");
    std::thread again([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other->CommitTrans();
    });
    EXPECT_NO_THROW(
        db_->Execute("BEGIN TRAN\nSELECT Qty FROM Goods\nUPDATE Goods SET Qty = Qty + 1\nCOMMIT"));
    again.join();
    EXPECT_EQ(Scalar(*db_, "SELECT Qty FROM Goods WHERE Goods_No = 'G001'"), "21");
}

TEST_F(Dialect, WaitingForALockEndsWithTheCommandTimeout) {
    auto other = Open();
    other->BeginTrans();
    other->Execute("UPDATE Goods SET Qty = 10 WHERE Goods_No = 'G001'");
    // The command time-out is in seconds; waiting for the lock must end after it.
    db_->CommandTimeout(1);
    try {
        // other never releases its lock, so BeginTrans itself waits until the one-second time-out.
        db_->BeginTrans();
        FAIL() << "the lock is never given";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::Timeout) << e.Description();
    }
    // The failed BeginTrans must not count as an open transaction.
    EXPECT_FALSE(db_->InTransaction());
    // Rolling back releases the other connection's lock.
    other->RollbackTrans();
}

// A statement cancelled by the time-out is undone; the caller's transaction stays open with
// what it did before, as on the server.
TEST_F(Dialect, TimeOutKeepsTheCallersTransaction) {
    db_->BeginTrans();
    db_->Execute("DELETE FROM Goods WHERE Goods_No = 'G003'");
    db_->CommandTimeout(1);
    // CrossJoin(32) counts 3^32 combinations, far past the one-second time-out.
    EXPECT_THROW(db_->Execute(CrossJoin(32)), LumoError);
    // The cancelled statement is undone, but the caller's transaction stays open with its earlier
    // deletion of G003.
    ASSERT_TRUE(db_->InTransaction());
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "2");
    db_->RollbackTrans();
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "3");
    // A batch that loops in itself ends too, and leaves no transaction of its own open.
    EXPECT_THROW(db_->Execute("BEGIN TRAN\nDELETE FROM Goods\nAgain:\nGOTO Again"), LumoError);
    EXPECT_EQ(Scalar(*db_, "SELECT @@TRANCOUNT"), "0");
    EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM Goods"), "3");
}

// ---- procedures
// ----------------------------------------------------------------------------------

class Procedures : public BridgeTest {};

TEST_F(Procedures, BareCallExecAndOutputArguments) {
    // A procedure name at the start of a batch runs without EXEC, and an unquoted word b is taken
    // as the text argument.
    db_->Execute("bridge_Echo 'a'");
    db_->Execute("bridge_Echo b");
    db_->Execute("EXEC bridge_Echo @Text = N'c'");
    // Each call left its argument in Echoed, which the sorted read shows.
    EXPECT_EQ(Rows(*db_, "SELECT Text FROM Echoed ORDER BY Text"), (Grid{{"a"}, {"b"}, {"c"}}));
    // For 'xy', bridge_Echo returns 0 and sets @out to 'xyxy'.
    EXPECT_EQ(Rows(*db_,
                   "DECLARE @r int, @out varchar(40)\nEXECUTE @r = dbo.bridge_Echo 'xy', @out "
                   "OUTPUT\nSELECT @r, @out"),
              (Grid{{"0", "xyxy"}}));
}

TEST_F(Procedures, WrongArgumentsAndNamesAreErrors) {
    try {
        db_->Execute("EXEC bridge_Echo @Txt = 'a'");
        FAIL() << "a wrong parameter name must fail";
    } catch (const LumoError& e) {
        // The message must name the wrong parameter and the procedure.
        EXPECT_NE(e.Description().find("@Txt is not a parameter for procedure bridge_Echo"),
                  std::string::npos)
            << e.Description();
    }
    // More arguments than the procedure takes is an error.
    EXPECT_THROW(db_->Execute("EXEC bridge_Echo 'a', @x OUTPUT, 3"), LumoError);
    try {
        // Without EXEC, an unknown name is still taken as a procedure call.
        db_->Execute("p_Nothing 'a'");
        FAIL() << "an unknown procedure must fail";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Description().find("Could not find stored procedure 'p_Nothing'"),
                  std::string::npos);
    }
}

TEST_F(Procedures, CreatedProcedureRunsByStatementAndByCommand) {
    // @Count is set by the SELECT assignment, and the return value is 0 when at least one row
    // matches.
    db_->Execute(
        "CREATE PROCEDURE CountBrand @Brand varchar(20), @Count int OUTPUT AS\n"
        "SELECT @Count = COUNT(*) FROM Goods WHERE Brand = @Brand\n"
        "IF @Count = 0 RETURN 1\nRETURN 0");
    // 'lm' matches the two LM goods regardless of case, so @Count is 2 and the procedure returns
    // 0.
    EXPECT_EQ(
        Rows(*db_, "DECLARE @n int, @r int\nEXEC @r = CountBrand 'lm', @n OUTPUT\nSELECT @r, @n"),
        (Grid{{"0", "2"}}));
    Command command;
    command.SetActiveConnection(db_);
    command.SetCommandType(CommandType::StoredProc);
    command.SetCommandText("CountBrand");
    // Only @Brand is set; @Count, as an output parameter, is filled by Execute.
    command.Parameters()["@Brand"].value = Value("MX");
    command.Execute();
    // Only g002 has brand MX.
    EXPECT_EQ(command.Parameters()["@Count"].value.Text(), "1");
    EXPECT_EQ(Scalar(*db_,
                     "SELECT COUNT(*) FROM sysobjects WHERE id = object_id(N'[dbo].[CountBrand]') "
                     "and OBJECTPROPERTY(id, N'IsProcedure') = 1"),
              "1");
    // Creating a procedure whose name already exists is refused.
    EXPECT_THROW(db_->Execute("CREATE PROCEDURE CountBrand AS SELECT 1"), LumoError);
    // DROP takes the bracketed, schema-qualified name.
    db_->Execute("drop procedure [dbo].[CountBrand]");
    EXPECT_THROW(db_->Execute("EXEC CountBrand 'x'"), LumoError);
    // After the drop, neither a call nor a second drop finds the procedure.
    EXPECT_THROW(db_->Execute("DROP PROCEDURE CountBrand"), LumoError);
}

// ---- errors ----------------------------------------------------------------------------------

struct ErrorCase {
    // Used only as the test's name; it must be unique within ErrorCases.
    const char* name;
    const char* sql;
    // The library's own ErrorNumber, compared with Number() and not with the server's number.
    std::int32_t number;
    // Needs only to occur somewhere in the Description.
    const char* message;
    // Set to 1 for the time-out cases; the other cases leave it at 0.
    int timeout = 0;  //!< the command time-out in seconds; 0 keeps the default
};

class DialectError : public BridgeTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DialectError, IsALumoErrorQuotingTheStatement) {
    // A nonzero timeout must be set before Execute, because it limits that very call.
    if (GetParam().timeout) db_->CommandTimeout(GetParam().timeout);
    try {
        db_->Execute(GetParam().sql);
        FAIL() << "no error for " << GetParam().sql;
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), GetParam().number) << e.Description();
        EXPECT_NE(e.Description().find(GetParam().message), std::string::npos) << e.Description();
        // Every error must also quote the failing statement, marked by "[statement: ".
        EXPECT_NE(e.Description().find("[statement: "), std::string::npos) << e.Description();
    }
}

// 3^20 combinations of the three goods, enough to run past a one-second time-out.
const std::string LongCrossJoin = CrossJoin(20);
// 300 characters, longer than the file system accepts for one name.
const std::string OverlongName(300, 'n');
const std::string BackupToOverlongName =
    "BACKUP DATABASE Shop TO DISK = N'" + OverlongName + ".bak' WITH INIT";
const std::string RestoreFromOverlongPath =
    "RESTORE DATABASE Shop FROM DISK = N'" + OverlongName + "/Shop.bak' WITH FILE = 1, REPLACE";

// Nesting deeper than the server takes is refused, never a crash (SQL Server: error 191).
const std::string NestedParentheses = "SELECT " + Repeated("(", 9000) + "1" + Repeated(")", 9000);
// 11001 terms joined by +, as one flat chain.
const std::string LongPlusChain = "SELECT 1" + Repeated(" + 1", 11000);
// 14000 nested BEGIN ... END blocks.
const std::string NestedBlocks = Repeated("BEGIN ", 14000) + "SELECT 1" + Repeated(" END", 14000);
// 14000 nested IFs, each one the body of the previous one.
const std::string NestedIfs = Repeated("IF 1 = 1 ", 14000) + "SELECT 1";
// 21000 NOTs in a row before one comparison.
const std::string ChainedNots = "SELECT CASE WHEN " + Repeated("NOT ", 21000) + "1 = 1 THEN 1 END";
// 21001 comparisons joined by OR.
const std::string LongOrChain =
    "SELECT CASE WHEN 1 = 0" + Repeated(" OR 1 = 0", 21000) + " THEN 1 END";
// 100 levels of scalar subqueries.
const std::string NestedSubqueries = Repeated("SELECT (", 100) + "SELECT 1" + Repeated(")", 100);
// The space after each minus keeps two signs from forming "--", which would start a line comment.
const std::string NestedNegations = "SELECT " + Repeated("- ", 20000) + "1";

// These cases check the library's own numbers and messages. MissingTable and MissingColumn here
// expect SyntaxError with the server's wording, while the SqliteFailures cases above check the
// server numbers 208 and 207. Unsupported forms such as WHILE, FOR XML, other databases and
// IDENTITY() outside SELECT INTO give NotSupported. Every nesting and chain case must end in the
// server's error 191 instead of a crash.
const ErrorCase ErrorCases[] = {
    {"SyntaxError", "SELECT Goods_No FROM Goods WHERE", ErrorNumber::SyntaxError,
     "Incorrect syntax near the end"},
    {"UnknownWord", "SELECT Goods_No FROM Goods ORDER Goods_No", ErrorNumber::SyntaxError,
     "Incorrect syntax near 'ORDER'"},
    {"MissingTable", "SELECT * FROM Nothing WHERE 1 = 1", ErrorNumber::SyntaxError,
     "Invalid object name 'Nothing'"},
    {"MissingColumn", "SELECT Nothing FROM Goods", ErrorNumber::SyntaxError,
     "Invalid column name 'Nothing'"},
    {"UnclosedQuote", "SELECT 'abc FROM Goods", ErrorNumber::SyntaxError,
     "Unclosed quotation mark"},
    {"UndeclaredVariable", "SELECT @x", ErrorNumber::SyntaxError,
     "Must declare the scalar variable \"@x\""},
    {"UnknownLabel", "GOTO Nowhere", ErrorNumber::SyntaxError, "the label 'nowhere'"},
    {"UnknownFunction", "SELECT SOUNDEX(Goods_No) FROM Goods", ErrorNumber::NotSupported,
     "the function SOUNDEX()"},
    {"WhileLoop", "WHILE 1 = 1 SELECT 1", ErrorNumber::NotSupported, "WHILE loops"},
    {"ForXml", "SELECT * FROM Goods FOR XML AUTO", ErrorNumber::NotSupported, "SELECT ... FOR"},
    {"OtherDatabase", "SELECT * FROM Stock.dbo.Goods", ErrorNumber::NotSupported,
     "the database 'Stock'"},
    {"IdentityWithoutInto", "SELECT IDENTITY(int,1,1) AS n FROM Goods", ErrorNumber::NotSupported,
     "IDENTITY()"},
    {"DuplicateSelectInto", "SELECT * INTO Goods FROM Goods", ErrorNumber::SyntaxError,
     "There is already an object named 'Goods'"},
    // The command time-out ends long statements and batches (SQL Server: "Query timeout expired").
    {"StatementPastTheTimeout", LongCrossJoin.c_str(), ErrorNumber::Timeout,
     "Query timeout expired", 1},
    {"LoopingBatchPastTheTimeout",
     "DECLARE @n int\nSET @n = 0\nAgain:\nSET @n = @n + 1\nGOTO Again", ErrorNumber::Timeout,
     "Query timeout expired", 1},
    // Names the file system does not take (SQL Server: 3201, cannot open backup device).
    {"BackupToAnOverlongName", BackupToOverlongName.c_str(), ErrorNumber::SyntaxError,
     "(native error 3201)"},
    {"RestoreFromAnOverlongPath", RestoreFromOverlongPath.c_str(), ErrorNumber::SyntaxError,
     "(native error 3201)"},
    {"NestedParentheses", NestedParentheses.c_str(), ErrorNumber::SyntaxError,
     "(native error 191)"},
    {"LongPlusChain", LongPlusChain.c_str(), ErrorNumber::SyntaxError, "(native error 191)"},
    {"NestedBlocks", NestedBlocks.c_str(), ErrorNumber::SyntaxError, "(native error 191)"},
    {"NestedIfs", NestedIfs.c_str(), ErrorNumber::SyntaxError, "(native error 191)"},
    {"ChainedNots", ChainedNots.c_str(), ErrorNumber::SyntaxError, "(native error 191)"},
    {"LongOrChain", LongOrChain.c_str(), ErrorNumber::SyntaxError, "(native error 191)"},
    {"NestedSubqueries", NestedSubqueries.c_str(), ErrorNumber::SyntaxError, "(native error 191)"},
    {"NestedNegations", NestedNegations.c_str(), ErrorNumber::SyntaxError, "(native error 191)"},
};

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Errors, DialectError, ::testing::ValuesIn(ErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- saved record sets -----------------------------------------------------------------------

struct SavedDateCase {
    // Used only as the test's name; it must be unique within SavedDateCases.
    const char* name;
    // Replaces the saved CreateDate text in the file.
    const char* stored;    //!< the date as the file keeps it: milliseconds since 1970
    // For a valid date, the expected text shows only the date when the time is midnight.
    const char* expected;  //!< the date read back; nullptr: the file is refused
};

// A record set holds the dates from 100-01-01 to 9999-12-31; a file with any other is damaged.
const SavedDateCase SavedDateCases[] = {
    {"FirstDate", "-59011459200000", "0100-01-01"},
    {"LastDate", "253402300799999", "9999-12-31 23:59:59"},
    {"BeforeTheFirst", "-59011459200001", nullptr},
    {"AfterTheLast", "253402300800000", nullptr},
    {"LargestNumber", "9223372036854775807", nullptr},
    {"SmallestNumber", "-9223372036854775808", nullptr},
};

// Each case saves G001's row, replaces its saved date with the case's number, and reopens the
// file.
class SavedDate : public BridgeTest, public ::testing::WithParamInterface<SavedDateCase> {};

TEST_P(SavedDate, IsReadOnlyInTheSupportedRange) {
    // Only two columns are selected, so the file holds one CreateDate value to replace.
    auto rs = std::make_shared<Recordset>();
    rs->Open("SELECT Goods_No, CreateDate FROM Goods WHERE Goods_No = 'G001'", db_,
             CursorType::Static, LockType::BatchOptimistic);
    const std::string file = (folder_.Path() / "saved.dat").string();
    rs->Save(file);
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A date is written as a tab, the letter A and the milliseconds since 1970, as this search
    // expects.
    const std::string written =
        "\tA" + std::to_string(rs->Collect("CreateDate").AsDate().UnixMilliseconds());
    // The search must find the date, or the replacement below would have nothing to change.
    ASSERT_NE(text.find(written), std::string::npos) << text;
    text.replace(text.find(written), written.size(), std::string("\tA") + GetParam().stored);
    // The temporary stream truncates and rewrites the whole file, then closes at the end of the
    // statement, before OpenFile reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    auto back = std::make_shared<Recordset>();
    // A null expected text means the number lies outside 0100-01-01 to 9999-12-31, including the
    // 64-bit extremes. OpenFile must refuse it with BadFile.
    if (!GetParam().expected) {
        try {
            back->OpenFile(file);
            FAIL() << "a date out of range was read";
        } catch (const LumoError& e) {
            EXPECT_EQ(e.Number(), ErrorNumber::BadFile) << e.Description();
        }
        return;
    }
    back->OpenFile(file);
    // LastDate's .999 milliseconds are not shown: Text gives "9999-12-31 23:59:59".
    EXPECT_EQ(back->Collect("CreateDate").Text(), GetParam().expected);
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Dates, SavedDate, ::testing::ValuesIn(SavedDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace LumoBusiness63::Testing
