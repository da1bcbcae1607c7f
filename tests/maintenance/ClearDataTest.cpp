// Data initialisation: the groups by edition, the tree, the clearing on the demo database and
// the window offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/FailureInjection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/maintenance/DataClearing.h"
#include "LumoBusiness63/maintenance/frmClearData.h"
#include "LumoBusiness63/services/ConvertByKey.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/FailureSweep.h"

using namespace LumoBusiness63;
namespace Injection = LumoBusiness63::FailureInjection;

namespace {

// Produces the scrambled form that AppliesToEdition unscrambles before reading the list of
// editions.
std::string Scrambled(const std::string& text) {
    return ConvertByKey(text, SoftExplainKey());
}

}  // namespace

TEST(ClearEdition, GroupsApplyByTheirUnscrambledEditions) {
    struct Case {
        std::string softExplain, softType;
        bool applies;
    };
    // An empty softType matches every group, while an empty softExplain matches only an empty
    // softType.
    const Case cases[] = {
        {Scrambled("QORM***01,03"), "03", true},
        {Scrambled("QORM***01,03"), "02", false},
        {Scrambled("QORM***01,03"), "", true},
        {Scrambled("QORM***01,03"), "QORM", false},  // only what follows the first "***" counts
        {Scrambled("01,02"), "02", true},            // without "***" the whole text
        {"", "01", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppliesToEdition(c.softExplain, c.softType), c.applies) << c.softType;
    // Text with a character the key cannot map throws LumoError instead of returning false.
    EXPECT_THROW(AppliesToEdition("a b", "01"), LumoError) << "a blank is outside the table";
}

TEST(ClearTree, ParentMustComeFirst) {
    std::vector<ClearNode> nodes;
    // Node c names ParentID 2, and b sits at index 1, so parent holds a vector index, not an ID.
    // Key is the ID followed by "_".
    BuildClearTree({{1, 0, 1, "a", ""}, {2, 1, 2, "b", ""}, {3, 2, 3, "c", ""}}, nodes);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[2].parent, 1);
    EXPECT_EQ(nodes[2].Key(), "3_");
    try {
        // Node 5 names parent 9, which comes only later in the list, so building fails at node 5.
        BuildClearTree({{1, 0, 1, "a", ""}, {5, 9, 2, "late child", ""}, {9, 1, 2, "parent", ""}},
                       nodes);
        FAIL() << "a missing parent must fail";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Source().find("InitClearNode(ParentID:9, ID:5)"), std::string::npos)
            << e.Source();
    }
    // The vector held 3 nodes and now holds 1: it is emptied at the start, and node a, built
    // before the throw, remains.
    EXPECT_EQ(nodes.size(), 1u) << "the nodes built so far stay";
}

// ---- on the demo database -------------------------------------------------------------------

namespace {

class ClearDataTest : public LumoTest::MaintenanceTest {
  protected:
    // Edition 01 is set before Load, so the groups and the tree hold only what applies to it.
    void SetUp() override {
        MaintenanceTest::SetUp();
        Session().softType = "01";
        clearing.Load();
        BuildClearTree(clearing.Groups(), nodes);
    }

    // One flag per node, in tree order, which is the form Clear takes next to the nodes.
    std::vector<bool> Ticked(std::initializer_list<int> groups) const {
        std::vector<bool> ticked;
        for (const ClearNode& n : nodes)
            ticked.push_back(std::find(groups.begin(), groups.end(), n.group.id) != groups.end());
        return ticked;
    }

    //! Clears and returns the statements sent.
    std::vector<std::string> ClearRecording(std::initializer_list<int> groups,
                                            bool* rights = nullptr) {
        // Arming makes the connection record each statement for Statements; Disarm follows the
        // read so later queries are not recorded.
        Injection::Arm(*connection, 0);
        const bool r = clearing.Clear(nodes, Ticked(groups));
        if (rights) *rights = r;
        std::vector<std::string> sent = Injection::Statements(*connection);
        Injection::Disarm(*connection);
        return sent;
    }

    static long Count(const std::vector<std::string>& sent, const std::string& statement) {
        // Only exact matches are counted, so the expected text must match byte for byte.
        return std::count(sent.begin(), sent.end(), statement);
    }
    long long Rows(const std::string& table) {
        // Double quotes allow names such as Right, which is a keyword in SQL.
        return Scalar("SELECT COUNT(*) FROM \"" + table + "\"").Whole();
    }
    bool Table(const std::string& name) {
        return Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" +
                      name + "'")
                   .Whole() > 0;
    }

    DataClearing clearing;
    std::vector<ClearNode> nodes;
};

}  // namespace

TEST_F(ClearDataTest, EditionHidesGroupsOfOtherEditionsAndHiddenOnes) {
    std::vector<int> ids;
    for (const ClearNode& n : nodes) ids.push_back(n.group.id);
    // Edition 01: no 店铺销售 (02,03), no hidden 升级记录, no group without editions.
    EXPECT_EQ(ids, (std::vector<int>{1, 4, 8, 9, 10, 11, 2, 5, 3, 6, 13, 14, 16}));
}

TEST_F(ClearDataTest, ConditionDeletesAndNoConditionTruncates) {
    const long long posted = Scalar("SELECT COUNT(*) FROM Orders WHERE Posted = 1").Whole();
    const long long all = Rows("Orders");
    // Some orders but not all are posted, so the conditional DELETE has a visible effect.
    ASSERT_GT(posted, 0);
    ASSERT_LT(posted, all);
    const auto sent = ClearRecording({3});
    // A row with a condition becomes a DELETE with "WHERE 1 = 1 AND" in front. A row without one
    // becomes a TRUNCATE, and the group's BillID rows are deleted too.
    EXPECT_EQ(Count(sent, "DELETE FROM [Orders] WHERE 1 = 1 AND Posted = 1"), 1);
    EXPECT_EQ(Count(sent, "TRUNCATE TABLE [OrderGoods]"), 1);
    EXPECT_EQ(Count(sent, "DELETE FROM BillID WHERE TableName = 'Orders'"), 1);
    EXPECT_EQ(Rows("Orders"), all - posted);
    EXPECT_EQ(Rows("OrderGoods"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BillID WHERE TableName = 'Orders'").Whole(), 0);
    // Delivery belongs to a group left unticked, so its rows remain.
    EXPECT_GT(Rows("Delivery"), 0) << "an unticked group stays";
}

TEST_F(ClearDataTest, MissingTableRunsNothingForItsRow) {
    // Group 13 names OldBill, which the demo database lacks: lookups may mention it, but nothing
    // else may.
    const auto sent = ClearRecording({13});
    for (const std::string& s : sent)
        if (s.rfind("SELECT", 0) != 0) EXPECT_EQ(s.find("[OldBill]"), std::string::npos) << s;
}

TEST_F(ClearDataTest, DictSizeIsClearedOnceAfterAllGroups) {
    // Adds a dictsize row to group 5 and reloads the groups, so Clear sees it.
    native->Execute(
        "INSERT INTO InitTableAdd (ID, TableName, Condition) VALUES (5, 'dictsize', '')");
    clearing.Load();
    const auto sent = ClearRecording({2, 5});
    // The size columns are dropped once and DictSize is truncated once, by its own statement and
    // not as a bracketed table.
    EXPECT_EQ(Count(sent, "p_AlterSizeCol 'DROP'"), 1);
    EXPECT_EQ(Count(sent, "TRUNCATE TABLE DictSize"), 1);
    EXPECT_EQ(Count(sent, "TRUNCATE TABLE [DictSize]"), 0) << "never by the general rule";
    // The DictSize truncate is the last statement, after every group's tables.
    EXPECT_EQ(sent.back(), "TRUNCATE TABLE DictSize");
    EXPECT_EQ(Rows("DictSize"), 0);
    EXPECT_EQ(Rows("Goods"), 0);
}

TEST_F(ClearDataTest, MarkersDropTheirDynamicTables) {
    // Both '#' tables exist before the clear, so their removal below proves the markers dropped
    // them.
    ASSERT_TRUE(Table("PB#1"));
    ASSERT_TRUE(Table("HStock#202312"));
    ClearRecording({8, 10});
    EXPECT_FALSE(Table("PB#1"));
    EXPECT_FALSE(Table("HStock#202312"));
    EXPECT_EQ(Rows("HStock"), 0);
    EXPECT_EQ(Rows("Cost"), 0);
    EXPECT_EQ(Rows("Stock"), 0);
}

TEST_F(ClearDataTest, RightsResetLeavesOnlyTheAdministrator) {
    bool rights = false;
    ClearRecording({11}, &rights);
    EXPECT_TRUE(rights);
    // GROUP_CONCAT over every UserNo gives only SYSTEM, so SYSTEM is the one user left.
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(UserNo) FROM \"Right\"").Text(), "SYSTEM");
    EXPECT_EQ(Scalar("SELECT Password FROM \"Right\"").Text(), "");
    // One RightAdd row is expected for each visible module whose ID does not start with '_'.
    EXPECT_EQ(
        Rows("RightAdd"),
        Scalar(
            "SELECT COUNT(*) FROM UIModule WHERE isVisible = 1 AND substr(ModuleID, 1, 1) <> '_'")
            .Whole());
    EXPECT_EQ(Scalar("SELECT Brand FROM RightBrand").Text(), "全部");
    EXPECT_EQ(Scalar("SELECT GroupID FROM RightGroup WHERE UserNo = 'SYSTEM'").Text(), "001");
    // Passing true appends the rights-reset lines to the success text.
    EXPECT_EQ(ClearSucceededText(true),
              "初始化成功!\r\n\r\n用户权限被初始化!\r\n系统己自动添加用户SYSTEM,请重新设置权限!");
}

TEST_F(ClearDataTest, NothingTickedCommitsAnEmptyTransaction) {
    const std::string before = LumoTest::DatabaseDump(*native);
    const auto sent = ClearRecording({});
    // With nothing ticked, only BEGIN TRANSACTION is recorded and the database is unchanged.
    EXPECT_EQ(sent, std::vector<std::string>{"BEGIN TRANSACTION"});
    EXPECT_EQ(LumoTest::DumpDifference(before, LumoTest::DatabaseDump(*native)), "");
}

// Every statement of a clearing of several groups (a condition, markers that drop tables, the
// rights reset) fails once in turn: the database must be as before each time.
TEST_F(ClearDataTest, FailureAtAnyStatementLeavesTheDatabaseAsItWas) {
    const int statements = LumoTest::SweepEveryStatement(
        *connection, [&] { return LumoTest::DatabaseDump(*native); },
        [&] {
            // Turns the library's error into false so the sweep can tell a failed run from a
            // finished one; any other exception escapes.
            try {
                clearing.Clear(nodes, Ticked({3, 10, 11}));
                return true;
            } catch (const LumoError&) {
                return false;
            }
        },
        [](const LumoTest::SweepRun&) {});
    // More than 40 statements shows that the sweep covered a long clearing.
    EXPECT_GT(statements, 40);
}

// A failure as late as the commit, after the size columns were dropped and the size dictionary
// emptied: the columns and every cleared table come back.
TEST_F(ClearDataTest, FailedCommitUndoesTheSizeColumnsAndTheRights) {
    LumoTest::FailTheCommit(
        *connection, [&] { return LumoTest::DatabaseDump(*native); },
        [&] {
            try {
                // Groups 2 and 11 take in the size columns and the rights reset, so both have to
                // be undone when the commit fails.
                clearing.Clear(nodes, Ticked({2, 11}));
                return true;
            } catch (const LumoError&) {
                return false;
            }
        });
}

// ---- the window --------------------------------------------------------------------------------

using ClearWindow = ClearDataTest;

TEST_F(ClearWindow, TickingAGroupTicksItsWholeSubtree) {
    frmClearData form;
    form.Load();
    // Loading the tree must not show any message.
    EXPECT_TRUE(ui->Messages().empty()) << MessageTexts();
    ASSERT_NE(form.Node(16), nullptr);
    // Node 9 is bold, while node 16, below it, is not.
    EXPECT_TRUE(form.Node(9)->font(0).bold());
    EXPECT_FALSE(form.Node(16)->font(0).bold());
    // Ticking 9 ticks 14 and 16 below it and leaves node 1, which is outside that subtree,
    // unticked.
    form.Node(9)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(form.Node(14)->checkState(0), Qt::Checked);
    EXPECT_EQ(form.Node(16)->checkState(0), Qt::Checked);
    EXPECT_EQ(form.Node(1)->checkState(0), Qt::Unchecked);
    // Unticking 14 unticks its own subtree only.
    form.Node(14)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(form.Node(16)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(form.Node(9)->checkState(0), Qt::Checked) << "the parent stays ticked";

    // ChkSelect sets every node, and its caption flips between the two texts.
    form.ChkSelect().click();
    EXPECT_EQ(form.ChkSelect().text().toStdString(), "取消所有");
    for (QTreeWidgetItem* item : form.Nodes()) EXPECT_EQ(item->checkState(0), Qt::Checked);
    form.ChkSelect().click();
    EXPECT_EQ(form.ChkSelect().text().toStdString(), "选中所有");
    for (QTreeWidgetItem* item : form.Nodes()) EXPECT_EQ(item->checkState(0), Qt::Unchecked);
}

TEST_F(ClearWindow, ClearsTheTickedGroupAfterTheQuestion) {
    frmClearData form;
    form.Load();
    form.Node(3)->setCheckState(0, Qt::Checked);
    form.CmdClearData().click();  // unanswered: No is the default
    // Clearing asks first, and an unanswered question leaves the data in place.
    EXPECT_GT(Rows("OrderGoods"), 0);
    EXPECT_EQ(ui->Messages()[0].text, "确认清除数据吗?");
    // The second button, No, is the default.
    EXPECT_EQ(ui->Messages()[0].defaultButton, DefaultButton::Second);
    ui->Clear();
    ui->AnswerNext(MessageResult::Yes);
    form.CmdClearData().click();
    EXPECT_EQ(MessageTexts(), "确认清除数据吗? | 初始化成功!");
    EXPECT_EQ(Rows("OrderGoods"), 0);
    EXPECT_FALSE(form.PB().isVisible());
    // The bar's maximum is the node count.
    EXPECT_EQ(form.PB().maximum(), static_cast<int>(form.Nodes().size()));
    const auto& nodes = form.Nodes();
    // The value is the last ticked node's position plus one: the bar advances node by node in tree
    // order up to that node.
    EXPECT_EQ(form.PB().value(),
              std::find(nodes.begin(), nodes.end(), form.Node(3)) - nodes.begin() + 1)
        << "the bar stands at the last ticked node";
    // The label keeps the caption of the last group cleared.
    EXPECT_EQ(form.LblMsgText().text().toStdString(), "订货单据");
}

TEST_F(ClearWindow, FailedClearingRollsBackAndSaysSo) {
    frmClearData form;
    form.Load();
    form.Node(11)->setCheckState(0, Qt::Checked);
    form.Node(3)->setCheckState(0, Qt::Checked);
    const std::string before = LumoTest::DatabaseDump(*native);
    // Statement 25 fails partway through the clearing of groups 11 and 3.
    Injection::Arm(*connection, 25);
    ui->AnswerNext(MessageResult::Yes);
    form.CmdClearData().click();
    Injection::Disarm(*connection);
    // There are two messages: the question and then the failure.
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[1].text.rfind("初始化失败,请重试!", 0), 0u);
    EXPECT_EQ(ui->Messages()[1].title, "错误");
    EXPECT_EQ(LumoTest::DumpDifference(before, LumoTest::DatabaseDump(*native)), "");
}

TEST_F(ClearWindow, ChildBeforeItsParentShowsTheLoadErrorWithTheTreeSoFar) {
    // A group naming parent 30, which no group has.
    native->Execute(
        "INSERT INTO InitTable (ID, ParentID, Depth, Caption, IsVisible, SoftExplain) "
        "VALUES (20, 30, 2, 'orphan', 1, '')");
    // An empty softType lets every group in, so the orphan is part of the tree.
    Session().softType.clear();
    frmClearData form;
    form.Load();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "Form_Load");
    EXPECT_NE(ui->Messages()[0].text.find("InitClearNode(ParentID:30, ID:20)"), std::string::npos)
        << ui->Messages()[0].text;
    // The nodes built before the error stay in the window, and the orphan is not among them.
    EXPECT_NE(form.Node(1), nullptr);
    EXPECT_EQ(form.Node(20), nullptr);
}
