/*
 * Writes an in-memory Workbook to an .xlsx file through libxlsxwriter. WriteXlsx creates the
 * file's workbook, adds the sheets in index order, marks the active one, and hands each sheet to a
 * SheetWriter. The writer sets zero hiding, column widths and merged areas, then writes the sheet
 * row by row. One FormatCache is shared by every sheet of the file, so a given look and number
 * format becomes a single library format. Library errors become LumoError RefusedError, and a
 * failed write removes the partial file.
 */
#include "XlsxFile.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::Sheet {

namespace {

// A default style has font size 0, which never beats this start value, so a row of default fonts
// keeps exactly this value.
constexpr double DefaultFontSize = 11;
// Row height in points per point of font size, as the application sizes a row to its font.
constexpr double RowHeightPerPoint = 1.3125;

// Turns any library error code into a LumoError that carries the library's own message.
void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw LumoError(RefusedError, lxw_strerror(error));
}

enum class NumberFormat { General, Date, DateTime };

// Only dates get a number format, with the time part shown only when the date has one.
NumberFormat FormatOf(const Value& v) {
    if (!v.IsDate()) return NumberFormat::General;
    return v.AsDate().HasTime() ? NumberFormat::DateTime : NumberFormat::Date;
}

// Formats are created once per distinct look and shared by every cell that has it.
class FormatCache {
  public:
    explicit FormatCache(lxw_workbook* book) : book_(book) {}

    // Returns nullptr for the plain look, which leaves the cell on the library default. Otherwise
    // try_emplace stores a placeholder first, so workbook_add_format runs once per distinct key.
    lxw_format* Get(const CellStyle& style, NumberFormat number) {
        if (style.IsDefault() && number == NumberFormat::General) return nullptr;
        // The border flag is kept apart from value_or(0), so "no border" and a black 0x000000
        // border make different keys.
        const Key key{style.fontName,
                      style.fontSize,
                      style.hAlign,
                      style.vAlign,
                      style.borderColor.value_or(0),
                      style.borderColor.has_value(),
                      number};
        auto [it, added] = formats_.try_emplace(key, nullptr);
        if (added) it->second = Create(style, number);
        return it->second;
    }

  private:
    using Key = std::tuple<std::string, double, HAlign, VAlign, std::uint32_t, bool, NumberFormat>;

    lxw_format* Create(const CellStyle& style, NumberFormat number) {
        lxw_format* f = workbook_add_format(book_);
        if (!style.fontName.empty()) format_set_font_name(f, style.fontName.c_str());
        if (style.fontSize > 0) format_set_font_size(f, style.fontSize);
        if (style.hAlign == HAlign::Center) format_set_align(f, LXW_ALIGN_CENTER);
        if (style.vAlign == VAlign::Center) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (style.borderColor) {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, *style.borderColor);
        }
        if (number == NumberFormat::Date) format_set_num_format(f, "yyyy-mm-dd");
        if (number == NumberFormat::DateTime) format_set_num_format(f, "yyyy-mm-dd hh:mm:ss");
        return f;
    }

    lxw_workbook* book_;
    std::map<Key, lxw_format*> formats_;
};

// Milliseconds are folded into fractional seconds, e.g. 12 s and 500 ms become 12.5.
lxw_datetime ToLxw(const DateTime& d) {
    return {d.Year(), d.Month(),  d.Day(),
            d.Hour(), d.Minute(), d.Second() + d.Millisecond() / 1000.0};
}

// Empty and Null are written as blanks so their format still applies. All three numeric kinds are
// written as the double from Number().
void WriteCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const Value& v,
               lxw_format* format) {
    switch (v.GetKind()) {
        case Value::Kind::Empty:
        case Value::Kind::Null:
            Check(worksheet_write_blank(ws, row, col, format));
            return;
        case Value::Kind::Boolean:
            Check(worksheet_write_boolean(ws, row, col, v.AsBoolean(), format));
            return;
        case Value::Kind::Integer:
        case Value::Kind::Double:
        case Value::Kind::Currency:
            Check(worksheet_write_number(ws, row, col, v.Number(), format));
            return;
        case Value::Kind::Text:
            Check(worksheet_write_string(ws, row, col, v.AsText().c_str(), format));
            return;
        case Value::Kind::Date: {
            lxw_datetime when = ToLxw(v.AsDate());
            Check(worksheet_write_datetime(ws, row, col, &when, format));
            return;
        }
    }
}

class SheetWriter {
  public:
    SheetWriter(const Worksheet& sheet, lxw_worksheet* ws, FormatCache& formats)
        : sheet_(sheet), ws_(ws), formats_(formats) {}

    void Write() {
        if (!sheet_.DisplayZeros()) worksheet_hide_zero(ws_);
        for (const auto& [column, width] : sheet_.ColumnWidths())
            Check(worksheet_set_column(ws_, Col(column), Col(column), width, nullptr));
        // Merged areas first: registering one blanks its cells, the values come after.
        for (const CellRange& m : sheet_.Merges())
            Check(worksheet_merge_range(ws_, Row(m.top), Col(m.left), Row(m.bottom), Col(m.right),
                                        "", nullptr));
        // An empty sheet reports 0 rows, so the loop writes nothing.
        const long lastRow = sheet_.LastRow(), lastColumn = sheet_.LastColumn();
        for (long r = 1; r <= lastRow; ++r) WriteRow(r, lastColumn);
    }

  private:
    // Converts the model's 1-based addresses to the library's 0-based ones, e.g. row 1 becomes 0.
    static lxw_row_t Row(long row) { return static_cast<lxw_row_t>(row - 1); }
    static lxw_col_t Col(long column) { return static_cast<lxw_col_t>(column - 1); }

    // Skips a cell that is empty and looks just like its row's default, because the row format
    // already covers it. The largest font seen on the row sets the row height.
    void WriteRow(long r, long lastColumn) {
        const std::optional<CellStyle> rowStyle = sheet_.RowStyle(r);
        const CellStyle rowDefault = rowStyle.value_or(CellStyle{});
        double largestFont = DefaultFontSize;
        for (long c = 1; c <= lastColumn; ++c) {
            const Value& v = sheet_.CellValue(r, c);
            const CellStyle style = sheet_.StyleAt(r, c);
            if (v.IsNullOrEmpty() && style == rowDefault) continue;
            WriteCell(ws_, Row(r), Col(c), v, formats_.Get(style, FormatOf(v)));
            largestFont = std::max(largestFont, style.fontSize);
        }
        // Without a row style and with only default fonts, the row keeps the library's default
        // height.
        if (!rowStyle && largestFont == DefaultFontSize) return;
        // A 24-point font gives 24 × 1.3125 = 31.5 points of height.
        const double height =
            largestFont == DefaultFontSize ? LXW_DEF_ROW_HEIGHT : largestFont * RowHeightPerPoint;
        Check(
            worksheet_set_row(ws_, Row(r), height,
                              rowStyle ? formats_.Get(*rowStyle, NumberFormat::General) : nullptr));
    }

    const Worksheet& sheet_;
    lxw_worksheet* ws_;
    FormatCache& formats_;
};

}  // namespace

void WriteXlsx(const Workbook& workbook, const std::string& path) {
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book) throw LumoError(RefusedError, "Cannot create the workbook " + path);
    try {
        FormatCache formats(book);
        // Sheets go in by index, so the file's order and the active index match the model's.
        for (int i = 1; i <= workbook.SheetCount(); ++i) {
            const Worksheet& sheet = workbook.Sheet(i);
            lxw_worksheet* ws = workbook_add_worksheet(book, sheet.Name().c_str());
            if (!ws) throw LumoError(RefusedError, "Cannot add the sheet " + sheet.Name());
            if (i == workbook.ActiveSheet()) worksheet_activate(ws);
            SheetWriter(sheet, ws, formats).Write();
        }
    } catch (...) {
        // Closing writes what was added so far; a half-written file is no use to anyone.
        workbook_close(book);
        // The non-throwing overload keeps a failed removal from replacing the exception rethrown
        // below.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw;
    }
    // The file is written at close, so its error is reported together with the path.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        throw LumoError(RefusedError, std::string(lxw_strerror(closed)) + ": " + path);
}

}  // namespace LumoBusiness63::Sheet
