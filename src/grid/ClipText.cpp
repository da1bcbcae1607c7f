/*
 * Converts between a block of cells and clipboard text. JoinClipText separates cells with tabs and
 * rows with CRLF. SplitClipText accepts CRLF, a lone CR or a lone LF as a row break, and a tab as
 * a cell break.
 */
#include "LumoBusiness63/grid/ClipText.h"

namespace LumoBusiness63 {

namespace {

// Always yields at least one cell. "a\t\tb" gives ["a", "", "b"], and an empty line gives [""].
std::vector<std::string> SplitCells(std::string_view line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        cells.emplace_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    cells.emplace_back(line.substr(start));
    return cells;
}

}  // namespace

std::string JoinClipText(const CellBlock& block) {
    std::string text;
    for (std::size_t r = 0; r < block.size(); ++r) {
        if (r > 0) text += "\r\n";
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            if (c > 0) text += '\t';
            text += block[r][c];
        }
    }
    return text;
}

CellBlock SplitClipText(std::string_view text) {
    CellBlock block;
    std::size_t start = 0;
    // A trailing break adds no empty row, so "a\r\nb\r\n" gives two rows. An empty text gives an
    // empty block, and "a\n\nb" gives three rows with [""] in the middle.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            block.push_back(SplitCells(text.substr(start)));
            break;
        }
        block.push_back(SplitCells(text.substr(start, end - start)));
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return block;
}

}  // namespace LumoBusiness63
