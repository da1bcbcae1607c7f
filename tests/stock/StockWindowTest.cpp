// The stock window offscreen on the demo database, opened as the host opens it (ShowStock).
// G001 (sizes M L XL XXL XXXL in S1..S5) lies in every warehouse; G007's sizes are 小 in S1 and
// 大 in S3; G003 uses all ten size columns.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "StockFixture.h"

using namespace LumoBusiness63;

namespace {

// Each test opens the window through a Business of its own and reads it back through
// frmStock::OpenInstance, so the window under test is the one the host keeps open.
class StockWindow : public LumoTest::StockWindowTest {
  protected:
    frmStock& Show(const std::string& goods) {
        business.ShowStock(goods);
        frmStock* form = frmStock::OpenInstance();
        // When ShowStock left no window open, for instance after a failed read, this throws so the
        // test stops with a message instead of dereferencing null.
        if (!form) throw std::runtime_error("no stock window is open");
        return *form;
    }
    // The warehouse lines of a goods item: one per warehouse, colour and length.
    long NativeLines(const std::string& goods) {
        // Groups by warehouse, colour and length, the same grouping as the window's statement, so
        // the count equals the number of data rows the grid should show.
        return static_cast<long>(
            Scalar("SELECT COUNT(*) FROM (SELECT 1 FROM Stock A JOIN StockDetail B ON "
                   "A.StockCode = B.StockCode WHERE A.Goods_No = '" +
                   goods + "' GROUP BY A.Warehouse_No, B.ColorID, B.Long)")
                .Whole());
    }

    Business business;
};

TEST_F(StockWindow, ShowStockReturnsWithTheWindowOpenAboveTheOthers) {
    frmStock& form = Show("G001");
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    // The window is not modal but carries the stay-on-top flag, so ShowStock returns while the
    // window stays shown above the others.
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.windowTitle().toStdString().rfind("仓库库存分布 G001 ", 0), 0u)
        << "the caption names the goods item: " << form.windowTitle().toStdString();
    // One fixed heading row plus one row per warehouse line.
    EXPECT_EQ(form.fg1().Rows(), 1 + NativeLines("G001"));
    // Every warehouse's lines, with the quantities summed per size.
    long shownS1 = 0;
    // Row 0 is the heading. The S1 column summed over every data row must equal the database sum,
    // which shows that each warehouse's lines are present and summed per size.
    for (int row = 1; row < form.fg1().Rows(); ++row)
        shownS1 += static_cast<long>(Value(Cell(form.fg1(), row, "S1")).Number());
    EXPECT_EQ(shownS1, Scalar("SELECT SUM(IFNULL(B.S1, 0)) FROM Stock A JOIN StockDetail B ON "
                              "A.StockCode = B.StockCode WHERE A.Goods_No = 'G001'")
                           .Whole());
    // RowWhere starts at row 1 by default, which skips the heading.
    EXPECT_EQ(Cell(form.fg1(), RowWhere(form.fg1(), "Warehouse_No", "W01"), "Warehouse_Na"),
              "上海总仓");
}

TEST_F(StockWindow, ColumnsAreTitledAndOnlyTheGoodsItemsSizesShow) {
    FlexGrid& grid = Show("G001").fg1();
    const std::vector<std::pair<std::string, std::string>> titles{{"Warehouse_No", "仓库编号"},
                                                                  {"Warehouse_Na", "仓库名称"},
                                                                  {"Goods_No", "货号"},
                                                                  {"Goods_Name", "货品名称"},
                                                                  {"ColorID", "颜色编号"},
                                                                  {"Color", "颜色说明"},
                                                                  {"Long", "内长"},
                                                                  {"S1", "M"},
                                                                  {"S2", "L"},
                                                                  {"S3", "XL"},
                                                                  {"S4", "XXL"},
                                                                  {"S5", "XXXL"}};
    // Size columns are titled with the goods item's size names, not their keys.
    for (const auto& [key, title] : titles)
        EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex(key)), title) << key;
    // All lines are of one goods item: its number and name are not shown.
    EXPECT_TRUE(grid.ColHidden(grid.ColIndex("Goods_No")));
    EXPECT_TRUE(grid.ColHidden(grid.ColIndex("Goods_Name")));
    EXPECT_FALSE(grid.ColHidden(grid.ColIndex("Warehouse_Na")));
    for (const char* key : {"S1", "S2", "S3", "S4", "S5"})
        EXPECT_FALSE(grid.ColHidden(grid.ColIndex(key))) << key;
    // S6..S10 belong to other goods items' sizes (G003 uses them) and stay hidden.
    for (const char* key : {"S6", "S7", "S8", "S9", "S10"}) {
        // An unused size column is titled with a single space rather than empty text, and it is
        // hidden.
        EXPECT_TRUE(grid.ColHidden(grid.ColIndex(key))) << key;
        EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex(key)), " ") << key;
    }
}

TEST_F(StockWindow, ZeroQuantitiesShowBlank) {
    Native("INSERT INTO Warehouse (Warehouse_No, Warehouse_Na) VALUES ('W99', '测试仓')");
    Native(
        "INSERT INTO Stock (StockCode, Warehouse_No, Goods_No, Quantity) VALUES ('STZ1', 'W99', "
        "'G001', 5)");
    // The line mixes a quantity with a zero, a NULL and two more zeros, and every one of these
    // must show blank, including the NULL.
    Native(
        "INSERT INTO StockDetail (StockCode, ColorID, Long, S1, S2, S3, S4, S5) "
        "VALUES ('STZ1', '01', '0', 5, 0, NULL, 0, 0)");
    FlexGrid& grid = Show("G001").fg1();
    const int row = RowWhere(grid, "Warehouse_No", "W99");
    ASSERT_GT(row, 0);
    EXPECT_EQ(Cell(grid, row, "S1"), "5");
    for (const char* key : {"S2", "S3", "S4", "S5"}) EXPECT_EQ(Cell(grid, row, key), "") << key;
    // Long also holds "0" yet is still shown, so blanking is limited to the size columns.
    EXPECT_EQ(Cell(grid, row, "Long"), "0") << "only size columns are blanked";
}

TEST_F(StockWindow, SecondShowStockReloadsTheSameWindow) {
    frmStock& first = Show("G001");
    frmStock& second = Show("G007");
    // The second call reloads the open window instead of creating another, so its goods number,
    // rows and headings all switch to G007.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.Goods_no(), "G007");
    FlexGrid& grid = second.fg1();
    EXPECT_EQ(grid.Rows(), 1 + NativeLines("G007"));
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("S1")), "小");
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("S3")), "大");
    // S2 lies between G007's two sizes and has none of its own.
    EXPECT_TRUE(grid.ColHidden(grid.ColIndex("S2")));
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("S2")), " ");
    for (const char* key : {"S4", "S5"}) EXPECT_TRUE(grid.ColHidden(grid.ColIndex(key))) << key;
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(StockWindow, GoodsWithoutStockGivesAnEmptyGridWithItsHeadings) {
    // Detail lines are deleted first through their headers' StockCode, because the subquery needs
    // the Stock headers that are deleted next.
    Native(
        "DELETE FROM StockDetail WHERE StockCode IN (SELECT StockCode FROM Stock WHERE Goods_No = "
        "'G002')");
    Native("DELETE FROM Stock WHERE Goods_No = 'G002'");
    FlexGrid& grid = Show("G002").fg1();
    // Only the heading row remains, still titled with G002's sizes (XS in S1).
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("Warehouse_No")), "仓库编号");
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("Long")), "内长");
    EXPECT_EQ(grid.TextMatrix(0, grid.ColIndex("S1")), "XS");
    EXPECT_TRUE(MessageTexts().empty());
}

// A goods number is the host's input: a quote in it is part of the number, not of the SQL.
TEST_F(StockWindow, GoodsNumberWithAQuoteFindsItsOwnStock) {
    // The quote is doubled for the literal, so the stored goods number is G'Q.
    Native(
        "INSERT INTO Stock (StockCode, Warehouse_No, Goods_No, Quantity) VALUES ('STQ1', 'W01', "
        "'G''Q', 3)");
    Native("INSERT INTO StockDetail (StockCode, ColorID, Long, S1) VALUES ('STQ1', '01', '0', 3)");
    FlexGrid& grid = Show("G'Q").fg1();
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(Cell(grid, 1, "Goods_No"), "G'Q");
    EXPECT_EQ(Cell(grid, 1, "S1"), "3");

    // A number that carries a quote and an always-true condition matches no stock: the grid is
    // left with only its heading row and no message appears.
    Show("G001' OR '1'='1");
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(frmStock::OpenInstance()->fg1().Rows(), 1);
}

TEST_F(StockWindow, ClosingKeepsPlaceAndColumnLayoutForTheNextWindow) {
    frmStock& form = Show("G001");
    // The size is given in twips and converted to pixels for this widget.
    form.resize(TwipsToPixels(8000, &form), TwipsToPixels(5000, &form));
    const long width = WidgetPlacement(&form).Width(), height = WidgetPlacement(&form).Height();
    FlexGrid& grid = form.fg1();
    grid.SetColWidth(grid.ColIndex("Warehouse_Na"), 3000);
    grid.SetColPosition(grid.ColIndex("Color"), 1);
    form.close();
    // close() only schedules deletion. Flushing DeferredDelete lets the window go, so OpenInstance
    // reports none and the next Show builds a new window that must read back what closing saved.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmStock::OpenInstance());

    const std::string folder = library.Path().string() + "/";
    // The place is recorded under the window caption in QormRules.INI, in the library folder the
    // fixture points LUMO_LIBRARY_PATH at.
    const std::string record = ReadIni("仓库库存分布", "WindowLocation", folder + "QormRules.INI");
    EXPECT_FALSE(record.empty());
    // The column layout goes to a .DAT file named after the caption under Data/Form.
    EXPECT_TRUE(std::filesystem::exists(library.Path() / "Data" / "Form" / "仓库库存分布.DAT"));

    FlexGrid& again = Show("G001").fg1();
    EXPECT_EQ(again.ColWidth(again.ColIndex("Warehouse_Na")), 3000);
    EXPECT_EQ(again.ColKey(1), "Color");
    const WidgetPlacement placement(frmStock::OpenInstance());
    EXPECT_EQ(placement.Width(), width);
    EXPECT_EQ(placement.Height(), height);
}

TEST_F(StockWindow, OpeningAndClosingFiveTimesKeepsThePlaceAndSize) {
    std::vector<QRect> places;
    std::vector<std::string> records;
    const std::string file = library.Path().string() + "/QormRules.INI";
    for (int i = 0; i < 5; ++i) {
        // Goods items alternate between rounds, so a reused caption or a reloaded goods item
        // cannot change the saved place.
        frmStock& form = Show(i % 2 ? "G007" : "G001");
        // The window must be exposed, and events processed after the geometry change, before
        // frameGeometry reflects where it is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (i == 0) form.setGeometry(200, 150, 640, 300);
        QCoreApplication::processEvents();
        places.push_back(form.frameGeometry());
        form.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        records.push_back(ReadIni("仓库库存分布", "WindowLocation", file));
    }
    for (int i = 1; i < 5; ++i) {
        // Every reopening must land where the first round left the window, and every closing must
        // write the same record, so the place does not drift.
        EXPECT_EQ(places[i], places[0]) << "opening " << i + 1;
        EXPECT_EQ(records[i], records[0]) << "closing " << i + 1;
    }
}

TEST_F(StockWindow, TheCaptionNamesTheGoodsItemShown) {
    // The caption follows the goods item of the latest ShowStock call, including when the window
    // is reused.
    EXPECT_EQ(Show("G007").windowTitle().toStdString().rfind("仓库库存分布 G007", 0), 0u);
    const std::string second = Show("G001").windowTitle().toStdString();
    EXPECT_EQ(second.rfind("仓库库存分布 G001", 0), 0u) << second;
}

TEST_F(StockWindow, FailedReadShowsTheStockViewError) {
    // With the detail table renamed, the read fails inside ShowStock rather than in the test.
    Native("ALTER TABLE StockDetail RENAME TO StockDetailAway");
    business.ShowStock("G001");
    ASSERT_EQ(Ui().Messages().size(), 1u);
    const auto& box = Ui().Messages()[0];
    EXPECT_EQ(box.title, "错误");
    EXPECT_EQ(box.text.rfind("查看仓库库存分布失败,请重试!", 0), 0u) << box.text;
    // The trail names each procedure with a bracketed step number, joined by " --> " from the
    // outer call to the inner one.
    EXPECT_NE(box.text.find("GetStockData[1] --> Let Goods_No[2]"), std::string::npos) << box.text;
}

}  // namespace
