// The grid's cells without a widget: unbound cells, binding to a record set and following its
// changes, column settings. Every test runs the item-model tester over the model.
#include <gtest/gtest.h>

#include <numeric>

#include "GridFixtures.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/grid/FlexGridModel.h"

using namespace LumoBusiness63;
using LumoTest::CheckedModel;
using LumoTest::GoodsLines;

namespace {

// Collects the texts of one column for every row, fixed rows included, so in a bound model row 0
// holds the field's title.
std::vector<std::string> Column(const FlexGridModel& m, int col) {
    std::vector<std::string> texts;
    for (int r = 0; r < m.Rows(); ++r) texts.push_back(m.Text(r, col));
    return texts;
}

using Cells = std::vector<std::vector<std::string>>;

// Every cell from a row down as Text gives it, and as one walk over all columns gives it.
Cells ReadCells(const FlexGridModel& m, int fromRow) {
    // The result is sized to every row so that cells stay indexed by row number. Rows above
    // fromRow stay empty here and in WalkedCells, which keeps the two results comparable.
    Cells cells(static_cast<std::size_t>(m.Rows()));
    for (int r = fromRow; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c) cells[r].push_back(m.Text(r, c));
    return cells;
}
Cells WalkedCells(const FlexGridModel& m, int fromRow) {
    std::vector<int> cols(static_cast<std::size_t>(m.Cols()));
    std::iota(cols.begin(), cols.end(), 0);
    Cells cells(static_cast<std::size_t>(m.Rows()));
    // The expectation tracks the next call. For example, with 3 columns the call after (r, 2) must
    // be (r + 1, 0).
    int expectedRow = fromRow, expectedCol = 0;  // row by row, the columns in the order asked
    m.ForEachText(cols, fromRow, [&](int row, int col, std::string_view text) {
        EXPECT_EQ(std::pair(row, col), std::pair(expectedRow, cols[expectedCol]));
        if (++expectedCol == m.Cols()) ++expectedRow, expectedCol = 0;
        cells[row].emplace_back(text);
    });
    // Once the walk ends, the expected row must equal Rows(), which shows it went through the last
    // row and did not stop early.
    EXPECT_EQ(expectedRow, m.Rows());
    return cells;
}

}  // namespace

// Measuring and blanking read whole columns in one walk: it must give what each cell shows, in
// every state of the grid and its records.
TEST(FlexGridModel, WalkingColumnsGivesEachCellsText) {
    // This model is unbound: after an AddItem and one cell set, a fourth column is added and moved
    // to the front. The walk must therefore see a new, empty column 0.
    FlexGridModel unbound;
    unbound.SetCols(3);
    unbound.SetRows(2);
    unbound.AddItem("x\ty\tz");
    unbound.SetText(1, 1, "a");
    unbound.SetCols(4);
    unbound.MoveColumn(3, 0);

    // S1 is nulled on the current record, which reads as grid row 1 in the readOnly model.
    auto rs = GoodsLines({"G1", "G2", "G3"});
    rs->Collect("S1", Value::Null());
    FlexGridModel readOnly;  // texts kept over records, a moved column, a record added and one gone
    // Because the clone is read-only, SetText keeps its texts in the grid instead of writing the
    // records, as AReadOnlyRecordSetShowsWrittenTextWithoutTouchingTheRecord shows.
    readOnly.Bind(rs->Clone(LockType::ReadOnly));
    readOnly.SetText(2, 3, "");
    readOnly.SetText(0, 1, "title");
    readOnly.MoveColumn(3, 1);
    // A record is added and then the second record is deleted through rs, after the models set
    // their own texts. The models must follow a record arriving and one leaving.
    rs->AddNew();
    rs->Collect("Goods_No", "G4");
    rs->MoveFirst();
    rs->MoveNext();
    rs->Delete();

    FlexGridModel shifted;  // more fixed rows, no fixed column
    shifted.Bind(rs);
    // With two fixed rows the records move down one row. Removing the fixed column moves every
    // field one column to the left.
    shifted.SetFixedRows(2);
    shifted.SetText(1, 2, "second title");
    shifted.SetFixedCols(0);

    // Each model is walked from row 0 and from row 2; the second start skips the title rows.
    for (const FlexGridModel* m : {&unbound, &readOnly, &shifted})
        for (const int fromRow : {0, 2})
            EXPECT_EQ(WalkedCells(*m, fromRow), ReadCells(*m, fromRow));
    // After the move the columns are the fixed column, S2, Goods_No, S1 and UnitPrice. Column 4 is
    // therefore UnitPrice, and column 3 is the S1 nulled above.
    EXPECT_EQ(readOnly.Text(1, 4), "10.5");
    EXPECT_EQ(readOnly.Text(1, 3), "");  // null
    // Column index Cols() is one past the last column, so the walk must throw instead of reading
    // it.
    EXPECT_THROW(readOnly.ForEachText({readOnly.Cols()}, 0, [](int, int, std::string_view) {}),
                 LumoError);
}

TEST(FlexGridModel, UnboundCellsKeepTheirTextsThroughResizingAndItems) {
    FlexGridModel m;
    CheckedModel checked(&m);
    m.SetCols(3);
    m.SetRows(3);
    m.SetText(1, 1, "a");
    m.SetText(2, 2, "b");
    // AddItem with row 1 inserts the tab-split cells x, y, z before that row. The old rows 1 and 2
    // become rows 2 and 3, so "a" moves to (2, 1) and the row count becomes 4.
    m.AddItem("x\ty\tz", 1);
    EXPECT_EQ(m.Rows(), 4);
    EXPECT_EQ(m.Text(1, 2), "z");
    EXPECT_EQ(m.Text(2, 1), "a");
    // Removing row 1 brings "a" back to (1, 1), and shrinking to 2 by 2 keeps it, because cells
    // inside the new size survive.
    m.RemoveItem(1);
    m.SetRows(2);
    m.SetCols(2);
    EXPECT_EQ(m.Text(1, 1), "a");
    // Row 2 and column 2 are now out of range, and 3 fixed rows cannot fit in 2 rows.
    EXPECT_THROW(m.Text(2, 0), LumoError);
    EXPECT_THROW(m.SetText(0, 2, "x"), LumoError);
    EXPECT_THROW(m.SetFixedRows(3), LumoError);
}

TEST(FlexGridModel, BindingMakesAColumnPerFieldTitledByItsName) {
    auto rs = GoodsLines({"G1", "G2"});
    FlexGridModel m;
    CheckedModel checked(&m);
    m.Bind(rs);
    // There is one title row plus two records, and one fixed column plus the four fields Goods_No,
    // S1, S2 and UnitPrice.
    EXPECT_EQ(m.Rows(), 3);
    EXPECT_EQ(m.Cols(), 5);
    EXPECT_EQ(m.ColKey(1), "Goods_No");
    // ColIndex matches a key without regard to letter case ("s2" finds S2) and gives -1 for an
    // unknown key.
    EXPECT_EQ(m.ColIndex("s2"), 3);
    EXPECT_EQ(m.ColIndex("Nothing"), -1);
    EXPECT_EQ(m.Text(0, 4), "UnitPrice");
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No", "G1", "G2"}));
    EXPECT_EQ(m.Text(2, 2), "2");
    // A bound grid takes its size from the record set, so setting the rows or columns directly is
    // refused.
    EXPECT_THROW(m.SetRows(5), LumoError);
    EXPECT_THROW(m.SetCols(2), LumoError);
}

TEST(FlexGridModel, EditWritesTheRecordAndEmptyTextWritesNull) {
    auto rs = GoodsLines({"G1", "G2"});
    FlexGridModel m;
    CheckedModel checked(&m);
    m.Bind(rs);
    // ValueAt takes a zero-based record and field. Grid row 2 is record 1 (G2) and grid column 2
    // is field 1 (S1).
    m.SetText(2, 2, "7");
    EXPECT_EQ(rs->ValueAt(1, 1), Value(7));
    m.SetText(1, 1, "");
    EXPECT_TRUE(rs->ValueAt(0, 0).IsNull());
    // The refused write leaves the old text "1" in place. setData reports the same kind of refusal
    // by returning false instead of throwing.
    EXPECT_THROW(m.SetText(1, 2, "not a number"), LumoError);  // the record set refuses
    EXPECT_EQ(m.Text(1, 2), "1");
    EXPECT_TRUE(m.setData(m.index(1, 3), "4"));
    EXPECT_FALSE(m.setData(m.index(1, 3), "x"));
    EXPECT_EQ(rs->ValueAt(0, 2), Value(4));
}

TEST(FlexGridModel, FollowsRecordsAddedChangedAndDeletedInTheRecordSetAndItsClones) {
    auto rs = GoodsLines({"G1", "G2"});
    FlexGridModel m;
    CheckedModel checked(&m);
    m.Bind(rs);
    rs->AddNew();
    rs->Collect("Goods_No", "G3");
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No", "G1", "G2", "G3"}));
    // The clone works on the same records as rs, and its adds, edits and deletes show in the grid
    // bound to rs even though the grid never saw the clone.
    auto clone = rs->Clone();
    clone->MoveFirst();
    clone->Collect("S1", 9);
    EXPECT_EQ(m.Text(1, 2), "9");
    clone->Delete();
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No", "G2", "G3"}));
    clone->AddNew();
    clone->Collect("Goods_No", "G4");
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No", "G2", "G3", "G4"}));
    clone->MoveFirst();
    clone->MoveNext();
    clone->Delete();  // from the middle
    clone->MoveLast();
    clone->Collect("S2", 4);  // rows after a removal still find their records
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No", "G2", "G4"}));
    EXPECT_EQ(m.Text(2, 3), "4");
    rs->CancelBatch();  // none of the lines was ever written: all go
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No"}));
}

TEST(FlexGridModel, AFilteredRecordSetShowsTheRecordsThatComeIntoAndLeaveItsFilter) {
    auto rs = GoodsLines({"G1", "G2", "G3"});
    FlexGridModel m;
    CheckedModel checked(&m);
    m.Bind(rs);
    rs->SetFilter("S1 >= 2");
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No", "G2", "G3"}));
    auto clone = rs->Clone();
    clone->MoveFirst();  // G1, outside the filter
    // Raising G1's S1 to 5 brings it into the filter, and the grid shows it again at row 1, in
    // record order. Setting G3's S1 to 0 then takes G3 out.
    clone->Collect("S1", 5);
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No", "G1", "G2", "G3"}));
    clone->MoveLast();
    clone->Collect("S1", 0);
    EXPECT_EQ(Column(m, 1), (std::vector<std::string>{"Goods_No", "G1", "G2"}));
    m.SetText(2, 2, "8");  // an edit through the grid keeps the row where it is
    // Grid row 2 is G2 and grid column 2 is S1, so the write lands on record 1, field 1, and G2
    // stays in the filter.
    EXPECT_EQ(rs->ValueAt(1, 1), Value(8));
    rs->SetFilter("");
    // Clearing the filter shows all three records below the title row.
    EXPECT_EQ(m.Rows(), 4);
}

TEST(FlexGridModel, AReadOnlyRecordSetShowsWrittenTextWithoutTouchingTheRecord) {
    auto rs = GoodsLines({"G1"});
    auto readOnly = rs->Clone(LockType::ReadOnly);
    FlexGridModel m;
    CheckedModel checked(&m);
    m.Bind(readOnly);
    // Through a read-only record set the empty text is kept by the grid alone, and the record's S2
    // stays 0.
    m.SetText(1, 3, "");
    EXPECT_EQ(m.Text(1, 3), "");
    EXPECT_EQ(rs->ValueAt(0, 2), Value(0));
    rs->MoveFirst();
    rs->Collect("S2", 6);  // a new value of the record shows again
    EXPECT_EQ(m.Text(1, 3), "6");
}

TEST(FlexGridModel, MovingAColumnRenumbersItWithItsSettingsAndCells) {
    auto rs = GoodsLines({"G1"});
    FlexGridModel m;
    CheckedModel checked(&m);
    m.Bind(rs);
    // The width is set in twips and travels with the column. The text set in the fixed column
    // stays where it was.
    m.SetColWidth(3, 700);
    m.SetText(1, 0, "1");
    // Moving column 3 (S2) to position 1 shifts Goods_No and S1 one column to the right: fixed,
    // S2, Goods_No, S1, UnitPrice.
    m.MoveColumn(3, 1);
    EXPECT_EQ(m.ColKey(1), "S2");
    EXPECT_EQ(m.ColWidth(1), 700);
    EXPECT_EQ(m.ColKey(2), "Goods_No");
    EXPECT_EQ(m.Text(1, 1), "0");
    EXPECT_EQ(m.Text(1, 2), "G1");
    // Grid column 1 is now S2, so the edit writes field 2 of record 0.
    m.SetText(1, 1, "5");
    EXPECT_EQ(rs->ValueAt(0, 2), Value(5));
    m.MoveColumn(1, 99);  // clamped to the last position
    // S2 ends up at column 4, the last of five, while the fixed column 0 keeps its text "1".
    EXPECT_EQ(m.ColKey(4), "S2");
    EXPECT_EQ(m.Text(1, 0), "1");
}

TEST(FlexGridModel, CurrencyFormatGroupsThousandsWithTwoDecimals) {
    auto rs = GoodsLines({"G1"});
    rs->Collect("UnitPrice", 1234.5);
    FlexGridModel m;
    m.Bind(rs);
    m.SetColFormat(4, "Currency");
    // DisplayText applies the format and Text keeps the raw value; the title row is not formatted.
    // The currency text groups thousands, shows two decimals and keeps the sign of -0.5.
    EXPECT_EQ(m.DisplayText(1, 4), "1,234.50");
    EXPECT_EQ(m.Text(1, 4), "1234.5");
    EXPECT_EQ(m.DisplayText(0, 4), "UnitPrice");
    EXPECT_EQ(CurrencyText(-0.5), "-0.50");
}

TEST(FlexGridModel, FixedRowsAndColumnsOfABoundGridComeAndGoAroundTheRecords) {
    auto rs = GoodsLines({"G1", "G2"});
    FlexGridModel m;
    CheckedModel checked(&m);
    m.Bind(rs);
    // A second fixed row is inserted above the records: the row count goes from 3 to 4, and G1
    // moves from row 1 to row 2.
    m.SetFixedRows(2);
    EXPECT_EQ(m.Rows(), 4);
    EXPECT_EQ(m.Text(2, 1), "G1");
    m.SetText(1, 1, "second title");
    // Without a fixed column the fields start at column 0, so the title set at (1, 1) now reads at
    // (1, 0).
    m.SetFixedCols(0);
    EXPECT_EQ(m.Cols(), 4);
    EXPECT_EQ(m.ColKey(0), "Goods_No");
    EXPECT_EQ(m.Text(1, 0), "second title");
    rs->MoveLast();
    // With two fixed rows the last record, G2, is at row 3. MakeRecordCurrent(2) moves rs to G1,
    // which is shown at row 2.
    EXPECT_EQ(m.RowOfCurrentRecord(), 3);
    m.MakeRecordCurrent(2);
    EXPECT_EQ(rs->Collect("Goods_No").Text(), "G1");
}
