#include "LumoBusiness63/grid/GridFit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

// Room beside the text inside a cell, in pixels.
constexpr int CellPadding = 12;

// Most texts of a column are short (counts, codes) and repeat: a small table keyed by their
// bytes answers them before the grid's own table of measured widths, which hashes every text.
class ShortTextWidths {
  public:
    explicit ShortTextWidths(const FlexGrid& grid) : grid_(grid) {}

    int Width(std::string_view text) {
        if (text.size() > sizeof(std::uint64_t)) return grid_.TextWidthPixels(text);
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
        const auto size = static_cast<std::uint8_t>(text.size());
        Entry& entry = entries_[((bytes + size) * 0x9E3779B97F4A7C15ULL) >> (64 - SlotBits)];
        if (!entry.used || entry.bytes != bytes || entry.size != size)
            entry = {bytes, grid_.TextWidthPixels(text), size, true};
        return entry.width;
    }

  private:
    static constexpr int SlotBits = 8;
    struct Entry {
        std::uint64_t bytes = 0;
        int width = 0;
        std::uint8_t size = 0;
        bool used = false;
    };
    const FlexGrid& grid_;
    std::array<Entry, std::size_t{1} << SlotBits> entries_{};
};

// The widest text of each column, read from its first row counted (`fromRows`, one per column);
// each distinct text is measured once.
std::vector<int> WidestTexts(const FlexGrid& grid, const std::vector<int>& fromRows) {
    std::vector<int> cols(static_cast<std::size_t>(grid.Cols()));
    std::iota(cols.begin(), cols.end(), 0);
    ShortTextWidths widths(grid);
    std::vector<int> widest(cols.size(), 0);
    grid.ForEachText(cols, 0, [&](int row, int col, std::string_view text) {
        const auto c = static_cast<std::size_t>(col);
        if (row >= fromRows[c]) widest[c] = std::max(widest[c], widths.Width(text));
    });
    return widest;
}

}  // namespace

long TextWidthTwips(const FlexGrid& grid, const std::vector<std::string>& texts) {
    int widest = 0;
    for (const std::string& text : texts) widest = std::max(widest, grid.TextWidthPixels(text));
    return PixelsToTwips(widest + CellPadding, &grid);
}

void FitColumnWidths(FlexGrid& grid, const ComingTitles& titles) {
    const FlexGrid::Batch batch(grid);
    std::vector<std::vector<std::string>> coming;
    std::vector<int> fromRows;
    for (int col = 0; col < grid.Cols(); ++col) {
        coming.push_back(titles ? titles(grid.ColKey(col)) : std::vector<std::string>{});
        // The titles it shows now count only when no others are coming.
        fromRows.push_back(coming.back().empty() ? 0 : grid.FixedRows());
    }
    const std::vector<int> cells = WidestTexts(grid, fromRows);
    for (int col = 0; col < grid.Cols(); ++col) {
        const auto c = static_cast<std::size_t>(col);
        grid.SetColWidth(col, std::max(TextWidthTwips(grid, coming[c]),
                                       PixelsToTwips(cells[c] + CellPadding, &grid)));
    }
}

void FitResultColumns(FlexGrid& grid) {
    const long widest = PixelsToTwips(grid.width(), &grid) / 3;
    {
        const FlexGrid::Batch batch(grid);
        const std::vector<int> cells =
            WidestTexts(grid, std::vector<int>(static_cast<std::size_t>(grid.Cols()), 0));
        for (int col = 0; col < grid.Cols(); ++col) {
            const long needed =
                PixelsToTwips(cells[static_cast<std::size_t>(col)] + CellPadding, &grid);
            grid.SetColWidth(col, col < grid.FixedCols() ? needed : std::min(needed, widest));
        }
    }  // the columns are laid out before the last one stretches
    grid.SetExtendLastCol(true);
}

}  // namespace LumoBusiness63
