// The grid routines of every window: style, editing, row numbers, cursor placing, copy and paste
// within the size columns, blanking zeros, and the size titles of a goods item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>

#include "GridFixtures.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridFit.h"
#include "LumoBusiness63/grid/SizeTitles.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"
#include "LumoBusiness63/widgets/KeyCodes.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "data/SqliteFixture.h"

using namespace LumoBusiness63;
using namespace LumoBusiness63::mdlVsFlexGrid;
using LumoTest::GoodsLines;

namespace {

class GridRoutines : public ::testing::Test {
  protected:
    // The record set is kept so tests can check what edits and pastes stored in it.
    void Bind(std::vector<std::string> goods) {
        recordset = GoodsLines(goods);
        grid.SetDataSource(recordset);
    }
    // A shown, exposed and focused grid is needed for key events, cell editors and painting.
    void Show() {
        grid.resize(500, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.activateWindow();
        grid.setFocus();
    }
    std::vector<std::string> RowNumbers() {
        std::vector<std::string> numbers;
        for (int r = 0; r < grid.Rows(); ++r) numbers.push_back(grid.TextMatrix(r, 0));
        return numbers;
    }

    // Messages are recorded here instead of being shown as dialogs. The tests then read them back.
    LumoTest::ScriptedUiScope ui;
    FlexGrid grid;
    std::shared_ptr<Recordset> recordset;
};

}  // namespace

TEST_F(GridRoutines, StyleTurnsEditingOffAndEditableModesPairWithAutoSearch) {
    grid.SetEditable(FlexEditMode::KbdMouse);
    // Applying the style turns editing off even though KbdMouse was set just before.
    ApplyGridStyle(grid);
    EXPECT_EQ(grid.Editable(), FlexEditMode::None);
    EXPECT_EQ(grid.BackColor(), QColor(255, 255, 255));
    EXPECT_EQ(grid.BackColorAlternate(), QColor(255, 255, 218));
    EXPECT_EQ(grid.RowHeightMin(), 320);
    // Editable mode is paired with AutoSearch None, and read-only mode with FromTop.
    SetGridEditable(grid, true);
    EXPECT_EQ(grid.Editable(), FlexEditMode::KbdMouse);
    EXPECT_EQ(grid.AutoSearch(), FlexAutoSearch::None);
    SetGridEditable(grid, false);
    EXPECT_EQ(grid.Editable(), FlexEditMode::None);
    EXPECT_EQ(grid.AutoSearch(), FlexAutoSearch::FromTop);
}

TEST_F(GridRoutines, RowNumbersGoIntoColumnZeroAndAHeaderOnlyGridGetsNone) {
    grid.SetTextMatrix(0, 0, "#");
    // A grid with only its header row gets no numbers, and the "#" title is kept.
    RenumberRows(grid);
    EXPECT_EQ(RowNumbers(), (std::vector<std::string>{"#"}));
    Bind({"G1", "G2", "G3"});
    RenumberRows(grid);
    EXPECT_EQ(RowNumbers(), (std::vector<std::string>{"#", "1", "2", "3"}));
    recordset->AddNew();  // the cursor follows the new line, which has no number yet
    EXPECT_EQ(grid.TextMatrix(4, 0), "");
    // Only the row under the cursor is numbered, so row 4 gets "4".
    NumberCurrentRow(grid);
    EXPECT_EQ(grid.TextMatrix(4, 0), "4");
}

TEST_F(GridRoutines, FocusColumnLeavesTheHeaderAndFallsBackToColumnOne) {
    Bind({"G1", "G2"});
    grid.Select(0, 2);
    // The cursor starts on the header row, moves to row 1, and the key "s2" finds column S2 at
    // index 3.
    FocusColumn(grid, "s2");
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 3);
    grid.Select(2, 3);
    // A key that matches nothing selects column 1 and keeps row 2.
    FocusColumn(grid, "NoSuchColumn");
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);
    FlexGrid empty;  // one column only: column 1 does not exist, and nothing fails
    FocusColumn(empty, "x");
    EXPECT_EQ(empty.Col(), 0);
}

TEST_F(GridRoutines, EnterMovesRightAfterTheKeyAndTabGoesToTheFirstSizeColumn) {
    Bind({"G1", "G2"});
    Show();
    grid.Select(2, 1);
    MoveRightOnEnter(grid, KeyCode::Return);
    // The column does not change until events are processed.
    EXPECT_EQ(grid.Col(), 1);  // the stroke is queued behind the key being handled
    QApplication::processEvents();
    EXPECT_EQ(grid.Col(), 2);
    // Tab acts at once without any event processing, and lands on row 1 in column S1.
    MoveRightOnEnter(grid, KeyCode::Tab);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), grid.ColIndex("S1"));
    // Escape moves nothing, even after events are processed.
    MoveRightOnEnter(grid, KeyCode::Escape);
    QApplication::processEvents();
    EXPECT_EQ(grid.Col(), grid.ColIndex("S1"));
}

TEST_F(GridRoutines, EnterInTheCellEditorWritesTheCellThenMovesRight) {
    Bind({"G1"});
    Show();
    SetGridEditable(grid, true);
    // The editor's Return reaches the grid through KeyDownEdit, and the handler passes it on to
    // MoveRightOnEnter.
    QObject::connect(&grid, &FlexGrid::KeyDownEdit, [&](int, int, int& key, int) {
        if (key == KeyCode::Return) MoveRightOnEnter(grid, key);
    });
    grid.Select(1, 2);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("5");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // Record 0 is grid row 1, and field 1 is S1. The typed 5 is stored before the cursor moves on
    // to column 3.
    EXPECT_EQ(recordset->ValueAt(0, 1), Value(5));
    EXPECT_EQ(grid.Col(), 3);
}

TEST_F(GridRoutines, CtrlCAloneCopiesTheSelection) {
    Bind({"G1", "G2"});
    grid.Select(1, 1, 2, 2);
    QApplication::clipboard()->setText("before");
    // 67 and 86 are the codes of the C and V keys. Ctrl+Shift+C and Ctrl+V are not copy, so both
    // return false and the clipboard keeps "before".
    EXPECT_FALSE(ProcessKeyCopy(grid, 67, ShiftState::Ctrl | ShiftState::Shift));
    EXPECT_FALSE(ProcessKeyCopy(grid, 86, ShiftState::Ctrl));
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_TRUE(ProcessKeyCopy(grid, 67, ShiftState::Ctrl));
    // The block covers rows 1-2 and columns 1-2, with tabs between cells and CRLF between rows,
    // and no line end after the last row.
    EXPECT_EQ(QApplication::clipboard()->text(), "G1\t1\r\nG2\t2");
}

TEST_F(GridRoutines, PasteIsRefusedInAReadOnlyGridAndOutsideTheSizeColumns) {
    Bind({"G1", "G2"});
    QApplication::clipboard()->setText("7\t8\r\n9\t6");
    grid.Select(1, 2, 2, 3);
    // In a read-only grid the paste returns false but still shows the information message.
    EXPECT_FALSE(ProcessKeyPaste(grid, 86, ShiftState::Ctrl));  // read-only
    SetGridEditable(grid, true);
    grid.Select(1, 1, 2, 2);  // Goods_No is no size column
    // A refused paste in an editable grid still returns true and shows the critical message.
    EXPECT_TRUE(ProcessKeyPaste(grid, 86, ShiftState::Ctrl));
    grid.Select(2, 3);  // one cell: the block would spill over into UnitPrice
    EXPECT_TRUE(ProcessKeyPaste(grid, 86, ShiftState::Ctrl));
    ASSERT_EQ(ui.ui().Messages().size(), 3u);
    const auto& readOnly = ui.ui().Messages()[0];
    EXPECT_EQ(readOnly.text, "浏览状态下不能粘贴!");
    EXPECT_EQ(readOnly.icon, MessageIcon::Information);
    EXPECT_EQ(readOnly.title, "粘贴");
    for (int i : {1, 2}) {
        EXPECT_EQ(ui.ui().Messages()[i].text, "只能粘贴到尺码内!");
        EXPECT_EQ(ui.ui().Messages()[i].icon, MessageIcon::Critical);
        EXPECT_EQ(ui.ui().Messages()[i].title, "提示");
    }
    recordset->MoveFirst();
    // After the refusals, every stored value is still the one GoodsLines wrote.
    EXPECT_EQ(recordset->GetString(), "G1\t1\t0\t10.5\rG2\t2\t0\t21\r");  // nothing changed

    grid.Select(1, 2, 2, 3);
    EXPECT_TRUE(ProcessKeyPaste(grid, 86, ShiftState::Ctrl));
    // Without Ctrl the key is not a paste, so it returns false and adds no message.
    EXPECT_FALSE(ProcessKeyPaste(grid, 86, 0));
    EXPECT_EQ(ui.ui().Messages().size(), 3u);
    recordset->MoveFirst();
    // The 2x2 block fills S1 and S2 of both lines, and Goods_No and UnitPrice stay as they were.
    EXPECT_EQ(recordset->GetString(), "G1\t7\t8\t10.5\rG2\t9\t6\t21\r");
}

TEST_F(GridRoutines, APasteThatCannotBeWrittenLeavesWithItsTrail) {
    Bind({"G1"});
    SetGridEditable(grid, true);
    QApplication::clipboard()->setText("many");
    grid.Select(1, 2);
    try {
        // "many" cannot be stored in the integer column S1, so PasteGrid throws a LumoError whose
        // source carries the PasteGrid entry.
        PasteGrid(grid);
        FAIL() << "a text in an integer column must not be written";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Source().find(" --> PasteGrid[4]"), std::string::npos) << e.Source();
    }
}

TEST_F(GridRoutines, ZeroToNullBlanksZerosOfSizeColumnsOrEveryZeroWithABlank) {
    const struct {
        bool sizeOnly;
        const char* prefix;
        std::vector<std::string> row;  // Goods, S1, AS1, Qty after the call
    } cases[] = {
        {false, "", {" ", " ", " ", " 5"}},
        {true, "", {"0", "", "0", " 5"}},
        {true, "a", {"0", " 0 ", "", " 5"}},
    };
    for (const auto& c : cases) {
        FlexGrid unbound;
        unbound.SetCols(5);
        unbound.SetRows(2);
        const char* keys[] = {"", "Goods", "S1", "AS1", "Qty"};
        const char* texts[] = {"0", "0", " 0 ", "0", " 5"};
        for (int col = 0; col < 5; ++col) {
            unbound.SetColKey(col, keys[col]);
            unbound.SetTextMatrix(1, col, texts[col]);
            // Every header cell holds "0", so any blanking of the header row would show.
            unbound.SetTextMatrix(0, col, "0");
        }
        VFG_ZeroToNull(unbound, c.sizeOnly, c.prefix);
        EXPECT_EQ((std::vector<std::string>{unbound.TextMatrix(1, 1), unbound.TextMatrix(1, 2),
                                            unbound.TextMatrix(1, 3), unbound.TextMatrix(1, 4)}),
                  c.row)
            << c.sizeOnly << " " << c.prefix;
        EXPECT_EQ(unbound.TextMatrix(0, 2), "0");  // the header row is left alone
        EXPECT_EQ(unbound.TextMatrix(1, 0), "0");  // and so is column 0
    }
}

// Heading rows are never blanked, however many the grid has: a size may be named "0".
TEST_F(GridRoutines, ZeroToNullStartsAtTheFirstDataRow) {
    for (const bool sizeOnly : {true, false}) {
        FlexGrid unbound;
        unbound.SetCols(2);
        unbound.SetRows(3);
        // Two fixed rows make row 1 a heading too, and its "0" must stay even though it is a zero
        // in a size column.
        unbound.SetFixedRows(2);
        unbound.SetColKey(1, "S1");
        for (int row = 0; row < 3; ++row) unbound.SetTextMatrix(row, 1, "0");
        VFG_ZeroToNull(unbound, sizeOnly, "");
        EXPECT_EQ(unbound.TextMatrix(1, 1), "0") << sizeOnly;
        // Only row 2, the first data row, is blanked: to "" for size columns only, or to " " for
        // all zeros.
        EXPECT_EQ(unbound.TextMatrix(2, 1), sizeOnly ? "" : " ") << sizeOnly;
    }
}

TEST_F(GridRoutines, ZeroToNullBlanksTheViewOfAReadOnlyResult) {
    auto lines = GoodsLines({"G1"});
    // The grid shows a read-only clone, so blanking can only change what the grid shows.
    grid.SetDataSource(lines->Clone(LockType::ReadOnly));
    VFG_ZeroToNull(grid, true, "");
    EXPECT_EQ(grid.TextMatrix(1, 3), "");
    EXPECT_EQ(grid.TextMatrix(1, 2), "1");
    // The source record set still holds 0 in S2.
    EXPECT_EQ(lines->ValueAt(0, 2), Value(0));
}

namespace {

// Collects what a widget paints.
class PaintedRegion : public QObject {
  public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets each paint go ahead, while its region is added to what has been
        // collected.
        return false;
    }
    QRegion region;
};

}  // namespace

// Filling routines change many cells and columns and tell the view once: the blanked cells are
// repainted and the fitted widths reach the columns on screen.
TEST_F(GridRoutines, BlankingAndFittingReachTheShownGrid) {
    grid.SetDataSource(GoodsLines({"G1", "G2", "G3"})->Clone(LockType::ReadOnly));
    Show();
    QCoreApplication::processEvents();
    // The filter is installed after the first paints have been processed, so only repaints caused
    // by the blanking count.
    PaintedRegion painted(grid.viewport());
    VFG_ZeroToNull(grid, true, "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !painted.region.isEmpty(); }, 2000));
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(grid.Model().data(grid.Model().index(row, 3)).toString(), "") << row;
        // Each blanked S2 cell must be empty in the model and lie inside a repainted region, so
        // the view was told about the change.
        EXPECT_TRUE(painted.region.contains(grid.visualRect(grid.Model().index(row, 3)))) << row;
    }
    grid.SetTextMatrix(2, 1, "a goods number far wider than the column was");
    FitColumnWidths(grid, nullptr);
    for (int col = 1; col < grid.Cols(); ++col)
        EXPECT_EQ(grid.columnWidth(col), TwipsToPixels(grid.ColWidth(col), &grid)) << col;
    EXPECT_GT(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance("a goods number far"));
}

// A column is as wide as its widest text, however many short texts share the measuring table;
// a title that is coming replaces the one shown now.
TEST_F(GridRoutines, FittingTakesEachColumnsWidestTextAndTheComingTitles) {
    grid.SetCols(3);
    grid.SetRows(1);
    std::vector<std::string> numbers{"#"}, names{"a long shown title"};
    for (int i = 0; i < 600; ++i) {
        // Row 300 holds the one wide text among 600 short ones, so fitting has to find the widest
        // text, not just a typical one.
        numbers.push_back(i == 300 ? "WWWWWWWW" : std::to_string(i * 7919 % 100000));
        names.push_back("name " + std::to_string(i));
        grid.AddItem("\t" + numbers.back() + "\t" + names.back());
    }
    grid.SetTextMatrix(0, 1, "#");
    grid.SetTextMatrix(0, 2, names[0]);
    // No column has a key yet, so no title is coming for any column and the shown titles are
    // measured along with the cells.
    FitColumnWidths(grid, [](const std::string& key) {
        return key.empty() ? std::vector<std::string>{} : std::vector<std::string>{"new"};
    });
    EXPECT_EQ(grid.ColWidth(1), TextWidthTwips(grid, numbers));
    EXPECT_EQ(grid.ColWidth(2), TextWidthTwips(grid, names));  // nothing coming: the title counts
    grid.SetColKey(2, "Name");
    // Column 2 now has the key Name, so "new" replaces its shown title in the measuring while
    // column 1 stays the same.
    FitColumnWidths(grid, [](const std::string& key) {
        return key == "Name" ? std::vector<std::string>{"new"} : std::vector<std::string>{};
    });
    names.erase(names.begin());
    names.push_back("new");
    EXPECT_EQ(grid.ColWidth(2), TextWidthTwips(grid, names));
}

// Texts are measured once per font: a larger font fits the same texts wider.
TEST_F(GridRoutines, FittingMeasuresAgainInANewFont) {
    Bind({"G1 with a long name"});
    FitColumnWidths(grid, nullptr);
    const long before = grid.ColWidth(1);
    QFont larger = grid.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    grid.setFont(larger);
    FitColumnWidths(grid, nullptr);
    // The doubled font must make the fitted width more than 1.5 times the first one, so widths
    // measured in the old font are not reused.
    EXPECT_GT(grid.ColWidth(1), before + before / 2);
}

namespace {

class SizeTitles : public LumoTest::SqliteFixture {
  protected:
    void SetUp() override {
        SqliteFixture::SetUp();
        // G1 has M in S1, L in S3 and XXL in S9. There is no S9 column, so that size has nowhere
        // to go. G2 has only XL in S2.
        Native(
            "CREATE TABLE vGoodsSize (Goods_No varchar(20), Size varchar(10), "
            "FieldName varchar(10), DisplayIndex int)");
        Native(
            "INSERT INTO vGoodsSize VALUES ('G1', 'L', 'S3', 2), ('G1', 'M', 'S1', 1), "
            "('G2', 'XL', 'S2', 1), ('G1', 'XXL', 'S9', 3)");
        ResetSession();
        // The size query runs on the session connection, so it is pointed at this fixture's
        // database and reset in TearDown.
        Session().connection = connection;
        lines = std::make_shared<Recordset>();
        for (const char* name : {"Goods_No", "S1", "S2", "S3"})
            lines->Fields().Append(name, DataType::VarChar, 10);
        lines->Open();
        grid.SetDataSource(lines);
    }
    void TearDown() override { ResetSession(); }

    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        // Columns 2 to 4 are S1 to S3. Column 1 is Goods_No, which is never changed.
        for (int c = 2; c <= 4; ++c)
            titles.push_back(grid.ColHidden(c) ? "(hidden)" : grid.TextMatrix(0, c));
        return titles;
    }

    FlexGrid grid;
    std::shared_ptr<Recordset> lines;
};

}  // namespace

TEST_F(SizeTitles, OnlyTheGoodsItemsOwnSizesStayVisibleWhenHiding) {
    SetSizeTitles(grid, "G1", /*hide=*/true);
    // S2 has no size for G1, so it is hidden and its title is a single space. S1 and S3 take their
    // sizes by FieldName.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"M", "(hidden)", "L"}));
    EXPECT_EQ(grid.TextMatrix(0, 3), " ");
    EXPECT_EQ(grid.ColWidth(4), 700);
    // A shown size column is right-aligned, while the hidden one keeps General.
    EXPECT_EQ(grid.ColAlignment(2), FlexAlignment::RightCenter);
    EXPECT_EQ(grid.ColAlignment(3), FlexAlignment::General);
    EXPECT_EQ(grid.TextMatrix(0, 1), "Goods_No");
}

TEST_F(SizeTitles, WithoutHidingEverySizeColumnStaysAndAnEmptyGoodsOnlyBlanksTitles) {
    SetSizeTitles(grid, "G2", /*hide=*/false);
    // Without hiding, the size columns G2 does not use stay visible with a blank title.
    EXPECT_EQ(Titles(), (std::vector<std::string>{" ", "XL", " "}));
    SetSizeTitles(grid, "", /*hide=*/true);
    // An empty goods number with hiding on hides every size column.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"(hidden)", "(hidden)", "(hidden)"}));
    FlexGrid unbound;
    // A grid without a bound record set and without size columns takes the call without throwing.
    EXPECT_NO_THROW(SetSizeTitles(unbound, "G1", true));
}

TEST(SizeTitlesSql, QuotesTheGoodsNumber) {
    // The quote in the goods number is doubled inside the string literal, and the sizes come in
    // DisplayIndex order.
    EXPECT_EQ(SizeTitlesSql("G'1"),
              "SELECT Size,FieldName FROM vGoodsSize WHERE Goods_No='G''1' ORDER BY DisplayIndex");
}
