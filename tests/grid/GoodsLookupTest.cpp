// The goods look-up window: its search over vGoods made safe, the list navigation with its
// wrapping, the choice that hides and the Esc that unloads, offscreen on the demo database.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "ControllerFixture.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/frmGraduallyInputByGoods.h"
#include "LumoBusiness63/widgets/KeyCodes.h"
#include "LumoBusiness63/widgets/WhenModal.h"

using namespace LumoBusiness63;

namespace {

// The goods number is matched anywhere in Goods_No (a % on both sides) but only as a prefix of
// Goods_Name and HelpRemember, and every clause line ends in CRLF.
TEST(GoodsLookupSql, TheSearchIsTheCataloguesTextWithTheValueMadeSafe) {
    EXPECT_EQ(GoodsLookupSql::FindGoodsData("G001"),
              "SELECT Goods_No, Goods_Name, HelpRemember\r\n FROM vGoods\r\n"
              " WHERE Goods_No LIKE '%G001%'\r\n     OR Goods_Name LIKE 'G001%'\r\n"
              "     OR HelpRemember LIKE 'G001%'\r\n ORDER BY Goods_No\r\n");
    // An empty value drops the WHERE clause entirely, so every row of vGoods is listed in goods
    // number order.
    EXPECT_EQ(
        GoodsLookupSql::FindGoodsData(""),
        "SELECT Goods_No, Goods_Name, HelpRemember\r\n FROM vGoods\r\n ORDER BY Goods_No\r\n");
    // A single quote is doubled and each of %, _ and [ is put inside brackets so it matches as
    // itself: "O'12%_[a]" becomes "O''12[%][_][[]a]". A closing ] is left as it is.
    EXPECT_EQ(GoodsLookupSql::LikeText("O'12%_[a]"), "O''12[%][_][[]a]");
}

// Down, Up, Ctrl+Home, Ctrl+End over a list of 10 data rows (rows 0..10) showing rows 3 to 6.
struct MoveCase {
    // Used only as the generated test name.
    const char* name;
    // key is a KeyCode value, shift a ShiftState mask and row the current row before the key.
    int key, shift, row;
    // nullopt means the list does not take the key and it goes to the text box. Otherwise it holds
    // the new row and the top row to scroll to, or nullopt when no scroll is needed.
    std::optional<GoodsListMove> expected;
};

class GoodsListNavigation : public ::testing::TestWithParam<MoveCase> {};

TEST_P(GoodsListNavigation, MovesWrapsAndScrolls) {
    const MoveCase& c = GetParam();
    // rows=11 is the title row 0 plus data rows 1..10. With topRow 3 and bottomRow 6, rows 3 to 6
    // are visible.
    EXPECT_EQ(NavigateGoodsList(c.key, c.shift, c.row, /*rows=*/11, /*topRow=*/3, /*bottomRow=*/6),
              c.expected);
}

// For example, Down on row 6, the bottom visible row, gives row 7 and top row 4, so the view
// scrolls by exactly one. Up on row 1 wraps to row 10 and makes it the top row.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodsListNavigation,
    ::testing::Values(
        MoveCase{"DownMoves", KeyCode::Down, 0, 4, GoodsListMove{5, std::nullopt}},
        MoveCase{"DownBelowTheViewScrollsOne", KeyCode::Down, 0, 6, GoodsListMove{7, 4}},
        MoveCase{"DownOnTheLastWrapsToTheTop", KeyCode::Down, 0, 10, GoodsListMove{1, 1}},
        MoveCase{"DownOnTheTitlesDoesNothing", KeyCode::Down, 0, 0, GoodsListMove{0, std::nullopt}},
        MoveCase{"UpMoves", KeyCode::Up, 0, 5, GoodsListMove{4, std::nullopt}},
        MoveCase{"UpAboveTheViewScrolls", KeyCode::Up, 0, 3, GoodsListMove{2, 2}},
        MoveCase{"UpOnTheFirstWrapsToTheLast", KeyCode::Up, 0, 1, GoodsListMove{10, 10}},
        MoveCase{"CtrlHome", KeyCode::Home, ShiftState::Ctrl, 7, GoodsListMove{1, 1}},
        MoveCase{"CtrlEnd", KeyCode::End, ShiftState::Ctrl, 2, GoodsListMove{10, 10}},
        MoveCase{"HomeAloneEditsTheText", KeyCode::Home, 0, 7, std::nullopt},
        MoveCase{"OtherKeysEditTheText", 65, 0, 7, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One row is the titles alone, and the view bounds 1..0 are empty. Down and Up both stay on row 0
// and never scroll.
TEST(GoodsListNavigationEmpty, AnEmptyListStaysOnItsTitles) {
    for (int key : {KeyCode::Down, KeyCode::Up})
        EXPECT_EQ(NavigateGoodsList(key, 0, 0, 1, 1, 0), (GoodsListMove{0, std::nullopt}));
}

class GoodsLookup : public LumoTest::GridWindowTest {
  protected:
    //! Shows the window modally with the goods number given; act runs once it is up.
    template <class Act>
    void Show(const std::string& given, Act act) {
        // The goods number is set before showing, so the window can start from it.
        lookup.SetGoods_no(given);
        // The action is registered before ShowModal, because ShowModal returns only after the
        // window has gone. The tests then check the window once Show has returned.
        LumoBusiness63::WhenModal<frmGraduallyInputByGoods>(act);
        lookup.ShowModal();
    }

    //! The goods listed while the window is up.
    static std::vector<std::string> Listed(frmGraduallyInputByGoods& w) {
        std::vector<std::string> goods;
        // Row 0 holds the titles, so reading starts at row 1. The column is found by its key, so
        // column order and the hidden column 0 don't matter.
        FlexGrid& list = w.fgGoods();
        for (int r = 1; r < list.Rows(); ++r)
            goods.push_back(list.TextMatrix(r, list.ColIndex("Goods_No")));
        return goods;
    }

    std::vector<std::string> NativeGoods(const std::string& where) {
        std::vector<std::string> goods;
        // This queries the database directly, bypassing the window, to build the expected list.
        // The where text is pasted in unchanged.
        auto rs = native->Execute("SELECT Goods_No FROM vGoods " + where + " ORDER BY Goods_No");
        for (; !rs->Eof(); rs->MoveNext()) goods.push_back(rs->GetValue(0).Text());
        return goods;
    }

    // The same window object is reused by every Show in a test, so whatever a hide leaves loaded
    // carries over to the next showing.
    frmGraduallyInputByGoods lookup;
};

TEST_F(GoodsLookup, AnEmptyTextListsAllGoodsByNumberUnderTheTitles) {
    std::vector<std::string> listed;
    Show("", [&](frmGraduallyInputByGoods& w) {
        listed = Listed(w);
        // Return takes the selected row and hides the window, which ends the modal call.
        QTest::keyClick(&w.TxtGoods_No(), Qt::Key_Return);
    });
    EXPECT_EQ(listed, NativeGoods(""));
    // The list is in Goods_No order, so row 1 holds the lowest number in the demo data.
    EXPECT_EQ(lookup.Goods_no(), "G001") << "row 1 is selected";
    FlexGrid& list = lookup.fgGoods();
    EXPECT_EQ(list.TextMatrix(0, list.ColIndex("Goods_No")), "货号");
    EXPECT_EQ(list.TextMatrix(0, list.ColIndex("Goods_Name")), "货品名称");
    EXPECT_EQ(list.TextMatrix(0, list.ColIndex("HelpRemember")), "助记码");
    EXPECT_EQ(list.ColWidth(list.ColIndex("Goods_No")), 1500);
    // Column 0 is kept but not shown.
    EXPECT_TRUE(list.ColHidden(0));
    EXPECT_EQ(lookup.windowTitle(), "货号输入");
}

TEST_F(GoodsLookup, TwelveFindsNumbersContainingItAndNamesOrCodesStartingWithIt) {
    // This gives G002 a HelpRemember starting with 12, so at least one match comes from the prefix
    // rule on the memory code.
    Native("UPDATE Goods SET HelpRemember = '12XS' WHERE Goods_No = 'G002'");
    std::vector<std::string> listed;
    Show("", [&](frmGraduallyInputByGoods& w) {
        // The list is read straight after setText, so the search must run as soon as the text
        // changes, without any key press.
        w.TxtGoods_No().setText("12");
        listed = Listed(w);
        QTest::keyClick(&w.TxtGoods_No(), Qt::Key_Escape);
    });
    const std::vector<std::string> expected = NativeGoods(
        "WHERE instr(Goods_No, '12') > 0 OR Goods_Name LIKE '12%' OR HelpRemember LIKE '12%'");
    EXPECT_EQ(listed, expected);
    // These guards keep the comparison from passing on a trivial or empty result.
    EXPECT_NE(std::find(expected.begin(), expected.end(), "G002"), expected.end());
    EXPECT_GT(expected.size(), 1u);
}

TEST_F(GoodsLookup, WildcardsAndQuotesInTheTextAreTakenLiterally) {
    // The row has both a % in its number and a quote in its name, so both escapes in LikeText are
    // exercised.
    Native("INSERT INTO Goods (Goods_No, Goods_Name) VALUES ('X12%A', 'O''Neil')");
    std::vector<std::string> percent, quote;
    Show("", [&](frmGraduallyInputByGoods& w) {
        // Unescaped, "12%" would match every number containing 12. Escaped, it only matches the
        // literal "12%".
        w.TxtGoods_No().setText("12%");
        percent = Listed(w);
        // An unescaped quote would break the SQL string. Here it must match the name prefix O'N.
        w.TxtGoods_No().setText("O'N");
        quote = Listed(w);
        QTest::keyClick(&w.TxtGoods_No(), Qt::Key_Escape);
    });
    EXPECT_EQ(percent, std::vector<std::string>{"X12%A"}) << "not every goods number with 12";
    EXPECT_EQ(quote, std::vector<std::string>{"X12%A"});
    // No message was raised, so neither search produced an error.
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(GoodsLookup, EnterWithAnEmptyListHidesAndKeepsTheGoodsNumberGiven) {
    Show("NOSUCHGOODS", [](frmGraduallyInputByGoods& w) {
        // Only the title row is present, so there is no row to take.
        EXPECT_EQ(w.fgGoods().Rows(), 1);
        // With nothing to take, Return still hides the window but leaves the goods number as the
        // caller set it.
        QTest::keyClick(&w.TxtGoods_No(), Qt::Key_Return);
    });
    EXPECT_EQ(lookup.Goods_no(), "NOSUCHGOODS");
    EXPECT_FALSE(lookup.isVisible());
    EXPECT_TRUE(lookup.IsLoaded()) << "hidden, not unloaded";
}

TEST_F(GoodsLookup, DownAndUpWrapThroughTheListAndEnterTakesTheRow) {
    Show("G00", [](frmGraduallyInputByGoods& w) {
        QLineEdit* box = &w.TxtGoods_No();
        FlexGrid& list = w.fgGoods();
        EXPECT_EQ(list.Row(), 1);
        // Up on row 1 wraps to the last data row, Rows()-1.
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(list.Row(), list.Rows() - 1) << "Up on row 1 wraps to the last";
        // Down on the last row wraps back to row 1 and scrolls the view to the top.
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(list.Row(), 1) << "Down on the last wraps to row 1";
        EXPECT_EQ(list.TopRow(), 1);
        // Ctrl+End goes to the last row, which Return then takes.
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(lookup.Goods_no(), "G009") << "the last goods number containing G00";
}

TEST_F(GoodsLookup, AChoiceKeepsTheSearchForTheNextShowingAndEscStartsAfresh) {
    Show("G00", [](frmGraduallyInputByGoods& w) {
        // Down moves from row 1 to row 2, which holds G002 in the demo data.
        QTest::keyClick(&w.TxtGoods_No(), Qt::Key_Down);
        QTest::keyClick(&w.TxtGoods_No(), Qt::Key_Return);
    });
    EXPECT_EQ(lookup.Goods_no(), "G002");
    // The window was only hidden, so the text and the row survive even though a new goods number
    // is set.
    Show("G009", [](frmGraduallyInputByGoods& w) {
        EXPECT_EQ(w.TxtGoods_No().text(), "G00") << "the search is where it was";
        EXPECT_EQ(w.fgGoods().Row(), 2);
        // Esc returns the goods number the caller set and unloads the window. The next Show
        // therefore starts from the new goods number.
        QTest::keyClick(&w.TxtGoods_No(), Qt::Key_Escape);
    });
    EXPECT_EQ(lookup.Goods_no(), "G009") << "Esc hands back what the caller set";
    EXPECT_FALSE(lookup.IsLoaded());
    Show("G009", [](frmGraduallyInputByGoods& w) {
        EXPECT_EQ(w.TxtGoods_No().text(), "G009") << "loaded afresh from the goods number";
        // The cell is row 1, column 1. Its visual rect is in viewport coordinates, which is why
        // the click goes to the viewport.
        QTest::mouseDClick(w.fgGoods().viewport(), Qt::LeftButton, {},
                           w.fgGoods().visualRect(w.fgGoods().Model().index(1, 1)).center());
    });
    EXPECT_EQ(lookup.Goods_no(), "G009");
}

}  // namespace
