// The process-size import on the demo database (ten size columns).
#include <gtest/gtest.h>

#include "ImportFixture.h"
#include "LumoBusiness63/services/SizeColumns.h"

using namespace LumoBusiness63;
using namespace LumoTest;

namespace {

// Header row: four fixed columns, the tolerance column only when asked, then size columns with odd
// numbers upper case and even lower case, so sizes=3 gives S1, s2, S3; the tests that pass with it
// need size headers matched in any case.
std::vector<std::string> Heads(bool withError, int sizes = 10) {
    std::vector<std::string> h = {"手工单号", "部位", "单位", "尺码种类"};
    if (withError) h.push_back("误差");
    for (int i = 1; i <= sizes; ++i) h.push_back((i % 2 ? "S" : "s") + std::to_string(i));
    return h;
}

// One data row in the order of Heads; the tolerance cell is left out when error is empty, so it
// must agree with the withError given to Heads. The ten size cells are always 61 to 70, whatever
// size count the header has.
std::vector<std::string> Row(const std::string& part, const std::string& unit,
                             const std::string& error, const std::string& sizeClass = "A",
                             const std::string& manual = "M-7") {
    std::vector<std::string> r = {manual, part, unit, sizeClass};
    if (!error.empty()) r.push_back(error);
    for (int i = 1; i <= 10; ++i) r.push_back(std::to_string(60 + i));
    return r;
}

class ProcSizeRun : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        rsMain = HostSet("ProcSize", "ProcSize_ID", "PS01000001");
        rsGoods = HostSet("ProcSizeGoods", "ProcSize_ID", "PS01000001");
    }
    // A fresh import is built over the same two record sets on each call; the counter gives each
    // file its own name so several runs in one test never read the same file. Refused lines go to
    // view.
    bool Run(const Table& table) {
        import =
            std::make_unique<ProcSizeImport>(ProcSizeImportRequest{.MainIDName = "ProcSize_ID",
                                                                   .GoodsIDName = "ProcSize_ID",
                                                                   .BillID = "PS01000001",
                                                                   .rsMain = rsMain,
                                                                   .rsGoods = rsGoods},
                                             GetSizeCount(1));
        return import->ImportButton(
            TabChoice(TextFile("sizes" + std::to_string(++files) + ".txt", table)), view);
    }
    std::string MainValues() {
        return rsMain->Collect("Manual_ID").Text() + " " + rsMain->Collect("Size_Class").Text();
    }

    std::shared_ptr<Recordset> rsMain, rsGoods;
    std::unique_ptr<ProcSizeImport> import;
    RecordingView view;
    int files = 0;
};

// Nine size columns and no unit: the message names the missing columns in header order, unit
// before S10, in one critical box.
TEST_F(ProcSizeRun, MissingColumnsAreListedInTheirOrder) {
    std::vector<std::string> heads = Heads(false, 9);
    heads.erase(heads.begin() + 2);  // no 单位
    EXPECT_FALSE(Run({heads}));
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "文件格式不正确!\r\n以下必备字段没有导入\r\n[单位][S10]");
    EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(ProcSizeImport::HelpText(10),
              "导入文件格式:\r\n\r\n必备字段:手工单号,部位,误差,单位,尺码种类,尺码列(S1~S10)");
}

TEST_F(ProcSizeRun, PartLinesWithAndWithoutTheToleranceColumn) {
    for (const bool withError : {true, false}) {
        ui->Clear();
        // Without the tolerance column the stored tolerance is null; units and parts not yet known
        // end up in their dictionary tables (two of each).
        EXPECT_TRUE(Run({Heads(withError), Row("领宽", "厘米", withError ? "0.5" : ""),
                         Row("袖长", "寸", withError ? "1" : "")}))
            << withError;
        EXPECT_TRUE(ui->Messages().empty());
        const std::vector<std::string> lines = Dump(*rsGoods);
        ASSERT_EQ(lines.size(), 2u);
        const std::string error = withError ? "0.5" : "<null>";
        EXPECT_EQ(lines[0], "PS01000001|领宽|" + error + "|厘米|61|62|63|64|65|66|67|68|69|70");
        EXPECT_EQ(MainValues(), "M-7 A");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DictMUnit WHERE MUnit IN ('厘米', '寸')").Text(),
                  "2");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DictPart WHERE Part IN ('领宽', '袖长')").Text(),
                  "2");
    }
}

// Parts compare ignoring case and trailing spaces. Answering No returns false and leaves the goods
// set as it was; Yes keeps the first spelling and adds the sizes, e.g. 61 + 61 = 122 up to 70 + 70
// = 140.
TEST_F(ProcSizeRun, RepeatedPartsAskFirstAndThenAddUp) {
    const Table file = {Heads(false), Row("Collar", "cm", ""), Row("COLLAR ", "cm", "")};
    const auto before = Dump(*rsGoods);
    ui->AnswerNext(MessageResult::No);
    EXPECT_FALSE(Run(file));
    EXPECT_EQ(ui->Messages().back().text, "部位不能重复,请问是否继续?");
    EXPECT_EQ(ui->Messages().back().buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui->Messages().back().title, "询问");
    EXPECT_EQ(Dump(*rsGoods), before);

    ui->AnswerNext(MessageResult::Yes);
    EXPECT_TRUE(Run(file));
    EXPECT_EQ(Dump(*rsGoods),
              std::vector<std::string>{
                  "PS01000001|Collar|<null>|cm|122|124|126|128|130|132|134|136|138|140"});
}

TEST_F(ProcSizeRun, DifferingManualNumbersOrSizeClassesStopTheImport) {
    // Both the manual number and the size class differ; each mismatch gets its own line in a
    // single message.
    EXPECT_FALSE(
        Run({Heads(false), Row("领宽", "cm", "", "A", "M-1"), Row("袖长", "cm", "", "B", "M-2")}));
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"[手工单号]数据不一致\r\n[尺码种类]数据不一致"});
}

// An unknown size class refuses each row yet Run returns true: no goods, an unchanged header, and
// one result set holding both rows with their reason.
TEST_F(ProcSizeRun, AnUnknownSizeClassRefusesEveryRowAndKeepsTheHeader) {
    const std::string mainBefore = MainValues();
    EXPECT_TRUE(Run({Heads(false), Row("领宽", "cm", "", "Z"), Row("袖长", "cm", "", "Z")}));
    EXPECT_EQ(rsGoods->RecordCount(), 0);
    EXPECT_EQ(MainValues(), mainBefore);
    ASSERT_EQ(view.results.size(), 1u);
    EXPECT_EQ(view.results[0]->RecordCount(), 2);
    view.results[0]->MoveFirst();
    EXPECT_EQ(view.results[0]->Collect("错误信息").Text(), "尺码种类[Z]不存在!");
}

TEST_F(ProcSizeRun, AFailedImportLeavesBothRecordSetsAsTheyWere) {
    // The header record set stands at its end: the import cannot write the header.
    rsMain->MoveLast();
    // MoveNext after MoveLast leaves the header set with no current record.
    rsMain->MoveNext();
    const auto goodsBefore = Dump(*rsGoods);
    EXPECT_FALSE(Run({Heads(false), Row("领宽", "cm", "")}));
    EXPECT_EQ(Dump(*rsGoods), goodsBefore);
    ASSERT_EQ(ui->Messages().size(), 1u);
    // The failure message points at the file's second line, the first data line, and the goods set
    // is left as before.
    EXPECT_NE(ui->Messages()[0].text.find("文件第2行"), std::string::npos)
        << ui->Messages()[0].text;
}

}  // namespace
