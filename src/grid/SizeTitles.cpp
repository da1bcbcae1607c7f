/*
 * Gives the size columns of a grid the titles of one goods item. Every size field of the grid's
 * record set first gets a blank title and the requested visibility; then each size the query
 * returns for the goods number gives its column a title, a fixed width, right alignment and
 * visibility.
 */
#include "LumoBusiness63/grid/SizeTitles.h"

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

namespace {
constexpr long SizeColumnTwips = 700;
}

// The goods number goes through SqlText before it is placed inside the quoted literal, and the
// sizes come back in DisplayIndex order.
std::string SizeTitlesSql(const std::string& goodsNo) {
    return std::string("SELECT Size,FieldName FROM vGoodsSize ") + "WHERE Goods_No='" +
           SqlText(goodsNo) + "'" + " ORDER BY DisplayIndex";
}

void SetSizeTitles(FlexGrid& grid, const std::string& goodsNo, bool hide) {
    const std::shared_ptr<Recordset>& rs = grid.DataSource();
    if (!rs) return;
    const FlexGrid::Batch batch(grid);
    for (int f = 0; f < rs->FieldCount(); ++f) {
        const std::string& name = rs->FieldDefinition(f).name;
        if (!IsSizeField(name, "")) continue;
        const int col = grid.ColIndex(name);
        grid.SetTextMatrix(0, col, " ");
        grid.SetColHidden(col, hide);
    }
    // With an empty goods number no query runs, and every size column keeps its blank title and
    // the hide setting.
    if (goodsNo.empty()) return;
    auto sizes = Session().Db().Execute(SizeTitlesSql(goodsNo), nullptr, CommandOption::Text);
    for (; !sizes->Eof(); sizes->MoveNext()) {
        const int col = grid.ColIndex(sizes->Collect("FieldName").Text());
        // A size whose field name has no grid column is skipped.
        if (col < 0) continue;
        grid.SetTextMatrix(0, col, sizes->Collect("Size").Text());
        grid.SetColWidth(col, SizeColumnTwips);
        grid.SetColHidden(col, false);
        grid.SetColAlignment(col, FlexAlignment::RightCenter);
    }
}

}  // namespace LumoBusiness63
