// Collector runs of the goods-label window: what a run takes and lists, where it differs from the
// box run, and bad files.
#include <gtest/gtest.h>

#include <filesystem>

#include "LabelWindowFixture.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/services/IniFiles.h"

using namespace LumoBusiness63;
using LumoTest::RecordingLabel;

namespace {

using LabelGather = LumoTest::LabelWindowTest;

std::vector<std::string> ErrorLines(const LabelSheet& sheet) {
    return LumoTest::AllFieldLines(*sheet.ErrorLines());
}

void Gathers(frmGoodsLabel& form) {
    QTest::mouseClick(&form.CmdGatherData(), Qt::LeftButton);
}

// A shop return of eight collected labels: the own shop's label and one the operator lets in are
// taken; the other shop's label the operator turns away is neither taken nor listed; the rest is
// listed with its reason.
TEST_F(LabelGather, AShopReturnRun) {
    AllowSpanShopReturn();
    auto callback = std::make_shared<RecordingLabel>();
    callback->refuseGoods = "G004";  // Cancel has no effect in a run
    Session().goodsLabelCallback = callback;
    const std::string path = CollectorFile(
        "时间,标签\r\n"
        "08:01,L0021\r\n08:02, l9999\r\n08:03,L0001\r\n08:04,L0022\r\n08:05,L0099\r\n"
        "08:06,L0051\r\n08:07,L0021\r\n08:08,L0022\r\n");
    const std::string original = Bytes(path);
    auto form = Open(BillType::WareShouReturn);
    callback->workTable = form->Sheet().TablePtr();
    ui->ChooseNext(path);
    ui->AnswerNext(MessageResult::No);   // L0022, first time
    ui->AnswerNext(MessageResult::Yes);  // L0022, second time
    ui->AnswerNext(MessageResult::No);   // do not show the error lines
    Gathers(*form);

    EXPECT_EQ(Lines(form->Sheet().Table(),
                    {"CartonMark", "LabelNo", "Goods_Name", "Color", "Size", "Quantity"}),
              (std::vector<std::string>{"|L0021|女士雪纺连衣裙|红色|M|1",
                                        "|L0022|女士雪纺连衣裙|粉红|L|1"}));
    EXPECT_TRUE(form->Sheet().Table().Collect("CartonMark").IsNull()) << "CartonMark is not set";
    EXPECT_EQ(form->Sheet().Table().AbsolutePosition(), 1) << "the table ends on its first line";
    EXPECT_EQ(ErrorLines(form->Sheet()),
              (std::vector<std::string>{
                  "l9999|||||标签不存在!", "L0001|G001|01|0|M|该货品标签状态不为“出货”,请重输！",
                  "L0099|G001|01|0|M|此货品标签已作废,请检查!", "L0051|||||标签不存在!",
                  "L0021|G004|03|0|M|货品标签已存在,请检查!"}));
    EXPECT_EQ(Lines(*form->Sheet().CollectedLines(), {"标签", "Tag"}),
              (std::vector<std::string>{"L0021|1", "l9999|0", "L0001|0", "L0022|0", "L0099|0",
                                        "L0051|0", "L0021|0", "L0022|1"}));
    ASSERT_EQ(callback->calls.size(), 2u);
    for (const auto& call : callback->calls) {
        EXPECT_EQ(call.quantity, 1);
        EXPECT_TRUE(call.onCollectedLines);
    }
    EXPECT_EQ(
        callback->calls[1].label + "/" + callback->calls[1].goods + "/" + callback->calls[1].size,
        "L0022/G004/L");
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"该货品标签状态不为不属于客户[C001],是否继续?",
                                        "该货品标签状态不为不属于客户[C001],是否继续?",
                                        "有部分数据未导入到系统,是否查看错误信息?"}))
        << "the shop question is asked during the run; the refusals are not shown";
    EXPECT_EQ(Text(form->lblPieceCount()), "0") << "the run does not refresh the line count";
    EXPECT_FALSE(form->Sheet().Gathering());
    EXPECT_FALSE(form->PB().isVisible());
    EXPECT_EQ(ReadIni("DBQ", "ODBC", app.File("Text.DSN")),
              ToLowerAscii(app.Path().string() + "/"));

    form->CmdOK().click();
    EXPECT_EQ(Rows("SELECT LabelNo, Quantity, S1, S2, S3 FROM LabelWork ORDER BY LabelNo"),
              (std::vector<std::string>{"L0021|1|0|0|1", "L0022|1|0|0|0"}));
    EXPECT_EQ(Bytes(path), original) << "the collector file is never rewritten";
    EXPECT_FALSE(std::filesystem::exists(path + ".txt"));
}

TEST_F(LabelGather, TheErrorLinesCanBeShown) {
    auto form = Open();
    ui->ChooseNext(CollectorFile("标签\r\nL9999\r\n"));
    ui->AnswerNext(MessageResult::Yes);
    std::string caption;
    std::vector<std::string> titles;
    WhenModal<frmShowData>([&](frmShowData& shown) {
        caption = shown.Caption();
        for (int col = 0; col < shown.Grid().Cols(); ++col)
            titles.push_back(shown.Grid().TextMatrix(0, col));
        shown.ExitButton().click();
    });
    Gathers(*form);
    EXPECT_EQ(caption, "数据采集错误信息");
    ASSERT_FALSE(titles.empty());
    titles.erase(titles.begin());  // the row-number column
    EXPECT_EQ(titles,
              (std::vector<std::string>{"标签", "货号", "颜色编号", "内长", "尺码", "错误信息"}));
}

TEST_F(LabelGather, FilesThatCannotBeTakenChangeNothing) {
    const struct {
        const char* name;
        const char* content;
        const char* message;
    } files[] = {
        {"Box.txt", "箱号\r\nB0001\r\n", "数据采集文件格式不正确!"},
        {"Quotes.txt", "标签,备注\r\nL0001,a\r\n\"L0002,b\r\n",
         "数据采集文件格式不正确!\r\n第3行的双引号不成对"},
        {"Wide.txt", "标签\r\nL0001,x\r\n", "数据采集文件格式不正确!\r\n第2行的值比标题行多"},
    };
    auto form = Open();
    Scan(*form, "L0010");
    for (const auto& f : files) {
        ui->Clear();
        ui->ChooseNext(CollectorFile(f.content, f.name));
        Gathers(*form);
        ASSERT_EQ(ui->Messages().size(), 1u) << f.name;
        EXPECT_EQ(ui->Messages()[0].text, f.message);
        EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Critical);
        EXPECT_EQ(ui->Messages()[0].title, "数据采集");
        EXPECT_EQ(LabelNumbers(*form), std::vector<std::string>{"L0010"}) << f.name;
    }
    ui->Clear();
    Gathers(*form);  // the file dialog cancelled
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"数据采集文件格式不正确!"});
    EXPECT_FALSE(form->Sheet().Gathering());
}

// A run that fails on its way keeps what it took and clears the gathering flag.
TEST_F(LabelGather, AFailingRunShowsItsErrorBox) {
    auto form = Open();
    ui->ChooseNext(CollectorFile("标签\r\nL0001\r\nL0002\r\n"));
    // The second label's look-up fails: the label register is gone once the first line is in.
    struct RenamesTheRegister : IGoodsLabel {
        std::function<void()> act;
        Value BeforeReadGoodsLabel(const std::shared_ptr<Recordset>&, const std::string&,
                                   const std::string&, const std::string&, const std::string&,
                                   const std::string&, std::int32_t, bool&) override {
            act();
            return {};
        }
    };
    auto callback = std::make_shared<RenamesTheRegister>();
    callback->act = [this] { Native("ALTER TABLE GoodsLabel RENAME TO GoodsLabelGone"); };
    Session().goodsLabelCallback = callback;
    Gathers(*form);
    EXPECT_EQ(LabelNumbers(*form), std::vector<std::string>{"L0001"});
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.substr(0, ui->Messages()[0].text.find('\r')),
              "数据采集出错,请重试!");
    EXPECT_EQ(ui->Messages()[0].title, "错误");
    EXPECT_FALSE(form->Sheet().Gathering());
    EXPECT_FALSE(form->PB().isVisible());
}

// The run ends on the work table's first line: the grid must highlight it, or Delete removes
// a line other than the highlighted one.
TEST_F(LabelGather, AfterARunTheHighlightedLineIsTheOneDeleted) {
    auto form = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Scan(*form, "L0001");
    ui->ChooseNext(CollectorFile("标签\r\nL0002\r\nL0010\r\n"));
    Gathers(*form);
    FlexGrid& grid = form->fg1();
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(form->Sheet().Table().CurrentIndex(), 0);
    EXPECT_EQ(grid.Row(), 1);
    QTest::mouseClick(&form->CmdDelete(), Qt::LeftButton);
    EXPECT_EQ(LabelNumbers(*form), (std::vector<std::string>{"L0002", "L0010"}));
    EXPECT_EQ(grid.Row() - 1, form->Sheet().Table().CurrentIndex());
}

}  // namespace
