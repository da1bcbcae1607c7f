#include "LumoBusiness63/grid/GridFit.h"

#include <QFontMetrics>
#include <algorithm>
#include <string>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {
// Room beside the text inside a cell, in pixels.
constexpr int CellPadding = 12;
}  // namespace

namespace {

// Columns repeat their texts (codes, names, counts): the grid measures each distinct text once.
int WidestText(const FlexGrid& grid, int col, int fromRow) {
    int widest = 0;
    std::string previous;
    for (int row = fromRow; row < grid.Rows(); ++row) {
        std::string text = grid.TextMatrix(row, col);
        if (row > fromRow && text == previous) continue;  // a run of equal texts
        widest = std::max(widest, grid.TextWidthPixels(text));
        previous = std::move(text);
    }
    return widest;
}

}  // namespace

long TextWidthTwips(const FlexGrid& grid, const std::vector<std::string>& texts) {
    const QFontMetrics metrics(grid.font());
    int widest = 0;
    for (const std::string& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
    return PixelsToTwips(widest + CellPadding, &grid);
}

void FitColumnWidths(FlexGrid& grid, const ComingTitles& titles) {
    const FlexGrid::Batch batch(grid);
    for (int col = 0; col < grid.Cols(); ++col) {
        const std::vector<std::string> coming =
            titles ? titles(grid.ColKey(col)) : std::vector<std::string>{};
        // The titles it shows now count only when no others are coming.
        const int cells = WidestText(grid, col, coming.empty() ? 0 : grid.FixedRows());
        grid.SetColWidth(
            col, std::max(TextWidthTwips(grid, coming), PixelsToTwips(cells + CellPadding, &grid)));
    }
}

void FitResultColumns(FlexGrid& grid) {
    const long widest = PixelsToTwips(grid.width(), &grid) / 3;
    {
        const FlexGrid::Batch batch(grid);
        for (int col = 0; col < grid.Cols(); ++col) {
            const long needed = PixelsToTwips(WidestText(grid, col, 0) + CellPadding, &grid);
            grid.SetColWidth(col, col < grid.FixedCols() ? needed : std::min(needed, widest));
        }
    }  // the columns are laid out before the last one stretches
    grid.SetExtendLastCol(true);
}

}  // namespace LumoBusiness63
