// Layout files: where they go, what a save keeps and replaces, and what a load restores, also
// from files that lack the frozen columns, lack the grid record or name a column that is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "GridFixtures.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/GridLayout.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;
namespace fs = std::filesystem;

namespace {

class GridLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // The setting is overwritten for this test, and the trailing slash is kept. Layout files
        // then land under Data/Form in the temporary directory.
        setenv("LUMO_LIBRARY_PATH", (library.Path().string() + "/").c_str(), 1);
        grid.setObjectName("fg1");
        // One goods line gives the grid the columns "", Goods_No, S1, S2 and UnitPrice.
        grid.SetDataSource(LumoTest::GoodsLines({"G1"}));
    }
    // The setting is removed so no later test writes into a directory that no longer exists.
    void TearDown() override { unsetenv("LUMO_LIBRARY_PATH"); }

    fs::path LayoutFile(const std::string& name) const {
        return library.Path() / "Data" / "Form" / name;
    }

    //! The file's records as "module grid field width position frozen" lines.
    std::vector<std::string> Records(const std::string& name) {
        // Each record's fields are joined by single spaces, so an empty value leaves a double or
        // trailing space. An example is "frmBoxes fg1  180 0 " for column 0, which has no field
        // name and no FrozenCols.
        Recordset rs;
        rs.OpenFile(LayoutFile(name).string());
        std::vector<std::string> lines;
        for (; !rs.Eof(); rs.MoveNext()) {
            std::string line;
            for (int f = 0; f < rs.FieldCount(); ++f)
                line += (f ? " " : "") + rs.GetValue(f).Text();
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<std::string> Keys(const FlexGrid& g) {
        std::vector<std::string> keys;
        for (int c = 0; c < g.Cols(); ++c) keys.push_back(g.ColKey(c));
        return keys;
    }

    //! A layout file written by hand with the given fields and records.
    void WriteLayout(const std::string& name, bool withFrozenCols,
                     const std::vector<std::vector<Value>>& records) {
        GridLayoutPath(name);  // the folders
        Recordset rs;
        for (const char* f : {"ModuleID", "GridID", "FieldName"})
            rs.Fields().Append(f, DataType::VarChar, 30);
        rs.Fields().Append("Width", DataType::Integer);
        rs.Fields().Append("Position", DataType::Integer);
        // Without this field the file has the shape of one saved before frozen columns were kept.
        if (withFrozenCols) rs.Fields().Append("FrozenCols", DataType::Integer);
        rs.Open();
        for (const auto& values : records) {
            rs.AddNew();
            // Values fill the fields in order, and any field past the end of a record is left
            // empty.
            for (int f = 0; f < static_cast<int>(values.size()); ++f)
                rs.SetValue(f, values[static_cast<std::size_t>(f)]);
            rs.Update();
        }
        rs.Save(LayoutFile(name).string());
    }

    LumoTest::TempDir library;
    FlexGrid grid;
};

}  // namespace

TEST_F(GridLayout, TheFirstSaveCreatesTheFoldersAndOneRecordPerColumnThenTheGrid) {
    grid.SetColWidth(0, 180);
    grid.SetColWidth(1, 1500);
    grid.SetColWidth(2, 700);
    grid.SetColWidth(3, 700);
    grid.SetColWidth(4, 1000);
    // Each column's position is the sum of the widths before it: 0, 180, 1680, 2380 and 3080. The
    // last record names the grid itself, with its width of 6000, an empty position and FrozenCols
    // 1.
    grid.SetWidthTwips(6000);
    grid.SetFrozenCols(1);
    SaveGridLayout(grid, "frmBoxes", "箱号.DAT");
    ASSERT_TRUE(fs::exists(LayoutFile("箱号.DAT")));
    EXPECT_EQ(Records("箱号.DAT"), (std::vector<std::string>{
                                       "frmBoxes fg1  180 0 ",
                                       "frmBoxes fg1 Goods_No 1500 180 ",
                                       "frmBoxes fg1 S1 700 1680 ",
                                       "frmBoxes fg1 S2 700 2380 ",
                                       "frmBoxes fg1 UnitPrice 1000 3080 ",
                                       "frmBoxes fg1 fg1 6000  1",
                                   }));
}

TEST_F(GridLayout, ASecondSaveReplacesItsGridsRecordsAndKeepsTheOthers) {
    FlexGrid other;
    other.setObjectName("fg2");
    other.SetCols(2);
    // fg2 has 2 columns, so it writes 2 column records plus its grid record, 3 in all.
    SaveGridLayout(other, "frmBoxes", "箱号.DAT");
    SaveGridLayout(grid, "frmBoxes", "箱号.DAT");
    SaveGridLayout(grid, "frmOther", "箱号.DAT");  // same grid name, another window
    grid.SetColPosition(3, 1);
    // The earlier frmBoxes/fg1 records are removed and the new ones are appended. The frmBoxes fg2
    // records then come first, frmOther from index 3, and the new fg1 set from index 9 with S2 in
    // column 1.
    SaveGridLayout(grid, "frmBoxes", "箱号.DAT");
    const auto records = Records("箱号.DAT");
    ASSERT_EQ(records.size(), 3u + 6u + 6u);
    EXPECT_EQ(records[0].substr(0, 12), "frmBoxes fg2");
    EXPECT_EQ(records[3].substr(0, 12), "frmOther fg1");
    EXPECT_EQ(records[9].substr(0, 15), "frmBoxes fg1  1");
    EXPECT_EQ(records[10].substr(0, 16), "frmBoxes fg1 S2 ");
}

TEST_F(GridLayout, LoadingRestoresWidthsOrderGridWidthAndFrozenColumns) {
    // UnitPrice moves to column 1, so the width of 2000 set next belongs to UnitPrice.
    grid.SetColPosition(4, 1);  // UnitPrice first
    grid.SetColWidth(1, 2000);
    grid.SetWidthTwips(7500);
    grid.SetFrozenCols(2);
    SaveGridLayout(grid, "frmBoxes", "箱号.DAT");

    FlexGrid fresh;
    fresh.setObjectName("fg1");
    fresh.SetDataSource(LumoTest::GoodsLines({"G1"}));
    // A fresh grid with the same name and data takes the saved order. Its column 1 width of 2000
    // shows that the width followed the column.
    LoadGridLayout(fresh, "frmBoxes", "箱号.DAT", /*restoreGridSize=*/true);
    EXPECT_EQ(Keys(fresh), (std::vector<std::string>{"", "UnitPrice", "Goods_No", "S1", "S2"}));
    EXPECT_EQ(fresh.ColWidth(1), 2000);
    EXPECT_EQ(fresh.WidthTwips(), 7500);
    EXPECT_EQ(fresh.FrozenCols(), 2);

    FlexGrid otherWindow;  // a layout is kept per window and grid
    otherWindow.setObjectName("fg1");
    otherWindow.SetDataSource(LumoTest::GoodsLines({"G1"}));
    // No records exist for frmOther, so the order stays as bound.
    LoadGridLayout(otherWindow, "frmOther", "箱号.DAT", true);
    EXPECT_EQ(otherWindow.ColKey(1), "Goods_No");
    // A missing file leaves the grid as it was and raises nothing.
    LoadGridLayout(otherWindow, "frmBoxes", "无此文件.DAT", true);
    EXPECT_EQ(otherWindow.ColKey(1), "Goods_No");
}

TEST_F(GridLayout, AFileWithoutGridRecordOrFrozenColumnsStillRestoresTheColumns) {
    WriteLayout("箱号.DAT", /*withFrozenCols=*/false,
                {{"frmBoxes", "fg1", "", 180, 0},
                 {"frmBoxes", "fg1", "S2", 900, 180},
                 {"frmBoxes", "fg1", "Gone", 500, 1080},  // a column removed since saving
                 {"frmBoxes", "fg1", "Goods_No", 1200, 1580}});
    grid.SetFrozenCols(1);
    const long width = grid.WidthTwips();
    // The columns named in the file come first, in the file's order. Gone matches no column and is
    // skipped. S1 and UnitPrice, which the file lacks, follow in their bound order.
    LoadGridLayout(grid, "frmBoxes", "箱号.DAT", true);
    EXPECT_EQ(Keys(grid), (std::vector<std::string>{"", "S2", "Goods_No", "S1", "UnitPrice"}));
    EXPECT_EQ(grid.ColWidth(1), 900);
    EXPECT_EQ(grid.ColWidth(2), 1200);
    // The file has no grid record, so the grid width is not changed even though restoreGridSize is
    // true.
    EXPECT_EQ(grid.WidthTwips(), width);
    // The file has no FrozenCols field, so the value set before the load stays.
    EXPECT_EQ(grid.FrozenCols(), 1);

    SaveGridLayout(grid, "frmBoxes", "箱号.DAT");  // saved again without the frozen columns
    const auto records = Records("箱号.DAT");
    // These are five column records plus the grid record. The Gone record was among the replaced
    // frmBoxes/fg1 records and is not written back.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[1], "frmBoxes fg1 S2 900 " + std::to_string(grid.ColPos(1)));
    // The save keeps the file's own fields. The grid record therefore ends with an empty position
    // and has no frozen count.
    EXPECT_EQ(records[5], "frmBoxes fg1 fg1 " + std::to_string(width) + " ");
}

TEST_F(GridLayout, AChangedCaptionWritesANewFile) {
    SaveGridLayout(grid, "frmBoxes", "箱号.DAT");
    // The file name is what separates the layouts, so each name gets its own complete set of
    // records.
    SaveGridLayout(grid, "frmBoxes", "箱号 - 查看.DAT");
    EXPECT_EQ(Records("箱号.DAT").size(), 6u);
    EXPECT_EQ(Records("箱号 - 查看.DAT").size(), 6u);
}

TEST_F(GridLayout, AnUnreadableFileIsDeletedAndOtherFailuresLeaveTheFile) {
    GridLayoutPath("箱号.DAT");
    std::ofstream(LayoutFile("箱号.DAT")) << "not a saved record set\n";
    // A file that cannot be read as a record set is deleted instead of being written over.
    SaveGridLayout(grid, "frmBoxes", "箱号.DAT");
    EXPECT_FALSE(fs::exists(LayoutFile("箱号.DAT")));
    SaveGridLayout(grid, "frmBoxes", "箱号.DAT");  // starts afresh
    EXPECT_EQ(Records("箱号.DAT").size(), 6u);

    // A readable file of other fields: the save fails on a missing field, the file stays.
    Recordset foreign;
    foreign.Fields().Append("ModuleID", DataType::VarChar, 30);
    foreign.Fields().Append("GridID", DataType::VarChar, 30);
    foreign.Open();
    foreign.Save(LayoutFile("其他.DAT").string());
    const auto before = fs::file_size(LayoutFile("其他.DAT"));
    // The save fails on the missing fields without the failure reaching the test. The file keeps
    // its size.
    SaveGridLayout(grid, "frmBoxes", "其他.DAT");
    ASSERT_TRUE(fs::exists(LayoutFile("其他.DAT")));
    EXPECT_EQ(fs::file_size(LayoutFile("其他.DAT")), before);
}
