/*
 * Reads an .xlsx package back for test assertions. XlsxBook's constructor parses styles.xml,
 * sharedStrings.xml, workbook.xml and then each sheet part with pugixml, opening the zip afresh
 * with minizip for every part. It fills one XlsxSheet per sheet name. Each sheet keeps only style
 * indices plus a pointer to the book's style list, so StyleAt and RowStyle turn indices into
 * XlsxStyle values when asked. Cells are keyed by (row, column) parsed from their A1 reference,
 * which CellRef builds the other way round.
 */
#include "XlsxReader.h"

#include <unzip.h>

#include <pugixml.hpp>
#include <stdexcept>

namespace LumoTest {

namespace {

// Reopens the package for every part; the 1 asks for a case-sensitive name match. Data comes in 64
// KiB chunks until a read returns zero or a negative error, so an error ends the loop as if the
// part were complete. The throw comes only after unzClose, so a missing part still releases the
// zip handle.
std::string ReadPart(const std::string& path, const std::string& part) {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) throw std::runtime_error("not a zip package: " + path);
    std::string data;
    const bool found =
        unzLocateFile(zip, part.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
    if (found) {
        char buffer[65536];
        for (int n; (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
            data.append(buffer, n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    if (!found) throw std::runtime_error("no part " + part + " in " + path);
    return data;
}

pugi::xml_document Parse(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) throw std::runtime_error("bad XML part");
    return doc;
}

// "BC12" -> (12, 55)
std::pair<long, long> ParseRef(const std::string& ref) {
    long column = 0;
    std::size_t i = 0;
    // Only upper-case letters count towards the column; whatever follows goes to std::stol, which
    // throws when it holds no digits.
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i)
        column = column * 26 + (ref[i] - 'A' + 1);
    return {std::stol(ref.substr(i)), column};
}

std::vector<std::string> SharedStrings(const std::string& path) {
    std::vector<std::string> strings;
    std::string xml;
    try {
        // A workbook without string cells may lack this part and then simply yields no strings. A
        // package that cannot be opened is swallowed here too, but Styles runs first in XlsxBook
        // and throws for it.
        xml = ReadPart(path, "xl/sharedStrings.xml");
    } catch (const std::runtime_error&) {
        return strings;
    }
    const pugi::xml_document doc = Parse(xml);
    for (pugi::xml_node si : doc.child("sst").children("si")) {
        std::string text;
        // Every t below the entry is joined in document order, so rich-text runs come back as one
        // string. Its position in the list matches the index that cells of type s refer to.
        for (pugi::xpath_node t : si.select_nodes(".//t")) text += t.node().text().get();
        strings.push_back(text);
    }
    return strings;
}

void ReadEdge(pugi::xml_node border, const char* edge, std::string& style, std::string& color) {
    // A missing edge gives a null node whose attribute values read as empty strings, which is what
    // HasNoBorder tests for.
    pugi::xml_node e = border.child(edge);
    style = e.attribute("style").value();
    color = e.child("color").attribute("rgb").value();
}

std::vector<XlsxStyle> Styles(const std::string& path) {
    const pugi::xml_document doc = Parse(ReadPart(path, "xl/styles.xml"));
    pugi::xml_node sheet = doc.child("styleSheet");
    // Fonts and borders are gathered first so each xf can index them by fontId and borderId. at
    // throws on an id past the end, and a missing id reads as 0.
    std::vector<pugi::xml_node> fonts, borders;
    for (pugi::xml_node f : sheet.child("fonts").children("font")) fonts.push_back(f);
    for (pugi::xml_node b : sheet.child("borders").children("border")) borders.push_back(b);
    std::vector<XlsxStyle> styles;
    for (pugi::xml_node xf : sheet.child("cellXfs").children("xf")) {
        XlsxStyle s;
        pugi::xml_node font = fonts.at(xf.attribute("fontId").as_uint());
        s.fontName = font.child("name").attribute("val").value();
        s.fontSize = font.child("sz").attribute("val").as_double();
        pugi::xml_node border = borders.at(xf.attribute("borderId").as_uint());
        ReadEdge(border, "left", s.leftStyle, s.leftColor);
        ReadEdge(border, "right", s.rightStyle, s.rightColor);
        ReadEdge(border, "top", s.topStyle, s.topColor);
        ReadEdge(border, "bottom", s.bottomStyle, s.bottomColor);
        s.horizontal = xf.child("alignment").attribute("horizontal").value();
        s.vertical = xf.child("alignment").attribute("vertical").value();
        s.numberFormatId = xf.attribute("numFmtId").as_int();
        styles.push_back(s);
    }
    return styles;
}

}  // namespace

// Builds letters from the last digit backwards in base 26 with no zero digit. For column 28: (27 %
// 26) gives B, then (27 / 26) = 1 gives A, so row 5 becomes AB5. A column of zero or less yields
// no letters.
std::string CellRef(long row, long column) {
    std::string letters;
    for (long c = column; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

bool XlsxStyle::HasBlueBoxBorder() const {
    // Style and colour strings must match exactly, so an edge in another colour or written in
    // lowercase hex fails.
    for (const std::string* s : {&leftStyle, &rightStyle, &topStyle, &bottomStyle})
        if (*s != "thin") return false;
    for (const std::string* c : {&leftColor, &rightColor, &topColor, &bottomColor})
        if (*c != "FF0000FF") return false;
    return true;
}

bool XlsxStyle::HasNoBorder() const {
    return leftStyle.empty() && rightStyle.empty() && topStyle.empty() && bottomStyle.empty();
}

std::optional<XlsxCell> XlsxSheet::Cell(long row, long column) const {
    auto it = cells_.find({row, column});
    if (it == cells_.end()) return std::nullopt;
    return it->second;
}

std::string XlsxSheet::Text(long row, long column) const {
    auto cell = Cell(row, column);
    return cell ? cell->value : std::string();
}

XlsxStyle XlsxSheet::StyleAt(long row, long column) const {
    auto cell = Cell(row, column);
    // Lookup order: the cell's own s index, then the row's custom format, then style 0, the
    // default xf. at throws for an index outside the style list.
    if (cell) return styles_->at(cell->style);
    if (auto r = RowStyle(row)) return *r;
    return styles_->at(0);
}

std::optional<XlsxStyle> XlsxSheet::RowStyle(long row) const {
    auto it = rowStyles_.find(row);
    if (it == rowStyles_.end()) return std::nullopt;
    return styles_->at(it->second);
}

std::optional<double> XlsxSheet::RowHeight(long row) const {
    auto it = rowHeights_.find(row);
    if (it == rowHeights_.end()) return std::nullopt;
    return it->second;
}

bool XlsxSheet::HasMerge(const std::string& ref) const {
    for (const std::string& m : merges_)
        if (m == ref) return true;
    return false;
}

std::optional<double> XlsxSheet::ColumnWidth(long column) const {
    auto it = widths_.find(column);
    if (it == widths_.end()) return std::nullopt;
    return it->second;
}

XlsxBook::XlsxBook(const std::string& path) {
    styles_ = Styles(path);
    const std::vector<std::string> strings = SharedStrings(path);
    const pugi::xml_document book = Parse(ReadPart(path, "xl/workbook.xml"));
    // activeTab is 0-based in the file and reads as 0 when absent, giving sheet 1.
    active_ = book.child("workbook")
                  .child("bookViews")
                  .child("workbookView")
                  .attribute("activeTab")
                  .as_int() +
              1;
    for (pugi::xml_node s : book.child("workbook").child("sheets").children("sheet"))
        names_.push_back(s.attribute("name").value());
    // Sheet parts are taken by position: the i-th name is paired with sheet<i>.xml, and a missing
    // part throws.
    for (std::size_t i = 1; i <= names_.size(); ++i) {
        const pugi::xml_document doc =
            Parse(ReadPart(path, "xl/worksheets/sheet" + std::to_string(i) + ".xml"));
        pugi::xml_node ws = doc.child("worksheet");
        XlsxSheet sheet;
        sheet.styles_ = &styles_;
        pugi::xml_attribute zeros =
            ws.child("sheetViews").child("sheetView").attribute("showZeros");
        sheet.showZeros_ = !zeros || zeros.as_bool();
        for (pugi::xml_node col : ws.child("cols").children("col"))
            for (long c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c)
                sheet.widths_[c] = col.attribute("width").as_double();
        for (pugi::xml_node row : ws.child("sheetData").children("row")) {
            const long r = row.attribute("r").as_int();
            // LastRow counts every row element, including one that only carries a format or a
            // height.
            sheet.lastRow_ = std::max(sheet.lastRow_, r);
            // A row's s attribute only counts when customFormat is set.
            if (row.attribute("customFormat").as_bool())
                sheet.rowStyles_[r] = row.attribute("s").as_int();
            if (row.attribute("ht")) sheet.rowHeights_[r] = row.attribute("ht").as_double();
            for (pugi::xml_node c : row.children("c")) {
                XlsxCell cell;
                cell.type = c.attribute("t").value();
                cell.style = c.attribute("s").as_int();
                cell.value = c.child("v").text().get();
                // For shared strings, v holds an index into the table; at throws when the index
                // lies past the end.
                if (cell.type == "s") cell.value = strings.at(std::stoul(cell.value));
                if (cell.type == "inlineStr") cell.value = c.child("is").child("t").text().get();
                sheet.cells_[ParseRef(c.attribute("r").value())] = cell;
            }
        }
        for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell"))
            sheet.merges_.push_back(m.attribute("ref").value());
        sheets_.push_back(std::move(sheet));
    }
}

}  // namespace LumoTest
