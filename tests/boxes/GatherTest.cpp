// Collector runs of the box entry window: the run, its error lines, the rewrite at OK, and bad
// files.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <fstream>

#include "BoxWindowFixture.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/services/IniFiles.h"

using namespace LumoBusiness63;
using LumoTest::RecordingBox;

namespace {

using Gather = LumoTest::BoxWindowTest;

// The ten lines of the sample run: seven boxes are taken, three refused.
constexpr const char* TenLines =
    "箱号,备注\r\n"
    "B0001,甲\r\nB0002,乙\r\nB0003,丙\r\nB0004,丁\r\nB0006,戊\r\n"
    "B0005,己\r\nB0010,庚\r\nB0041,辛\r\nB0022,壬\r\nB0024,癸\r\n";

std::vector<std::string> ErrorLines(const BoxSheet& sheet) {
    return LumoTest::AllFieldLines(*sheet.ErrorLines());
}

std::vector<std::string> WorkLines(frmBoxes& form) {
    std::vector<std::string> lines;
    auto rs = form.Sheet().Table().Clone();
    for (; !rs->Eof(); rs->MoveNext())
        lines.push_back(rs->Collect("BoxNo").Text() + "|" + rs->Collect("Goods_No").Text() + "|" +
                        rs->Collect("Goods_Name").Text() + "|" + rs->Collect("Color").Text() + "|" +
                        rs->Collect("Quantity").Text());
    return lines;
}

void Gathers(frmBoxes& form) {
    QTest::mouseClick(&form.CmdGatherData(), Qt::LeftButton);
}

TEST_F(Gather, TenLinesWithThreeRefusedAndTheRewriteAtOk) {
    const std::string path = CollectorFile(TenLines);
    const std::string original = Bytes(path);
    auto form = Open();
    ui->ChooseNext(path);
    ui->AnswerNext(MessageResult::No);
    Gathers(*form);
    EXPECT_EQ(WorkLines(*form),
              (std::vector<std::string>{
                  "B0001|G001|男士纯棉衬衫|黑色|6", "B0002|G001|男士纯棉衬衫|黑色|1",
                  "B0004|G002|女士修身T恤|黑色|2", "B0005|G004|女士雪纺连衣裙|红色|2",
                  "B0010|G001|男士纯棉衬衫|红色|2", "B0022|G010|男士休闲夹克|卡其|2",
                  "B0024|G001|男士纯棉衬衫|黑色|1"}))
        << "each box with its first recorded line only";
    EXPECT_EQ(
        ErrorLines(form->Sheet()),
        (std::vector<std::string>{"B0003||||箱号不存在!", "B0006|G001|02|1|此箱号已作废,请检查!",
                                  "B0041|G001|99|0|颜色不存在!"}));
    ASSERT_EQ(ui->Messages().size(), 1u) << "no message box for the refused lines during the run";
    EXPECT_EQ(ui->Messages()[0].text, "有部分数据未导入到系统,是否查看错误信息?");
    EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Question);
    EXPECT_EQ(ui->Messages()[0].title, "条形码");
    EXPECT_FALSE(form->Sheet().Work().gathering);
    EXPECT_FALSE(form->PB().isVisible());
    EXPECT_EQ(Text(form->lblBoxCount()), "0")
        << "the run leaves the shown counts to later refreshes";
    EXPECT_EQ(ReadIni("DBQ", "ODBC", app.File("Text.DSN")), ToLowerAscii(app.Path().string() + "/"))
        << "the folder as the path's lower-cased form without the file name";

    form->CmdOK().click();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"7"});
    EXPECT_EQ(
        Bytes(path),
        ToCodePage("箱号,备注\r\n\"B0003\", \"丙\"\r\n\"B0006\", \"戊\"\r\n\"B0041\", \"辛\"\r\n"));
    EXPECT_EQ(Bytes(path + ".txt"), original);
}

TEST_F(Gather, CancelAfterARunLeavesTheFile) {
    const std::string path = CollectorFile(TenLines);
    const std::string original = Bytes(path);
    auto form = Open();
    ui->ChooseNext(path);
    ui->AnswerNext(MessageResult::No);
    Gathers(*form);
    form->CmdCancel().click();
    EXPECT_EQ(Bytes(path), original);
    EXPECT_FALSE(std::filesystem::exists(path + ".txt"));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"0"});
}

TEST_F(Gather, TheErrorLinesAreShownOnYes) {
    auto form = Open();
    ui->ChooseNext(CollectorFile("箱号\r\nB9999\r\n"));
    ui->AnswerNext(MessageResult::Yes);
    std::string caption;
    long shownLines = -1;
    WhenModal<frmShowData>([&](frmShowData& shown) {
        caption = shown.Caption();
        shownLines = shown.Grid().Rows() - 1;
        shown.ExitButton().click();
    });
    Gathers(*form);
    EXPECT_EQ(caption, "数据采集错误信息");
    EXPECT_EQ(shownLines, 1);
}

TEST_F(Gather, BoxesAlreadyTakenOrTwiceInTheFileAreRefusedSilently) {
    WriteSettings("[BarCode]\r\nPlaySound1=1\r\nSoundFile1=/sounds/error.wav\r\n");
    auto form = Open();
    Scan(*form, "B0001");
    ui->ChooseNext(CollectorFile("箱号\r\nb0001\r\nB0002\r\nB0002 \r\nb0002\r\n"));
    ui->AnswerNext(MessageResult::No);
    Gathers(*form);
    EXPECT_EQ(ErrorLines(form->Sheet()),
              (std::vector<std::string>{"b0001|G001|01|0|箱号已存在,请检查!",
                                        "B0002|G001|01|0|箱号已存在,请检查!",
                                        "b0002|G001|01|0|箱号已存在,请检查!"}));
    EXPECT_EQ(WorkLines(*form).size(), 4u) << "B0001 keyed (3 lines), B0002 once";
    EXPECT_TRUE(ui->Sounds().empty());
}

TEST_F(Gather, TheHostsMessageRefusesALineAndItsCancelSkipsTheGoodsTests) {
    auto box = std::make_shared<RecordingBox>();
    box->messageForGoods = "G004";
    Session().boxCallback = box;
    auto form = Open();
    ui->ChooseNext(CollectorFile("箱号\r\nB0001\r\nB0005\r\nB0040 \r\n"));
    ui->AnswerNext(MessageResult::No);
    Gathers(*form);
    EXPECT_EQ(ErrorLines(form->Sheet()), (std::vector<std::string>{"B0005|G004|03|0|主机拒收G004",
                                                                   "B0040|G999|01|0|货号不存在!"}));
    ASSERT_EQ(box->before.size(), 3u);
    EXPECT_EQ(box->before[0].quantity, 1) << "1 before any box was taken";
    EXPECT_EQ(box->before[1].quantity, 6 + 1) << "the pieces of the box taken last, plus 1";
    EXPECT_EQ(box->before[2].box, "B0040") << "the trimmed box number";
    EXPECT_TRUE(box->before[0].gathering);
    EXPECT_TRUE(box->after.empty()) << "a run asks for no prices";

    box->cancelOnly = true;
    box->messageForGoods.clear();
    Scan(*form, "B0001", /*shift=*/true);
    ui->ChooseNext(CollectorFile("箱号\r\nB0040\r\nB0001\r\n"));
    ui->AnswerNext(MessageResult::No);
    Gathers(*form);
    EXPECT_TRUE(ErrorLines(form->Sheet()).empty());
    EXPECT_EQ(WorkLines(*form).back(), "B0001|G001|男士纯棉衬衫|黑色|6");
    EXPECT_EQ(WorkLines(*form).at(0), "B0040|G999|||1") << "taken without the goods tests";
}

struct BadFile {
    const char* name;
    std::string text;  // "" with chooseNothing: the dialog is cancelled
    bool chooseNothing;
    const char* message;
};

class GatherBadFiles : public Gather, public ::testing::WithParamInterface<BadFile> {};

TEST_P(GatherBadFiles, AreRefusedBeforeAnythingChanges) {
    const BadFile& c = GetParam();
    auto form = Open();
    ui->ChooseNext(c.chooseNothing ? std::nullopt
                                   : std::optional<std::string>(CollectorFile(c.text)));
    Gathers(*form);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, c.message);
    EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(ui->Messages()[0].title, "数据采集");
    EXPECT_TRUE(WorkLines(*form).empty());
    EXPECT_EQ(form->Sheet().CollectedLines(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GatherBadFiles,
    ::testing::Values(BadFile{"DialogCancelled", "", true, "数据采集文件格式不正确!"},
                      BadFile{"NoBoxColumn", "货号\r\nB0001\r\n", false, "数据采集文件格式不正确!"},
                      BadFile{"EmptyFile", "", false, "数据采集文件格式不正确!"},
                      BadFile{"UnbalancedQuote", "箱号\r\nB0001\r\n\"B0002\r\n", false,
                              "数据采集文件格式不正确!\r\n第3行的双引号不成对"},
                      BadFile{"RaggedLine", "箱号,备注\r\nB0001,a,b\r\n", false,
                              "数据采集文件格式不正确!\r\n第2行的值比标题行多"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that could not be read must not become the file OK rewrites: the earlier run's file
// is rewritten with its own lines, and the refused one stays as it is.
TEST_F(Gather, ARefusedFileDoesNotReplaceTheFileOfTheEarlierRun) {
    const std::string first = CollectorFile("箱号\r\nB0001\r\nB9999\r\n", "first.txt");
    const std::string second = CollectorFile("货号\r\nG001\r\n", "second.txt");
    auto form = Open();
    ui->ChooseNext(first);
    ui->AnswerNext(MessageResult::No);
    Gathers(*form);
    ui->ChooseNext(second);
    Gathers(*form);
    form->CmdOK().click();
    EXPECT_EQ(Bytes(first), ToCodePage("箱号\r\n\"B9999\"\r\n"));
    EXPECT_EQ(Bytes(second), ToCodePage("货号\r\nG001\r\n"));
}

TEST_F(Gather, AFailingRunKeepsWhatItTookAndReports) {
    auto box = std::make_shared<RecordingBox>();
    Session().boxCallback = box;
    auto form = Open();
    ui->ChooseNext(CollectorFile("箱号\r\nB0001\r\nB0002\r\n"));
    // The host's callback fails on the second line.
    auto failing = std::make_shared<RecordingBox>();
    failing->onBefore = [](const std::string& b) {
        if (b == "B0002") throw LumoError(5, "host failed");
    };
    Session().boxCallback = failing;
    Gathers(*form);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.substr(0, ui->Messages()[0].text.find('\r')),
              "数据采集出错,请重试!");
    EXPECT_EQ(ui->Messages()[0].title, "错误");
    EXPECT_EQ(WorkLines(*form).size(), 1u);
    EXPECT_FALSE(form->Sheet().Work().gathering);
    EXPECT_FALSE(form->PB().isVisible());
    form->CmdOK().click();
    EXPECT_EQ(Bytes(app.File("Box.txt")), ToCodePage("箱号\r\n\"B0002\"\r\n"))
        << "the taken line is marked";
}

// The run's look-ups read the database as other workstations have written it: a box added after
// the window opened (and after an earlier run) is taken.
TEST_F(Gather, TakesABoxAnotherWorkstationAddedBeforeTheRun) {
    auto form = Open();
    ui->ChooseNext(CollectorFile("箱号\r\nB0002\r\n"));
    Gathers(*form);
    Native(
        "INSERT INTO Boxes (BoxNo, BoxStatus, Flag, Supply_No, Warehouse_No, Customer_ID) "
        "SELECT 'B0100', BoxStatus, Flag, Supply_No, Warehouse_No, Customer_ID FROM Boxes "
        "WHERE BoxNo = 'B0001'; "
        "CREATE TEMP TABLE Copied AS SELECT * FROM BoxDetail WHERE BoxNo = 'B0001'; "
        "UPDATE Copied SET BoxNo = 'B0100'; INSERT INTO BoxDetail SELECT * FROM Copied;");
    ui->ChooseNext(CollectorFile("箱号\r\nB0100\r\n", "Box2.txt"));
    Gathers(*form);
    EXPECT_TRUE(ErrorLines(form->Sheet()).empty());
    EXPECT_EQ(WorkLines(*form).back(), "B0100|G001|男士纯棉衬衫|黑色|6");
}

// The host's callback may write through the session's connection in a transaction of its own,
// and what another workstation writes meanwhile counts for the line's goods tests: B0041's
// colour 99 is added by the callback of that very line.
TEST_F(Gather, TheHostsCallbackWritesAndAWriteMeanwhileCountsForTheLine) {
    Session().Db().Execute("CREATE TABLE HostLog (BoxNo varchar(20))");
    auto box = std::make_shared<RecordingBox>();
    box->onBefore = [workstation = native.get()](const std::string& b) {
        Connection& db = Session().Db();
        db.BeginTrans();
        db.Execute("INSERT INTO HostLog (BoxNo) VALUES ('" + b + "')");
        db.CommitTrans();
        if (b == "B0041")
            workstation->Execute(
                "INSERT INTO GoodsColor (Goods_No, ColorID) VALUES ('G001', '99')");
    };
    Session().boxCallback = box;
    auto form = Open();
    ui->ChooseNext(CollectorFile("箱号\r\nB0001\r\nB0041\r\nB0002\r\n"));
    Gathers(*form);
    EXPECT_TRUE(ui->Messages().empty()) << ui->Messages().at(0).text;
    EXPECT_TRUE(ErrorLines(form->Sheet()).empty());
    EXPECT_EQ(WorkLines(*form).size(), 3u);
    EXPECT_EQ(Rows("SELECT BoxNo FROM HostLog ORDER BY BoxNo"),
              (std::vector<std::string>{"B0001", "B0002", "B0041"}))
        << "the callback's writes are there for other workstations";
}

// A run that fails in the middle of a line's look-ups (another workstation renamed a table the
// goods tests read) leaves the session's connection free: it sees other workstations' writes
// and can begin a transaction of its own.
TEST_F(Gather, ARunThatFailsHalfWayLeavesTheConnectionFree) {
    auto box = std::make_shared<RecordingBox>();
    box->onBefore = [workstation = native.get()](const std::string&) {
        workstation->Execute("ALTER TABLE GoodsLong RENAME TO GoodsLongGone");
    };
    Session().boxCallback = box;
    auto form = Open();
    ui->ChooseNext(CollectorFile("箱号\r\nB0001\r\nB0002\r\n"));
    Gathers(*form);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.substr(0, ui->Messages()[0].text.find('\r')),
              "数据采集出错,请重试!");
    EXPECT_EQ(box->before.size(), 1u);
    EXPECT_TRUE(WorkLines(*form).empty());

    Native("UPDATE Boxes SET Remark = 'moved' WHERE BoxNo = 'B0002'");
    Connection& db = Session().Db();
    EXPECT_FALSE(db.InTransaction());
    auto remark = db.Execute("SELECT Remark FROM Boxes WHERE BoxNo = 'B0002'");
    EXPECT_EQ(remark->Collect("Remark").Text(), "moved");
    db.BeginTrans();
    db.Execute("UPDATE Boxes SET Remark = 'back' WHERE BoxNo = 'B0002'");
    db.CommitTrans();
    EXPECT_EQ(Rows("SELECT Remark FROM Boxes WHERE BoxNo = 'B0002'"),
              std::vector<std::string>{"back"});
}

// A run reads the size count once; a size dictionary changed between two runs of one window is
// seen by the second. B0005 holds a piece each in S2 and S3, B0001's first line 2, 3 and 1 pieces
// in S1 to S3.
TEST_F(Gather, ASizeDictionaryChangedBetweenRunsIsSeenByTheNextRun) {
    auto form = Open();
    ui->ChooseNext(CollectorFile("箱号\r\nB0005\r\n"));
    Gathers(*form);
    Session().Db().Execute("UPDATE DictSize SET Posted = 0 WHERE FieldName NOT IN ('S1', 'S2')");
    ui->ChooseNext(CollectorFile("箱号\r\nB0001\r\n", "Box2.txt"));
    Gathers(*form);
    EXPECT_TRUE(ErrorLines(form->Sheet()).empty());
    EXPECT_EQ(WorkLines(*form), (std::vector<std::string>{"B0005|G004|女士雪纺连衣裙|红色|2",
                                                          "B0001|G001|男士纯棉衬衫|黑色|5"}));
    auto lines = form->Sheet().Table().Clone();
    lines->MoveLast();
    EXPECT_EQ(lines->Collect("S2"), Value(3));
    EXPECT_TRUE(lines->Collect("S3").IsNull()) << "a size column past the new count is not copied";
}

// A gathered box that fails between adding its line and saving it (a work table without Color)
// must not leave the half-filled line for OK to write.
TEST_F(Gather, AGatheredBoxThatFailsHalfWayLeavesNoPendingLine) {
    Session().Db().Execute("DROP TABLE BoxWork");
    Session().Db().Execute(
        "CREATE TABLE BoxWork (BoxNo varchar(20), Goods_No varchar(20), Goods_Name varchar(50), "
        "ColorID varchar(10), Long varchar(10), S1 int, S2 int, S3 int, S4 int, S5 int, S6 int, "
        "S7 int, S8 int, S9 int, S10 int, Quantity int)");
    auto form = Open();
    ui->ChooseNext(CollectorFile("箱号\r\nB0001\r\n"));
    Gathers(*form);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.substr(0, ui->Messages()[0].text.find('\r')),
              "数据采集出错,请重试!");
    EXPECT_EQ(form->Sheet().Table().RecordCount(), 0);
    form->CmdOK().click();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"0"});
}

// A click on OK that reaches the window while the run still takes lines must not close it under
// the run: it is refused with a message, the run completes, and a later OK saves.
TEST_F(Gather, OkDuringTheRunIsRefusedAndTheRunCompletes) {
    const std::string path = CollectorFile(TenLines);
    auto form = Open();
    ui->ChooseNext(path);
    ui->AnswerNext(MessageResult::OK);  // the refusal
    ui->AnswerNext(MessageResult::No);  // do not show the error lines
    // Delivered with the window's messages processed as the run begins.
    QTimer::singleShot(0, form.get(),
                       [&form] { QTest::mouseClick(&form->CmdOK(), Qt::LeftButton); });
    Gathers(*form);
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[0].text, "数据采集尚未结束,请稍候!");
    EXPECT_EQ(ui->Messages()[0].title, "数据采集");
    EXPECT_EQ(ui->Messages()[1].text, "有部分数据未导入到系统,是否查看错误信息?");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(WorkLines(*form).size(), 7u);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"0"});
    form->CmdOK().click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"7"});
}

// A collector file that has gone since the run must not make every OK fail: the refused lines go
// into a new file of the same name.
TEST_F(Gather, OkWritesANewCollectorFileWhenTheOldOneHasGone) {
    const std::string path = CollectorFile(TenLines);
    auto form = Open();
    ui->ChooseNext(path);
    ui->AnswerNext(MessageResult::No);
    Gathers(*form);
    std::filesystem::remove(path);
    form->CmdOK().click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Session().operatorCancel);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"7"});
    EXPECT_EQ(
        Bytes(path),
        ToCodePage("箱号,备注\r\n\"B0003\", \"丙\"\r\n\"B0006\", \"戊\"\r\n\"B0041\", \"辛\"\r\n"));
    EXPECT_FALSE(std::filesystem::exists(path + ".txt"));
}

// When the collector file cannot be rewritten (its folder has gone), OK fails before it writes
// anything, so that a Cancel after it says "cancelled" of a table that holds nothing.
TEST_F(Gather, AnOkThatCannotRewriteTheFileWritesNothing) {
    const std::filesystem::path stick = app.Path() / "stick";
    std::filesystem::create_directories(stick);
    const std::string path = (stick / "Box.txt").string();
    std::ofstream(path, std::ios::binary) << ToCodePage(TenLines);
    auto form = Open();
    ui->ChooseNext(path);
    ui->AnswerNext(MessageResult::No);
    Gathers(*form);
    std::filesystem::remove_all(stick);
    form->CmdOK().click();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[1].text.substr(0, ui->Messages()[1].text.find('\r')),
              "确定失败,请重试!");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM BoxWork"), std::vector<std::string>{"0"});
    form->CmdCancel().click();
    EXPECT_TRUE(Session().operatorCancel);
}

}  // namespace
