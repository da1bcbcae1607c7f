#include "GridFit.h"

#include <QFontMetrics>
#include <algorithm>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/Twips.h"

namespace LumoBusiness63 {

namespace {
// Room beside the text inside a cell, in pixels.
constexpr int CellPadding = 12;
}  // namespace

void FitColumnWidths(FlexGrid& grid, const ComingTitles& titles) {
    const QFontMetrics metrics(grid.font());
    const auto width = [&](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text));
    };
    for (int col = 0; col < grid.Cols(); ++col) {
        int widest = 0;
        const std::vector<std::string> coming = titles ? titles(grid.ColKey(col)) : std::vector<std::string>{};
        for (const std::string& title : coming) widest = std::max(widest, width(title));
        // The titles it shows now count only when no others are coming.
        for (int row = coming.empty() ? 0 : grid.FixedRows(); row < grid.Rows(); ++row)
            widest = std::max(widest, width(grid.TextMatrix(row, col)));
        grid.SetColWidth(col, PixelsToTwips(widest + CellPadding, &grid));
    }
}

}  // namespace LumoBusiness63
