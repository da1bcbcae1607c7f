// The grid widget offscreen: the bound record follows the cursor, editing with its notifications,
// key codes, selection corners, clipboard blocks, column geometry in twips and frozen columns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "GridFixtures.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/widgets/KeyCodes.h"
#include "LumoBusiness63/widgets/Twips.h"

using namespace LumoBusiness63;
using LumoTest::CheckedModel;
using LumoTest::GoodsLines;

namespace {

// A fixture that shows a FlexGrid bound to a record set, sized 400 by 300 and focused so that key
// clicks reach it. Editor finds the first line edit under the grid, or null when there is none.
// Click presses at the centre of a cell's rectangle in the viewport.
class ShownGrid : public ::testing::Test {
  protected:
    // The record set is kept so tests can move it and read it directly. The wait for exposure
    // comes before any click, because cell rectangles are valid only once the grid is shown.
    void Show(std::shared_ptr<Recordset> rs) {
        recordset = std::move(rs);
        grid.SetDataSource(recordset);
        grid.resize(400, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
    }

    QLineEdit* Editor() { return grid.findChild<QLineEdit*>(); }

    void Click(int row, int col, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers,
                          grid.visualRect(grid.Model().index(row, col)).center());
    }

    // Reads Goods_No of the record set's current record, which tells which record the grid has
    // made current.
    std::string CurrentGoods() { return recordset->Collect("Goods_No").Text(); }

    FlexGrid grid;
    std::shared_ptr<Recordset> recordset;
};

}  // namespace

// A twip is 1/1440 inch: at 96 dpi there are 15 per pixel, so 100 px is 1500; at 120 dpi 100 px is
// 1200. 700 twips at 96 dpi is 46.67 px, which gives 47, and 1500 at 144 dpi gives 150. A dpi of 0
// still gives 15 per pixel.
TEST(Twips, FifteenPerPixelAtStandardDpiAndScaledByTheDpi) {
    EXPECT_EQ(PixelsToTwips(100, 96.0), 1500);
    EXPECT_EQ(PixelsToTwips(100, 120.0), 1200);
    EXPECT_EQ(TwipsToPixels(700, 96.0), 47);
    EXPECT_EQ(TwipsToPixels(1500, 144.0), 150);
    EXPECT_EQ(TwipsPerPixel(0), 15.0);
}

// Return and keypad Enter both give 13, a letter or digit gives its upper-case character code (C
// 67, 5 53), and a key with no code gives 0. Shift states are bits, as the KeyDown test also
// shows: Shift 1, Control 2, Alt 4, so Control with Shift is 3.
TEST(KeyCodes, QtKeysMapToThePlatformsCodesAndShiftStates) {
    EXPECT_EQ(KeyCodeOf(Qt::Key_Return), 13);
    EXPECT_EQ(KeyCodeOf(Qt::Key_Enter), 13);
    EXPECT_EQ(KeyCodeOf(Qt::Key_C), 67);
    EXPECT_EQ(KeyCodeOf(Qt::Key_Delete), 46);
    EXPECT_EQ(KeyCodeOf(Qt::Key_F2), 113);
    EXPECT_EQ(KeyCodeOf(Qt::Key_5), 53);
    EXPECT_EQ(KeyCodeOf(Qt::Key_Egrave), 0);
    EXPECT_EQ(QtKeyOf(KeyCode::Right), Qt::Key_Right);
    EXPECT_EQ(ShiftStateOf(Qt::ControlModifier | Qt::ShiftModifier), 3);
    EXPECT_EQ(ModifiersOf(ShiftState::Alt), Qt::AltModifier);
}

TEST_F(ShownGrid, TheBoundRecordFollowsTheCursorAndTheCursorFollowsANewRecord) {
    Show(GoodsLines({"G1", "G2", "G3"}));
    CheckedModel checked(&grid.Model());
    // The cursor starts at the first record row and the first data column, just past the title row
    // and the fixed column.
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    // Selecting, arrow keys and clicks all make the highlighted row's record current; grid row n
    // is record n.
    grid.Select(3, 2);
    EXPECT_EQ(CurrentGoods(), "G3");
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(CurrentGoods(), "G2");
    Click(1, 1);
    EXPECT_EQ(CurrentGoods(), "G1");
    // AddNew adds grid row 4, which makes five rows with the title, and moves the cursor to it.
    recordset->AddNew();
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.Row(), 4);
    recordset->Collect("Goods_No", "G4");  // the edit in progress is not ended by the grid
    EXPECT_EQ(recordset->GetEditMode(), EditMode::Add);
    EXPECT_EQ(grid.TextMatrix(4, 1), "G4");
}

// A window that moves its work table itself (to the first line after a run, to the next line
// after a delete) must find the grid highlighting that line, or Delete removes another one.
TEST_F(ShownGrid, TheCursorFollowsRecordMovesMadeWithoutIt) {
    Show(GoodsLines({"G1", "G2", "G3", "G4"}));
    CheckedModel checked(&grid.Model());
    // These moves are made on the record set alone, and the cursor still follows: record n is
    // shown at grid row n.
    recordset->MoveLast();
    EXPECT_EQ(grid.Row(), 4);
    recordset->MoveFirst();
    EXPECT_EQ(grid.Row(), 1);
    recordset->MoveNext();
    EXPECT_EQ(grid.Row(), 2);
    recordset->Find("Goods_No = 'G4'");
    EXPECT_EQ(grid.Row(), 4);
    // BookmarkAt(2) is the bookmark of the third record, so the cursor moves to row 3.
    recordset->SetBookmark(recordset->BookmarkAt(2));
    EXPECT_EQ(grid.Row(), 3);
    recordset->Clone()->MoveFirst();
    EXPECT_EQ(grid.Row(), 3) << "a clone moves on its own";

    // The grid moving the record keeps the operator's selection whole.
    grid.Select(1, 1, 4, 2);
    // A range select makes its first corner current, so the record set moves to G1 while RowSel
    // stays at 4.
    EXPECT_EQ(CurrentGoods(), "G1");
    EXPECT_EQ(grid.RowSel(), 4);
    // A shift-click stretches the selection from (2, 1) to (3, 2). The current record follows the
    // anchor row 2, not the other corner.
    Click(2, 1);
    Click(3, 2, Qt::ShiftModifier);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.RowSel(), 3);
    EXPECT_EQ(CurrentGoods(), "G2");
}

TEST_F(ShownGrid, ACursorMoveNotifiesOldAndNewCellsOnceAndKeepsTheRecordInADeletion) {
    Show(GoodsLines({"G1", "G2"}));
    std::vector<std::vector<int>> moves;
    QObject::connect(&grid, &FlexGrid::AfterRowColChange, [&](int r0, int c0, int r1, int c1) {
        moves.push_back({r0, c0, r1, c1});
    });
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Right);
    // Each move signals once, with the old row and column first: Down gives (1,1) to (2,1) and
    // Right gives (2,1) to (2,2).
    EXPECT_EQ(moves, (std::vector<std::vector<int>>{{1, 1, 2, 1}, {2, 1, 2, 2}}));
    recordset->Delete();  // the last line: the cursor moves up, the record set stays on it
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_FALSE(recordset->Eof());
    // The deleted record stays current, so Eof is still false while reading its field throws.
    EXPECT_THROW(recordset->Collect("Goods_No"), LumoError);
}

TEST_F(ShownGrid, EditingAsksBeforeValidatesThenWritesTheValidatedTextAndReportsAfter) {
    Show(GoodsLines({"G1", "G2"}));
    grid.SetEditable(FlexEditMode::KbdMouse);
    std::vector<std::string> log;
    bool refuseEdit = false;
    bool refuseValue = false;
    // BeforeEdit is asked whenever an editor would open, and setting cancel keeps the editor
    // closed.
    QObject::connect(&grid, &FlexGrid::BeforeEdit, [&](int r, int c, bool& cancel) {
        log.push_back("before " + std::to_string(r) + "," + std::to_string(c));
        cancel = refuseEdit;
    });
    // ValidateEdit sees the typed text and may replace it through SetEditText. The replaced,
    // upper-cased text is what gets written.
    QObject::connect(&grid, &FlexGrid::ValidateEdit, [&](int, int, bool& cancel) {
        log.push_back("validate " + grid.EditText());
        grid.SetEditText(QString::fromStdString(grid.EditText()).toUpper().toStdString());
        cancel = refuseValue;
    });
    QObject::connect(&grid, &FlexGrid::AfterEdit, [&](int r, int c) {
        log.push_back("after " + std::to_string(r) + "," + std::to_string(c) + " " +
                      grid.TextMatrix(r, c));
    });

    // With the edit refused, F2 asks BeforeEdit but opens nothing, which gives the first "before
    // 1,1" in the log.
    refuseEdit = true;
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_FALSE(grid.IsEditing());

    refuseEdit = false;
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.IsEditing());
    Editor()->setText("ab12");
    refuseValue = true;
    // processEvents lets the editor's Return take effect before the checks.
    QTest::keyClick(Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(grid.IsEditing());  // refused: the editor stays open, the record unchanged
    EXPECT_EQ(recordset->ValueAt(0, 0).Text(), "G1");

    refuseValue = false;
    QTest::keyClick(Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(recordset->ValueAt(0, 0).Text(), "AB12");
    // The log shows two asks and two validations. The second validation already sees "AB12",
    // because the refused first one had rewritten the editor text. AfterEdit runs once, with the
    // written text.
    EXPECT_EQ(log, (std::vector<std::string>{"before 1,1", "before 1,1", "validate ab12",
                                             "validate AB12", "after 1,1 AB12"}));
}

TEST_F(ShownGrid, EditingModesDecideWhichInputOpensTheEditor) {
    Show(GoodsLines({"G1"}));
    int asked = 0;
    QObject::connect(&grid, &FlexGrid::BeforeEdit, [&](int, int, bool&) { ++asked; });
    // The double clicks land on row 1, column 2, which is S1 of G1.
    const QPoint cell = grid.visualRect(grid.Model().index(1, 2)).center();
    const struct {
        FlexEditMode mode;
        bool byKey;
        bool byDoubleClick;
    } cases[] = {{FlexEditMode::None, false, false},
                 {FlexEditMode::Kbd, true, false},
                 {FlexEditMode::KbdMouse, true, true}};
    // For each mode, F2 is pressed and then Escape, then the cell is double-clicked and Escape
    // pressed again. The editor may open only where the mode allows it.
    for (const auto& c : cases) {
        grid.SetEditable(c.mode);
        QTest::keyClick(&grid, Qt::Key_F2);
        EXPECT_EQ(grid.IsEditing(), c.byKey) << static_cast<int>(c.mode);
        QTest::keyClick(Editor() ? static_cast<QWidget*>(Editor()) : &grid, Qt::Key_Escape);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
        EXPECT_EQ(grid.IsEditing(), c.byDoubleClick) << static_cast<int>(c.mode);
        if (Editor()) QTest::keyClick(Editor(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    // BeforeEdit is asked only for the inputs a mode allows: none for None, the key for Kbd, and
    // the key and the double click for KbdMouse, three in all.
    EXPECT_EQ(asked, 3);
    // S1 of G1 still holds its starting value 1.
    EXPECT_EQ(recordset->ValueAt(0, 1), Value(1));  // Esc wrote nothing
}

TEST_F(ShownGrid, KeyDownCarriesPlatformCodesAndAZeroCodeSwallowsTheKey) {
    Show(GoodsLines({"G1", "G2"}));
    std::vector<std::pair<int, int>> keys;
    // The code is passed by reference, and setting it to 0 keeps the grid from acting on the key.
    // Lone Shift, Control and Menu presses also arrive and are left out of the log.
    QObject::connect(&grid, &FlexGrid::KeyDown, [&](int& code, int shift) {
        if (code != KeyCode::Shift && code != KeyCode::Control && code != KeyCode::Menu)
            keys.emplace_back(code, shift);
        if (code == KeyCode::Down) code = 0;
    });
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Delete);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Return, Qt::AltModifier);
    // Each pair is a code and a shift state: Ctrl+C is 67 with 2, Delete 46 with 0, Shift+Down 40
    // with 1, and Alt+Return 13 with 4.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{67, 2}, {46, 0}, {40, 1}, {13, 4}}));
    EXPECT_EQ(grid.Row(), 1);  // Down was swallowed
    EXPECT_EQ(grid.RowSel(), 1);
}

TEST_F(ShownGrid, SelectionKeepsItsStartingCellAndTracksTheOtherCorner) {
    Show(GoodsLines({"G1", "G2", "G3"}));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    // Row and Col stay on the starting cell (1, 1), while RowSel and ColSel follow the corner that
    // Shift extends.
    EXPECT_EQ((std::vector<int>{grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel()}),
              (std::vector<int>{1, 1, 2, 2}));
    Click(3, 3, Qt::ShiftModifier);
    EXPECT_EQ((std::vector<int>{grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel()}),
              (std::vector<int>{1, 1, 3, 3}));
    // A click on a row number selects the whole row, as the delete rule expects.
    QTest::mouseClick(grid.verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(5, grid.verticalHeader()->sectionViewportPosition(2) +
                                    grid.verticalHeader()->sectionSize(2) / 2));
    // A click on the number of row 2 makes that row the anchor, at column 1, and selects out to
    // the last column. The record follows the anchor row.
    EXPECT_EQ((std::vector<int>{grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel()}),
              (std::vector<int>{2, 1, 2, grid.Cols() - 1}));
    EXPECT_EQ(CurrentGoods(), "G2");
    // SetRow collapses the selection to the single new cell, both corners at (3, 1).
    grid.SetRow(3);
    EXPECT_EQ((std::vector<int>{grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel()}),
              (std::vector<int>{3, 1, 3, 1}));
    // Row 4 is past the last record row, 3, so Select throws.
    EXPECT_THROW(grid.Select(4, 1), LumoError);
}

TEST_F(ShownGrid, CopyTakesTheVisibleSelectionAndPasteFillsFromItsCorner) {
    Show(GoodsLines({"G1", "G2", "G3"}));
    grid.Select(1, 1, 2, 3);
    // Copying rows 1 to 2 and columns 1 to 3 with S1 hidden gives only Goods_No and S2. Cells are
    // separated by tabs and rows by CRLF, with no final line end.
    grid.SetColHidden(2, true);
    grid.Copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "G1\t0\r\nG2\t0");
    QApplication::clipboard()->setText("7\t8\r\n9\t10\r\n");
    grid.Select(2, 3);  // one cell: the block spreads from it, past the hidden column
    // The target is a QRect with columns as x and rows as y. From the single cell (row 2, column
    // 3) the 2 by 2 block fills columns 3 to 4 and rows 2 to 3.
    EXPECT_EQ(grid.ClipTarget("7\t8\r\n9\t10\r\n"), QRect(QPoint(3, 2), QPoint(4, 3)));
    grid.Paste();
    // Record 1 (G2) gets S2 = 7 and UnitPrice = 8.0, and record 2 (G3) gets S2 = 9. S2 is field 2
    // and UnitPrice is field 3.
    EXPECT_EQ(recordset->ValueAt(1, 2), Value(7));
    EXPECT_EQ(recordset->ValueAt(1, 3), Value(8.0));
    EXPECT_EQ(recordset->ValueAt(2, 2), Value(9));
    grid.Select(1, 3, 2, 3);  // a larger selection takes only what fits in it
    // SetClip fills the selection straight from the text. Only the part that fits the two-row
    // selection in column 3 is written, so record 0's S2 becomes 5.
    grid.SetClip("5\t6\r\n5\t6");
    EXPECT_EQ(recordset->ValueAt(0, 2), Value(5));
    EXPECT_EQ(recordset->ValueAt(0, 3), Value(10.5));  // outside the selection
}

TEST_F(ShownGrid, ColumnWidthsAndPositionsAreTwipsAndHiddenColumnsTakeNoSpace) {
    Show(GoodsLines({"G1"}));
    // Column 0's twip width also sets the width of the row-number header, as checked below.
    grid.SetColWidth(0, 180);
    grid.SetColWidth(1, 1500);
    grid.SetColWidth(2, 700);
    EXPECT_EQ(grid.columnWidth(1), TwipsToPixels(1500, &grid));
    EXPECT_EQ(grid.ColWidth(1), 1500);
    EXPECT_EQ(grid.verticalHeader()->width(), TwipsToPixels(180, &grid));
    grid.SetColHidden(2, true);
    EXPECT_EQ(grid.columnWidth(2), 0);
    // ColPos sums the twip widths of the columns before the given one, and the hidden column 2
    // adds nothing.
    EXPECT_EQ(grid.ColPos(3), grid.ColWidth(0) + grid.ColWidth(1));
    // A width of -1 returns the column to the header's default section size once it is shown
    // again.
    grid.SetColWidth(2, -1);
    grid.SetColHidden(2, false);
    EXPECT_EQ(grid.columnWidth(2), grid.horizontalHeader()->defaultSectionSize());
    grid.SetWidthTwips(6000);
    EXPECT_EQ(grid.width(), TwipsToPixels(6000, &grid));
}

TEST_F(ShownGrid, AColumnDraggedByItsTitleMovesInTheGridWithItsKey) {
    Show(GoodsLines({"G1"}));
    grid.SetAllowUserMovingColumns(true);
    int moved = -1;
    QObject::connect(&grid, &FlexGrid::AfterMoveColumn,
                     [&](int, int position) { moved = position; });
    grid.horizontalHeader()->moveSection(3, 1);  // what a drag does to the title row
    // AfterMoveColumn reports the new position 1.
    EXPECT_EQ(moved, 1);
    // The grid moves the column's key and cells itself and keeps the header's visual order equal
    // to its own order.
    EXPECT_EQ(grid.ColKey(1), "S2");
    EXPECT_EQ(grid.ColKey(2), "Goods_No");
    EXPECT_EQ(grid.horizontalHeader()->visualIndex(1), 1);  // display order is the grid's order
    EXPECT_EQ(grid.TextMatrix(0, 1), "S2");
}

TEST_F(ShownGrid, FrozenColumnsStayInPlaceWhenTheGridScrollsSideways) {
    Show(GoodsLines({"G1", "G2"}));
    // Wide columns ensure that selecting the far column scrolls the grid sideways.
    for (int c = 1; c < grid.Cols(); ++c) grid.SetColWidth(c, 3000);
    grid.SetFrozenCols(1);
    // The frozen column is drawn by a child table view that shows column 1 and hides the unfrozen
    // columns. Its position is checked before and after scrolling.
    auto* pane = grid.findChild<QTableView*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    EXPECT_FALSE(pane->isColumnHidden(1));
    EXPECT_TRUE(pane->isColumnHidden(2));
    const int paneLeft =
        pane->mapTo(&grid, pane->visualRect(grid.Model().index(1, 1)).topLeft()).x();
    grid.Select(1, 4);  // far right: the grid scrolls
    EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(pane->mapTo(&grid, pane->visualRect(grid.Model().index(1, 1)).topLeft()).x(),
              paneLeft);
    // the scrolled-to cell is not hidden under the frozen pane
    EXPECT_GE(grid.visualRect(grid.Model().index(1, 4)).left(), pane->width());
    // Unfreezing the columns hides the pane.
    grid.SetFrozenCols(0);
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(ShownGrid, AutoSearchSelectsTheFirstRowStartingWithTheTypedText) {
    Show(GoodsLines({"AB1", "BC1", "BD2"}));
    grid.SetAutoSearch(FlexAutoSearch::FromTop);
    // With FromTop, the typed letters build a prefix that is matched without regard to case from
    // the first row: "bd" finds BD2 at row 3. With None, typing moves nothing.
    QTest::keyClicks(&grid, "bd");
    EXPECT_EQ(grid.Row(), 3);
    grid.SetAutoSearch(FlexAutoSearch::None);
    grid.Select(1, 1);
    QTest::keyClicks(&grid, "bc");
    EXPECT_EQ(grid.Row(), 1);
}

TEST_F(ShownGrid, TopRowScrollsAndBottomRowIsTheLastRowInSight) {
    std::vector<std::string> goods;
    for (int i = 0; i < 60; ++i) goods.push_back("G" + std::to_string(i));
    Show(GoodsLines(goods));
    EXPECT_EQ(grid.TopRow(), 1);
    // The count of rows in sight past the top row stays the same after scrolling, so BottomRow
    // moves along with TopRow.
    const int visible = grid.BottomRow() - grid.TopRow();
    grid.SetTopRow(20);
    EXPECT_EQ(grid.TopRow(), 20);
    EXPECT_EQ(grid.BottomRow(), 20 + visible);
}

TEST(FlexGridTitles, MergedTitlesSpanEqualNeighboursUnderEqualTitlesAndDownTheFixedRows) {
    FlexGrid grid;
    grid.SetCols(8);
    grid.SetRows(3);
    // Rows 0 and 1 become fixed title rows, and row 2 is the only data row.
    grid.SetFixedRows(2);
    const std::vector<std::vector<std::string>> titles{
        {"", "颜色编号", "销售", "销售", "合计", "库存", "库存", "库存"},
        {"", "颜色编号", "M", "L", "合计", "M", "M", " "},
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 8; ++c)
            grid.SetTextMatrix(r, c, titles[r][static_cast<std::size_t>(c)]);
    grid.SetColHidden(6, true);
    EXPECT_TRUE(grid.isRowHidden(1));  // fixed rows show in the title area, not as rows
    EXPECT_FALSE(grid.isRowHidden(2));
    EXPECT_EQ(grid.FixedCellSpan(0, 2), QRect(2, 0, 1, 1));  // not merged until asked
    grid.SetMergeFixedCells(true);
    // Each span is a QRect with columns as x and rows as y. A title merges down when the fixed row
    // below holds the same text, and it merges across with neighbours of equal text whose titles
    // above are also equal. Hidden columns are spanned over but do not count as equal neighbours,
    // and blank titles do not merge.
    const struct {
        int row, col;
        QRect span;
    } cases[] = {
        {0, 1, QRect(QPoint(1, 0), QPoint(1, 1))},  // down both title rows
        {1, 1, QRect(QPoint(1, 0), QPoint(1, 1))},
        {0, 3, QRect(QPoint(2, 0), QPoint(3, 0))},  // across the sold sizes
        {1, 2, QRect(2, 1, 1, 1)},                  // sizes differ
        {0, 5, QRect(QPoint(5, 0), QPoint(7, 0))},  // over the hidden column
        {1, 5, QRect(5, 1, 1, 1)},                  // hidden M does not count, blank never merges
        {1, 7, QRect(7, 1, 1, 1)},
        {2, 2, QRect(2, 2, 1, 1)},  // data cells never merge
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.FixedCellSpan(c.row, c.col), c.span) << c.row << "," << c.col;
    // With one fixed row, row 1 becomes a data row again, and row 0 is the one shown in the title
    // area.
    grid.SetFixedRows(1);
    EXPECT_FALSE(grid.isRowHidden(1));
    EXPECT_TRUE(grid.isRowHidden(0));
}
