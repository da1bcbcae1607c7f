#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

class Recordset;

namespace Sheet {

//! The size of a worksheet in the .xlsx format.
inline constexpr long MaxRows = 1'048'576;
inline constexpr long MaxColumns = 16'384;
//! The error number the spreadsheet application gives to a refused operation.
inline constexpr std::int32_t RefusedError = ErrorNumber::ApplicationDefined;

//! A rectangle of cells, 1-based and inclusive, as a spreadsheet addresses it.
struct CellRange {
    long top = 1;
    long left = 1;
    long bottom = 1;
    long right = 1;

    static CellRange Cell(long row, long column) { return {row, column, row, column}; }
    static CellRange Rows(long first, long last) { return {first, 1, last, MaxColumns}; }
    bool Contains(long row, long column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool Overlaps(const CellRange& o) const {
        return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
    }
    bool IsSingleCell() const { return top == bottom && left == right; }
    bool operator==(const CellRange&) const = default;
};

enum class HAlign { General, Center };
enum class VAlign { Bottom, Center };

//! How one cell looks; what is not set is the sheet's default.
struct CellStyle {
    std::string fontName;  //!< "" for the default font
    double fontSize = 0;   //!< 0 for the default size
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    std::optional<std::uint32_t> borderColor;  //!< thin borders on all four edges, 0xRRGGBB

    bool IsDefault() const { return *this == CellStyle{}; }
    bool operator==(const CellStyle&) const = default;
};

//! One worksheet held in memory: values, formats kept as the ranges they were applied to (later
//! ones win), merged areas, fitted column widths.
class Worksheet {
  public:
    explicit Worksheet(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    void Rename(std::string name) { name_ = std::move(name); }

    //! Empty for a cell never written. Throws LumoError 1004 outside the sheet.
    const Value& CellValue(long row, long column) const;
    void SetCellValue(long row, long column, Value value);
    //! Copies every visible record of rs, all its fields, with its first field at (row, column);
    //! the record set's position is not moved. Throws LumoError 1004 when the records do not fit.
    void CopyFromRecordset(long row, long column, const Recordset& rs);

    //! Merges the range into one cell that keeps the top-left value; a range that overlaps merged
    //! areas grows to take them in whole. A single cell is left as it is.
    void Merge(CellRange range);
    void SetFont(const CellRange& range, const std::string& name, double size);
    void SetHorizontalAlignment(const CellRange& range, HAlign align);
    void SetVerticalAlignment(const CellRange& range, VAlign align);
    void SetBorderColor(const CellRange& range, std::uint32_t rgb);
    void SetDisplayZeros(bool display) { displayZeros_ = display; }
    //! Fits every column that has content outside merged areas to its widest cell.
    void AutoFitColumns();

    // ---- reading the sheet back, for the file writer
    long LastRow() const;     //!< the lowest row with a value or a format, 0 when none
    long LastColumn() const;  //!< the rightmost column with a value or a cell format
    CellStyle StyleAt(long row, long column) const;
    //! The style that a whole-row format gives the row, when one covers it.
    std::optional<CellStyle> RowStyle(long row) const;
    const std::vector<CellRange>& Merges() const { return merges_; }
    const std::map<long, double>& ColumnWidths() const { return columnWidths_; }
    bool DisplayZeros() const { return displayZeros_; }

  private:
    template <class T>
    struct Applied {
        CellRange range;
        T value;
    };
    struct FontSetting {
        std::string name;
        double size;
    };

    std::vector<Value>& RowCells(long row, long lastColumn);
    bool IsInMergedArea(long row, long column) const;
    double FontSizeAt(long row, long column) const;

    std::string name_;
    std::vector<std::vector<Value>> rows_;  // rows_[r - 1][c - 1]
    std::vector<Applied<FontSetting>> fonts_;
    std::vector<Applied<HAlign>> hAligns_;
    std::vector<Applied<VAlign>> vAligns_;
    std::vector<Applied<std::uint32_t>> borders_;
    std::vector<CellRange> merges_;
    std::map<long, double> columnWidths_;
    bool displayZeros_ = true;
};

//! A workbook held in memory, written to a file by WriteXlsx.
class Workbook {
  public:
    //! A new workbook holds the three empty sheets "Sheet1" to "Sheet3", as a new workbook of the
    //! spreadsheet application does.
    Workbook();

    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    //! 1-based; throws LumoError 9 (subscript out of range) for another index.
    Worksheet& Sheet(int index);
    const Worksheet& Sheet(int index) const;
    //! Why the .xlsx format refuses the name for sheet index: empty, longer than 31 characters,
    //! containing : \ / ? * [ or ], starting or ending with an apostrophe, or used by another
    //! sheet of the workbook (without regard to case); "" when it accepts it.
    std::string NameRefusal(int index, const std::string& name) const;
    //! Throws LumoError 1004 for a name that NameRefusal refuses.
    void RenameSheet(int index, const std::string& name);
    int ActiveSheet() const { return active_; }
    void ActivateSheet(int index);

  private:
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    int active_ = 1;
};

//! The length of a UTF-8 text in UTF-16 units, as the spreadsheet counts characters.
long Utf16Length(const std::string& text);

}  // namespace Sheet
}  // namespace LumoBusiness63
