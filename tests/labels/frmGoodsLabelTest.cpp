// The goods-label window offscreen: its controls per bill type and work table, the keys, the
// buttons, the grid's one editable column, OK's conversion and the road through ShowGoodsLabel.
#include <gtest/gtest.h>

#include <filesystem>

#include "LabelWindowFixture.h"
#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/SessionContext.h"

using namespace LumoBusiness63;

namespace {

using LabelWindow = LumoTest::LabelWindowTest;

// The carton box is shown for WareCarton. The carton typed as " K-7 " is stored in the line
// trimmed to K-7.
TEST_F(LabelWindow, ACartonBillShowsTheCartonBoxAndOnlyTheCartonColumnEdits) {
    auto form = Open(BillType::WareCarton);
    EXPECT_TRUE(form->TxtCartonMark().isVisible());
    EXPECT_TRUE(form->Label1_1().isVisible());
    form->TxtCartonMark().setText(" K-7 ");
    Scan(*form, "L0001");
    ASSERT_EQ(LabelNumbers(*form), std::vector<std::string>{"L0001"});
    EXPECT_EQ(form->Sheet().Table().Collect("CartonMark").Text(), "K-7");

    // The grid's captions come from column keys: CartonMark, LabelNo and Size each get their own
    // heading.
    FlexGrid& grid = form->fg1();
    const int carton = grid.ColIndex("CartonMark");
    ASSERT_GE(carton, 0);
    EXPECT_FALSE(grid.ColHidden(carton));
    EXPECT_EQ(grid.TextMatrix(0, carton), "箱号");
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("LabelNo")), "货品标签");
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("Size")), "尺码");
    // The in-cell editor is the grid's one visible QLineEdit child; it is null when no cell is
    // being edited.
    const auto editor = [&grid]() -> QLineEdit* {
        for (QLineEdit* e : grid.findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    // Every column from 1 is tried, and only CartonMark opens an editor. An editor that did open
    // is dismissed with Escape so the next Select starts from a clean state.
    for (int col = 1; col < grid.Cols(); ++col) {
        grid.Select(1, col);
        EXPECT_EQ(grid.EditCell(), col == carton) << grid.ColKey(col);
        if (grid.IsEditing()) QTest::keyClick(editor(), Qt::Key_Escape);
    }
    // The operator corrects the carton in the grid.
    grid.Select(1, carton);
    ASSERT_TRUE(grid.EditCell());
    ASSERT_NE(editor(), nullptr);
    editor()->setText("K-8");
    // Enter commits the edit, and processEvents lets the commit finish. The new carton then
    // appears in both the grid cell and the sheet's record.
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.TextMatrix(1, carton), "K-8");
    EXPECT_EQ(form->Sheet().Table().Collect("CartonMark").Text(), "K-8");
}

// Without a carton: the box and its caption go, the label box widens to where the carton box
// was, and on bills other than cartons the column is hidden.
TEST_F(LabelWindow, TheCartonBoxOnlyForCartonBillsWhoseTableHasTheColumn) {
    auto delivery = Open(BillType::WareOut);
    EXPECT_FALSE(delivery->TxtCartonMark().isVisible());
    EXPECT_FALSE(delivery->Label1_1().isVisible());
    // The label box's width reaches the carton box's left edge.
    EXPECT_EQ(delivery->TxtGoodsLabelNo().width(), delivery->TxtCartonMark().x());
    EXPECT_TRUE(delivery->fg1().ColHidden(delivery->fg1().ColIndex("CartonMark")));
    // The first window is closed before its table is dropped under it.
    delivery->cmdCancel().click();

    // Rebuilt without CartonMark, the table makes even a carton bill (WareLoadOutCarton) hide the
    // box, and the window still takes the label.
    Session().Db().Execute("DROP TABLE LabelWork");
    CreateWorkTable(
        "LabelNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), ColorID varchar(10), "
        "Color varchar(20), Long varchar(10), Size varchar(10), Quantity int");
    auto carton = Open(BillType::WareLoadOutCarton);
    EXPECT_FALSE(carton->TxtCartonMark().isVisible());
    Scan(*carton, "L0001");
    EXPECT_EQ(LabelNumbers(*carton), std::vector<std::string>{"L0001"})
        << "taken without CartonMark";
}

TEST_F(LabelWindow, ALabelIsTakenUpperCasedAndTrimmedAndRefusalsAreAnnounced) {
    // The BarCode settings turn on the refusal sound, so the refused label plays err.wav through
    // the scripted UI.
    WriteSettings("[BarCode]\r\nPlaySound1=1\r\nSoundFile1=err.wav\r\n");
    auto form = Open(BillType::WareOut);
    EXPECT_EQ(Text(form->lblPieceCount()), "0");
    // Lower case and outer blanks are both accepted: the scanned "  l0001 " is stored as L0001.
    Scan(*form, "  l0001 ");
    Scan(*form, "L0002");
    EXPECT_EQ(LabelNumbers(*form), (std::vector<std::string>{"L0001", "L0002"}));
    EXPECT_EQ(Text(form->lblPieceCount()), "2");
    EXPECT_EQ(form->TxtGoodsLabelNo().text(), "");
    // L0003 is packed, so a WareOut bill refuses it. The box is emptied after refusals as well as
    // after taken labels.
    Scan(*form, "L0003");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"该货品标签已经组箱,请检查!"});
    EXPECT_EQ(ui->Sounds(), std::vector<std::string>{"err.wav"});
    EXPECT_EQ(form->TxtGoodsLabelNo().text(), "");
    Scan(*form, "   ");
    EXPECT_EQ(ui->Messages().size(), 1u) << "a blank label does nothing";
}

TEST_F(LabelWindow, TheLineCountCountsLinesWithThousandsSeparators) {
    // 1234 lines are written straight into LabelWork before the window opens, so the count and the
    // position come from loading alone.
    Native(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
        "INSERT INTO LabelWork SELECT '', 'LX' || i, 'G001', '', '01', '', '0', 'M', 3 FROM n");
    auto form = Open();
    // The count is formatted with a thousands separator: 1234 lines show as 1,234.
    EXPECT_EQ(Text(form->lblPieceCount()), "1,234");
    EXPECT_EQ(form->Sheet().Table().AbsolutePosition(), 1) << "loading moves to the first line";
}

TEST_F(LabelWindow, ShiftEnterRemovesTheLabelAndLeavesTheCount) {
    auto form = Open();
    Scan(*form, "L0001");
    Scan(*form, "L'01");
    // Shift+Enter removes the line for L'01, which also tests the quote on the removal path, but
    // the count keeps showing 2.
    Scan(*form, "L'01", /*shift=*/true);
    EXPECT_EQ(LabelNumbers(*form), std::vector<std::string>{"L0001"});
    EXPECT_EQ(Text(form->lblPieceCount()), "2");
    EXPECT_EQ(form->TxtGoodsLabelNo().text(), "");
}

TEST_F(LabelWindow, DeleteAndClear) {
    auto form = Open();
    for (const char* label : {"L0001", "L0002", "L0010"}) Scan(*form, label);
    // Row 1 is the first data line, so Delete removes L0001 and the count drops from 3 to 2.
    form->fg1().SetRow(1);
    EXPECT_TRUE(form->CmdDelete().isEnabled());
    QTest::mouseClick(&form->CmdDelete(), Qt::LeftButton);
    EXPECT_EQ(LabelNumbers(*form), (std::vector<std::string>{"L0002", "L0010"}));
    EXPECT_EQ(Text(form->lblPieceCount()), "2");
    // Clear asks first: answered No, both lines stay. Answered Yes, the lines, the count and the
    // half-typed label box are all emptied. The second box is the one compared.
    ui->AnswerNext(MessageResult::No);
    QTest::mouseClick(&form->CmdClear(), Qt::LeftButton);
    EXPECT_EQ(LabelNumbers(*form).size(), 2u);
    ui->AnswerNext(MessageResult::Yes);
    form->TxtGoodsLabelNo().setText("L");
    QTest::mouseClick(&form->CmdClear(), Qt::LeftButton);
    EXPECT_TRUE(LabelNumbers(*form).empty());
    EXPECT_EQ(Text(form->lblPieceCount()), "0");
    EXPECT_EQ(form->TxtGoodsLabelNo().text(), "");
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[1].text, "确认清除当前数据吗?");
    EXPECT_EQ(ui->Messages()[1].icon, MessageIcon::Exclamation);
}

TEST_F(LabelWindow, AReadOnlyBillDisablesEntryAndTheCollectorToo) {
    // With allowEdit false, every entry control is disabled, including the collector's gather
    // button, and only Cancel stays usable.
    auto form = Open(BillType::Order, /*allowEdit=*/false);
    for (QWidget* control : std::initializer_list<QWidget*>{&form->TxtGoodsLabelNo(),
                                                            &form->CmdClear(), &form->CmdDelete(),
                                                            &form->CmdOK(), &form->CmdGatherData()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(form->cmdCancel().isEnabled());
}

// OK checks the table's shape before it writes: a table the conversion cannot take gets no
// lines, so that a Cancel after the refused OK says "cancelled" of a table that holds nothing.
TEST_F(LabelWindow, OkWithATableOfTheWrongShapeWritesNothingAndStaysOpen) {
    // The rebuilt table lacks CartonMark, one column short of the nine the conversion expects.
    Session().Db().Execute("DROP TABLE LabelWork");
    CreateWorkTable(
        "LabelNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), ColorID varchar(10), "
        "Color varchar(20), Long varchar(10), Size varchar(10), Quantity int");
    auto form = Open();
    Scan(*form, "L0001");
    form->CmdOK().click();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(ui->Messages().size(), 1u);
    const std::string& text = ui->Messages()[0].text;
    // Details follow the first \r, so only the first line is compared exactly, while the expected
    // column list is searched for in the rest.
    EXPECT_EQ(text.substr(0, text.find('\r')), "确定失败,请重试!");
    EXPECT_NE(text.find("CartonMark, LabelNo"), std::string::npos) << text;
    EXPECT_EQ(ui->Messages()[0].title, "错误");
    EXPECT_TRUE(Rows("SELECT LabelNo FROM LabelWork").empty()) << "nothing written";
    EXPECT_EQ(LabelNumbers(*form), std::vector<std::string>{"L0001"})
        << "the scanned lines stay in the window";
    // Because the refused OK wrote nothing, Cancel reports the bill as cancelled.
    form->cmdCancel().click();
    EXPECT_TRUE(Session().operatorCancel);
}

// When OK wrote the lines and then failed (the conversion meets a database it cannot use), the
// table holds them: leaving the window afterwards must not report the bill as cancelled.
TEST_F(LabelWindow, LeavingAfterAnOkThatWroteTheLinesIsNotReportedAsCancelled) {
    auto form = Open();
    Scan(*form, "L0001");
    // Renaming Goods lets OK write the lines but makes the conversion after it fail.
    Native("ALTER TABLE Goods RENAME TO GoodsAway");
    form->CmdOK().click();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.substr(0, ui->Messages()[0].text.find('\r')),
              "确定失败,请重试!");
    EXPECT_EQ(Rows("SELECT LabelNo FROM LabelWork"), std::vector<std::string>{"L0001"});
    form->cmdCancel().click();
    // The table now holds the written line, so leaving the window does not set operatorCancel.
    EXPECT_FALSE(Session().operatorCancel);
}

// A label whose line does not fit the work table (no Color) fails between adding the line and
// saving it, keyed or gathered: the half-filled line must go, or OK writes it.
TEST_F(LabelWindow, ALabelThatFailsHalfWayLeavesNoPendingLine) {
    // The table lacks Color, so both paths fail after a line is added. A keyed label reports under
    // the key handler's title, and a gathered file (a heading line, then L0002) reports a
    // gathering error. Both leave no record and only the grid's heading row.
    Session().Db().Execute("DROP TABLE LabelWork");
    CreateWorkTable(
        "CartonMark varchar(20), LabelNo varchar(20), Goods_No varchar(20), Goods_Name "
        "varchar(50), "
        "ColorID varchar(10), Long varchar(10), Size varchar(10), Quantity int");
    auto form = Open();
    Scan(*form, "L0001");
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "TxtGoodsLabelNo_KeyUp");
    EXPECT_EQ(form->Sheet().Table().RecordCount(), 0) << "keyed";
    ui->ChooseNext(CollectorFile("标签\r\nL0002\r\n"));
    QTest::mouseClick(&form->CmdGatherData(), Qt::LeftButton);
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[1].text.substr(0, ui->Messages()[1].text.find('\r')),
              "数据采集出错,请重试!");
    EXPECT_EQ(form->Sheet().Table().RecordCount(), 0) << "gathered";
    EXPECT_EQ(form->fg1().Rows(), 1);
}

TEST_F(LabelWindow, TheGridLayoutIsSavedAtUnloadAndRestoredAtLoad) {
    {
        auto form = Open();
        form->fg1().SetColWidth(form->fg1().ColIndex("Goods_Name"), 2400);
        form->cmdCancel().click();
    }
    EXPECT_TRUE(std::filesystem::exists(library.Path() / "Data" / "Form" / "货品标签.DAT"));
    auto form = Open();
    EXPECT_EQ(form->fg1().ColWidth(form->fg1().ColIndex("Goods_Name")), 2400);
}

// A bill the host opened read-only must stay read-only when loading fails part-way.
TEST_F(LabelWindow, AReadOnlyBillStaysLockedWhenItsLoadingFails) {
    // NoSuchTable makes Load fail under the Form_Load title. The controls stay disabled, as the
    // read-only request asked.
    frmGoodsLabel form(
        ScanEntryRequest{BillType::Order, "NoSuchTable", /*allowEdit=*/false, "", "", ""});
    form.Load();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "Form_Load");
    for (QWidget* control :
         std::initializer_list<QWidget*>{&form.TxtGoodsLabelNo(), &form.CmdClear(),
                                         &form.CmdDelete(), &form.CmdOK(), &form.CmdGatherData()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
}

// After the failed load, the window can still be shown, and a scan into it is reported as a second
// message.
TEST_F(LabelWindow, AFailingLoadShowsItsErrorBoxAndTheWindowStillOpens) {
    frmGoodsLabel form(ScanEntryRequest{BillType::Order, "NoSuchTable", true, "", "", ""});
    form.Load();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "Form_Load");
    EXPECT_EQ(ui->Messages()[0].text.substr(0, ui->Messages()[0].text.find('\r')),
              "程序错误,请重试!");
    form.show();
    Scan(form, "L0001");  // reported, not a crash
    EXPECT_EQ(ui->Messages().size(), 2u);
}

// ---- the whole road through Business::ShowGoodsLabel -----------------------------------------

class ThroughShowGoodsLabel : public LabelWindow {
  protected:
    void SetUp() override {
        LabelWindow::SetUp();
        RegisterGoodsLabelWindow();
    }
    //! Opens the window through ShowGoodsLabel and lets act() work on it while it is shown.
    void Show(BillType type, const std::function<void(frmGoodsLabel&)>& act) {
        // The action is registered before the call below, because the window is shown modally from
        // inside ShowGoodsLabel. If the action leaves the window open, reject closes it so the
        // call can return.
        WhenModal<frmGoodsLabel>([&](frmGoodsLabel& form) {
            act(form);
            if (form.isVisible()) form.reject();
        });
        // The host's customer, warehouse and supplier are passed by pointer, and the Business
        // object connects to the fixture's connection.
        std::string customer = "C001", warehouse = "W01", supplier = "S01";
        Business business;
        business.Connect(connection);
        business.ShowGoodsLabel(type, "LabelWork", true, &customer, &warehouse, &supplier);
        // Read from the Business object once the window has closed.
        cancelled = business.OperatorCancel();
    }
    bool cancelled = false;
};

TEST_F(ThroughShowGoodsLabel, OkWritesAndConvertsTheWorkTable) {
    // Both lines carry the carton K1. After OK's conversion, L0001 has S1 = 1 and L0003 has S2 =
    // 1, each with quantity 1.
    Show(BillType::WareCarton, [](frmGoodsLabel& form) {
        EXPECT_FALSE(Session().operatorCancel) << "false while the window is open";
        form.TxtCartonMark().setText("K1");
        Scan(form, "L0001");
        Scan(form, "L0003");
        form.CmdOK().click();
    });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(Rows("SELECT CartonMark, LabelNo, Quantity, S1, S2 FROM LabelWork ORDER BY LabelNo"),
              (std::vector<std::string>{"K1|L0001|1|1|0", "K1|L0003|1|0|1"}));
}

TEST_F(ThroughShowGoodsLabel, CancelAndTheCloseBoxLeaveTheWorkTable) {
    // Both ways out, the Cancel button and the close box, set the cancelled flag. Each leaves the
    // table empty and still at the nine columns of LabelWorkColumns, so nothing was written or
    // converted.
    for (const bool closeBox : {false, true}) {
        Show(BillType::Order, [closeBox](frmGoodsLabel& form) {
            Scan(form, "L0001");
            if (closeBox)
                form.close();
            else
                form.cmdCancel().click();
        });
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM LabelWork"), std::vector<std::string>{"0"});
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM pragma_table_info('LabelWork')"),
                  std::vector<std::string>{"9"});
    }
}

}  // namespace
