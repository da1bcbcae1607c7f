// The counteract on the demo database without a screen: the new bill row by row against the old
// one, the new numbers, failures at every statement, and the limit of the line sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "LumoBusiness63/counteract/BillCounteract.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/BillNumbers.h"
#include "counteract/CounteractFixture.h"

using namespace LumoBusiness63;
using LumoTest::RowValues;

namespace {

// True for "S" followed by one or more digits, such as S1 or S12. False for "S", "Size" or "S1x".
// These are the detail columns the counteract negates.
bool IsSizeColumn(const std::string& name) {
    return name.size() > 1 && name[0] == 'S' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Turns {"G001","G003"} into ('G001','G003') and an empty list into (). The values are not
// escaped.
std::string InList(const std::vector<std::string>& goods) {
    std::string list;
    for (const std::string& g : goods) list += (list.empty() ? "'" : ",'") + g + "'";
    return "(" + list + ")";
}

class Counteract : public LumoTest::CounteractTest {
  protected:
    //! Runs the counteract button with Yes to both questions; the statements sent are recorded.
    bool Run(BillCounteract& counteract, const std::vector<std::string>& goods) {
        // Two answers are queued before Confirm runs: Yes to the confirmation question and Yes to
        // the success question that offers to locate the new bill.
        ui->AnswerNext(MessageResult::Yes);
        ui->AnswerNext(MessageResult::Yes);
        // Every statement text the counteract sends is recorded. NewBill checks how many there are
        // and what the first one is.
        counteract.ObserveStatements([this](const std::string& sql) { sent.push_back(sql); });
        return counteract.Confirm(Choosing(goods));
    }

    // value and orderBy are spliced into the SQL as they are; "1" is passed as orderBy for
    // single-row lookups.
    std::vector<RowValues> Rows(const std::string& table, const std::string& column,
                                const std::string& value, const std::string& orderBy) {
        return NativeRows("SELECT * FROM \"" + table + "\" WHERE \"" + column + "\" = '" + value +
                          "' ORDER BY " + orderBy);
    }

    std::vector<std::string> sent;
};

// ---- the new bill ------------------------------------------------------------------------------

struct BillCase {
    const char* name;
    CounteractTables tables;
    std::vector<std::string> chosen;  // empty: every goods item of the bill but the last
    // The expected new number: "A" or "R", then the zone, then a six-digit sequence.
    const char* newBillID;
    // 18 for the order and 14 for the renotice, which has no pm-detail table. Index 0 is
    // NextBillID's query and the rest are the transaction's statements.
    std::size_t statements;  // NextBillID's query and the statements of the transaction
};

class NewBill : public Counteract, public ::testing::WithParamInterface<BillCase> {};

// Every column of the new rows is the old one's, except those the counteract writes: numbers,
// operator, posting, remark, negated sizes (NULL read as 0), carton quantities and line totals.
TEST_P(NewBill, RepeatsTheChosenLinesNegated) {
    const BillCase& c = GetParam();
    const CounteractTables& t = c.tables;
    std::vector<std::string> chosen = c.chosen;
    // With no explicit choice, the bill's goods numbers are collected in line-ID order and the
    // last one is dropped. The renotice case thus tests a partial choice.
    if (chosen.empty()) {
        for (const RowValues& line : Rows(t.GoodsTable, t.MainIDName, t.BillID, t.GoodsIDName))
            chosen.push_back(line.at("Goods_No").Text());
        chosen.pop_back();
    }
    // The same filter limits both the old goods lines and the old pm-detail rows to the chosen
    // goods.
    const std::string inChosen = " AND Goods_No IN " + InList(chosen);
    // The old main row and lines are read before the run, so the comparison is against the values
    // from before the counteract.
    const RowValues oldMain = Rows(t.MainTable, t.MainIDName, t.BillID, "1").at(0);
    const auto oldLines = NativeRows("SELECT * FROM \"" + t.GoodsTable + "\" WHERE \"" +
                                     t.MainIDName + "\" = '" + t.BillID + "'" + inChosen);
    // The operator is changed from the fixture's 001. This shows the new main row takes the
    // session's operator instead of copying the old one.
    Session().operatorNo = "002";

    BillCounteract counteract(t);
    ASSERT_TRUE(Run(counteract, chosen));
    const std::string made = c.newBillID;
    EXPECT_EQ(counteract.NewBillID(), made);
    EXPECT_EQ(sent.size(), c.statements);
    // The first statement must be the number query for the prefix, such as "A01" taken from
    // "A01000008": the first character plus the zone.
    EXPECT_EQ(sent.front(), NextBillIDSql(t.MainTable, t.MainIDName, made.substr(0, 3)));

    // Main row.
    const auto newMain = Rows(t.MainTable, t.MainIDName, made, "1");
    ASSERT_EQ(newMain.size(), 1u);
    // Each column of the old main row is checked in turn: the rewritten ones against fixed values,
    // all others against the old value.
    for (const auto& [column, old] : oldMain) {
        const Value& now = newMain[0].at(column);
        if (column == t.MainIDName)
            EXPECT_EQ(now.Text(), made);
        else if (column == "Operator")
            EXPECT_EQ(now.Text(), "002");
        else if (column == "Posted")
            EXPECT_EQ(now.Number(), 0);
        else if (column == "PostUser" || column == "PostedDate")
            EXPECT_TRUE(now.IsNull()) << column;
        else if (column == "Remark")
            EXPECT_EQ(now.Text(), "冲减单据[" + t.BillID + "]");
        else
            EXPECT_EQ(now, old) << column;
    }

    // Goods lines 001 onwards, one per chosen line, and their detail rows.
    const auto newLines = Rows(t.GoodsTable, t.MainIDName, made, t.GoodsIDName);
    // There must be one new goods line per chosen old line.
    ASSERT_EQ(newLines.size(), oldLines.size());
    std::set<std::string> lineIDs, expectedIDs;
    // Each new line ID is the new bill number plus a three-digit suffix. For example, k = 1 gives
    // A01000008001 and k = 12 gives A01000008012.
    for (std::size_t k = 1; k <= newLines.size(); ++k)
        expectedIDs.insert(made + (k < 10 ? "00" : "0") + std::to_string(k));
    for (const RowValues& line : newLines) {
        const std::string lineID = line.at(t.GoodsIDName).Text();
        lineIDs.insert(lineID);
        // New and old lines are paired by goods number, since their line IDs differ.
        const auto old = std::find_if(oldLines.begin(), oldLines.end(), [&](const RowValues& o) {
            return o.at("Goods_No") == line.at("Goods_No");
        });
        ASSERT_NE(old, oldLines.end()) << line.at("Goods_No").Text();
        const std::string oldID = old->at(t.GoodsIDName).Text();
        // Both sides are ordered by ColorID and Long, so row d of the new details matches row d of
        // the old.
        const auto oldDetails = Rows(t.DetailTable, t.GoodsIDName, oldID, "ColorID, Long");
        const auto newDetails = Rows(t.DetailTable, t.GoodsIDName, lineID, "ColorID, Long");
        ASSERT_EQ(newDetails.size(), oldDetails.size()) << oldID;
        // An empty detail set would leave total at 0 and make the quantity check below pass
        // without testing anything.
        ASSERT_FALSE(newDetails.empty());
        double total = 0;
        for (std::size_t d = 0; d < newDetails.size(); ++d)
            for (const auto& [column, was] : oldDetails[d]) {
                const Value& now = newDetails[d].at(column);
                if (column == t.GoodsIDName) {
                    EXPECT_EQ(now.Text(), lineID);
                } else if (IsSizeColumn(column)) {
                    ASSERT_FALSE(now.IsNull()) << oldID << " " << column;
                    EXPECT_EQ(now.Number(), -was.Number()) << oldID << " " << column;
                    total += now.Number();
                } else {
                    EXPECT_EQ(now, was) << oldID << " " << column;
                }
            }
        // The line ID is skipped here because the set comparison below covers it. Quantity must
        // equal both the sum of the new sizes and the old quantity negated.
        for (const auto& [column, was] : *old) {
            const Value& now = line.at(column);
            if (column == t.GoodsIDName) continue;
            if (column == t.MainIDName)
                EXPECT_EQ(now.Text(), made);
            else if (column == "Quantity") {
                EXPECT_EQ(now.Number(), total) << oldID;
                EXPECT_EQ(now.Number(), -was.Number()) << oldID;
            } else
                EXPECT_EQ(now, was) << oldID << " " << column;
        }
    }
    // The set comparison shows the suffixes run 001 to n without a gap.
    EXPECT_EQ(lineIDs, expectedIDs);

    // Pm-detail rows of the chosen goods, carton quantities negated.
    if (t.HasPmDetail()) {
        const auto oldPm =
            NativeRows("SELECT * FROM \"" + t.PmDetailTable + "\" WHERE \"" + t.MainIDName +
                       "\" = '" + t.BillID + "'" + inChosen + " ORDER BY Goods_No, PmCode");
        const auto newPm = Rows(t.PmDetailTable, t.MainIDName, made, "Goods_No, PmCode");
        ASSERT_EQ(newPm.size(), oldPm.size());
        ASSERT_FALSE(newPm.empty());
        for (std::size_t r = 0; r < newPm.size(); ++r)
            for (const auto& [column, was] : oldPm[r]) {
                const Value& now = newPm[r].at(column);
                if (column == t.MainIDName)
                    EXPECT_EQ(now.Text(), made);
                else if (column == "CartonQt")
                    EXPECT_EQ(now.Number(), -was.Number());
                else
                    EXPECT_EQ(now, was) << column;
            }
    } else {
        // Without a pm-detail table, no statement may name a PmDetail table or touch CartonQt.
        for (const std::string& sql : sent)
            EXPECT_EQ(sql.find("PmDetail"), std::string::npos) << sql;
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const std::string& s) { return s.find("CartonQt") != s.npos; }),
                  0);
    }

    // The old bill is as it was, and the staging tables are gone.
    EXPECT_EQ(Rows(t.MainTable, t.MainIDName, t.BillID, "1").at(0), oldMain);
    // Exactly two messages: the confirmation and the success question that shows the new number.
    const auto& ask = ui->Messages();
    ASSERT_EQ(ask.size(), 2u);
    EXPECT_EQ(ask[1].text, "单据冲减成功,单据编号[" + made + "],是否定位该单据?");
    EXPECT_EQ(ask[1].defaultButton, DefaultButton::First);
    // Only statements of the form "SELECT *  INTO [" are checked. That prefix is 16 characters
    // long, so the 12-character "##" staging name starts at offset 16.
    for (const std::string& sql : sent) {
        if (sql.rfind("SELECT *  INTO [", 0) != 0) continue;
        EXPECT_FALSE(TempTableExists(sql.substr(16, 12))) << sql;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counteract, NewBill,
    ::testing::Values(
        BillCase{"OrderWithPmDetail", LumoTest::OrderTables(), {"G001", "G003"}, "A01000008", 18},
        BillCase{"RenoticeWithoutPmDetail", LumoTest::RenoticeTables(), {}, "R01000005", 14}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- numbers -----------------------------------------------------------------------------------

struct NumberCase {
    const char* zone;
    const char* expected;
};

class NewNumber : public Counteract, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NewNumber, IsOneAboveTheHighestUnderTheFirstCharacterAndZone) {
    // The zone is set before the counteract, so it decides the prefix under which the highest
    // number is looked up.
    Session().zone = GetParam().zone;
    BillCounteract counteract(LumoTest::OrderTables());
    ASSERT_TRUE(Run(counteract, {"G005"}));
    EXPECT_EQ(counteract.NewBillID(), GetParam().expected);
    EXPECT_EQ(NativeRows("SELECT OrderGoodsID FROM OrderGoods WHERE OrderID = '" +
                         std::string(GetParam().expected) + "'")
                  .at(0)
                  .at("OrderGoodsID")
                  .Text(),
              std::string(GetParam().expected) + "001");
}

// Zone 07 has no bill yet, so its sequence starts at 1.
INSTANTIATE_TEST_SUITE_P(Counteract, NewNumber,
                         ::testing::Values(NumberCase{"01", "A01000008"},   // highest A01000007
                                           NumberCase{"02", "A02000002"},   // highest A02000001
                                           NumberCase{"07", "A07000001"}),  // none under A07
                         [](const auto& info) { return "Zone" + std::string(info.param.zone); });

// ---- lines the counteract keeps as they are
// ------------------------------------------------------

// A line without detail rows is not reached by the recomputation and keeps its quantity.
TEST_F(Counteract, LineWithoutDetailsKeepsItsQuantity) {
    // This added line has quantity 7 and no detail rows. The recompute only reaches lines that
    // have details, so the new line keeps the copied 7 rather than -7.
    Native(
        "INSERT INTO OrderGoods (OrderGoodsID, OrderID, Goods_No, Quantity) "
        "VALUES ('A01000005004', 'A01000005', 'G006', 7)");
    BillCounteract counteract(LumoTest::OrderTables());
    ASSERT_TRUE(Run(counteract, {"G006"}));
    EXPECT_EQ(
        Scalar("SELECT Quantity FROM OrderGoods WHERE OrderGoodsID = 'A01000008001'").Number(), 7);
}

// With an empty choice, only the main row is copied: no goods lines and no pm-detail rows.
TEST_F(Counteract, NoGoodsChosenWritesTheMainRowAlone) {
    BillCounteract counteract(LumoTest::OrderTables());
    ASSERT_TRUE(Run(counteract, {}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Orders WHERE OrderID = 'A01000008'").Whole(), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM OrderGoods WHERE OrderID = 'A01000008'").Whole(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM OrderPmDetail WHERE OrderID = 'A01000008'").Whole(), 0);
}

// ---- questions
// -----------------------------------------------------------------------------------

TEST_F(Counteract, NoToTheConfirmationChangesNothing) {
    const std::string before = Snapshot();
    BillCounteract counteract(LumoTest::OrderTables());
    bool chose = false;
    ui->AnswerNext(MessageResult::No);
    // The writer must not run when the answer is No, so the chosen-goods table is never filled.
    // The snapshot below shows nothing was written.
    EXPECT_FALSE(counteract.Confirm([&](std::string&) { chose = true; }));
    EXPECT_FALSE(chose);
    ASSERT_EQ(ui->Messages().size(), 1u);
    const auto& ask = ui->Messages()[0];
    EXPECT_EQ(ask.text, "确认冲减单据[A01000005]吗?");
    EXPECT_EQ(ask.title, "提示");
    EXPECT_EQ(ask.icon, MessageIcon::Question);
    EXPECT_EQ(ask.buttons, MessageButtons::YesNo);
    // The default button is the second one, No.
    EXPECT_EQ(ask.defaultButton, DefaultButton::Second);
    EXPECT_EQ(Snapshot(), before);
}

// If the answer to the success question is No, the bill stays written and Confirm still returns
// true, but NewBillID is left empty.
TEST_F(Counteract, NoToTheSuccessQuestionKeepsTheBillButNotItsNumber) {
    BillCounteract counteract(LumoTest::OrderTables());
    ui->AnswerNext(MessageResult::Yes);
    ui->AnswerNext(MessageResult::No);
    EXPECT_TRUE(counteract.Confirm(Choosing({"G001"})));
    EXPECT_EQ(counteract.NewBillID(), "");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Orders WHERE OrderID = 'A01000008'").Whole(), 1);
}

// ---- failures ----------------------------------------------------------------------------------

// A failure after any statement of the transaction leaves every table as it was, shows the
// failing procedure's trail, and uses no number: the next counteract still makes A01000008.
TEST_F(Counteract, FailureAtEveryStatementRollsEverythingBack) {
    // Index 0 is NextBillID's query, whose failure has an empty trail. Indexes 1 to 17 are the
    // transaction's statements in order, grouped under the procedure names shown in the error box.
    const std::vector<std::string> trails = {"",
                                             " --> ExportDataToTemp[1]",
                                             " --> ExportDataToTemp[2]",
                                             " --> ExportDataToTemp[3]",
                                             " --> ExportDataToTemp[4]",
                                             " --> ExportDataToTemp[5]",
                                             " --> ExportDataToTemp[6]",
                                             " --> UpdateIDOfTemp[1]",
                                             " --> UpdateIDOfTemp[2]",
                                             " --> UpdateIDOfTemp[3]",
                                             " --> UpdateIDOfTemp[4]",
                                             " --> ImportDataFromTemp[1]",
                                             " --> ImportDataFromTemp[2]",
                                             " --> ImportDataFromTemp[3]",
                                             " --> ImportDataFromTemp[4]",
                                             " --> ImportDataFromTemp[5]",
                                             " --> ImportDataFromTemp[6]",
                                             " --> UpdateBillInfo[1]"};
    const std::string before = Snapshot();
    // The observer throws on the statement whose index is failAt, so each pass fails at a
    // different step.
    for (std::size_t failAt = 0; failAt < trails.size(); ++failAt) {
        SCOPED_TRACE("failure after statement " + std::to_string(failAt));
        // Only one answer is queued, since a failing run never asks the success question. The
        // second message is the error box.
        ui->Clear();
        ui->AnswerNext(MessageResult::Yes);
        BillCounteract counteract(LumoTest::OrderTables());
        std::vector<std::string> staged;
        std::size_t at = 0;
        counteract.ObserveStatements([&](const std::string& sql) {
            // Each "##" staging name created so far is collected. The offset of " INTO [" plus 7
            // skips that text and leaves the 12-character name.
            if (sql.find(" INTO [##") != std::string::npos)
                staged.push_back(sql.substr(sql.find(" INTO [##") + 7, 12));
            if (at++ == failAt) throw LumoError(-2147217900, "injected");
        });
        EXPECT_FALSE(counteract.Confirm(Choosing({"G001", "G003", "G005"})));
        EXPECT_EQ(counteract.NewBillID(), "");
        ASSERT_EQ(ui->Messages().size(), 2u);
        const auto& box = ui->Messages()[1];
        EXPECT_EQ(box.title, "错误");
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        EXPECT_EQ(box.text.substr(0, box.text.find("\r\n")), "单据冲减失败,请重试!");
        EXPECT_NE(box.text.find("错误源:" + trails[failAt] + "\r\n"), std::string::npos)
            << box.text;
        EXPECT_NE(box.text.find("错误描述:injected"), std::string::npos);
        // Every staging table made before the failure must be gone, and the snapshot must equal
        // the one taken before the loop.
        for (const std::string& table : staged) EXPECT_FALSE(TempTableExists(table)) << table;
        EXPECT_EQ(Snapshot(), before);
    }
    // After 18 failed runs the next number is still A01000008, so a failed run uses up no number.
    BillCounteract counteract(LumoTest::OrderTables());
    ASSERT_TRUE(Run(counteract, {"G001"}));
    EXPECT_EQ(counteract.NewBillID(), "A01000008");
}

// A failure of the database itself: the line IDs of the new bill are taken by a stray line.
TEST_F(Counteract, TakenLineIDFailsTheWholeCounteract) {
    // A line under bill A01000004 already holds A01000008001, the ID the new bill's first line
    // will need. The goods insert fails in the database at ImportDataFromTemp's third statement,
    // and everything is rolled back.
    Native(
        "INSERT INTO OrderGoods (OrderGoodsID, OrderID, Goods_No, Quantity) "
        "VALUES ('A01000008001', 'A01000004', 'G001', 1)");
    const std::string before = Snapshot();
    BillCounteract counteract(LumoTest::OrderTables());
    EXPECT_FALSE(Run(counteract, {"G001"}));
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_NE(ui->Messages()[1].text.find("错误源: --> ImportDataFromTemp[3]\r\n"),
              std::string::npos)
        << ui->Messages()[1].text;
    EXPECT_EQ(Snapshot(), before);
}

// The bill is not in its table: nothing to copy, so no bill and no success with a number of a
// bill that does not exist.
TEST_F(Counteract, MissingBillFailsInsteadOfReportingANewBill) {
    const std::string before = Snapshot();
    // Bill A01999999 is not in Orders, so the first export statement fails with a "does not exist"
    // message instead of producing an empty new bill.
    BillCounteract counteract(LumoTest::OrderTables("A01999999"));
    EXPECT_FALSE(Run(counteract, {"G001"}));
    EXPECT_EQ(counteract.NewBillID(), "");
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_NE(ui->Messages()[1].text.find("错误源: --> ExportDataToTemp[1]\r\n"),
              std::string::npos);
    EXPECT_NE(ui->Messages()[1].text.find("单据[A01999999]不存在"), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
}

// ---- the three-digit line sequence
// ---------------------------------------------------------------

struct LinesCase {
    long lines;
    bool written;
};

class LineSequence : public Counteract, public ::testing::WithParamInterface<LinesCase> {};

// Lines 1 to 999 get the suffixes 001 to 999; a 1000th line has no suffix, so such a choice is
// refused before anything is written.
TEST_P(LineSequence, EndsAt999) {
    const long lines = GetParam().lines;
    Native("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(lines) +
           ") INSERT INTO OrderGoods (OrderGoodsID, OrderID, Goods_No, Quantity) "
           "SELECT 'A01000006X' || printf('%04d', i), 'A01000006', 'G002', 1 FROM n");
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM OrderGoods WHERE OrderID = 'A01000006'").Whole(), lines);
    const std::string before = Snapshot();
    BillCounteract counteract(LumoTest::OrderTables("A01000006"));
    ui->AnswerNext(MessageResult::Yes);
    ui->AnswerNext(MessageResult::Yes);
    // Choosing G002 picks every line of the bill. 999 lines must be written and 1000 must be
    // refused.
    EXPECT_EQ(counteract.Confirm(Choosing({"G002"})), GetParam().written);
    if (GetParam().written) {
        // The last suffix is 999, the highest three digits allow.
        EXPECT_EQ(
            Scalar("SELECT MAX(OrderGoodsID) FROM OrderGoods WHERE OrderID = 'A01000008'").Text(),
            "A01000008999");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM OrderGoods WHERE OrderID = 'A01000008'").Whole(),
                  999);
        return;
    }
    EXPECT_EQ(counteract.NewBillID(), "");
    ASSERT_EQ(ui->Messages().size(), 2u);
    // A refusal shows the TooManyLines text with the count 1000 and an exclamation icon, and the
    // snapshot shows nothing was written.
    EXPECT_EQ(ui->Messages()[1].text, CounteractText::TooManyLines("A01000006", 1000));
    EXPECT_EQ(ui->Messages()[1].icon, MessageIcon::Exclamation);
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Counteract, LineSequence,
                         ::testing::Values(LinesCase{999, true}, LinesCase{1000, false}),
                         [](const auto& info) {
                             return "Lines" + std::to_string(info.param.lines);
                         });

}  // namespace
