// The spreadsheet export, checked by reading the written .xlsx package back.
#include <gtest/gtest.h>

#include <set>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/resultview/clsExcel.h"
#include "TestSets.h"
#include "XlsxReader.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;
using LumoTest::MakeSet;
using LumoTest::XlsxBook;

namespace {

// Every test gets a fresh fixture, so the temporary folder, the surroundings and the file counter
// start anew; the surroundings collect the message boxes and shown workbooks that the tests read
// through Ui().Messages() and Shown().
class ExcelExport : public ::testing::Test {
  protected:
    // Exports as the result window does (start row 3, caption shown, sheet 1) into a saved file.
    std::string SaveExport(const std::shared_ptr<Recordset>& data, const std::string& caption,
                           const std::shared_ptr<Recordset>& title = nullptr) {
        // The counter gives each call a new file name, so a loop over cases never reads back the
        // workbook of an earlier case.
        const std::string path = dir.File("export" + std::to_string(++files) + ".xlsx");
        clsExcel excel;
        excel.IsSave(true);
        excel.SaveFileName(path);
        // With start row 3 the caption goes to row 1 and row 2 stays empty. The field names or
        // title rows begin in row 3, so with one heading row the first record lands in row 4.
        excel.ExportExcel(data, title, caption, 0, 3, true, 1);
        return path;
    }

    // Copying into a set makes the comparison ignore the order in which the package lists its
    // merged areas.
    std::set<std::string> Merges(const LumoTest::XlsxSheet& sheet) {
        return {sheet.Merges().begin(), sheet.Merges().end()};
    }

    LumoTest::TempDir dir;
    LumoTest::ExportSurroundings around;
    int files = 0;
};

// The first record has a long text reason. The second has a zero quantity and price and a null
// reason, so one export covers strings, numbers, dates, zeros and an empty cell.
std::shared_ptr<Recordset> ErrorLines() {
    return MakeSet(
        {{"Goods_No"},
         {"Qty", DataType::Integer},
         {"Price", DataType::Double},
         {"Reason"},
         {"Made", DataType::Date}},
        {{"G001", 5, 12.5, "货品编号不存在于货品资料中", DateTime::FromParts(2024, 3, 1)},
         {"G002", 0, 0.0, Value::Null(), DateTime::FromParts(2024, 3, 2)}});
}

TEST_F(ExcelExport, ResultWindowSheetHasCaptionFieldNamesDataAndBlueBorders) {
    const XlsxBook book(SaveExport(ErrorLines(), "数据导入错误信息"));
    ASSERT_TRUE(around.Ui().Messages().empty());
    EXPECT_EQ(book.SheetNames(),
              (std::vector<std::string>{"数据导入错误信息", "Sheet2", "Sheet3"}));
    // The caption names the first sheet, the other two sheets keep their default names, and the
    // first sheet is left active.
    EXPECT_EQ(book.ActiveSheet(), 1);
    const LumoTest::XlsxSheet& sheet = book.Sheet(1);

    // Row 1: the caption merged over the five columns, 楷体 24 pt, centred, the row tall enough.
    EXPECT_EQ(Merges(sheet), std::set<std::string>{"A1:E1"});
    EXPECT_EQ(sheet.Text(1, 1), "数据导入错误信息");
    EXPECT_EQ(sheet.StyleAt(1, 1).fontName, "楷体");
    EXPECT_EQ(sheet.StyleAt(1, 1).fontSize, 24);
    EXPECT_EQ(sheet.StyleAt(1, 1).horizontal, "center");
    // value_or(0) makes a row with no stored height fail the check instead of passing unnoticed.
    EXPECT_GT(sheet.RowHeight(1).value_or(0), 24);
    EXPECT_TRUE(sheet.StyleAt(1, 1).HasNoBorder());

    // Row 2 empty; row 3 the field names, bordered and centred like every row above the data.
    for (long c = 1; c <= 5; ++c) EXPECT_FALSE(sheet.Cell(2, c)) << c;
    const std::vector<std::string> names{"Goods_No", "Qty", "Price", "Reason", "Made"};
    for (long c = 1; c <= 5; ++c) {
        EXPECT_EQ(sheet.Text(3, c), names[c - 1]);
        EXPECT_TRUE(sheet.StyleAt(3, c).HasBlueBoxBorder()) << c;
        EXPECT_EQ(sheet.StyleAt(3, c).horizontal, "center");
        EXPECT_EQ(sheet.StyleAt(3, c).vertical, "center");
    }
    EXPECT_EQ(sheet.RowStyle(2)->horizontal, "center");

    // The data as typed values, every cell bordered, a null cell too; nothing below or beside.
    EXPECT_EQ(sheet.Cell(4, 1)->type, "s");
    EXPECT_EQ(sheet.Text(4, 4), "货品编号不存在于货品资料中");
    EXPECT_EQ(sheet.Cell(4, 2)->type, "");
    EXPECT_EQ(sheet.Text(4, 2), "5");
    EXPECT_EQ(sheet.Text(4, 3), "12.5");
    // The zero is stored as a value; it looks blank only because the sheet hides zeros, as checked
    // at the end.
    EXPECT_EQ(sheet.Text(5, 2), "0");
    EXPECT_EQ(sheet.Text(5, 5), "45353");  // 2024-03-02 as a date serial, shown as a date
    // Format id 0 is the general format, so only a non-zero id makes the serial display as a date.
    EXPECT_NE(sheet.StyleAt(5, 5).numberFormatId, 0);
    // The null reason writes no text, but the loop below still expects its cell to be bordered.
    EXPECT_EQ(sheet.Text(5, 4), "");
    for (long r = 4; r <= 5; ++r)
        for (long c = 1; c <= 5; ++c) EXPECT_TRUE(sheet.StyleAt(r, c).HasBlueBoxBorder()) << r << c;
    EXPECT_EQ(sheet.StyleAt(4, 1).horizontal, "");
    EXPECT_EQ(sheet.LastRow(), 5);
    EXPECT_TRUE(sheet.StyleAt(4, 6).HasNoBorder());
    EXPECT_FALSE(sheet.ShowsZeros());

    // Columns fit their cells; the merged caption does not widen column A.
    for (long c = 1; c <= 5; ++c) EXPECT_TRUE(sheet.ColumnWidth(c)) << c;
    // The long reason in column D must be more than twice as wide as quantity column B, so widths
    // follow the contents.
    EXPECT_GT(*sheet.ColumnWidth(4), 2 * *sheet.ColumnWidth(2));
    // Column A holds only short goods numbers, so the upper bound shows that the caption merged
    // over A1:E1 was not counted in its width.
    EXPECT_LT(*sheet.ColumnWidth(1), 12);
    EXPECT_GE(*sheet.ColumnWidth(1), 9);
}

TEST_F(ExcelExport, CaptionNamesTheSheetOnlyWhenTheNameRuleAcceptsIt) {
    // The rule accepts at most 30 characters. Thirty pass and one more falls back to Sheet1, and
    // thirty wide characters, 90 bytes in UTF-8, still pass.
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    std::string thirtyWide;
    for (int i = 0; i < 30; ++i) thirtyWide += "货";
    const struct {
        std::string caption;
        std::string sheetName;
    } cases[] = {
        {thirty, thirty},
        {thirty + "5", "Sheet1"},
        {thirtyWide, thirtyWide},  // characters count, not bytes
        {"  库存对比  ", "库存对比"},
        {"a/b", "Sheet1"},
        {"a?b", "Sheet1"},
        {"a*b", "Sheet1"},
        {"a[b", "Sheet1"},
        {"a]b", "Sheet1"},
    };
    auto data = MakeSet({{"Goods_No"}}, {{"G1"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // The expected rule result comes from the table: a case expects acceptance exactly when
        // its sheet name is not the default Sheet1.
        EXPECT_EQ(clsExcel::CheckSheetName(TrimBlanks(c.caption)), c.sheetName != "Sheet1");
        const XlsxBook book(SaveExport(data, c.caption));
        // For the blank-padded caption only the sheet name is trimmed; the title cell below keeps
        // the blanks.
        EXPECT_EQ(book.SheetNames().front(), c.sheetName);
        EXPECT_EQ(book.Sheet(1).Text(1, 1), c.caption);
    }
    EXPECT_TRUE(around.Ui().Messages().empty());
}

// Names the workbook itself refuses are treated like names the rule refuses: the export goes on
// with the default sheet name and the caption as title, without an error box.
TEST_F(ExcelExport, ACaptionTheWorkbookRefusesAsSheetNameKeepsTheDefaultName) {
    auto data = MakeSet({{"Goods_No"}}, {{"G1"}});
    // The cases are blank captions, a colon, a backslash, and apostrophes at the start or end of
    // the name. The last two clash with the other sheets' names once trimmed, one of them
    // differing only in case.
    for (const std::string caption :
         {"", "   ", "a:b", "a\\b", "'quoted'", "it's'", "Sheet2", " sheet3 "}) {
        SCOPED_TRACE(caption);
        const XlsxBook book(SaveExport(data, caption));
        EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
        // (The reader drops a text of blanks only.)
        EXPECT_EQ(book.Sheet(1).Text(1, 1), TrimBlanks(caption).empty() ? "" : caption);
        EXPECT_EQ(book.Sheet(1).Text(4, 1), "G1");
    }
    EXPECT_TRUE(around.Ui().Messages().empty());
}

TEST_F(ExcelExport, EmptyRecordsetStillGivesCaptionFieldNamesAndTitleBorder) {
    const XlsxBook book(SaveExport(MakeSet({{"Goods_No"}, {"Reason"}}, {}), "数据采集错误信息"));
    const LumoTest::XlsxSheet& sheet = book.Sheet(1);
    EXPECT_EQ(sheet.Text(1, 1), "数据采集错误信息");
    EXPECT_TRUE(sheet.HasMerge("A1:B1"));
    EXPECT_EQ(sheet.Text(3, 1), "Goods_No");
    EXPECT_EQ(sheet.Text(3, 2), "Reason");
    EXPECT_TRUE(sheet.StyleAt(3, 2).HasBlueBoxBorder());
    EXPECT_EQ(sheet.LastRow(), 3);
}

// Title rows replace the field-name row. Equal neighbours in a row merge, and equal cells below
// join them. In the second case the pair in row 3 gives B3:C3, the codes and totals repeated in
// row 4 give A3:A4 and D3:D4, and the blank cells in E and F merge with nothing.
TEST_F(ExcelExport, EqualTitleCellsMergeAcrossThenDownButBlankCellsNever) {
    const struct {
        const char* name;
        std::vector<std::vector<Value>> titleRows;
        std::set<std::string> merges;
    } cases[] = {
        {"A A B in the first row",
         {{"A", "A", "B", "C"}, {"x", "y", "z", "w"}},
         {"A1:D1", "A3:B3"}},
        {"two-row heading of the sales-and-stock view",
         {{"颜色编号", "销售", "销售", "合计", "", ""}, {"颜色编号", "S", "M", "合计", "", "X"}},
         {"A1:F1", "B3:C3", "A3:A4", "D3:D4"}},
        {"a block of equal cells becomes one merged area",
         {{"A", "A"}, {"A", "A"}},
         {"A1:B1", "A3:B4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The width of the first title row sets the number of fields for both the title and the
        // data set.
        const std::size_t columns = c.titleRows.front().size();
        std::vector<LumoTest::Column> fields;
        for (std::size_t i = 1; i <= columns; ++i) fields.push_back({"F" + std::to_string(i)});
        auto title = MakeSet(fields, c.titleRows);
        auto data = MakeSet(fields, {std::vector<Value>(columns, Value("d"))});
        const XlsxBook book(SaveExport(data, "Heading", title));
        const LumoTest::XlsxSheet& sheet = book.Sheet(1);
        EXPECT_EQ(Merges(sheet), c.merges);
        // Row 3 shows the title's first cell rather than the field name F1.
        EXPECT_EQ(sheet.Text(3, 1), c.titleRows[0][0].Text());
        EXPECT_EQ(sheet.Text(5, 1), "d");  // data right below the two title rows
        EXPECT_EQ(sheet.StyleAt(4, 1).vertical, "center");
        EXPECT_EQ(sheet.StyleAt(5, 1).vertical, "");
        EXPECT_TRUE(sheet.StyleAt(5, columns).HasBlueBoxBorder());
        EXPECT_EQ(sheet.LastRow(), 5);
    }
}

// 16-bit row counts made every export of more than 32767 rows fail.
TEST_F(ExcelExport, MoreRowsThanA16BitCountAreAllWritten) {
    // Row r holds the record numbered r - 4 from zero. So 40000 records end in row 40003, and row
    // 32771 holds record 32767, the largest signed 16-bit value.
    const XlsxBook book(SaveExport(LumoTest::CountedRows(dir.Path(), 40000), "Large"));
    ASSERT_TRUE(around.Ui().Messages().empty());
    const LumoTest::XlsxSheet& sheet = book.Sheet(1);
    EXPECT_EQ(sheet.LastRow(), 40003);
    EXPECT_EQ(sheet.Text(32771, 1), "32767");
    EXPECT_EQ(sheet.Text(40003, 2), "r39999");
    EXPECT_TRUE(sheet.StyleAt(40003, 2).HasBlueBoxBorder());
}

TEST_F(ExcelExport, FailuresShowTheErrorBoxAndNeitherSaveNorShow) {
    const struct {
        const char* name;
        int startRow;
        int sheetIndex;
        int line;
        std::int32_t number;
    } cases[] = {
        {"rows beyond the sheet's 1048576", 1048574, 1, 1, ErrorNumber::Overflow},
        {"no such worksheet", 3, 4, 3, 9},
    };
    // With the field names at row 1048574, three records would need rows up to 1048577. Sheet
    // index 4 names a sheet that the three-sheet workbook lacks.
    auto data = MakeSet({{"N"}}, {{"1"}, {"2"}, {"3"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        around.Ui().Clear();
        const std::string path = dir.File(std::string(c.name) + ".xlsx");
        clsExcel excel;
        excel.IsSave(true);
        excel.SaveFileName(path);
        excel.ExportExcel(data, nullptr, "Caption", 0, c.startRow, true, c.sheetIndex);
        ASSERT_EQ(around.Ui().Messages().size(), 1u);
        const auto& box = around.Ui().Messages().front();
        EXPECT_EQ(box.title, "错误");
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        // rfind at position 0 checks that the box text starts with this heading.
        EXPECT_EQ(box.text.rfind("程序错误,请重试!\r\n\r\n错误源:", 0), 0u);
        EXPECT_NE(box.text.find("错误行号:" + std::to_string(c.line) + "\r\n"), std::string::npos);
        EXPECT_NE(box.text.find("错误编号:" + std::to_string(c.number) + "\r\n"),
                  std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_TRUE(around.Shown().empty());
}

// With IsSave and a file name the workbook is saved and not shown, whatever IsShowExcel says, and
// a failing save gives no file, no box and no showing. Without saving it is shown when IsShowExcel
// is set. A save request without a file name is shown even with IsShowExcel off.
TEST_F(ExcelExport, FinishSavesOrShowsAsTheFlagsSay) {
    const struct {
        const char* name;
        bool isSave;
        bool isShowExcel;
        std::string saveName;  // "@" for a file in the test folder
        bool saved;
        bool shown;
    } cases[] = {
        {"defaults show the workbook", false, true, "", false, true},
        {"hidden and not saved", false, false, "", false, false},
        {"save without a file name shows it", true, false, "", false, true},
        {"save writes the file and does not show it", true, true, "@", true, false},
        {"a failing save is ignored", true, true, "/no/such/folder/out.xlsx", false, false},
    };
    auto data = MakeSet({{"Goods_No"}}, {{"G1"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown() keeps growing across cases, so each case compares against the count taken before
        // it.
        const std::size_t shownBefore = around.Shown().size();
        const std::string target =
            c.saveName == "@" ? dir.File(std::string(c.name) + ".xlsx") : c.saveName;
        clsExcel excel;
        excel.IsSave(c.isSave);
        excel.IsShowExcel(c.isShowExcel);
        excel.SaveFileName(target);
        excel.ExportExcel(data, nullptr, "导出", 0, 3, true, 1);
        EXPECT_TRUE(around.Ui().Messages().empty());
        // The empty-name check keeps cases without a target from counting as saved.
        EXPECT_EQ(!target.empty() && std::filesystem::exists(target), c.saved);
        ASSERT_EQ(around.Shown().size(), shownBefore + (c.shown ? 1 : 0));
        if (c.shown) {
            EXPECT_EQ(XlsxBook(around.Shown().back()).Sheet(1).Text(4, 1), "G1");
        }
    }
}

TEST_F(ExcelExport, AViewerThatCannotOpenTheWorkbookIsReported) {
    // The export runs with the default flags, which show the workbook, so the failing viewer is
    // what raises the error box.
    around.ViewerFails();
    clsExcel excel;
    excel.ExportExcel(MakeSet({{"Goods_No"}}, {{"G1"}}), nullptr, "导出", 0, 3, true, 1);
    ASSERT_EQ(around.Ui().Messages().size(), 1u);
    EXPECT_EQ(around.Ui().Messages().front().text.rfind("程序错误,请重试!", 0), 0u);
}

TEST_F(ExcelExport, ASecondExportWritesIntoTheSameWorkbook) {
    const std::string path = dir.File("two.xlsx");
    clsExcel excel;
    // The flag set once still holds for the second export, so neither export is shown.
    excel.IsShowExcel(false);
    excel.ExportExcel(MakeSet({{"Goods_No"}}, {{"G1"}}), nullptr, "甲表", 0, 3, true, 1);
    excel.IsSave(true);
    excel.SaveFileName(path);
    // With saving now on, the second export writes sheet 2 of the workbook the first one built, so
    // the saved file holds both captions as sheet names.
    excel.ExportExcel(MakeSet({{"Color"}}, {{"红"}}), nullptr, "乙表", 0, 3, true, 2);
    const XlsxBook book(path);
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"甲表", "乙表", "Sheet3"}));
    // Exporting into sheet 2 leaves sheet 1 active.
    EXPECT_EQ(book.ActiveSheet(), 1);
    EXPECT_EQ(book.Sheet(1).Text(4, 1), "G1");
    EXPECT_EQ(book.Sheet(2).Text(4, 1), "红");
    EXPECT_TRUE(around.Shown().empty());
}

// A grid moves its record set as the operator moves; the export must still hold every record.
TEST_F(ExcelExport, EveryRecordIsWrittenWhereverTheRecordsetStands) {
    auto data = MakeSet({{"N", DataType::Integer}}, {{1}, {2}, {3}, {4}, {5}});
    data->Move(2);
    const XlsxBook book(SaveExport(data, "Moved"));
    // Rows 4 to 8 hold 1 to 5, so the export starts from the first record, not from the cursor.
    for (long r = 4; r <= 8; ++r) EXPECT_EQ(book.Sheet(1).Text(r, 1), std::to_string(r - 3));
    // The export must leave the cursor at absolute position 3, as the test expects after the move.
    EXPECT_EQ(data->AbsolutePosition(), 3);
}

}  // namespace
