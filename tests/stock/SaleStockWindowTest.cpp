// The sales-against-stock window offscreen on the demo database: C001's sales of G001 in both
// shop-sales families beside its shop stock (see SaleStockComparisonTest), the two-row heading,
// and the export read back from the written workbook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>
#include <set>

#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/stock/frmSaleStockForSorting.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "StockFixture.h"
#include "resultview/XlsxReader.h"

using namespace LumoBusiness63;

namespace {

class SaleStockWindow : public LumoTest::StockWindowTest {
  protected:
    void Open(const std::string& customer, const std::string& goods) {
        form.Customer_ID(customer);
        form.Goods_no(goods);
        form.Load();
    }
    // The data row of a colour (length 0 throughout).
    int LineOf(const std::string& color) { return RowWhere(form.fg1(), "ColorID", color, 2); }
    std::string At(const std::string& color, const std::string& key) {
        return Cell(form.fg1(), LineOf(color), key);
    }

    frmSaleStockForSorting form;
};

TEST_F(SaleStockWindow, ShownModallyThroughTheHostAndClosedWithEsc) {
    int rows = 0;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<frmSaleStockForSorting*>(QApplication::activeModalWidget());
        if (!open) return;
        modal = open->isModal();
        rows = open->fg1().Rows();
        QTest::keyClick(open, Qt::Key_Escape);
    });
    Business().ShowSaleStockForSorting("C001", "G001");
    EXPECT_TRUE(modal);
    EXPECT_EQ(rows, 2 + 3);
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
}

TEST_F(SaleStockWindow, CaptionsNameTheShopAndTheGoodsOneAfterTheOther) {
    Open("C001", "G001");
    EXPECT_EQ(form.windowTitle().toStdString(), "货品销售库存对比");
    EXPECT_EQ(form.LblCustomer_ID().text().toStdString(),
              "[C001 " + GetCustomerInfo("C001", "Abbrev") + "]  ");
    EXPECT_EQ(form.LblGoods_No().text().toStdString(), "[G001 男士纯棉衬衫]");
    EXPECT_EQ(form.Label1(1).x(), form.LblCustomer_ID().x() + form.LblCustomer_ID().width());
    EXPECT_EQ(form.LblGoods_No().x(),
              form.Label1(1).x() + form.Label1(1).width() + TwipsToPixels(20, &form));
}

TEST_F(SaleStockWindow, TwoRowHeadingOverLinesWithBlankZeroSizesAndTotalsKept) {
    Open("C001", "G001");
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    FlexGrid& grid = form.fg1();
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_EQ(grid.Rows(), 2 + 3);
    const std::vector<std::tuple<std::string, std::string, std::string>> heading{
        {"ColorID", "颜色编号", "颜色编号"},
        {"Color", "颜色说明", "颜色说明"},
        {"Long", "内长", "内长"},
        {"AS1", "销售", "M"},
        {"AS5", "销售", "XXXL"},
        {"TotalA", "合计", "合计"},
        {"BS2", "库存", "L"},
        {"TotalB", "合计", "合计"}};
    for (const auto& [key, first, second] : heading) {
        EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex(key)), first) << key;
        EXPECT_EQ(grid.TextMatrix(1, grid.ColIndex(key)), second) << key;
    }

    // 01/0: sold in both families (S1 2+1) and in stock; XXL never sold shows blank.
    EXPECT_EQ(At("01", "AS1"), "3");
    EXPECT_EQ(At("01", "AS3"), "2");
    EXPECT_EQ(At("01", "AS4"), "");
    EXPECT_EQ(At("01", "TotalA"), "6");
    EXPECT_EQ(At("01", "BS1"), "4");
    // 02/0: sold, not in stock: blank stock sizes, a stock total of 0.
    EXPECT_EQ(At("02", "AS2"), "3");
    for (const char* key : {"BS1", "BS2", "BS3", "BS4", "BS5"}) EXPECT_EQ(At("02", key), "") << key;
    EXPECT_EQ(At("02", "TotalB"), "0");
    // 03/0: in stock, never sold: blank sales sizes, a sales total of 0.
    for (const char* key : {"AS1", "AS2", "AS3", "AS4", "AS5"}) EXPECT_EQ(At("03", key), "") << key;
    EXPECT_EQ(At("03", "TotalA"), "0");
    EXPECT_EQ(At("03", "BS4"), "3");
    // Only the screen is blanked: the lines keep their zeros.
    const auto& result = form.Comparison().Result();
    EXPECT_EQ(result->ValueAt(LineOf("02") - 2, result->Fields().IndexOf("BS1")).Text(), "0");
}

// Zero blanking starts below the heading: a size named "0" keeps its title in the second
// heading row, while zero quantities under it are blanked.
TEST_F(SaleStockWindow, ASizeNamedZeroKeepsItsHeading) {
    Native(
        "UPDATE DictSize SET Size = '0' WHERE FieldName = 'S4' AND Size_Class = "
        "(SELECT Size_Class FROM Goods WHERE Goods_No = 'G001')");
    Open("C001", "G001");
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    FlexGrid& grid = form.fg1();
    EXPECT_EQ(grid.TextMatrix(1, grid.ColIndex("AS4")), "0");
    EXPECT_EQ(grid.TextMatrix(1, grid.ColIndex("BS4")), "0");
    EXPECT_EQ(At("01", "AS4"), "");
}

TEST_F(SaleStockWindow, HeadingJoinsEqualNeighbouringTitles) {
    Open("C001", "G001");
    FlexGrid& grid = form.fg1();
    const auto col = [&](const char* key) { return grid.ColIndex(key); };
    // A title cell and the block it shows in: from (first column, first row) to (last, last).
    const auto block = [&](const char* first, int top, const char* last, int bottom) {
        return QRect(QPoint(col(first), top), QPoint(col(last), bottom));
    };
    const std::vector<std::tuple<int, const char*, QRect>> cases{
        {0, "ColorID", block("ColorID", 0, "ColorID", 1)},
        {1, "Long", block("Long", 0, "Long", 1)},
        {0, "AS3", block("AS1", 0, "AS5", 0)},
        {1, "AS3", block("AS3", 1, "AS3", 1)},
        {1, "TotalA", block("TotalA", 0, "TotalA", 1)},
        {0, "BS1", block("BS1", 0, "BS5", 0)},
        {0, "TotalB", block("TotalB", 0, "TotalB", 1)}};
    for (const auto& [row, key, expected] : cases)
        EXPECT_EQ(grid.FixedCellSpan(row, col(key)), expected) << row << " " << key;
}

TEST_F(SaleStockWindow, ExportWritesBothHeadingRowsMergedAboveTheLines) {
    Open("C001", "G001");
    form.CmdExcel().click();
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    ASSERT_EQ(around.Shown().size(), 1u);
    const LumoTest::XlsxBook book(around.Shown()[0]);
    EXPECT_EQ(book.SheetNames().front(), "货品销售库存对比");
    const LumoTest::XlsxSheet& sheet = book.Sheet(1);
    EXPECT_EQ(sheet.Text(1, 1), "货品销售库存对比");
    EXPECT_EQ(std::set<std::string>(sheet.Merges().begin(), sheet.Merges().end()),
              (std::set<std::string>{"A1:O1", "A3:A4", "B3:B4", "C3:C4", "D3:H3", "I3:I4", "J3:N3",
                                     "O3:O4"}));
    const std::vector<std::string> sizes{"M", "L", "XL", "XXL", "XXXL"};
    for (long i = 0; i < 5; ++i) {
        EXPECT_EQ(sheet.Text(4, 4 + i), sizes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(sheet.Text(4, 10 + i), sizes[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(sheet.Text(3, 4), "销售");
    EXPECT_EQ(sheet.Text(3, 10), "库存");
    EXPECT_EQ(sheet.Text(3, 9), "合计");

    // The three lines below the heading, zeros kept as values and hidden by the sheet.
    std::map<std::string, long> rowOf;
    for (long r = 5; r <= 7; ++r) rowOf[sheet.Text(r, 1)] = r;
    ASSERT_EQ(rowOf.size(), 3u);
    EXPECT_EQ(sheet.Text(rowOf["01"], 4), "3");
    EXPECT_EQ(sheet.Text(rowOf["01"], 9), "6");
    EXPECT_EQ(sheet.Text(rowOf["02"], 15), "0");
    EXPECT_EQ(sheet.Text(rowOf["03"], 13), "3");
    EXPECT_FALSE(sheet.ShowsZeros());
    EXPECT_EQ(sheet.LastRow(), 7);
    for (long r = 3; r <= 7; ++r)
        for (long c = 1; c <= 15; ++c)
            EXPECT_TRUE(sheet.StyleAt(r, c).HasBlueBoxBorder()) << r << "," << c;
}

TEST_F(SaleStockWindow, LoadFailureIsShownAndTheWindowStaysUsable) {
    Open("C001", "");
    ASSERT_EQ(Ui().Messages().size(), 1u);
    EXPECT_EQ(Ui().Messages()[0].title, "错误");
    EXPECT_EQ(Ui().Messages()[0].text.rfind("程序错误,请重试!", 0), 0u);
    EXPECT_FALSE(form.fg1().DataSource());
    form.show();
    form.CmdExit().click();
    EXPECT_FALSE(form.isVisible());
}

// The load handler's error box names its own statement where GetData's failure reached it.
TEST_F(SaleStockWindow, LoadErrorBoxShowsTheLoadHandlersOwnLine) {
    Native("DROP VIEW vGoodsColor");
    Open("C001", "G001");
    ASSERT_EQ(Ui().Messages().size(), 1u);
    const std::string& text = Ui().Messages()[0].text;
    EXPECT_NE(text.find(" --> GetData[3]\r\n错误行号:6\r\n"), std::string::npos) << text;
}

}  // namespace
