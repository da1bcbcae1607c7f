#pragma once

// Reads back what a test wrote to an .xlsx file: sheet names, cell values, styles, merges,
// column widths and the zero display, straight from the package's XML parts.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LumoTest {

struct XlsxStyle {
    std::string fontName;
    double fontSize = 0;
    std::string horizontal;  //!< "" when not set
    std::string vertical;
    //! Style and colour ("FF0000FF") of the four edges, "" when there is none.
    std::string leftStyle, rightStyle, topStyle, bottomStyle;
    std::string leftColor, rightColor, topColor, bottomColor;
    int numberFormatId = 0;

    bool HasBlueBoxBorder() const;
    bool HasNoBorder() const;
};

struct XlsxCell {
    std::string type;   //!< the t attribute: "s", "b", "str", "" for numbers
    std::string value;  //!< shared strings resolved
    int style = 0;
};

class XlsxSheet {
  public:
    //! Nothing for a cell that the file does not hold.
    std::optional<XlsxCell> Cell(long row, long column) const;
    //! The text or number the cell holds, "" for none.
    std::string Text(long row, long column) const;
    XlsxStyle StyleAt(long row, long column) const;
    //! The style of a row's whole-row format, nothing when it has none.
    std::optional<XlsxStyle> RowStyle(long row) const;
    std::optional<double> RowHeight(long row) const;
    const std::vector<std::string>& Merges() const { return merges_; }
    bool HasMerge(const std::string& ref) const;
    //! Width of a column (1-based), nothing when left at the default.
    std::optional<double> ColumnWidth(long column) const;
    bool ShowsZeros() const { return showZeros_; }
    long LastRow() const { return lastRow_; }

  private:
    friend class XlsxBook;
    std::map<std::pair<long, long>, XlsxCell> cells_;
    std::map<long, int> rowStyles_;
    std::map<long, double> rowHeights_;
    std::vector<std::string> merges_;
    std::map<long, double> widths_;
    bool showZeros_ = true;
    long lastRow_ = 0;
    const std::vector<XlsxStyle>* styles_ = nullptr;
};

class XlsxBook {
  public:
    //! Throws std::runtime_error when the file is no readable .xlsx package.
    explicit XlsxBook(const std::string& path);
    const std::vector<std::string>& SheetNames() const { return names_; }
    //! 1-based index of the sheet the workbook opens on.
    int ActiveSheet() const { return active_; }
    const XlsxSheet& Sheet(int index) const { return sheets_.at(index - 1); }

  private:
    std::vector<std::string> names_;
    std::vector<XlsxSheet> sheets_;
    std::vector<XlsxStyle> styles_;
    int active_ = 1;
};

//! "A1"-style reference of a 1-based cell.
std::string CellRef(long row, long column);

}  // namespace LumoTest
