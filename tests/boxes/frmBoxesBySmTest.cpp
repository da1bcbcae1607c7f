// The loose-code box window offscreen on the demo database, driven by real key events: the box
// number's test in both receipt modes, scanned pieces counted into their lines, refusals, the
// size cells' edit rules, deleting and clearing with the total, OK and Cancel through
// Business::ShowBoxBySm, and an OK whose batch write fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "BoxesFixture.h"
#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/LooseCodeSheet.h"
#include "LumoBusiness63/boxes/frmBoxesBySm.h"
#include "LumoBusiness63/boxes/mdlBarCodeShow.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/cVsFlexGrid.h"
#include "LumoBusiness63/widgets/WhenModal.h"

using namespace LumoBusiness63;
using LumoTest::AllFieldLines;
using LumoTest::RecordingBox;

namespace {

// Fixture that opens frmBoxesBySm on the demo database with the recording UI of BoxesTest. The
// helpers type box numbers, scan barcodes and read the work table's lines and the total back.
class LooseCodeWindow : public LumoTest::BoxesTest {
  protected:
    void SetUp() override {
        BoxesTest::SetUp();
        RegisterLooseCodeWindow();
        // Both barcode section positions are set to 0 before each test, so every test starts from
        // the same positions.
        mdlBarCodeShow::SetBarcodeSectionPositions(0, 0);
    }

    // allowEdit false opens the window read-only, and table names its work table. Load runs before
    // show, and the EXPECT waits for activation so that focus checks in the tests are meaningful.
    std::unique_ptr<frmBoxesBySm> Open(bool allowEdit = true,
                                       const std::string& table = "BoxWork") {
        auto form = std::make_unique<frmBoxesBySm>(LooseCodeArguments{allowEdit, table});
        form->Load();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    //! Types the box number and presses Enter, which goes on to the barcode box.
    static void EnterBox(frmBoxesBySm& form, const std::string& text) {
        // Clearing first makes the typed text the whole number. The focus has to be in the field
        // for the key events to drive its handlers.
        form.TxtBoxNo().clear();
        form.TxtBoxNo().setFocus();
        QTest::keyClicks(&form.TxtBoxNo(), QString::fromStdString(text));
        QTest::keyClick(&form.TxtBoxNo(), Qt::Key_Return);
        // Three rounds of processEvents let the focus change and any posted events after Enter
        // settle before the test checks focus or messages.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // The text is set directly and only the Enter key is sent, so the read runs once on the whole
    // code.
    static void Scan(frmBoxesBySm& form, const std::string& barcode) {
        form.TxtBarcode().setText(QString::fromStdString(barcode));
        QTest::keyClick(&form.TxtBarcode(), Qt::Key_Return);
    }

    //! A barcode of the demo database for a piece.
    std::string BarcodeOf(const std::string& goods, const std::string& color,
                          const std::string& size) {
        // Takes the first barcode in BarCode order for the piece with length '0'. at(0) throws
        // when the demo data has none, which fails the test.
        return Rows("SELECT BarCode FROM Barcode WHERE Goods_No = '" + goods + "' AND ColorID = '" +
                    color + "' AND Long = '0' AND Size = '" + size + "' ORDER BY BarCode LIMIT 1")
            .at(0);
    }

    //! The lines as box|goods|colour|length|S1|S2|S3|quantity.
    static std::vector<std::string> Lines(frmBoxesBySm& form) {
        std::vector<std::string> lines;
        auto rs = form.Sheet().Table().Clone();
        for (; !rs->Eof(); rs->MoveNext()) {
            std::string line;
            for (const char* f :
                 {"BoxNo", "Goods_No", "ColorID", "Long", "S1", "S2", "S3", "Quantity"})
                line += (line.empty() ? "" : "|") + rs->Collect(f).Text();
            lines.push_back(line);
        }
        return lines;
    }

    // The window's total, as shown by LblQuantity; zero shows as "" through QuantityCaption.
    static std::string Total(frmBoxesBySm& form) { return form.LblQuantity().text().toStdString(); }
    static std::string Title(frmBoxesBySm& form, const char* key) {
        // Row 0 of fg1 is the title row, and its size cells name the sizes of the current line's
        // goods.
        return form.fg1().TextMatrix(0, form.fg1().ColIndex(key));
    }
};

TEST_F(LooseCodeWindow, LoadsWithItsControlsTitlesAndAnEmptyTotal) {
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), "箱(散码)");
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form->CmdGatherData().isVisible());
    EXPECT_EQ(form->CmdClear().text(), "清除(&C)");
    EXPECT_EQ(form->cmdCancel().objectName(), "cmdCancel");
    EXPECT_EQ(Title(*form, "Goods_No"), "货号");
    EXPECT_EQ(form->fg1().ColWidth(form->fg1().ColIndex("Goods_Name")), 1800);
    // The S1 title is a single blank because there is no line yet and so no size names.
    EXPECT_EQ(Title(*form, "S1"), " ");
    EXPECT_EQ(Total(*form), "");
    EXPECT_TRUE(form->fg1().IsEditable());
}

TEST_F(LooseCodeWindow, AScanWithoutABoxNumberAsksForOneAndCountsNothing) {
    auto form = Open();
    Scan(*form, DemoData::Sample::Barcode);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"请输入箱号!"});
    EXPECT_TRUE(Lines(*form).empty());
    // The barcode field is emptied even when the scan is refused.
    EXPECT_EQ(form->TxtBarcode().text(), "");
}

// The box number's test: the register's line, void boxes and the statuses of each receipt mode.
struct BoxCase {
    // Becomes the test name suffix through the instantiation's name generator.
    const char* name;
    // Keyed as written, lower case allowed.
    const char* typed;
    // Stored in Session().receiptMode before the window opens.
    const char* receiptMode;
    const char* message;  // "" when the box passes
};

// One test per BoxCase value below.
class LooseCodeBoxes : public LooseCodeWindow, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(LooseCodeBoxes, AreTestedWhenTheBoxNumberIsLeft) {
    const BoxCase& c = GetParam();
    Session().receiptMode = c.receiptMode;
    auto form = Open();
    EnterBox(*form, c.typed);
    // The field shows the number upper-cased whatever the outcome: "b0030" becomes "B0030".
    EXPECT_EQ(form->TxtBoxNo().text().toStdString(), ToUpperAscii(c.typed));
    // An empty message means the box passes. Then no message is shown and the focus moves on to
    // the barcode field.
    if (*c.message == '\0') {
        EXPECT_TRUE(ui->Messages().empty())
            << (ui->Messages().empty() ? "" : ui->Messages()[0].text);
        EXPECT_TRUE(form->TxtBarcode().hasFocus());
        return;
    }
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Information);
    EXPECT_EQ(ui->Messages()[0].title, "提示");
    // A refused box number plays no sound in this window.
    EXPECT_TRUE(ui->Sounds().empty());
    EXPECT_TRUE(form->TxtBoxNo().hasFocus()) << "the focus stays in the box";
}

constexpr const char* NotInStock = "该箱号状态不为“库存”或“待检”,请重输!";
constexpr const char* NotForRepair = "该箱号状态不为“返修待出”,请重输!";

// In 大货 mode the cases named Status3, Status11 and Status12 pass, while Status32,
// Status33OutsideRepair and Status0 are refused with NotInStock. In 返修 mode only RepairStatus33
// passes. A quote in a number is kept; "b'01" passes and "B'%'" is unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooseCodeBoxes,
    ::testing::Values(BoxCase{"Status3", "b0030", "大货", ""}, BoxCase{"Status31", "B0031", "", ""},
                      BoxCase{"Status11", "B0001", "大货", ""},
                      BoxCase{"Status12", "B0004", "大货", ""},
                      BoxCase{"Status32", "B0034", "大货", NotInStock},
                      BoxCase{"Status33OutsideRepair", "B0033", "大货", NotInStock},
                      BoxCase{"Status0", "B0010", "大货", NotInStock},
                      BoxCase{"RepairStatus33", "B0033", "返修", ""},
                      BoxCase{"RepairStatus31", "B0031", "返修", NotForRepair},
                      BoxCase{"RepairStatus3", "B0030", "返修", NotForRepair},
                      BoxCase{"RepairStatus11", "B0001", "返修", NotForRepair},
                      BoxCase{"Void", "B0006", "大货", "此箱号已作废,请检查!"},
                      BoxCase{"Unknown", "B9999", "大货", "箱号不存在,请检查!"},
                      BoxCase{"QuoteInTheNumber", "b'01", "大货", ""},
                      BoxCase{"QuotesAndPercent", "B'%'", "大货", "箱号不存在,请检查!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LooseCodeWindow, ScannedPiecesAreCountedIntoTheLineOfTheirGoodsColourAndLength) {
    auto form = Open();
    EnterBox(*form, "b0001");
    Scan(*form, DemoData::Sample::Barcode);  // G001/01/0/M (S1)
    Scan(*form, DemoData::Sample::Barcode);
    Scan(*form, BarcodeOf("G001", "01", "L"));   // S2 of the same line
    Scan(*form, BarcodeOf("G003", "04", "28"));  // G003: 26 S1, 28 S2
    // Two M scans and one L scan give the G001 line S1 2 and S2 1, so its Quantity is 3. The G003
    // piece opens a second line with Quantity 1.
    EXPECT_EQ(Lines(*form),
              (std::vector<std::string>{"B0001|G001|01|0|2|1||3", "B0001|G003|04|0|||1|1"}));
    // The total is the sum of Quantity over the lines: 3 + 1 = 4.
    EXPECT_EQ(Total(*form), "4");
    // After the scan, the titles belong to the G003 line that was counted last.
    EXPECT_EQ(Title(*form, "S1"), "26") << "the titles of the line just counted";
    EXPECT_EQ(form->TxtBarcode().text(), "");
    EXPECT_TRUE(ui->Messages().empty());
    form->fg1().SetRow(1);
    EXPECT_EQ(Title(*form, "S1"), "M") << "the titles follow the row";
    EXPECT_EQ(Title(*form, "S6"), " ");
}

TEST_F(LooseCodeWindow, BadBarcodesShowTheirReasonAndCountNothing) {
    // Enables the error sound with a file. Only the unknown codes, NOSUCHCODE and the 200-digit
    // one, are expected to play it.
    WriteSettings("[BarCode]\r\nPlaySound1=1\r\nSoundFile1=/sounds/error.wav\r\n");
    // A barcode whose goods item G999 has no goods row.
    Native(
        "INSERT INTO Barcode (BarCode, Goods_No, ColorID, Long, Size) VALUES ('GONE1', 'G999', "
        "'01', '0', 'M')");
    // A barcode with a quote and colour 99. The lower-case scan "x'1" is expected to reach it and
    // be refused for the colour.
    Native(
        "INSERT INTO Barcode (BarCode, Goods_No, ColorID, Long, Size) VALUES ('X''1', 'G001', "
        "'99', '0', 'M')");
    auto form = Open();
    EnterBox(*form, "B0001");
    Scan(*form, "NOSUCHCODE");
    Scan(*form, "   ");  // only blanks: nothing happens
    Scan(*form, std::string(200, '7'));
    Scan(*form, "GONE1");
    Scan(*form, "x'1");
    // Five scans give four messages, since the blank scan shows none.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"没有此条形码!", "没有此条形码!",
                                                        "货号[G999]不存在!", "颜色[99]不存在!"}));
    EXPECT_EQ(ui->Sounds().size(), 2u) << "the sound comes with an unknown barcode only";
    EXPECT_TRUE(Lines(*form).empty());
    EXPECT_EQ(Total(*form), "");
    EXPECT_EQ(form->TxtBarcode().text(), "");
}

TEST_F(LooseCodeWindow, AScanIntoABoxNumberNotYetTestedTestsItFirst) {
    auto form = Open();
    form->TxtBoxNo().setText("B0034");  // typed, the box never left
    Scan(*form, DemoData::Sample::Barcode);
    // The scan tests the box number first. B0034 fails with NotInStock, and no piece is counted.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{NotInStock});
    EXPECT_TRUE(Lines(*form).empty());
    QApplication::processEvents();
    EXPECT_TRUE(form->TxtBoxNo().hasFocus());
    // b0030 passes, and two scans of one piece make one line with S1 2 and Quantity 2. The message
    // list still holds only the earlier refusal.
    form->TxtBoxNo().setText("b0030");
    Scan(*form, DemoData::Sample::Barcode);
    Scan(*form, DemoData::Sample::Barcode);
    EXPECT_EQ(Lines(*form), std::vector<std::string>{"B0030|G001|01|0|2|||2"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{NotInStock});
}

TEST_F(LooseCodeWindow, TheBarcodeSectionOptionsCutTheScannedCode) {
    // With these options, the part of "AB" + sample + "ZZ" that is read is expected to be the
    // sample barcode, so its piece is counted once.
    Native("UPDATE Options SET Data = '3' WHERE Name = 'BarcodeStartNum'");
    Native("UPDATE Options SET Data = '15' WHERE Name = 'BarcodeEndNum'");
    auto form = Open();
    EnterBox(*form, "B0001");
    Scan(*form, std::string("AB") + DemoData::Sample::Barcode + "ZZ");
    EXPECT_EQ(Lines(*form), std::vector<std::string>{"B0001|G001|01|0|1|||1"});
}

TEST_F(LooseCodeWindow, APieceTheHostRefusesIsNotCounted) {
    auto box = std::make_shared<RecordingBox>();
    // The host refuses goods G003. Its before callback still sees both pieces, the first with size
    // M and quantity 1, but only the G001 piece is counted and no message shows.
    box->refuseGoods = "G003";
    Session().boxCallback = box;
    auto form = Open();
    EnterBox(*form, "B0001");
    Scan(*form, DemoData::Sample::Barcode);
    Scan(*form, BarcodeOf("G003", "04", "28"));
    EXPECT_EQ(Lines(*form), std::vector<std::string>{"B0001|G001|01|0|1|||1"});
    ASSERT_EQ(box->before.size(), 2u);
    EXPECT_EQ(box->before[0].size, "M");
    EXPECT_EQ(box->before[0].quantity, 1);
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(Total(*form), "1");
}

TEST_F(LooseCodeWindow, OnlyTitledSizeCellsAreEditedAndTheQuantityFollows) {
    auto box = std::make_shared<RecordingBox>();
    Session().boxCallback = box;
    auto form = Open();
    EnterBox(*form, "B0001");
    Scan(*form, DemoData::Sample::Barcode);  // G001: sizes in S1..S5
    FlexGrid& grid = form->fg1();
    // Selects row 1 of the column and presses F2, returning false if no line edit opened.
    // Otherwise it types the text and presses Return, then presses Escape if the editor is still
    // open, so a refused value does not leave the grid editing.
    auto edit = [&](const char* key, const char* text) {
        grid.Select(1, grid.ColIndex(key));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor || !grid.IsEditing()) return false;
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        if (grid.IsEditing()) QTest::keyClick(editor, Qt::Key_Escape);
        return true;
    };
    // S6 has no size title for G001 and Goods_No is not a size column, so neither opens an editor.
    EXPECT_FALSE(edit("S6", "4")) << "untitled for G001";
    EXPECT_FALSE(edit("Goods_No", "G002"));
    EXPECT_TRUE(edit("S2", "3"));
    // S2 set to 3 makes Quantity 1 + 3 = 4, and the host's last before call sees size L with
    // quantity 3.
    EXPECT_EQ(Lines(*form), std::vector<std::string>{"B0001|G001|01|0|1|3||4"});
    EXPECT_EQ(Total(*form), "4");
    EXPECT_EQ(box->before.back().size, "L");
    EXPECT_EQ(box->before.back().quantity, 3);

    // A value that is not a whole number is refused with the message, and the line keeps its
    // values.
    EXPECT_TRUE(edit("S3", "ab"));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"尺码数量必须是不小于0的整数,请重输!"});
    // refuseCall is set to the number of the next before call, so the host refuses the following
    // edit and S3 stays empty.
    box->refuseCall = static_cast<int>(box->before.size()) + 1;
    EXPECT_TRUE(edit("S3", "2"));
    EXPECT_EQ(Lines(*form), std::vector<std::string>{"B0001|G001|01|0|1|3||4"}) << "refused edits";
}

TEST_F(LooseCodeWindow, AReadOnlyWindowEditsNothingAndTakesNoInput) {
    auto form = Open(/*allowEdit=*/false);
    EXPECT_FALSE(form->TxtBoxNo().isEnabled());
    EXPECT_FALSE(form->TxtBarcode().isEnabled());
    EXPECT_FALSE(form->CmdOK().isEnabled());
    EXPECT_FALSE(form->fg1().IsEditable());
}

TEST_F(LooseCodeWindow, MovingToAHiddenColumnSelectsTheRightmostVisibleSizeColumn) {
    auto form = Open();
    EnterBox(*form, "B0001");
    Scan(*form, DemoData::Sample::Barcode);
    Scan(*form, BarcodeOf("G003", "04", "28"));
    FlexGrid& grid = form->fg1();
    // Color is hidden, so selecting it on row 2 is expected to land on S10, the rightmost size
    // column, while staying on row 2.
    grid.SetColHidden(grid.ColIndex("Color"), true);
    grid.Select(1, grid.ColIndex("Goods_No"));
    grid.Select(2, grid.ColIndex("Color"));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.ColKey(grid.Col()), "S10") << "size columns all stay visible in this window";
}

TEST_F(LooseCodeWindow, TotalsAfterDeletingEveryLineAreEmptyAndAfterClearReadZero) {
    auto form = Open();
    EnterBox(*form, "B0001");
    Scan(*form, DemoData::Sample::Barcode);
    Scan(*form, BarcodeOf("G003", "04", "28"));
    FlexGrid& grid = form->fg1();
    // Queues a Yes for the next question the window asks.
    ui->AnswerNext(MessageResult::Yes);
    grid.setFocus();
    // The selection covers S1 of rows 1 and 2, so Ctrl+D takes both lines.
    grid.Select(1, grid.ColIndex("S1"), 2, grid.ColIndex("S1"));
    QTest::keyClick(&grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(Lines(*form).empty()) << "the controller's empty line goes too";
    // With every line gone the total is the empty caption, and the sheet's work no longer reports
    // busy.
    EXPECT_EQ(Total(*form), "");
    EXPECT_FALSE(form->Sheet().Work().busy);

    Scan(*form, DemoData::Sample::Barcode);
    EXPECT_EQ(Total(*form), "1");
    form->CmdDelete().click();
    EXPECT_TRUE(Lines(*form).empty());
    EXPECT_EQ(Total(*form), "");

    Scan(*form, DemoData::Sample::Barcode);
    ui->AnswerNext(MessageResult::Yes);
    // Clear, answered Yes, empties the lines and the box number. The total then reads "0", unlike
    // the empty caption left by deleting.
    form->CmdClear().click();
    EXPECT_TRUE(Lines(*form).empty());
    EXPECT_EQ(Total(*form), "0");
    EXPECT_EQ(form->TxtBoxNo().text(), "");
    EXPECT_EQ(ui->Messages().back().text, "确认清除当前数据吗?");
}

TEST_F(LooseCodeWindow, APasteWiderThanTheSizeColumnsIsRefusedAndAFittingOneIsCounted) {
    auto form = Open();
    EnterBox(*form, "B0001");
    Scan(*form, DemoData::Sample::Barcode);
    FlexGrid& grid = form->fg1();
    grid.setFocus();
    // The two tab-separated values span two columns. Pasted at S10, the second falls past the last
    // size column and the paste is refused. At S2 they fill S2 5 and S3 6, so Quantity becomes 1 +
    // 5 + 6 = 12.
    QApplication::clipboard()->setText("5\t6");
    grid.Select(1, grid.ColIndex("S10"));
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"只能粘贴到尺码内!"});
    EXPECT_EQ(Lines(*form), std::vector<std::string>{"B0001|G001|01|0|1|||1"});
    grid.Select(1, grid.ColIndex("S2"));
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Lines(*form), std::vector<std::string>{"B0001|G001|01|0|1|5|6|12"});
    EXPECT_EQ(Total(*form), "12");
}

TEST_F(LooseCodeWindow, AWorkTableWithoutSizeColumnsIsReportedAndScansAreRefused) {
    // A work table with no S columns at all is used.
    Session().Db().Execute(
        "CREATE TABLE NoSizes (BoxNo varchar(20), Goods_No varchar(20), Quantity int)");
    auto form = Open(true, "NoSizes");
    // Opening shows one error that names the missing columns. A later scan then fails in
    // ReadBarcode with a message starting with the retry text.
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "错误");
    EXPECT_NE(ui->Messages()[0].text.find("缺少列"), std::string::npos) << ui->Messages()[0].text;
    EXPECT_NE(ui->Messages()[0].text.find("S1..Sn"), std::string::npos);
    EnterBox(*form, "B0001");
    Scan(*form, DemoData::Sample::Barcode);
    EXPECT_EQ(ui->Messages().back().title, "ReadBarcode");
    EXPECT_EQ(ui->Messages().back().text.rfind("读取条形码失败,请重试!", 0), 0u);
}

TEST_F(LooseCodeWindow, OkWritesTheLinesAndOnlyOkClearsOperatorCancel) {
    Business business;
    // WhenModal runs the lambda on the window while ShowBoxBySm shows it. operatorCancel is true
    // while the window is open, and OK clears it.
    LumoBusiness63::WhenModal<frmBoxesBySm>([this](frmBoxesBySm& form) {
        EXPECT_TRUE(Session().operatorCancel) << "true while the window is open";
        EnterBox(form, "B0001");
        Scan(form, DemoData::Sample::Barcode);
        form.CmdOK().click();
    });
    business.ShowBoxBySm("BoxWork");
    EXPECT_FALSE(business.OperatorCancel());
    EXPECT_EQ(Rows("SELECT BoxNo, Goods_No, S1, Quantity FROM BoxWork"),
              std::vector<std::string>{"B0001|G001|1|1"});

    // The second opening loads the line written before, so the total is 1. The new scan is dropped
    // by Cancel, and the table keeps only the earlier line.
    LumoBusiness63::WhenModal<frmBoxesBySm>([](frmBoxesBySm& form) {
        EXPECT_EQ(form.LblQuantity().text(), "1") << "the table's lines at load";
        Scan(form, DemoData::Sample::Barcode);
        form.cmdCancel().click();
    });
    business.ShowBoxBySm("BoxWork");
    EXPECT_TRUE(business.OperatorCancel());
    EXPECT_EQ(Rows("SELECT BoxNo, Goods_No, S1, Quantity FROM BoxWork"),
              std::vector<std::string>{"B0001|G001|1|1"});
}

TEST_F(LooseCodeWindow, AFailedWriteOnOkKeepsTheWindowAndEveryPendingLine) {
    auto form = Open();
    EnterBox(*form, "B0001");
    Scan(*form, DemoData::Sample::Barcode);
    Scan(*form, BarcodeOf("G003", "04", "28"));
    // With the table renamed away, the batch write on OK fails. The window stays open with both
    // pending lines and one message starting with the retry text.
    Native("ALTER TABLE BoxWork RENAME TO BoxWorkAway");
    form->CmdOK().click();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.rfind("确定失败,请重试!", 0), 0u);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Lines(*form).size(), 2u);

    // After the rename is undone, the same OK writes both lines, closes the window and clears
    // operatorCancel.
    Native("ALTER TABLE BoxWorkAway RENAME TO BoxWork");
    form->CmdOK().click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Session().operatorCancel);
    EXPECT_EQ(Rows("SELECT Goods_No, Quantity FROM BoxWork ORDER BY Goods_No"),
              (std::vector<std::string>{"G001|1", "G003|1"}));
}

TEST_F(LooseCodeWindow, TheBarcodeQueryQuotesItsValueWholeAfterTheSectionIsCut) {
    EXPECT_EQ(LooseCodeSql::BarcodeBySection("1234567890123"),
              "SELECT *\r\n FROM BarCode\r\n WHERE BarCode = '1234567890123'\r\n");
    // A cut that ends inside a doubled quote still gives a closed literal.
    EXPECT_EQ(LooseCodeSql::BarcodeBySection("ab'"),
              "SELECT *\r\n FROM BarCode\r\n WHERE BarCode = 'ab'''\r\n");
    // A quote inside the box number is doubled, so the literal stays closed.
    EXPECT_EQ(LooseCodeSql::BoxByNumber("B'1"), "SELECT * FROM Boxes WHERE BoxNo = 'B''1'");
    EXPECT_EQ(LooseCodeSql::OpenWorkTable("##T"), "SELECT *\r\n FROM ##T\r\n");
    // Thousands are grouped with commas, and 0 gives the empty caption that the totals show.
    EXPECT_EQ(LooseCodeSheet::QuantityCaption(1234567), "1,234,567");
    EXPECT_EQ(LooseCodeSheet::QuantityCaption(0), "");
}

}  // namespace
