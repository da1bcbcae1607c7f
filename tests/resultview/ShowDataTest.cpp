// The result window offscreen: the records in a read-only grid, export, exit, layout.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "TestSets.h"
#include "XlsxReader.h"

using namespace LumoBusiness63;
using LumoTest::MakeSet;

namespace {

// Two records of three fields each, one of them with a zero quantity.
std::shared_ptr<Recordset> RejectedLines() {
    return MakeSet({{"Goods_No"}, {"Quantity", DataType::Integer}, {"Reason"}},
                   {{"G001", 3, "货品不存在"}, {"G002", 0, "颜色不存在"}});
}

// The surroundings record message boxes and shown workbooks, so the tests can check what each
// export showed or reported.
class ShowData : public ::testing::Test {
  protected:
    LumoTest::ExportSurroundings around;
};

TEST_F(ShowData, ShowsTheRecordsReadOnlyUnderTheCallersCaption) {
    auto lines = RejectedLines();
    frmShowData form;
    // Before any caption is set, the window carries its own default.
    EXPECT_EQ(form.Caption(), "信息");
    form.RecordSet(lines);
    // Setting the caption after the record set still changes the window title.
    form.Caption("数据导入错误信息");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    FlexGrid& grid = form.Grid();
    EXPECT_EQ(form.windowTitle().toStdString(), "数据导入错误信息");
    // There are three rows: the header row plus two records. Column 0 is a fixed column, so the
    // fields start at column 1.
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.ColKey(1), "Goods_No");
    EXPECT_EQ(grid.TextMatrix(1, 1), "G001");
    EXPECT_EQ(grid.TextMatrix(2, 3), "颜色不存在");
    // The ampersands mark the keyboard mnemonics.
    EXPECT_EQ(form.ExportButton().text().toStdString(), "&E.导出");
    EXPECT_EQ(form.ExitButton().text().toStdString(), "&C.退出");

    // The house style, read-only: neither F2 nor typing changes a record.
    EXPECT_EQ(grid.BackColorAlternate(), QColor(255, 255, 218));
    EXPECT_EQ(grid.RowHeightMin(), 320);
    EXPECT_FALSE(grid.IsEditable());
    grid.setFocus();
    grid.Select(1, 1);
    EXPECT_FALSE(grid.EditCell());
    // Typing, F2 and Return must neither open an editor nor change the record set.
    QTest::keyClicks(&grid, "X");
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(lines->ValueAt(0, 0).Text(), "G001");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(around.Shown().empty());  // Enter pressed no button
}

TEST_F(ShowData, AtItsDesignedSizeEveryColumnShowsWholeAndTheReasonStretchesToTheEdge) {
    // A collector's refused lines: the reason, last, is the column the operator reads.
    const std::string reason = "该箱号不属于客户[C001],请重输！ 箱号不存在,请检查!";
    auto lines = MakeSet(
        {{"箱号"}, {"货号"}, {"颜色编号"}, {"内长"}, {"错误信息"}},
        {{"B0005", "G001", "01", "0", reason}, {"B9999", "", "", "", "箱号不存在,请检查!"}});
    frmShowData form;
    form.Caption("数据采集错误信息");
    form.RecordSet(lines);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The window opens at its designed size, given in twips and converted for the window.
    EXPECT_EQ(form.size(), QSize(TwipsToPixels(7905, &form), TwipsToPixels(5235, &form)));

    FlexGrid& grid = form.Grid();
    const QFontMetrics metrics(grid.font());
    // Each data column must lie wholly inside the viewport and be wider than the text of every
    // row, header included.
    for (int col = grid.FixedCols(); col < grid.Cols(); ++col) {
        const int left = grid.columnViewportPosition(col);
        const int width = grid.columnWidth(col);
        EXPECT_GE(left, 0) << grid.ColKey(col);
        EXPECT_LE(left + width, grid.viewport()->width()) << grid.ColKey(col) << " is in sight";
        for (int row = 0; row < grid.Rows(); ++row)
            EXPECT_GT(width,
                      metrics.horizontalAdvance(QString::fromStdString(grid.TextMatrix(row, col))))
                << grid.ColKey(col) << " row " << row << " shows whole";
    }
    const int last = grid.Cols() - 1;
    EXPECT_EQ(grid.ColKey(last), "错误信息");
    // The last column ends within one pixel of the viewport's right edge, so it takes up the room
    // left over.
    EXPECT_GE(grid.columnViewportPosition(last) + grid.columnWidth(last),
              grid.viewport()->width() - 1)
        << "the reason reaches the right edge";
    // Column 0 must stay no wider than 20 pixels, compared in twips.
    EXPECT_LE(grid.ColWidth(0), PixelsToTwips(20, &grid)) << "the blank fixed column stays narrow";
}

TEST_F(ShowData, ExportWritesTheGridsRecordsUnderTheCaptionEachTimeAnew) {
    frmShowData form;
    form.Caption("数据采集错误信息");
    form.RecordSet(RejectedLines());
    form.show();
    // Selecting row 2 moves the record set, yet the export still begins with the first record in
    // row 4.
    form.Grid().Select(2, 1);  // the record set follows the grid; the export takes every record
    QTest::mouseClick(&form.ExportButton(), Qt::LeftButton);
    QTest::mouseClick(&form.ExportButton(), Qt::LeftButton);

    EXPECT_TRUE(around.Ui().Messages().empty());
    ASSERT_EQ(around.Shown().size(), 2u);
    // Each click writes a new workbook, so the two shown paths differ.
    EXPECT_NE(around.Shown()[0], around.Shown()[1]);
    const LumoTest::XlsxBook book(around.Shown()[1]);
    const LumoTest::XlsxSheet& sheet = book.Sheet(1);
    EXPECT_EQ(book.SheetNames().front(), "数据采集错误信息");
    EXPECT_EQ(sheet.Text(1, 1), "数据采集错误信息");
    // The caption is merged over the three field columns.
    EXPECT_TRUE(sheet.HasMerge("A1:C1"));
    EXPECT_EQ(sheet.Text(3, 1), "Goods_No");
    EXPECT_EQ(sheet.Text(4, 1), "G001");
    EXPECT_EQ(sheet.Text(5, 3), "颜色不存在");
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ShowData, AnEmptyRecordsetShowsNoRowsAndStillExportsTheHeading) {
    frmShowData form;
    form.Caption("数据导入错误信息");
    form.RecordSet(MakeSet({{"Goods_No"}, {"Reason"}}, {}));
    // With no records the grid has only its header row.
    EXPECT_EQ(form.Grid().Rows(), 1);
    // Export is called directly, without the button.
    form.Export();
    ASSERT_EQ(around.Shown().size(), 1u);
    const LumoTest::XlsxBook book(around.Shown()[0]);
    EXPECT_EQ(book.Sheet(1).Text(1, 1), "数据导入错误信息");
    EXPECT_EQ(book.Sheet(1).Text(3, 2), "Reason");
    EXPECT_EQ(book.Sheet(1).LastRow(), 3);
}

TEST_F(ShowData, AFailedExportShowsTheErrorBoxAndTheWindowStaysOpen) {
    // The viewer refuses to open the workbook, so the export ends in the error box.
    around.ViewerFails();
    frmShowData form;
    form.RecordSet(RejectedLines());
    form.show();
    QTest::mouseClick(&form.ExportButton(), Qt::LeftButton);
    ASSERT_EQ(around.Ui().Messages().size(), 1u);
    EXPECT_EQ(around.Ui().Messages()[0].title, "错误");
    EXPECT_EQ(around.Ui().Messages()[0].text.rfind("程序错误,请重试!", 0), 0u);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ShowData, EscClosesTheModalWindowAndLetsGoOfTheRecordset) {
    auto lines = RejectedLines();
    frmShowData form;
    form.RecordSet(lines);
    // The zero-delay timer fires once ShowModal's event loop runs, so Esc reaches the grid while
    // the window is modal.
    QTimer::singleShot(0, &form, [&] { QTest::keyClick(&form.Grid(), Qt::Key_Escape); });
    form.ShowModal();
    EXPECT_FALSE(form.isVisible());
    // Closing detaches the grid. A use count of 1 means only the local pointer still holds the
    // record set, and its records are left intact.
    EXPECT_EQ(form.Grid().DataSource(), nullptr);
    EXPECT_EQ(lines.use_count(), 1);
    EXPECT_EQ(lines->RecordCount(), 2);
}

TEST_F(ShowData, ResizingKeepsTheGridAboveAndTheButtonsInTheLowerRightCorner) {
    frmShowData form;
    form.show();
    auto px = [&](long twips) { return TwipsToPixels(twips, &form); };
    // The sizes are the designed size, a plain pixel size, and one only 300 twips high, which is
    // below the 500 twips the grid leaves under itself.
    for (const QSize size :
         {QSize(px(7905), px(5235)), QSize(900, 640), QSize(px(3000), px(300))}) {
        SCOPED_TRACE(size.width());
        // The height is read before each resize, because a window under 500 twips high keeps the
        // grid height from the previous size.
        const int gridHeightBefore = form.Grid().height();
        form.resize(size);
        const long innerWidth = PixelsToTwips(form.width(), &form);
        const long innerHeight = PixelsToTwips(form.height(), &form);
        EXPECT_EQ(form.Grid().geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(form.Grid().width(), form.width());
        // At 900 by 640 pixels the grid is px(innerHeight - 500) high. At 300 twips high, 300 <
        // 500, so it keeps the height set at 900 by 640.
        EXPECT_EQ(form.Grid().height(),
                  innerHeight < 500 ? gridHeightBefore : px(innerHeight - 500));
        // Both buttons keep fixed distances from the lower right corner: 2300 and 1100 twips from
        // the right edge and 400 twips from the bottom.
        EXPECT_EQ(form.ExportButton().pos(), QPoint(px(innerWidth - 2300), px(innerHeight - 400)));
        EXPECT_EQ(form.ExitButton().pos(), QPoint(px(innerWidth - 1100), px(innerHeight - 400)));
        EXPECT_EQ(form.ExitButton().size(), QSize(px(1050), px(390)));
    }
}

}  // namespace
