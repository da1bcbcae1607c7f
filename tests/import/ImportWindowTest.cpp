// The import windows offscreen: the dialog's controls, the file dialog, help, and whole imports
// through Business as a host starts them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "ImportFixture.h"
#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/import/frmImportData.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/widgets/WhenModal.h"

using namespace LumoBusiness63;
using namespace LumoTest;

namespace {

// Fixture for the window tests: the two import windows are registered after the base setup and
// unregistered by name before the base teardown, so each test starts and ends with them in the
// same state.
class ImportWindows : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        RegisterImportWindows();
    }
    void TearDown() override {
        EntryWindows::Unregister("frmImportData");
        EntryWindows::Unregister("frmImportProcSizeData");
        ImportTest::TearDown();
    }
};

// Each case sets a path and checks the kind the dialog derives and the controls that follow from
// it: spreadsheet extensions match in any case (.XLS and .xlsx), .dbf disables the other-info box,
// and an empty path falls back to Text.
TEST_F(ImportWindows, TheDialogShowsTheControlsOfTheFilesKind) {
    frmImportData form(OrderRequest());
    EXPECT_EQ(form.windowTitle().toStdString(), "数据导入  F2-帮助");
    struct Case {
        const char* path;
        ImportFileKind kind;
        bool formats, sheet, otherEnabled;
    };
    const std::vector<Case> cases = {
        {"/tmp/data.XLS", ImportFileKind::Spreadsheet, false, true, true},
        {"/tmp/data.xlsx", ImportFileKind::Spreadsheet, false, true, true},
        {"/tmp/data.dat", ImportFileKind::Text, true, false, true},
        {"/tmp/data.dbf", ImportFileKind::DBase, false, false, false},
        {"", ImportFileKind::Text, true, false, true},
    };
    // The form is shown first because Qt's isVisible answers false for any child of a hidden
    // window, so the visibility checks need it on screen.
    form.show();
    for (const auto& c : cases) {
        form.SetFileName(c.path);
        EXPECT_EQ(form.Kind(), c.kind) << c.path;
        EXPECT_EQ(form.Format().isVisible(), c.formats) << c.path;
        EXPECT_EQ(form.SplitChar().isVisible(), c.formats) << c.path;
        EXPECT_EQ(form.Sheet().isVisible(), c.sheet) << c.path;
        EXPECT_EQ(form.OtherInfo().isEnabled(), c.otherEnabled) << c.path;
        // Only spreadsheet kinds show the sheet box, and it is expected to hold this default name.
        if (c.sheet) {
            EXPECT_EQ(form.Sheet().text().toStdString(), "Sheet1");
        }
    }
    // Text: three formats, the first chosen; the separator only for the third, one character.
    ASSERT_EQ(form.Format().count(), 3);
    EXPECT_EQ(form.Format().itemText(2).toStdString(), "其它分隔符");
    EXPECT_EQ(form.Format().currentIndex(), 0);
    EXPECT_FALSE(form.SplitChar().isEnabled());
    form.Format().setCurrentIndex(2);
    EXPECT_TRUE(form.SplitChar().isEnabled());
    EXPECT_EQ(form.SplitChar().maxLength(), 1);
}

// The chosen path comes back with its surrounding spaces trimmed before it fills the name box; a
// cancelled dialog (nullopt) empties the box, and the empty name gives the Text kind as in the
// previous test.
TEST_F(ImportWindows, ChoosingAFileUsesTheImportFilterAndCancelLeavesTextOfNoName) {
    frmImportData form(OrderRequest());
    ui->ChooseNext(std::string("  /data/Order Lines.xlsx  "));
    form.ChooseFile();
    ASSERT_EQ(ui->FileDialogs().size(), 1u);
    EXPECT_EQ(ui->FileDialogs()[0].title, "选择文件");
    // Only the presence of the spreadsheet pattern is checked; the filter's other patterns are
    // not.
    EXPECT_NE(ui->FileDialogs()[0].filter.find("*.xls;*.xlsx"), std::string::npos);
    EXPECT_EQ(form.FileName().text().toStdString(), "/data/Order Lines.xlsx");
    EXPECT_EQ(form.Kind(), ImportFileKind::Spreadsheet);
    ui->ChooseNext(std::nullopt);
    form.ChooseFile();
    EXPECT_EQ(form.FileName().text().toStdString(), "");
    EXPECT_EQ(form.Kind(), ImportFileKind::Text);
}

// F2 on a child control of the bill dialog and F2 on the size dialog itself each add one message,
// in this order: the bill dialog's text lists the five order columns, and the size dialog's adds
// the size columns.
TEST_F(ImportWindows, F2ShowsTheHelpOfEachWindow) {
    frmImportData bill(OrderRequest());
    QTest::keyClick(&bill.FileName(), Qt::Key_F2);
    // Header and goods sets are both keyed by ProcSize_ID here, so both ID names are the same
    // column.
    frmImportProcSizeData sizes(
        ProcSizeImportRequest{.MainIDName = "ProcSize_ID",
                              .GoodsIDName = "ProcSize_ID",
                              .BillID = "PS01000001",
                              .rsMain = HostSet("ProcSize", "ProcSize_ID", "PS01000001"),
                              .rsGoods = HostSet("ProcSizeGoods", "ProcSize_ID", "PS01000001")});
    QTest::keyClick(&sizes, Qt::Key_F2);
    EXPECT_EQ(
        MessageTexts(),
        (std::vector<std::string>{
            "导入文件格式:\r\n\r\n必备字段:货号,颜色编号,内长,尺码,数量",
            "导入文件格式:\r\n\r\n必备字段:手工单号,部位,误差,单位,尺码种类,尺码列(S1~S10)"}));
    EXPECT_EQ(ui->Messages()[0].title, "提示");
}

// A 1000-line file read with the second format; each valueChanged records the bar's text and
// checks that the bar is shown and the Import button is disabled while the work runs.
TEST_F(ImportWindows, TheDialogShowsHowManyLinesAreDoneWhileItWorks) {
    Table lines = {{"货号", "颜色编号", "内长", "尺码", "数量"}};
    for (int i = 0; i < 1000; ++i) lines.push_back({"G001", "01", "0", "M", "1"});
    frmImportData form(OrderRequest());
    form.show();
    form.SetFileName(TextFile("long.txt", lines));
    form.Format().setCurrentIndex(1);
    std::vector<std::string> shown;
    QObject::connect(&form.ProgressBar(), &QProgressBar::valueChanged, [&] {
        shown.push_back(form.ProgressBar().format().toStdString());
        EXPECT_TRUE(form.ProgressBar().isVisible());
        EXPECT_FALSE(form.ImportButton().isEnabled());
    });
    form.ImportButton().click();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "1000 / 1000");
    // The last text counts done over total, 1000 / 1000; more than three updates shows progress is
    // reported during the run and not only at its end.
    EXPECT_GT(shown.size(), 3u);
    // Once the click returns the bar is hidden again.
    EXPECT_FALSE(form.ProgressBar().isVisible());
}

TEST_F(ImportWindows, ImportDataFillsTheHostsRecordSetsAndShowsRefusedLines) {
    const std::string path =
        TextFile("order lines.txt", {{"货号", "颜色编号", "内长", "尺码", "数量"},
                                     {"G001", "01", "0", "M", "3"},
                                     {"G999", "01", "0", "M", "1"}});
    auto request = OrderRequest();
    std::string caption;
    long refused = -1;
    // The handlers are registered before ImportData runs: the outer one drives the import dialog,
    // the inner one reads the window listing refused lines and closes it so the import can return.
    WhenModal<frmImportData>([&](frmImportData& form) {
        WhenModal<frmShowData>([&](frmShowData& result) {
            caption = result.Caption();
            // Rows less one leaves out the grid's title row; G999 is the one refused line.
            refused = result.Grid().Rows() - 1;
            result.ExitButton().click();
        });
        form.SetFileName(path);
        form.Format().setCurrentIndex(1);
        form.ImportButton().click();
    });
    Business business;
    EXPECT_TRUE(
        business.ImportData("A01000001", request.rsGoods, request.rsDetail, BillType::Order));
    EXPECT_EQ(caption, "数据导入错误信息");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(Dump(*request.rsGoods).size(), 1u);
    // The accepted line's ID is the bill ID followed by a three-digit line number, 001 for the
    // first.
    EXPECT_EQ(request.rsGoods->Collect("OrderGoodsID").Text(), "A01000001001");
}

// Unlike ImportData, ImportProcSizeData answers false even though the import succeeded; the dialog
// hides itself and shows no message.
TEST_F(ImportWindows, ImportProcSizeDataAnswersFalseAfterASuccessfulImport) {
    std::vector<std::string> heads = {"手工单号", "部位", "单位", "尺码种类"};
    std::vector<std::string> row = {"M-1", "胸围", "cm", "A"};
    for (int i = 1; i <= 10; ++i) {
        heads.push_back("S" + std::to_string(i));
        row.push_back(std::to_string(i));
    }
    const std::string path = TextFile("sizes.txt", {heads, row});
    auto rsMain = HostSet("ProcSize", "ProcSize_ID", "PS01000001");
    auto rsGoods = HostSet("ProcSizeGoods", "ProcSize_ID", "PS01000001");
    bool closed = false;
    WhenModal<frmImportProcSizeData>([&](frmImportProcSizeData& form) {
        form.SetFileName(path);
        form.Format().setCurrentIndex(1);
        form.ImportButton().click();
        // Read inside the handler right after the click, to see whether the import closed the
        // dialog.
        closed = !form.isVisible();
    });
    Business business;
    EXPECT_FALSE(business.ImportProcSizeData("PS01000001", rsMain, rsGoods));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(ui->Messages().empty());
    ASSERT_EQ(rsGoods->RecordCount(), 1);
    EXPECT_EQ(rsGoods->Collect("Part").Text(), "胸围");
    EXPECT_EQ(rsMain->Collect("Manual_ID").Text(), "M-1");
}

}  // namespace
