/*
 * Keeps an in-memory workbook of worksheets whose cells hold Value objects in rows that grow on
 * demand, with 1-based row and column numbers checked against MaxRows and MaxColumns. Formatting
 * is stored as lists of ranges, each with a font, alignment or border colour, and lookups scan
 * each list so that later entries win. Merge keeps merged areas disjoint by absorbing any area it
 * touches. AutoFitColumns estimates column widths from the text each cell would display. A
 * workbook starts with three sheets and checks sheet indices and names.
 */
#include "SheetModel.h"

#include <algorithm>
#include <string_view>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63::Sheet {

namespace {

constexpr double DefaultFontSize = 11;
constexpr double MaxColumnWidth = 255;
constexpr int DefaultSheetCount = 3;

// Throws RefusedError for any position outside 1..MaxRows and 1..MaxColumns, so zero and negative
// numbers are refused too.
void RequireInside(long row, long column) {
    if (row >= 1 && row <= MaxRows && column >= 1 && column <= MaxColumns) return;
    throw LumoError(RefusedError, "Cell (" + std::to_string(row) + ", " + std::to_string(column) +
                                      ") lies outside the worksheet");
}

// A shared empty value, so reads of cells that were never stored can return a reference without
// growing the sheet.
const Value& EmptyValue() {
    static const Value empty;
    return empty;
}

// Decodes one UTF-8 sequence at pos and advances pos; a broken byte counts as one character.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    // The lead byte sets how many continuation bytes follow, and the mask keeps its payload bits.
    // For 中 (E4 B8 AD), extra is 2 and 0xE4 & 0x0F = 4; then 4 << 6 | 0x38 = 0x138, and 0x138 << 6
    // | 0x2D = 0x4E2D. Stray continuation bytes (0x80 to 0xBF) count as single characters, and a
    // sequence cut off by the end of the text stops early.
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 0; i < extra && pos < text.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    return cp;
}

// East Asian wide and full-width characters take about two digit widths.
bool IsWide(char32_t cp) {
    // U+4E2D falls in 0x2E80 to 0xA4CF, so it counts 2 in TextWidth.
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// Width in digit widths of the default font.
double TextWidth(std::string_view text) {
    double width = 0;
    // Widths add up per character: "A中" measures 1 + 2 = 3.
    for (std::size_t pos = 0; pos < text.size();) width += IsWide(NextCodePoint(text, pos)) ? 2 : 1;
    return width;
}

// The text a cell shows in the general number format and the date formats the writer uses.
std::string DisplayText(const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::Boolean:
            return v.AsBoolean() ? "TRUE" : "FALSE";
        case Value::Kind::Date:
            return v.AsDate().HasTime() ? v.AsDate().DateTimeText() : v.AsDate().DateText();
        case Value::Kind::Integer:
        case Value::Kind::Double:
        case Value::Kind::Currency: {
            std::string text = v.Text();
            // The general format shows at most eleven characters of a number.
            return text.size() > 11 ? text.substr(0, 11) : text;
        }
        default:
            return v.Text();
    }
}

bool IsForbiddenInName(char c) {
    // Characters that NameRefusal rejects anywhere in a sheet name.
    return std::string_view(":\\/?*[]").find(c) != std::string_view::npos;
}

}  // namespace

long Utf16Length(const std::string& text) {
    long units = 0;
    for (std::size_t pos = 0; pos < text.size();)
        units += NextCodePoint(text, pos) > 0xFFFF ? 2 : 1;
    return units;
}

// ---- Worksheet

const Value& Worksheet::CellValue(long row, long column) const {
    RequireInside(row, column);
    // Rows and cells past the stored ones read as the shared empty value, so reading never
    // allocates.
    if (row > static_cast<long>(rows_.size())) return EmptyValue();
    const std::vector<Value>& cells = rows_[row - 1];
    return column > static_cast<long>(cells.size()) ? EmptyValue() : cells[column - 1];
}

std::vector<Value>& Worksheet::RowCells(long row, long lastColumn) {
    // Grows the row list and the row itself as needed so that column lastColumn exists, then
    // returns the row by reference; later growth of rows_ can move it, so callers use it straight
    // away.
    if (row > static_cast<long>(rows_.size())) rows_.resize(row);
    std::vector<Value>& cells = rows_[row - 1];
    if (lastColumn > static_cast<long>(cells.size())) cells.resize(lastColumn);
    return cells;
}

void Worksheet::SetCellValue(long row, long column, Value value) {
    RequireInside(row, column);
    // RowCells is asked to reach exactly this column, so column - 1 is a valid index.
    RowCells(row, column)[column - 1] = std::move(value);
}

void Worksheet::CopyFromRecordset(long row, long column, const Recordset& rs) {
    const long records = rs.ViewCount();
    const int fields = rs.FieldCount();
    // An empty recordset writes nothing and skips the bounds checks.
    if (records == 0 || fields == 0) return;
    RequireInside(row, column);
    // Both corners are checked before any write, so a block that would spill past the sheet leaves
    // the sheet unchanged.
    RequireInside(row + records - 1, column + fields - 1);
    const long last = column + fields - 1;
    rows_.reserve(row + records - 1);
    for (long i = 0; i < records; ++i) {
        std::vector<Value>& cells = RowCells(row + i, last);
        for (int f = 0; f < fields; ++f) {
            const Value& v = rs.ValueAt(i, f);
            // Null fields are stored as empty values.
            cells[column - 1 + f] = v.IsNull() ? Value() : v;
        }
    }
}

void Worksheet::Merge(CellRange range) {
    RequireInside(range.top, range.left);
    RequireInside(range.bottom, range.right);
    // A single cell is never recorded as a merge.
    if (range.IsSingleCell()) return;
    // Take in every merged area the range touches, until the rectangle stops growing.
    for (bool grown = true; grown;) {
        grown = false;
        for (auto it = merges_.begin(); it != merges_.end();) {
            if (!it->Overlaps(range)) {
                ++it;
                continue;
            }
            // Worked example: merging rows 2 to 3, columns 2 to 3 over an existing area of rows 3
            // to 5, columns 1 to 2 gives rows 2 to 5, columns 1 to 3. That area is erased, and the
            // outer loop scans again because the bigger rectangle may now touch other areas.
            range = {std::min(range.top, it->top), std::min(range.left, it->left),
                     std::max(range.bottom, it->bottom), std::max(range.right, it->right)};
            it = merges_.erase(it);
            grown = true;
        }
    }
    // Only stored cells are cleared; every cell except the top-left one loses its value, since the
    // top-left cell keeps the merged content.
    for (long r = range.top; r <= range.bottom && r <= static_cast<long>(rows_.size()); ++r) {
        std::vector<Value>& cells = rows_[r - 1];
        for (long c = range.left; c <= range.right && c <= static_cast<long>(cells.size()); ++c)
            if (r != range.top || c != range.left) cells[c - 1] = Value();
    }
    merges_.push_back(range);
}

void Worksheet::SetFont(const CellRange& range, const std::string& name, double size) {
    // Formats are appended rather than replacing earlier ones; StyleAt applies them in order, so
    // the last matching entry wins.
    fonts_.push_back({range, {name, size}});
}

void Worksheet::SetHorizontalAlignment(const CellRange& range, HAlign align) {
    hAligns_.push_back({range, align});
}

void Worksheet::SetVerticalAlignment(const CellRange& range, VAlign align) {
    vAligns_.push_back({range, align});
}

void Worksheet::SetBorderColor(const CellRange& range, std::uint32_t rgb) {
    borders_.push_back({range, rgb});
}

bool Worksheet::IsInMergedArea(long row, long column) const {
    return std::any_of(merges_.begin(), merges_.end(),
                       [&](const CellRange& m) { return m.Contains(row, column); });
}

double Worksheet::FontSizeAt(long row, long column) const {
    const double size = StyleAt(row, column).fontSize;
    // A size of zero or below falls back to the default of 11.
    return size > 0 ? size : DefaultFontSize;
}

void Worksheet::AutoFitColumns() {
    std::map<long, double> widest;
    for (long r = 1; r <= static_cast<long>(rows_.size()); ++r) {
        const std::vector<Value>& cells = rows_[r - 1];
        for (long c = 1; c <= static_cast<long>(cells.size()); ++c) {
            // Empty cells and cells inside merged areas do not widen their column.
            if (cells[c - 1].IsNullOrEmpty() || IsInMergedArea(r, c)) continue;
            const double width =
                TextWidth(DisplayText(cells[c - 1])) * FontSizeAt(r, c) / DefaultFontSize;
            double& w = widest[c];
            w = std::max(w, width);
        }
    }
    // One digit width of padding, as the application leaves beside the text.
    for (const auto& [column, width] : widest)
        columnWidths_[column] = std::min(width + 1, MaxColumnWidth);
}

long Worksheet::LastRow() const {
    // The last row counts formatted ranges as well as stored rows, so a border on row 40 of an
    // empty sheet makes LastRow 40.
    long last = static_cast<long>(rows_.size());
    for (const auto& f : fonts_) last = std::max(last, f.range.bottom);
    for (const auto& b : borders_) last = std::max(last, b.range.bottom);
    for (const auto& h : hAligns_) last = std::max(last, h.range.bottom);
    for (const auto& v : vAligns_) last = std::max(last, v.range.bottom);
    return last;
}

long Worksheet::LastColumn() const {
    long last = 0;
    for (const auto& cells : rows_) last = std::max(last, static_cast<long>(cells.size()));
    // Ranges that reach MaxColumns are treated as whole-row formats and do not extend the used
    // columns.
    auto cellRight = [](const CellRange& r) { return r.right == MaxColumns ? 0 : r.right; };
    for (const auto& f : fonts_) last = std::max(last, cellRight(f.range));
    for (const auto& b : borders_) last = std::max(last, cellRight(b.range));
    for (const auto& h : hAligns_) last = std::max(last, cellRight(h.range));
    for (const auto& v : vAligns_) last = std::max(last, cellRight(v.range));
    return last;
}

CellStyle Worksheet::StyleAt(long row, long column) const {
    CellStyle style;
    for (const auto& f : fonts_)
        if (f.range.Contains(row, column)) {
            style.fontName = f.value.name;
            style.fontSize = f.value.size;
        }
    for (const auto& h : hAligns_)
        if (h.range.Contains(row, column)) style.hAlign = h.value;
    for (const auto& v : vAligns_)
        if (v.range.Contains(row, column)) style.vAlign = v.value;
    for (const auto& b : borders_)
        if (b.range.Contains(row, column)) style.borderColor = b.value;
    return style;
}

std::optional<CellStyle> Worksheet::RowStyle(long row) const {
    CellStyle style;
    bool any = false;
    // Only alignment ranges that span the full width, from column 1 to MaxColumns, count as row
    // formats; fonts and borders are not consulted. nullopt means no such range covers the row.
    auto wholeRow = [row](const CellRange& r) {
        return r.left == 1 && r.right == MaxColumns && row >= r.top && row <= r.bottom;
    };
    for (const auto& h : hAligns_)
        if (wholeRow(h.range)) style.hAlign = h.value, any = true;
    for (const auto& v : vAligns_)
        if (wholeRow(v.range)) style.vAlign = v.value, any = true;
    if (!any) return std::nullopt;
    return style;
}

// ---- Workbook

Workbook::Workbook() {
    // A new workbook starts with three sheets named Sheet1 to Sheet3; sheet indices are 1-based.
    for (int i = 1; i <= DefaultSheetCount; ++i)
        sheets_.push_back(std::make_unique<Worksheet>("Sheet" + std::to_string(i)));
}

Worksheet& Workbook::Sheet(int index) {
    if (index < 1 || index > SheetCount())
        throw LumoError(ErrorNumber::SubscriptOutOfRange, "Subscript out of range");
    return *sheets_[index - 1];
}

const Worksheet& Workbook::Sheet(int index) const {
    // Reuses the checked non-const lookup, which only reads, so casting away const changes
    // nothing.
    return const_cast<Workbook*>(this)->Sheet(index);
}

// Returns an empty string when the name is accepted, otherwise the first reason found, in the
// order of the checks. Length is counted in UTF-16 units, so 16 four-byte characters (32 units)
// are refused. The duplicate check skips the sheet's own index, so renaming a sheet to its current
// name passes.
std::string Workbook::NameRefusal(int index, const std::string& name) const {
    if (name.empty()) return "the name is empty";
    if (Utf16Length(name) > 31) return "the name is longer than 31 characters";
    if (std::any_of(name.begin(), name.end(), IsForbiddenInName))
        return "the name contains one of : \\ / ? * [ ]";
    if (name.front() == '\'' || name.back() == '\'') return "the name starts or ends with '";
    for (int i = 1; i <= SheetCount(); ++i)
        if (i != index && EqualsNoCase(sheets_[i - 1]->Name(), name))
            return "another sheet has that name";
    return {};
}

void Workbook::RenameSheet(int index, const std::string& name) {
    // Looked up first so that a bad index throws SubscriptOutOfRange before the name is checked.
    Worksheet& sheet = Sheet(index);
    if (const std::string why = NameRefusal(index, name); !why.empty())
        throw LumoError(RefusedError, "Cannot name the sheet \"" + name + "\": " + why);
    sheet.Rename(name);
}

void Workbook::ActivateSheet(int index) {
    // Called only for its range check; a bad index throws before active_ changes.
    Sheet(index);
    active_ = index;
}

}  // namespace LumoBusiness63::Sheet
