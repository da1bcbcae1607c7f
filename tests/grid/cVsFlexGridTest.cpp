// The grid controller offscreen, driven by real key events over a line table of the demo
// database: the key dispatch, deleting rows with its question and Skip, adding a row on Down,
// the price and goods-number edit rules, the events and their order, the layout file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <filesystem>

#include "ControllerFixture.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/cVsFlexGrid.h"
#include "LumoBusiness63/grid/frmGraduallyInputByGoods.h"
#include "LumoBusiness63/widgets/WhenModal.h"

using namespace LumoBusiness63;

namespace {

// Built on GridWindowTest, which supplies grid, ui, library, Lines, GoodsOf, TypeIntoCell and
// ShowWindow.
class Controller : public LumoTest::GridWindowTest {
  protected:
    //! Binds the lines, attaches a controller with the given exclusion and shows the window; the
    //! controller's events are logged by name.
    void Attach(const std::vector<std::string>& goods, const std::string& excluded = "",
                const std::string& columns = "") {
        // Lines builds the line table from the goods numbers; a non-empty column list replaces the
        // default columns.
        records = columns.empty() ? Lines(goods) : Lines(goods, columns);
        grid->SetDataSource(records);
        controller = std::make_unique<cVsFlexGrid>();
        // Turning layout loading and saving off keeps one test's column widths from reaching
        // another through the layout file.
        controller->SetLoadGridInfo(false);
        controller->SetSaveGridInfo(false);
        controller->SetExcludeColumnOfSetPriceFormat(excluded);
        Log(&cVsFlexGrid::AddNewRow, "AddNewRow");
        Log(&cVsFlexGrid::AfterDeleteRow, "AfterDeleteRow");
        Log(&cVsFlexGrid::GraduallyInputGoods, "GraduallyInputGoods");
        Log(&cVsFlexGrid::PasteData, "PasteData");
        Log(&cVsFlexGrid::PrcessKeyReturn, "PrcessKeyReturn");
        // Raised once per row to be deleted. skip turns true on the skipAtAsk-th call; with
        // skipAtAsk 0 it never does, because the count is at least 1 after the increment.
        QObject::connect(controller.get(), &cVsFlexGrid::BeforeDeleteRow, [this](bool& skip) {
            events.push_back("BeforeDeleteRow");
            skip = ++deleteAsks == skipAtAsk;
        });
        QObject::connect(
            controller.get(), &cVsFlexGrid::ValidateEdit,
            [this](const std::string& key, bool&) { events.push_back("ValidateEdit " + key); });
        QObject::connect(
            controller.get(), &cVsFlexGrid::AfterEdit,
            [this](const std::string& key, int, int) { events.push_back("AfterEdit " + key); });
        // Every signal is connected before Attach, so nothing the controller raises from then on
        // goes unlogged.
        controller->Attach(*grid);
        mdlEditable();
        ShowWindow();
    }
    void mdlEditable() { grid->SetEditable(FlexEditMode::KbdMouse); }

    template <class Signal>
    void Log(Signal signal, const char* name) {
        // Qt lets a slot take fewer arguments than its signal, so one parameterless lambda can log
        // any of these signals.
        QObject::connect(controller.get(), signal, [this, name] { events.push_back(name); });
    }

    // Maps a column key to its index; not the same thing as grid->Col(), which is the cursor's
    // column.
    int Col(const char* key) const { return grid->ColIndex(key); }

    std::shared_ptr<Recordset> records;
    std::unique_ptr<cVsFlexGrid> controller;
    std::vector<std::string> events;
    int deleteAsks = 0;
    // Which BeforeDeleteRow call answers skip; 0 means none does.
    int skipAtAsk = 0;
};

TEST_F(Controller, AttachNumbersTheRowsFormatsPriceColumnsAndPutsTheCursorOnTheGoodsNumber) {
    // The exclusion list is comma-separated, and blanks and letter case are ignored when matching.
    Attach({"G001", "G002"}, " remark ,  UNITprice ");
    EXPECT_EQ(grid->TextMatrix(1, 0), "1");
    EXPECT_EQ(grid->TextMatrix(2, 0), "2");
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), Col("Goods_No"));
    EXPECT_EQ(grid->ColFormat(Col("UnitPrice")), "") << "excluded, blanks and case ignored";
    EXPECT_EQ(grid->ColFormat(Col("Discount")), "") << "discount is a price only for the edit rule";
    // IsPriceColumn recognises names the grid lacks; Quantity is not a price column even with its
    // second argument true.
    EXPECT_TRUE(controller->IsPriceColumn("TagAmount", false));
    EXPECT_TRUE(controller->IsPriceColumn("零售价格", false));
    EXPECT_FALSE(controller->IsPriceColumn("Quantity", true));
}

TEST_F(Controller, PriceColumnsNotExcludedGetTheCurrencyFormatAlignedRight) {
    Attach({"G001"});
    EXPECT_EQ(grid->ColFormat(Col("UnitPrice")), "Currency");
    EXPECT_EQ(grid->ColAlignment(Col("UnitPrice")), FlexAlignment::RightCenter);
    EXPECT_EQ(grid->ColFormat(Col("S1")), "");
}

// The deletion cases: the keys, the selection, the answer and a window that skips.
struct DeleteCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The anchor row and the end row of the selection; the end may lie above the anchor.
    int row, rowSel;
    // Extends the selection to the last column instead of stopping at S2.
    bool toLastColumn;
    MessageResult answer;
    // left is the goods that must remain, events the logged signals, asked whether the question
    // box appears.
    int skipAtAsk;
    std::vector<std::string> left;
    std::vector<std::string> events;
    bool asked;
};

class ControllerDeletes : public Controller, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ControllerDeletes, AsTheSelectionTheAnswerAndTheWindowDecide) {
    const DeleteCase& c = GetParam();
    Attach({"G001", "G002", "G003", "G004"});
    skipAtAsk = c.skipAtAsk;
    // The recording UI gives this answer to the next message box instead of showing one.
    ui->AnswerNext(c.answer);
    grid->Select(c.row, Col("S1"), c.rowSel, c.toLastColumn ? grid->Cols() - 1 : Col("S2"));
    QTest::keyClick(grid, c.key, c.modifiers);
    EXPECT_EQ(GoodsOf(*records), c.left);
    EXPECT_EQ(events, c.events);
    // Column 0 must read 1..n after any deletion, e.g. G001 alone left reads "1".
    for (int row = 1; row < grid->Rows(); ++row)
        EXPECT_EQ(grid->TextMatrix(row, 0), std::to_string(row))
            << "rows below a deleted one move up";
    ASSERT_EQ(ui->Messages().size(), c.asked ? 1u : 0u);
    if (!c.asked) return;
    const auto& question = ui->Messages()[0];
    EXPECT_EQ(question.text, "是否确认删除选中的记录?");
    EXPECT_EQ(question.icon, MessageIcon::Question);
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.defaultButton, DefaultButton::Second);
    EXPECT_EQ(question.title, "询问");
    // After the question the cursor is back on the goods number column.
    EXPECT_EQ(grid->Col(), Col("Goods_No")) << "the cursor goes back to the goods number";
}

const std::vector<std::string> Four{"G001", "G002", "G003", "G004"};
// Three rows asked about one by one, then a single AfterDeleteRow.
const std::vector<std::string> Deleted3{"BeforeDeleteRow", "BeforeDeleteRow", "BeforeDeleteRow",
                                        "AfterDeleteRow"};

// Delete acts only when the selection reaches the last column, while Ctrl+D acts whatever the
// columns. A skip on the second ask deletes G001, stops there and raises no AfterDeleteRow.
// Shift+D deletes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ControllerDeletes,
                         ::testing::Values(DeleteCase{"DeleteShortOfTheLastColumnDoesNothing",
                                                      Qt::Key_Delete,
                                                      Qt::NoModifier,
                                                      1,
                                                      2,
                                                      false,
                                                      MessageResult::Yes,
                                                      0,
                                                      Four,
                                                      {},
                                                      false},
                                           DeleteCase{"DeleteToTheLastColumnDeletesTheRows",
                                                      Qt::Key_Delete,
                                                      Qt::NoModifier,
                                                      2,
                                                      4,
                                                      true,
                                                      MessageResult::Yes,
                                                      0,
                                                      {"G001"},
                                                      Deleted3,
                                                      true},
                                           DeleteCase{"CtrlDDeletesWhateverTheColumns",
                                                      Qt::Key_D,
                                                      Qt::ControlModifier,
                                                      1,
                                                      3,
                                                      false,
                                                      MessageResult::Yes,
                                                      0,
                                                      {"G004"},
                                                      Deleted3,
                                                      true},
                                           DeleteCase{"AnUpwardSelectionDeletesItsOwnRows",
                                                      Qt::Key_D,
                                                      Qt::ControlModifier,
                                                      3,
                                                      1,
                                                      false,
                                                      MessageResult::Yes,
                                                      0,
                                                      {"G004"},
                                                      Deleted3,
                                                      true},
                                           DeleteCase{"NoKeepsEverything",
                                                      Qt::Key_D,
                                                      Qt::ControlModifier,
                                                      1,
                                                      3,
                                                      false,
                                                      MessageResult::No,
                                                      0,
                                                      Four,
                                                      {},
                                                      true},
                                           DeleteCase{"SkipOnTheSecondOfThreeDeletesOne",
                                                      Qt::Key_D,
                                                      Qt::ControlModifier,
                                                      1,
                                                      3,
                                                      false,
                                                      MessageResult::Yes,
                                                      2,
                                                      {"G002", "G003", "G004"},
                                                      {"BeforeDeleteRow", "BeforeDeleteRow"},
                                                      true},
                                           DeleteCase{"ShiftDIsNoDelete",
                                                      Qt::Key_D,
                                                      Qt::ShiftModifier,
                                                      1,
                                                      3,
                                                      false,
                                                      MessageResult::Yes,
                                                      0,
                                                      Four,
                                                      {},
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Deleting both rows leaves no line, so an empty line is added and AddNewRow is raised before
// AfterDeleteRow.
TEST_F(Controller, DeletingEveryRowLeavesOneNewEmptyRowAddedBeforeTheDeletionEnds) {
    Attach({"G001", "G002"});
    ui->AnswerNext(MessageResult::Yes);
    grid->Select(1, Col("S1"), 2, Col("S1"));
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(GoodsOf(*records), std::vector<std::string>{""});
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeDeleteRow", "BeforeDeleteRow", "AddNewRow",
                                                "AfterDeleteRow"}));
    // A header row plus the one new empty row.
    EXPECT_EQ(grid->Rows(), 2);
}

TEST_F(Controller, DeleteInAReadOnlyGridAsksNothing) {
    Attach({"G001"});
    grid->SetEditable(FlexEditMode::None);
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(GoodsOf(*records), std::vector<std::string>{"G001"});
}

// Down on row 1 only moves to row 2. On the last row it appends row 3, numbered "3", giving 4 rows
// with the header.
TEST_F(Controller, DownOnTheLastRowAddsANumberedRowAndElsewhereOnlyMoves) {
    Attach({"G001", "G002"});
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_TRUE(events.empty());
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(events, std::vector<std::string>{"AddNewRow"});
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->TextMatrix(3, 0), "3");

    // With AllowAddNew off, Down on the last row adds nothing.
    controller->SetAllowAddNew(false);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Rows(), 4) << "AllowAddNew off";
}

TEST_F(Controller, EnterOutsideTheGoodsNumberOrOnAFilledOneMovesRight) {
    Attach({"G001"});
    QTest::keyClick(grid, Qt::Key_Return);  // Goods_No filled, no shift
    // The move to the next column happens after the key event is handled, so it only shows once
    // pending events are processed.
    QApplication::processEvents();
    EXPECT_EQ(grid->Col(), Col("Goods_No") + 1);
    QTest::keyClick(grid, Qt::Key_Return);  // ColorID
    QApplication::processEvents();
    EXPECT_EQ(grid->Col(), Col("Goods_No") + 2);
    EXPECT_EQ(events, (std::vector<std::string>{"PrcessKeyReturn", "PrcessKeyReturn"}));
}

TEST_F(Controller, EnterWithoutAGoodsNumberFieldMovesRightAndRaisesOnlyItsEvent) {
    // A table without a Goods_No column; Return must still move right and raise nothing but
    // PrcessKeyReturn.
    Attach({}, "", "ColorID varchar(10), S1 int, S2 int");
    records->AddNew();
    records->Collect("ColorID", Value("01"));
    records->Update();
    grid->Select(1, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(events, std::vector<std::string>{"PrcessKeyReturn"});
}

TEST_F(Controller, EnterOnAnEmptyGoodsNumberTakesTheLookedUpGoods) {
    Attach({"G001", ""});
    grid->Select(2, Col("Goods_No"));
    // Armed before the key press, because the look-up window runs modally inside that press.
    LumoBusiness63::WhenModal<frmGraduallyInputByGoods>([](frmGraduallyInputByGoods& lookup) {
        lookup.TxtGoods_No().setText("G00");
        QTest::keyClick(&lookup.TxtGoods_No(), Qt::Key_Down);  // G002
        QTest::keyClick(&lookup.TxtGoods_No(), Qt::Key_Return);
    });
    QTest::keyClick(grid, Qt::Key_Return);
    // The chosen goods number is written into the empty second line.
    EXPECT_EQ(GoodsOf(*records), (std::vector<std::string>{"G001", "G002"}));
    EXPECT_EQ(events, (std::vector<std::string>{"GraduallyInputGoods", "PrcessKeyReturn"}));

    // With Shift the look-up opens on a filled number too, keeping the last search; Esc hands
    // back the number it was given.
    events.clear();
    // With Shift the look-up opens even on a filled number, and its search box still holds the
    // last search. Esc leaves the cell as it was, and the look-up is unloaded afterwards.
    LumoBusiness63::WhenModal<frmGraduallyInputByGoods>([](frmGraduallyInputByGoods& lookup) {
        EXPECT_EQ(lookup.TxtGoods_No().text(), "G00");
        QTest::keyClick(&lookup.TxtGoods_No(), Qt::Key_Escape);
    });
    QTest::keyClick(grid, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(GoodsOf(*records), (std::vector<std::string>{"G001", "G002"}));
    EXPECT_EQ(events, (std::vector<std::string>{"GraduallyInputGoods", "PrcessKeyReturn"}));
    EXPECT_FALSE(controller->GoodsLookup().IsLoaded());
}

// The edit rules of price, discount and goods-number columns, with and without exclusion.
struct EditCase {
    const char* name;
    const char* column;
    const char* excluded;
    const char* typed;
    const char* stored;
};

class ControllerEdits : public Controller, public ::testing::WithParamInterface<EditCase> {};

// TypeIntoCell edits the cell, and the stored value is read back through a clone of the recordset.
TEST_P(ControllerEdits, ChangeTheTextBeforeTheWindowValidatesIt) {
    const EditCase& c = GetParam();
    Attach({"G001"}, c.excluded);
    TypeIntoCell(1, Col(c.column), c.typed);
    auto line = records->Clone();
    EXPECT_EQ(line->Collect(c.column).Text(), c.stored);
    // The events carry the column key in lower case.
    const std::string key = QString(c.column).toLower().toStdString();
    EXPECT_EQ(events, (std::vector<std::string>{"ValidateEdit " + key, "AfterEdit " + key}));
    EXPECT_TRUE(ui->Messages().empty());
}

// Prices and discounts lose a leading minus unless their column is excluded; goods numbers are
// upper-cased; other columns are stored as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerEdits,
    ::testing::Values(EditCase{"PriceLosesItsSign", "UnitPrice", "", "-12.5", "12.5"},
                      EditCase{"ExcludedPriceKeepsIt", "UnitPrice", "unitprice", "-12.5", "-12.5"},
                      EditCase{"DiscountLosesItsSign", "Discount", "", "-3", "3"},
                      EditCase{"GoodsNumberIsUpperCased", "Goods_No", "", "ab12", "AB12"},
                      EditCase{"OtherColumnsAreLeftAlone", "Remark", "", "-ab", "-ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controller, ATextThatIsNoNumberInAPriceColumnShowsTheErrorBoxAndIsNotWritten) {
    Attach({"G001"});
    TypeIntoCell(1, Col("UnitPrice"), "ab");
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "Fg_ValidateEdit");
    // rfind with position 0 tests that the text starts with this prefix.
    EXPECT_EQ(ui->Messages()[0].text.rfind("程序错误,请重试!", 0), 0u);
    // The refused text raises neither the window's ValidateEdit nor AfterEdit.
    EXPECT_TRUE(events.empty()) << "the window's ValidateEdit is not raised";
    EXPECT_TRUE(records->Clone()->Collect("UnitPrice").IsNull());
}

// A paste outside the size columns is refused with a message. A three-row block pasted on row 2 of
// a two-row grid fills only row 2's S1 and S2.
TEST_F(Controller, PasteOutsideTheSizeColumnsIsRefusedAndABlockTooLargeFillsOnlyTheGrid) {
    Attach({"G001", "G002"});
    QApplication::clipboard()->setText("7\t8");
    grid->Select(1, Col("UnitPrice"));
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "只能粘贴到尺码内!");
    EXPECT_EQ(grid->TextMatrix(1, Col("UnitPrice")), "");
    QApplication::clipboard()->setText("7\t8\r\n9\t9\r\n5\t5");
    grid->Select(2, Col("S1"));
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->TextMatrix(2, Col("S1")), "7");
    EXPECT_EQ(grid->TextMatrix(2, Col("S2")), "8");
    EXPECT_EQ(records->RecordCount(), 2) << "rows below the grid are not added";
    EXPECT_EQ(events, (std::vector<std::string>{"PasteData", "PasteData"}));
}

TEST_F(Controller, TheLayoutIsSavedAtTheEndAndRestoredAtTheNextAttach) {
    Attach({"G001"});
    controller->SetSaveGridInfo(true);
    // Set after saving is switched on, so this width is the one written when the controller ends.
    grid->SetColWidth(Col("Remark"), 2345);
    // Destroying the controller saves the layout file under the library's Data/Form folder and
    // unbinds the grid.
    controller.reset();
    EXPECT_FALSE(grid->DataSource()) << "the grid is unbound at the controller's end";
    EXPECT_TRUE(std::filesystem::exists(library.Path() / "Data/Form/货品行.DAT"));

    // The grid must be bound again because the controller's end unbound it.
    grid->SetDataSource(records);
    grid->SetColWidth(grid->ColIndex("Remark"), 900);
    // A controller with default settings loads the saved layout on Attach, replacing the width of
    // 900 with the saved 2345.
    cVsFlexGrid next;
    next.Attach(*grid);
    EXPECT_EQ(grid->ColWidth(grid->ColIndex("Remark")), 2345);
}

}  // namespace
