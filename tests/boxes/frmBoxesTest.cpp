// The box entry window offscreen: keyed boxes, Shift+Enter, delete and clear, OK and Cancel
// through Business::ShowBox, read-only bills and delivery amounts.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>

#include "BoxWindowFixture.h"
#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/mdlBoxes.h"
#include "LumoBusiness63/grid/FlexGrid.h"

using namespace LumoBusiness63;
using LumoTest::RecordingBox;

namespace {

using BoxWindow = LumoTest::BoxWindowTest;

// Walks a clone of the work table and lists one entry per line, so a box with three lines appears
// three times.
std::vector<std::string> BoxNumbers(frmBoxes& form) {
    std::vector<std::string> boxes;
    auto rs = form.Sheet().Table().Clone();
    for (; !rs->Eof(); rs->MoveNext()) boxes.push_back(rs->Collect("BoxNo").Text());
    return boxes;
}

//! The work table's lines as box, goods item, colour and pieces.
std::vector<std::string> WorkLines(frmBoxes& form) {
    // Each line is box|goods|colour|Quantity. The last field is what
    // DeleteRemovesTheHighlightedLine sums into pieces.
    std::vector<std::string> lines;
    auto rs = form.Sheet().Table().Clone();
    for (; !rs->Eof(); rs->MoveNext())
        lines.push_back(rs->Collect("BoxNo").Text() + "|" + rs->Collect("Goods_No").Text() + "|" +
                        rs->Collect("ColorID").Text() + "|" + rs->Collect("Quantity").Text());
    return lines;
}

// Clicks the centre of the row's Goods_No cell through the viewport, as an operator would, so the
// grid's own row-change handling runs.
void ClickRow(FlexGrid& grid, int row) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.Model().index(row, grid.ColIndex("Goods_No"))).center());
}

TEST_F(BoxWindow, AKeyedBoxIsTakenUpperCasedAndTrimmedWithItsTotals) {
    auto form = Open();
    Scan(*form, "  b0001 ");
    // The blanks are trimmed and the number is upper-cased, and B0001 brings in three lines.
    EXPECT_EQ(BoxNumbers(*form), (std::vector<std::string>{"B0001", "B0001", "B0001"}));
    EXPECT_EQ(Text(form->lblBoxCount()), "1");
    // The pieces of B0001's lines are 6 + 4 + 4 = 14.
    EXPECT_EQ(Text(form->lblPieceCount()), "14");
    EXPECT_EQ(form->TxtBoxNo().text(), "");
    EXPECT_TRUE(ui->Messages().empty());
    FlexGrid& grid = form->fg1();
    // One title row plus three lines makes 4 rows.
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("BoxNo")), "箱号");
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("S1")), "26") << "sizes of the last line, G003";
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("S10")), "36");
    grid.SetRow(1);
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("S1")), "M") << "the titles follow the row, G001";
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("S10")), " ");
}

TEST_F(BoxWindow, RefusedBoxesSoundAndShowTheirMessage) {
    // The sound file is written with blanks around it. The three sounds below expect the path
    // without them.
    WriteSettings("[BarCode]\r\nPlaySound1=1\r\nSoundFile1= /sounds/error.wav \r\n");
    auto form = Open(BillType::WareOut);
    Scan(*form, "B0001");
    // "b0001" is upper-cased and so refused as a duplicate of the first scan.
    Scan(*form, "b0001");
    Scan(*form, "B9999");
    Scan(*form, "B0010");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"箱号已存在,请检查!", "箱号不存在,请检查!",
                                                        "该箱号状态不为“库存”,请重输！"}));
    // Three refusals give three sounds, each with the trimmed path.
    EXPECT_EQ(ui->Sounds(), std::vector<std::string>(3, "/sounds/error.wav"));
    EXPECT_EQ(ui->Messages()[0].title, "提示");
    // Only the first B0001 is counted.
    EXPECT_EQ(Text(form->lblBoxCount()), "1");
    EXPECT_EQ(form->TxtBoxNo().text(), "") << "a refused box is emptied too";
}

TEST_F(BoxWindow, WithoutTheSoundSettingOnlyTheMessageComes) {
    WriteSettings("[BarCode]\r\nPlaySound1=0\r\nSoundFile1=/sounds/error.wav\r\n");
    auto form = Open();
    Scan(*form, "B9999");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"箱号不存在,请检查!"});
    EXPECT_TRUE(ui->Sounds().empty());
}

TEST_F(BoxWindow, ABoxNumberWithAQuoteIsTakenAndRemoved) {
    auto form = Open();
    Scan(*form, "b'01");
    EXPECT_EQ(BoxNumbers(*form), std::vector<std::string>{"B'01"});
    // Shift+Enter with the same number takes the box's line back out.
    Scan(*form, "B'01", /*shift=*/true);
    EXPECT_TRUE(BoxNumbers(*form).empty());
}

TEST_F(BoxWindow, TheHostRefusingALineStopsTheBoxWithoutCountingIt) {
    auto box = std::make_shared<RecordingBox>();
    // The host refuses goods G003. B0001's lines before the G003 line stay in the table, but the
    // box and piece counts stay 0.
    box->refuseGoods = "G003";
    Session().boxCallback = box;
    auto form = Open();
    // The host's Load callback has run exactly once by the end of Open.
    EXPECT_EQ(box->loads, 1) << "IBox.Load at the end of loading";
    Scan(*form, "B0001");
    EXPECT_EQ(BoxNumbers(*form).size(), 2u) << "the lines before the refused one stay";
    EXPECT_EQ(Text(form->lblBoxCount()), "0");
    EXPECT_EQ(Text(form->lblPieceCount()), "0") << "a refused box does not refresh the pieces";
    EXPECT_EQ(form->TxtBoxNo().text(), "");
    EXPECT_TRUE(ui->Messages().empty()) << "the host's message is not shown on this path";
}

TEST_F(BoxWindow, ShiftEnterRemovesTheBoxButLeavesTheTotals) {
    auto form = Open();
    Scan(*form, "B0001");
    Scan(*form, "B0002");
    // Shift+Enter removes every line of B0001 and leaves B0002's two lines. The counts keep their
    // values from before the removal: 2 boxes and 14 + 3 = 17 pieces.
    Scan(*form, "b0001", /*shift=*/true);
    EXPECT_EQ(BoxNumbers(*form), (std::vector<std::string>{"B0002", "B0002"}));
    EXPECT_EQ(Text(form->lblBoxCount()), "2");
    EXPECT_EQ(Text(form->lblPieceCount()), "17");
    EXPECT_EQ(form->TxtBoxNo().text(), "");
    // The table's filter is empty again after the removal.
    EXPECT_EQ(form->Sheet().Table().GetFilter(), "");
    EXPECT_TRUE(ui->Messages().empty())
        << "the grid's row changes during the removal read no deleted line";
}

TEST_F(BoxWindow, DeletingLinesLowersTheCountsAndClearingZeroesThem) {
    auto box = std::make_shared<RecordingBox>();
    // At 10 and 5 per piece, deleting the first line of B0002 and B0003 leaves 2 pieces, which
    // gives 20.00 and 10.00.
    box->dpPrice = 10;
    box->balancePrice = 5;
    Session().boxCallback = box;
    auto form = Open(BillType::WareOut);
    Scan(*form, "B0002");
    Scan(*form, "B0003");
    EXPECT_EQ(Text(form->lblBoxCount()), "2");
    form->fg1().SetRow(1);
    QTest::mouseClick(&form->CmdDelete(), Qt::LeftButton);
    EXPECT_EQ(Text(form->lblBoxCount()), "1");
    EXPECT_EQ(Text(form->lblPieceCount()), "2");
    EXPECT_EQ(Text(form->LblDpAmount()), "20.00") << "recomputed over the lines left";
    EXPECT_EQ(Text(form->LblBalanceAmount()), "10.00");
    form->fg1().SetRow(1);
    QTest::mouseClick(&form->CmdDelete(), Qt::LeftButton);
    EXPECT_EQ(Text(form->lblBoxCount()), "0") << "the two lines of one box lower the count by two";
    EXPECT_EQ(Text(form->lblPieceCount()), "0");

    Scan(*form, "B0001");
    // Answering No to the clear question keeps B0001's three lines.
    ui->AnswerNext(MessageResult::No);
    QTest::mouseClick(&form->CmdClear(), Qt::LeftButton);
    EXPECT_EQ(BoxNumbers(*form).size(), 3u);
    ui->AnswerNext(MessageResult::Yes);
    // Text left in the box number field is emptied by the clear as well.
    form->TxtBoxNo().setText("B");
    QTest::mouseClick(&form->CmdClear(), Qt::LeftButton);
    EXPECT_TRUE(BoxNumbers(*form).empty());
    EXPECT_EQ(Text(form->lblBoxCount()), "0");
    EXPECT_EQ(Text(form->lblPieceCount()), "0");
    EXPECT_EQ(Text(form->LblDpAmount()), "0.00");
    EXPECT_EQ(Text(form->LblBalanceAmount()), "0.00");
    EXPECT_EQ(form->TxtBoxNo().text(), "");
    // Two questions were asked, both about clearing. The one answered Yes is checked for its text,
    // YesNo buttons and exclamation icon.
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[1].text, "确认清除当前数据吗?");
    EXPECT_EQ(ui->Messages()[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui->Messages()[1].icon, MessageIcon::Exclamation);
}

TEST_F(BoxWindow, DeliveriesShowAmountsAndTheUsableCredit) {
    auto box = std::make_shared<RecordingBox>();
    // At 100 and 80 per piece, B0001's 14 pieces give 1,400.00 and 1,120.00. The credit is shown
    // at load, but the amounts appear only after a scan.
    box->dpPrice = 100;
    box->balancePrice = 80;
    Session().boxCallback = box;
    auto form = Open(BillType::WareOut);
    EXPECT_TRUE(form->LblDpAmount().isVisible());
    EXPECT_TRUE(form->LblCreditAmount().isVisible());
    EXPECT_EQ(Text(form->LblCreditAmount()), "37,655.00");
    EXPECT_EQ(Text(form->LblDpAmount()), "0.00") << "amounts are not computed at load";
    Scan(*form, "B0001");
    EXPECT_EQ(Text(form->LblDpAmount()), "1,400.00");
    EXPECT_EQ(Text(form->LblBalanceAmount()), "1,120.00");

    // For an order both labels are hidden.
    auto other = Open(BillType::Order);
    EXPECT_FALSE(other->LblDpAmount().isVisible());
    EXPECT_FALSE(other->LblCreditAmount().isVisible());
}

// C002 has neither a balance nor a settlement: 0 less every open delivery since 1900-01-01.
TEST_F(BoxWindow, ACustomerWithoutCreditRowsHasOnlyItsOpenDeliveries) {
    // The sum of C002's open deliveries of types 1 and 2; the credit shown is expected to be its
    // negative.
    const double open =
        Scalar(
            "SELECT SUM(B.UnitPrice * B.Quantity) FROM Delivery A JOIN DeliveryGoods B "
            "ON A.DeliveryID = B.DeliveryID WHERE A.Customer_ID = 'C002' AND "
            "A.Type IN (1, 2) AND A.Posted = 0")
            .Number();
    ASSERT_GT(open, 0);
    auto form = Open(BillType::WareOut, true, "C002");
    EXPECT_EQ(Text(form->LblCreditAmount()), CurrencyCaption(-open));
}

TEST_F(BoxWindow, AReadOnlyBillDisablesEntryButNotTheCollector) {
    auto form = Open(BillType::Order, /*allowEdit=*/false);
    EXPECT_FALSE(form->TxtBoxNo().isEnabled());
    EXPECT_FALSE(form->CmdClear().isEnabled());
    EXPECT_FALSE(form->CmdDelete().isEnabled());
    EXPECT_FALSE(form->CmdOK().isEnabled());
    EXPECT_TRUE(form->CmdGatherData().isEnabled());
    EXPECT_TRUE(form->CmdCancel().isEnabled());
    // The collector still loads boxes from the chosen file, a header line and one box, even on a
    // read-only bill.
    ui->ChooseNext(CollectorFile("箱号\r\nB0001\r\n"));
    QTest::mouseClick(&form->CmdGatherData(), Qt::LeftButton);
    EXPECT_EQ(BoxNumbers(*form), std::vector<std::string>{"B0001"});
    form->fg1().SetRow(1);
    EXPECT_FALSE(form->CmdDelete().isEnabled()) << "row changes enable nothing on a read-only bill";
}

TEST_F(BoxWindow, EditsInTheGridAreRefused) {
    auto form = Open();
    Scan(*form, "B0001");
    FlexGrid& grid = form->fg1();
    EXPECT_TRUE(grid.IsEditable());
    grid.Select(1, grid.ColIndex("S1"));
    // The grid reports itself editable, yet EditCell refuses on this window.
    EXPECT_FALSE(grid.EditCell());
}

TEST_F(BoxWindow, TheGridLayoutIsSavedAtUnloadAndRestoredAtLoad) {
    {
        auto form = Open();
        form->fg1().SetColWidth(form->fg1().ColIndex("Goods_Name"), 2400);
        // Cancel unloads the window, which writes the layout file under Data/Form. The next Open
        // reads the 2400 width back.
        form->CmdCancel().click();
    }
    EXPECT_TRUE(std::filesystem::exists(library.Path() / "Data" / "Form" / "箱号.DAT"));
    auto form = Open();
    EXPECT_EQ(form->fg1().ColWidth(form->fg1().ColIndex("Goods_Name")), 2400);
}

TEST_F(BoxWindow, AFailingLoadShowsItsErrorBoxAndTheWindowStillOpens) {
    // A missing table makes Load report one error titled Form_Load. The window still shows, and a
    // later scan adds a second message instead of crashing.
    frmBoxes form(ScanEntryRequest{BillType::Order, "NoSuchTable", true, "", "", ""});
    form.Load();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "Form_Load");
    // Only the text before the first '\r' is compared.
    EXPECT_EQ(ui->Messages()[0].text.substr(0, ui->Messages()[0].text.find('\r')),
              "程序错误,请重试!");
    form.show();
    Scan(form, "B0001");  // reported, not a crash
    EXPECT_EQ(ui->Messages().size(), 2u);
}

// A bill the host opened read-only must stay read-only when loading fails part-way (a missing
// table, a table without Quantity): an OK left enabled would write scanned boxes into it.
TEST_F(BoxWindow, AReadOnlyBillStaysLockedWhenItsLoadingFails) {
    Session().Db().Execute("CREATE TABLE NoQuantity (BoxNo varchar(20), Goods_No varchar(20))");
    Session().Db().Execute("INSERT INTO NoQuantity VALUES ('B0009', 'G001')");
    // Covers both ways loading can fail: a missing table, and a table whose line lacks Quantity.
    for (const char* table : {"NoSuchTable", "NoQuantity"}) {
        frmBoxes form(ScanEntryRequest{BillType::Order, table, /*allowEdit=*/false, "", "", ""});
        form.Load();
        ASSERT_FALSE(ui->Messages().empty());
        EXPECT_EQ(ui->Messages().back().title, "Form_Load") << table;
        for (QWidget* control : std::initializer_list<QWidget*>{&form.TxtBoxNo(), &form.CmdClear(),
                                                                &form.CmdDelete(), &form.CmdOK()})
            EXPECT_FALSE(control->isEnabled())
                << table << ": " << control->objectName().toStdString();
        EXPECT_TRUE(form.CmdGatherData().isEnabled()) << table;
    }
}

// A box whose lines do not fit the work table (fewer size columns than the size count) fails
// between adding a line and saving it: the half-filled line must go, or OK writes it and the box
// counts as taken.
TEST_F(BoxWindow, ABoxThatFailsHalfWayLeavesNoPendingLine) {
    // BoxWork is rebuilt with only S1 to S3, while B0001's G003 line uses titles up to S10.
    Session().Db().Execute("DROP TABLE BoxWork");
    Session().Db().Execute(
        "CREATE TABLE BoxWork (BoxNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), "
        "ColorID varchar(10), Color varchar(20), Long varchar(10), S1 int, S2 int, S3 int, "
        "Quantity int)");
    auto form = Open();
    Scan(*form, "B0001");
    // The scan fails with a message titled TxtBoxNo_KeyUp, and the table and grid keep no line.
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "TxtBoxNo_KeyUp");
    EXPECT_EQ(form->Sheet().Table().RecordCount(), 0);
    EXPECT_EQ(form->fg1().Rows(), 1);
    // A second scan fails the same way instead of being refused as a duplicate, and OK then writes
    // nothing.
    Scan(*form, "B0001");
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[1].title, "TxtBoxNo_KeyUp") << "the box does not count as taken";
    form->CmdOK().click();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"0"});
}

// Delete removes the work table's current line, so the grid must highlight that line after
// every scan, click, key, delete and the walks that refresh the totals; once they drifted apart,
// Delete removed nothing or another line.
TEST_F(BoxWindow, DeleteRemovesTheHighlightedLine) {
    auto box = std::make_shared<RecordingBox>();
    box->dpPrice = 10;
    Session().boxCallback = box;
    auto form = Open(BillType::WareOut);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    FlexGrid& grid = form->fg1();
    Recordset& table = form->Sheet().Table();
    // The grid row minus the fixed rows must equal the table's current index, so row 1 matches
    // index 0.
    const auto expectHighlightIsCurrent = [&](const char* after) {
        EXPECT_GE(table.CurrentIndex(), 0) << after;
        EXPECT_EQ(grid.Row() - grid.FixedRows(), table.CurrentIndex()) << after;
    };
    Scan(*form, "B0001");
    Scan(*form, "B0002");
    // One title row plus B0001's 3 lines and B0002's 2 lines makes 6 rows.
    ASSERT_EQ(grid.Rows(), 6);
    expectHighlightIsCurrent("two scans");
    std::vector<std::string> expected = WorkLines(*form);
    // Drops entry Row() - 1 from expected, clicks Delete and compares the table with it. This
    // checks that the highlighted line, and only that line, is removed.
    const auto deleteHighlighted = [&](const char* line) {
        ASSERT_GE(grid.Row(), 1) << line;
        expected.erase(expected.begin() + (grid.Row() - 1));
        QTest::mouseClick(&form->CmdDelete(), Qt::LeftButton);
        EXPECT_EQ(WorkLines(*form), expected) << line;
        expectHighlightIsCurrent(line);
    };
    deleteHighlighted("the line scanned last");
    ClickRow(grid, 3);
    EXPECT_EQ(grid.Row(), 3);
    deleteHighlighted("a clicked line");
    deleteHighlighted("the line that took its place");
    // Moves the highlight up one line by key before the next delete.
    QTest::keyClick(&grid, Qt::Key_Up);
    deleteHighlighted("a line reached by key");
    long pieces = 0;
    // Sums the last field of each remaining line. At 10 per piece the DP amount must be 10 times
    // that sum.
    for (const std::string& line : expected) pieces += std::stol(line.substr(line.rfind('|') + 1));
    EXPECT_EQ(Text(form->lblPieceCount()), std::to_string(pieces));
    EXPECT_EQ(Text(form->LblDpAmount()), CurrencyCaption(10.0 * pieces));
}

// Printed labels reach the register through the site's rule component on the keyed path; a rule
// component that fails leaves the number as the operator keyed it, even if it wrote to it first.
TEST_F(BoxWindow, TheBoxRuleComponentRewritesKeyedBoxesAndAFailingOneLeavesThem) {
    // With the plugin folder's rule component, " *b-0001* " is rewritten to B0001 and its three
    // lines are taken.
    Components::SetPluginFolder(LUMO_BOX_RULES_PLUGIN_DIR);
    auto form = Open();
    Scan(*form, " *b-0001* ");
    EXPECT_EQ(BoxNumbers(*form), std::vector<std::string>(3, "B0001"));
    // A component that writes B0004 into the number and then throws.
    struct RewritesThenFails : BoxRulesComponent {
        void ProcessBoxNo(std::string& boxNo) override {
            boxNo = "B0004";
            throw std::runtime_error("site rule broken");
        }
    };
    Components::Register(BoxRulesProgId, [] { return std::make_shared<RewritesThenFails>(); });
    // B0002 is taken as keyed: no B0004 line appears and no message is shown.
    Scan(*form, "B0002");
    // Unregistered at once, so only this scan goes through the failing component.
    Components::Unregister(BoxRulesProgId);
    const std::vector<std::string> boxes = BoxNumbers(*form);
    EXPECT_EQ(boxes.back(), "B0002");
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "B0004"), 0);
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(BoxWindow, gInCheckAsksTheDatabase) {
    auto form = Open();
    const std::string goods = "Goods_No";
    const Value g001("G001"), g002("G002");
    EXPECT_TRUE(form->gInCheck("GoodsColor", "Goods_No", Value("G001"), "ColorId", Value("01")));
    EXPECT_FALSE(form->gInCheck("GoodsColor", "Goods_No", Value("G001"), "ColorId", Value("99")));
    // An empty first value with no further condition is expected to be true.
    EXPECT_TRUE(form->gInCheck("GoodsLong", "Goods_No", Value(""), "", Value("")));
    // A blank table name is expected to give false.
    EXPECT_FALSE(form->gInCheck(" ", "Goods_No", Value("G001"), "", Value("")));
    // The extra column and value pair narrows the match: the test data gives length 1 under G001
    // in GoodsLong but not under G002.
    EXPECT_TRUE(
        form->gInCheck("GoodsLong", "Long", Value("1"), "Goods_No", Value("G001"), &goods, &g001));
    EXPECT_FALSE(
        form->gInCheck("GoodsLong", "Long", Value("1"), "Goods_No", Value("G001"), &goods, &g002));
    // The condition with an empty column name is dropped, and the quote in G'1 is doubled.
    EXPECT_EQ(
        BoxSheetSql::gInCheck("GoodsColor", "Goods_No", "G'1", {{"ColorId", "01"}, {"", "x"}}),
        "SELECT [Goods_No] FROM GoodsColor WHERE [Goods_No] ='G''1' AND [ColorId] ='01'");
    // Without a first value the further conditions still make a query.
    EXPECT_EQ(BoxSheetSql::gInCheck("GoodsColor", "Goods_No", "",
                                    {{"ColorId", "01"}, {"Goods_No", "G001"}}),
              "SELECT [Goods_No] FROM GoodsColor WHERE [ColorId] ='01' AND [Goods_No] ='G001'");
    // With an empty first value, only the ColorId condition decides: 01 matches and 99 does not.
    EXPECT_TRUE(form->gInCheck("GoodsColor", "Goods_No", Value(""), "ColorId", Value("01")));
    EXPECT_FALSE(form->gInCheck("GoodsColor", "Goods_No", Value(""), "ColorId", Value("99")));
}

// ---- the whole road through Business::ShowBox ------------------------------------------------

class ThroughShowBox : public BoxWindow {
  protected:
    //! Opens the window through ShowBox and lets act() work on it while it is shown.
    void Show(BillType type, const std::function<void(frmBoxes&)>& act) {
        // act runs on the window while ShowBox shows it. If act left the window open, reject
        // closes it so ShowBox can return.
        WhenModal<frmBoxes>([&](frmBoxes& form) {
            act(form);
            if (form.isVisible()) form.reject();
        });
        std::string customer = "C001", warehouse = "W01", supplier = "S01";
        Business business;
        // Customer C001, warehouse W01 and supplier S01 are passed by pointer.
        business.ShowBox(type, "BoxWork", true, &customer, &warehouse, &supplier);
        // Records OperatorCancel after ShowBox has returned.
        cancelled = business.OperatorCancel();
    }
    bool cancelled = false;
};

TEST_F(ThroughShowBox, OkWritesTheWorkTable) {
    Show(BillType::WareOut, [](frmBoxes& form) {
        EXPECT_FALSE(Session().operatorCancel) << "false while the window is open";
        Scan(form, "B0001");
        form.CmdOK().click();
    });
    EXPECT_FALSE(cancelled);
    // Ordered by rowid, the rows come back in the order the lines were scanned.
    EXPECT_EQ(Rows("SELECT BoxNo, Goods_No, ColorID, Quantity FROM BoxWork ORDER BY rowid"),
              (std::vector<std::string>{"B0001|G001|01|6", "B0001|G001|02|4", "B0001|G003|04|4"}));
}

TEST_F(ThroughShowBox, CancelLeavesTheWorkTable) {
    Show(BillType::Order, [](frmBoxes& form) {
        Scan(form, "B0001");
        form.CmdCancel().click();
    });
    EXPECT_TRUE(cancelled);
    // Cancel leaves BoxWork without the scanned box and reports the operator's cancel; closing the
    // window does the same below.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"0"});
}

TEST_F(ThroughShowBox, TheCloseBoxLeavesTheWorkTable) {
    Show(BillType::Order, [](frmBoxes& form) {
        Scan(form, "B0001");
        form.close();
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"0"});
}

TEST_F(ThroughShowBox, AWorkTableOfEarlierBoxesIsCountedAtLoad) {
    // Three earlier lines of two boxes hold 6 + 4 + 1 = 11 pieces.
    Native(
        "INSERT INTO BoxWork (BoxNo, Goods_No, ColorID, Long, Quantity) VALUES "
        "('B0001','G001','01','0',6), ('B0001','G001','02','0',4), ('B0002','G001','01','0',1)");
    Show(BillType::Order, [this](frmBoxes& form) {
        EXPECT_EQ(Text(form.lblBoxCount()), "2");
        EXPECT_EQ(Text(form.lblPieceCount()), "11");
        // The table is on its last line after loading, at position 3.
        EXPECT_EQ(form.Sheet().Table().AbsolutePosition(), 3) << "on the last line";
        Scan(form, "B0002");
        // B0002 is already in the table, so scanning it again is refused as a duplicate.
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"箱号已存在,请检查!"});
        // Row 3 is B0002's line. Deleting it and pressing OK leaves B0001's two lines in BoxWork.
        form.fg1().SetRow(3);
        form.CmdDelete().click();
        form.CmdOK().click();
    });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(Rows("SELECT BoxNo, Quantity FROM BoxWork ORDER BY rowid"),
              (std::vector<std::string>{"B0001|6", "B0001|4"}));
}

}  // namespace
