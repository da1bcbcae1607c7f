// Adding labels to the work table, the host's say in it, and the conversion into size columns at
// OK, on the demo database.
#include <gtest/gtest.h>

#include "LabelsFixture.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/labels/LabelSheet.h"

using namespace LumoBusiness63;
using LumoTest::RecordingLabel;

namespace {

using LabelSheetTest = LumoTest::LabelsTest;

const std::vector<std::string> LineFields{"CartonMark", "LabelNo", "Goods_No",
                                          "Goods_Name", "ColorID", "Color",
                                          "Long",       "Size",    "Quantity"};

// Two labels of one goods item, colour, length and size: the host is asked with the pieces
// already there plus one, and each label keeps its own line.
TEST_F(LabelSheetTest, TwoLabelsOfOneSizeAskTheHostWithOneAndTwo) {
    auto callback = std::make_shared<RecordingLabel>();
    Session().goodsLabelCallback = callback;
    auto sheet = OpenSheet(BillType::WareCarton);
    callback->workTable = sheet->TablePtr();
    std::string first = " l0001 ", second = "L0002";
    EXPECT_EQ(sheet->TakeLabel(first, "  X-01 "), TakeLabelOutcome::Taken);
    EXPECT_EQ(first, "L0001");
    EXPECT_EQ(sheet->TakeLabel(second, ""), TakeLabelOutcome::Taken);
    ASSERT_EQ(callback->calls.size(), 2u);
    EXPECT_EQ(callback->calls[0].quantity, 1);
    EXPECT_EQ(callback->calls[1].quantity, 2);
    EXPECT_EQ(callback->calls[1].label, "L0002");
    EXPECT_EQ(callback->calls[1].goods + "/" + callback->calls[1].color + "/" +
                  callback->calls[1].length + "/" + callback->calls[1].size,
              "G001/01/0/M");
    EXPECT_FALSE(callback->calls[1].onCollectedLines);
    EXPECT_EQ(Lines(sheet->Table(), LineFields),
              (std::vector<std::string>{"X-01|L0001|G001|男士纯棉衬衫|01|黑色|0|M|1",
                                        "|L0002|G001|男士纯棉衬衫|01|黑色|0|M|1"}));
    EXPECT_EQ(sheet->LineCount(), 2);
    EXPECT_EQ(sheet->Table().Collect("LabelNo").Text(), "L0002")
        << "the table ends on its last line";
    EXPECT_EQ(sheet->GetSizeQuantity("G001", "01", "0", "M"), 2);
    EXPECT_EQ(sheet->GetSizeQuantity("G001", "01", "0", "L"), 0);
}

TEST_F(LabelSheetTest, HostRefusalAddsNothingAndLabelsNotRecordedWithTheirColourAddNothing) {
    auto callback = std::make_shared<RecordingLabel>();
    callback->refuseGoods = "G004";
    Session().goodsLabelCallback = callback;
    auto sheet = OpenSheet(BillType::WareShouReturn);
    std::string refused = "L0021";
    EXPECT_EQ(sheet->TakeLabel(refused, ""), TakeLabelOutcome::RefusedByHost);
    // Colour 99 is not one of G001's: the label passes the test but has no line to add.
    EXPECT_TRUE(sheet->AddLabelRecord("L0051", ""));
    EXPECT_EQ(callback->calls.size(), 1u) << "no line, no question";
    EXPECT_EQ(sheet->LineCount(), 0);
}

TEST_F(LabelSheetTest, RefusalsAreAnnouncedWithTheSoundAndSilentWhileGathering) {
    WriteSettings("[BarCode]\r\nPlaySound1=1\r\nSoundFile1= err.wav \r\n");
    auto sheet = OpenSheet(BillType::WareOut);
    std::string packed = "L0003";
    EXPECT_EQ(sheet->TakeLabel(packed, ""), TakeLabelOutcome::Refused);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"该货品标签已经组箱,请检查!"});
    EXPECT_EQ(ui->Sounds(), std::vector<std::string>{"err.wav"});
    std::string taken = "L0001", again = "l0001";
    EXPECT_EQ(sheet->TakeLabel(taken, ""), TakeLabelOutcome::Taken);
    EXPECT_EQ(sheet->TakeLabel(again, ""), TakeLabelOutcome::Refused);
    EXPECT_EQ(MessageTexts().back(), "货品标签已存在,请检查!");
    ui->Clear();
    sheet->Gathering() = true;
    EXPECT_FALSE(sheet->TestLabelAndAnnounce("L0010").passed);
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(ui->Sounds().empty());
}

// Shift+Enter removes the label's lines, also for a label number with a quote, and stays on the
// line it was on.
TEST_F(LabelSheetTest, RemovingALabelWithAQuote) {
    auto sheet = OpenSheet();
    for (std::string label : {"L0001", "L'01", "L0002"})
        ASSERT_EQ(sheet->TakeLabel(label, ""), TakeLabelOutcome::Taken);
    sheet->Table().MoveFirst();
    sheet->RemoveLabel("L'01");
    EXPECT_EQ(Lines(sheet->Table(), {"LabelNo"}), (std::vector<std::string>{"L0001", "L0002"}));
    EXPECT_EQ(sheet->Table().Collect("LabelNo").Text(), "L0001");
    EXPECT_EQ(sheet->Table().GetFilter(), "");
}

TEST_F(LabelSheetTest, DeleteAndClear) {
    auto sheet = OpenSheet();
    for (std::string label : {"L0001", "L0002", "L0010"}) sheet->TakeLabel(label, "");
    ASSERT_TRUE(sheet->DeleteCurrentLine());  // the last line
    EXPECT_EQ(sheet->Table().Collect("LabelNo").Text(), "L0002") << "back to the previous line";
    sheet->Table().MoveFirst();
    ASSERT_TRUE(sheet->DeleteCurrentLine());
    EXPECT_EQ(sheet->Table().Collect("LabelNo").Text(), "L0002") << "on to the next line";
    EXPECT_EQ(sheet->LineCount(), 1);
    sheet->ClearLines();
    EXPECT_EQ(sheet->LineCount(), 0);
    EXPECT_FALSE(sheet->DeleteCurrentLine());
}

// OK: the lines are written, each label's piece lands in the size column its size has in its goods
// item's size class, a size the class lacks fills none, and equal lines fold into one.
TEST_F(LabelSheetTest, OkConvertsTheTableIntoSizeColumns) {
    Native(
        "INSERT INTO LabelWork VALUES ('K1', 'L0001', 'G001', '男士纯棉衬衫', '01', '黑色', '0', "
        "'M', 1)");
    auto sheet = OpenSheet(BillType::WareCarton);
    for (std::string label : {"L0002", "L0050", "L0003"}) sheet->TakeLabel(label, "K1");
    std::string again = "L0001";  // the host's own line is in the table already
    EXPECT_EQ(sheet->TakeLabel(again, "K1"), TakeLabelOutcome::Refused);
    Native(
        "INSERT INTO LabelWork VALUES ('K1', 'L0001', 'G001', '男士纯棉衬衫', '01', '黑色', '0', "
        "'M', 1)");
    sheet->Save();
    EXPECT_EQ(
        Rows("SELECT CartonMark, LabelNo, Size, Quantity, S1, S2, S3, S4, S5, S10 FROM LabelWork "
             "ORDER BY LabelNo"),
        (std::vector<std::string>{"K1|L0001|M|2|2|0|0|0|0|0", "K1|L0002|M|1|1|0|0|0|0|0",
                                  "K1|L0003|L|1|0|1|0|0|0|0", "K1|L0050|F|1|0|0|0|0|0|0"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM pragma_table_info('LabelWork')"),
              std::vector<std::string>{"19"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM sqlite_temp_master WHERE name LIKE '##%'"),
              std::vector<std::string>{"0"})
        << "the temporary table is dropped";
}

// The conversion's checks run before the batch: a table it cannot take gets nothing written.
TEST_F(LabelSheetTest, ATableWithoutCartonMarkTakesLabelsButOkFailsClearlyBeforeWriting) {
    Session().Db().Execute("DROP TABLE LabelWork");
    CreateWorkTable(
        "LabelNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), ColorID varchar(10), "
        "Color varchar(20), Long varchar(10), Size varchar(10), Quantity int");
    auto sheet = OpenSheet(BillType::WareCarton);
    EXPECT_FALSE(sheet->HasCartonColumn());
    std::string label = "L0001";
    ASSERT_EQ(sheet->TakeLabel(label, "K1"), TakeLabelOutcome::Taken);
    try {
        sheet->Save();
        FAIL() << "the conversion needs CartonMark";
    } catch (const LumoError& e) {
        EXPECT_NE(e.Description().find("CartonMark, LabelNo, Goods_No"), std::string::npos)
            << e.Description();
        EXPECT_NE(e.Description().find("它的列是 LabelNo, Goods_No"), std::string::npos)
            << e.Description();
        EXPECT_NE(e.Source().find("ConvertToSizeColumns"), std::string::npos) << e.Source();
    }
    EXPECT_TRUE(Rows("SELECT LabelNo, Quantity FROM LabelWork").empty());
    EXPECT_FALSE(sheet->Written());
    EXPECT_EQ(sheet->LineCount(), 1) << "the line stays in the window";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM pragma_table_info('LabelWork')"),
              std::vector<std::string>{"8"});
}

// A conversion that fails after the size columns were added and the table emptied gives back the
// table as the batch wrote it, so that nothing is lost and OK can be tried again.
TEST_F(LabelSheetTest, AConversionFailingHalfwayLeavesTheTableAsItWas) {
    Session().Db().Execute("DROP TABLE LabelWork");
    // A host table that refuses a line of more than one piece: the folded line of two cannot be
    // copied back.
    Native(std::string("CREATE TABLE LabelWork (") + LumoTest::LabelWorkColumns +
           ", CHECK (Quantity < 2))");
    for (int i = 0; i < 2; ++i)
        Native(
            "INSERT INTO LabelWork VALUES ('', 'L0001', 'G001', '男士纯棉衬衫', '01', '黑色', '0', "
            "'M', 1)");
    auto sheet = OpenSheet();
    std::string label = "L0002";
    ASSERT_EQ(sheet->TakeLabel(label, ""), TakeLabelOutcome::Taken);
    EXPECT_THROW(sheet->Save(), LumoError);
    EXPECT_EQ(Rows("SELECT LabelNo FROM LabelWork ORDER BY LabelNo"),
              (std::vector<std::string>{"L0001", "L0001", "L0002"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM pragma_table_info('LabelWork')"),
              std::vector<std::string>{"9"});
    EXPECT_FALSE(Session().Db().InTransaction());
}

TEST(GoodsLabelSqlText, StatementsAreSentCharacterForCharacter) {
    EXPECT_EQ(GoodsLabelSql::OpenWorkTable("##9A8B7C6D5E"), "SELECT * FROM ##9A8B7C6D5E");
    EXPECT_EQ(
        GoodsLabelSql::LabelRecord("L0001"),
        "SELECT B.LabelNo, B.Goods_No, G.Goods_name, B.ColorID, GC.Color, B.Long, [Size], "
        "B.Quantity "
        "FROM GoodsLabel B INNER JOIN Goods G ON B.Goods_No = G.Goods_no      INNER JOIN "
        "vGoodsColor GC "
        "ON G.Goods_no = GC.Goods_No  AND B.ColorID = GC.ColorID WHERE (B.LabelNo = 'L0001')");
    EXPECT_NE(GoodsLabelSql::LabelRecord("L'01").find("(B.LabelNo = 'L''01')"), std::string::npos);
    EXPECT_EQ(GoodsLabelSql::SizeQuantityFilter("G001", "01", "0", "M"),
              "Goods_No = 'G001' AND ColorID = '01' AND Long = '0' AND Size = 'M'");
    EXPECT_EQ(GoodsLabelSql::RemoveLabelFilter("L'01"), "LabelNo = 'L''01'");
    EXPECT_EQ(GoodsLabelSql::Conversion("##9A8B7C6D5E", "##A1B2C3D4E5", 2),
              (std::vector<std::string>{
                  "ALTER TABLE ##9A8B7C6D5E ADD  S1 int, S2 int",
                  " Update ##9A8B7C6D5E SET S1 = Quantity FROM ##9A8B7C6D5E L INNER JOIN Goods G "
                  "ON L.Goods_No = "
                  "G.Goods_no INNER JOIN DictSize S ON G.Size_class = S.Size_Class AND L.[Size] = "
                  "S.[Size] WHERE "
                  "(S.FieldName = 'S1')",
                  " Update ##9A8B7C6D5E SET S2 = Quantity FROM ##9A8B7C6D5E L INNER JOIN Goods G "
                  "ON L.Goods_No = "
                  "G.Goods_no INNER JOIN DictSize S ON G.Size_class = S.Size_Class AND L.[Size] = "
                  "S.[Size] WHERE "
                  "(S.FieldName = 'S2')",
                  "SELECT CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long, Size    "
                  " , SUM(Quantity) "
                  "AS Quantity,SUM(ISNULL(S1,0)) AS S1,SUM(ISNULL(S2,0)) AS S2 INTO ##A1B2C3D4E5 "
                  "FROM ##9A8B7C6D5E "
                  "GROUP BY CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long, Size "
                  "ORDER BY "
                  "CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long",
                  "TRUNCATE TABLE ##9A8B7C6D5E",
                  "INSERT INTO ##9A8B7C6D5E SELECT * FROM ##A1B2C3D4E5",
                  "p_DropTable '##A1B2C3D4E5'",
              }));
    EXPECT_EQ(GoodsLabelSql::Conversion("T", "##N", 4).front(),
              "ALTER TABLE T ADD  S1 int, S2 int, S3 int, S4 int");
}

}  // namespace
