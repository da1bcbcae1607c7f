// .xlsx workbooks: the package is a zip archive (minizip) of XML parts (pugixml). The sheet is
// found by name in xl/workbook.xml and by its relationship in xl/_rels/workbook.xml.rels.
#include <minizip/unzip.h>

#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <pugixml.hpp>

#include "ImportTable.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/ImportReader.h"

namespace LumoBusiness63 {

namespace {

using namespace ImportDetail;

// A part over 512 MiB uncompressed is refused. MaxColumn caps column indexes and MaxRow caps row
// numbers.
constexpr std::uint64_t MaxPartBytes = 512ull << 20;
constexpr long MaxColumn = 16384;
constexpr long MaxRow = 1048576;

// Owns the archive handle for the whole read. Copying is deleted because two copies would close
// the same handle twice.
class Package {
  public:
    explicit Package(const std::string& path) : path_(path), zip_(unzOpen64(path.c_str())) {
        if (!zip_) BadFile(path, "it is no .xlsx workbook");
    }
    ~Package() { unzClose(zip_); }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    //! The part's bytes; nothing when the package has no such part.
    std::optional<std::string> Part(const std::string& name) {
        // In minizip, case-sensitivity value 2 makes the name lookup case-insensitive.
        if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK) return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            BadFile(path_, "its part " + name + " is damaged");
        // The size from the entry's header is checked before reading. The loop below checks it
        // again, because the data may not match the header.
        if (info.uncompressed_size > MaxPartBytes)
            BadFile(path_, "its part " + name + " is too large");
        if (unzOpenCurrentFile(zip_) != UNZ_OK) BadFile(path_, "its part " + name + " is damaged");
        std::string bytes;
        // The header's size is already capped at MaxPartBytes, so this reservation is bounded.
        bytes.reserve(static_cast<std::size_t>(info.uncompressed_size));
        char buffer[1 << 16];
        int n;
        while ((n = unzReadCurrentFile(zip_, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > MaxPartBytes) break;
        }
        const int closed = unzCloseCurrentFile(zip_);
        // n < 0 is a read error. unzCloseCurrentFile also reports a CRC mismatch once the whole
        // entry has been read.
        if (n < 0 || closed != UNZ_OK || bytes.size() > MaxPartBytes)
            BadFile(path_, "its part " + name + " is damaged");
        return bytes;
    }

    // An optional part that is absent gives an empty document. Child lookups on it find nothing,
    // so callers get empty results.
    pugi::xml_document Xml(const std::string& name, bool required) {
        pugi::xml_document doc;
        auto bytes = Part(name);
        if (!bytes) {
            if (required) BadFile(path_, "it has no part " + name);
            return doc;
        }
        if (!doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default,
                             pugi::encoding_utf8))
            BadFile(path_, "its part " + name + " is no XML");
        return doc;
    }

  private:
    std::string path_;
    unzFile zip_;
};

// The name without a namespace prefix ("x:sheet" is "sheet").
const char* LocalName(const pugi::xml_node& node) {
    // Takes the text after the last colon, so a name with a prefix compares by its local part
    // only.
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& node, const char* name) {
    return std::strcmp(LocalName(node), name) == 0;
}

// Returns the first child with that local name, or an empty node. pugixml accepts further calls on
// an empty node, so chains like Child(Child(doc, ...), ...) need no checks.
pugi::xml_node Child(const pugi::xml_node& node, const char* name) {
    for (auto c : node.children())
        if (Is(c, name)) return c;
    return {};
}

// The attribute of that local name ("r:id" for "id" with prefix).
pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* name) {
    for (auto a : node.attributes()) {
        const char* colon = std::strrchr(a.name(), ':');
        if (std::strcmp(colon ? colon + 1 : a.name(), name) == 0) return a;
    }
    return {};
}

// All text of the <t> elements below a string item, leaving out phonetic runs.
void CollectText(const pugi::xml_node& node, std::string& out) {
    // Recursion gathers <t> text inside rich-text runs, so formatted parts of one string are
    // joined in document order.
    for (auto c : node.children()) {
        if (Is(c, "rPh")) continue;
        if (Is(c, "t"))
            out += c.text().get();
        else
            CollectText(c, out);
    }
}

// A leading "/" marks a path from the package root. Other targets are relative to xl/:
// "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "/xl/a.xml" gives "xl/a.xml", and
// "../a.xml" gives "a.xml".
std::string ResolveTarget(const std::string& target) {
    if (target.starts_with('/')) return target.substr(1);
    std::string path = "xl/" + target;
    // "xl/../x" forms are rare; resolve a leading "../" once.
    if (path.starts_with("xl/../")) path = path.substr(6);
    return path;
}

// "BC12" gives column 54 (0-based); -1 when the reference has no column letters.
long ColumnOfReference(const char* ref) {
    // For "BC12", B gives 2 and C gives 3, so 2*26+3 = 55, and subtracting 1 gives 54. A fourth
    // letter makes the result -1. Only uppercase letters count, so "a1" also gives -1.
    long column = 0;
    int letters = 0;
    for (; *ref >= 'A' && *ref <= 'Z'; ++ref) {
        column = column * 26 + (*ref - 'A' + 1);
        if (++letters > 3) return -1;
    }
    return letters ? column - 1 : -1;
}

class XlsxReader : public ImportReader {
  public:
    explicit XlsxReader(std::string sheet) : sheet_(std::move(sheet)) {}

    // Counts the row elements first so progress has a total. Each row is then placed by its r
    // number, or right after the previous row when r is absent. Each cell is placed by its
    // reference, or right after the previous cell. Gaps are filled with nulls. The rows are then
    // laid out in row-number order: the lowest becomes the headings and the rest become data rows.
    std::shared_ptr<Recordset> Read(const std::string& path,
                                    const ImportProgress& progress) override {
        Package package(path);
        const std::string sheetPart = SheetPart(package, path);
        std::vector<std::string> strings = SharedStrings(package);
        auto doc = package.Xml(sheetPart, true);
        auto data = Child(Child(doc, "worksheet"), "sheetData");

        // Rows by their number; cells by column. Rows may come in any order and with gaps.
        std::map<long, std::vector<Value>> rows;
        long nextRow = 1;
        std::int64_t total = 0;
        for (auto row : data.children())
            if (Is(row, "row")) ++total;
        if (progress) progress(0, total > 0 ? total - 1 : 0);
        std::int64_t done = 0;
        long long cells = 0;
        for (auto row : data.children()) {
            if (!Is(row, "row")) continue;
            long r = nextRow;
            // as_int(-1) turns an unparsable row number into -1, which the range check below
            // refuses.
            if (auto a = Attribute(row, "r")) r = a.as_int(-1);
            if (r < 1 || r > MaxRow) BadFile(path, "a row number is out of range");
            nextRow = r + 1;
            // Two row elements with the same number share one vector. A later cell overwrites an
            // earlier one in the same column.
            std::vector<Value>& values = rows[r];
            long nextColumn = 0;
            for (auto cell : row.children()) {
                if (!Is(cell, "c")) continue;
                long c = nextColumn;
                if (auto ref = Attribute(cell, "r")) {
                    c = ColumnOfReference(ref.value());
                    if (c < 0) BadFile(path, "a cell reference is damaged");
                }
                if (c >= MaxColumn) BadFile(path, "a column is out of range");
                nextColumn = c + 1;
                // cells counts the slots created across the whole sheet, null padding included. A
                // lone cell "Z5" in a new row adds 26.
                if (static_cast<long>(values.size()) <= c) {
                    cells += c + 1 - static_cast<long long>(values.size());
                    if (cells > MaxCells) BadFile(path, "it holds more cells than can be imported");
                    values.resize(static_cast<std::size_t>(c) + 1, Value::Null());
                }
                values[static_cast<std::size_t>(c)] = CellValue(cell, strings, path);
            }
            if (progress && ++done % 1000 == 0) progress(done, total);
        }
        RawTable raw;
        bool first = true;
        // std::map yields the rows sorted by number. Missing row numbers produce no empty rows.
        for (auto& [r, values] : rows) {
            if (first) {
                // The first row of the sheet is the heading row, even when it is not row 1.
                for (const Value& v : values) raw.headings.push_back(v.Text());
                first = false;
                continue;
            }
            raw.rows.push_back(std::move(values));
        }
        auto rs = ReadOnlySet(BuildTable(std::move(raw), CellSource::Typed), path);
        // The final progress call counts data rows only, leaving out the heading row.
        if (progress) progress(done > 0 ? done - 1 : 0, total > 0 ? total - 1 : 0);
        return rs;
    }

  private:
    // Finds the sheet by name in workbook.xml, takes its relationship id, and looks up that id's
    // target in the relationships part. The "id" lookup ignores prefixes, so it finds "r:id".
    std::string SheetPart(Package& package, const std::string& path) const {
        auto workbook = package.Xml("xl/workbook.xml", true);
        std::string id;
        bool found = false;
        for (auto sheet : Child(Child(workbook, "workbook"), "sheets").children()) {
            if (!Is(sheet, "sheet")) continue;
            if (SameSheetName(Attribute(sheet, "name").value(), sheet_)) {
                id = Attribute(sheet, "id").value();
                found = true;
                break;
            }
        }
        if (!found) NoSuchSheet(sheet_);
        auto rels = package.Xml("xl/_rels/workbook.xml.rels", true);
        for (auto rel : Child(rels, "Relationships").children())
            if (Is(rel, "Relationship") && id == Attribute(rel, "Id").value())
                return ResolveTarget(Attribute(rel, "Target").value());
        // BadFile never returns, so the end of the function is not reached.
        BadFile(path, "the sheet " + sheet_ + " has no part");
    }

    // Indexes follow the order of the si elements, which is what "s" cells refer to. Without a
    // sharedStrings part the list is empty, so any "s" cell then fails as a bad file.
    static std::vector<std::string> SharedStrings(Package& package) {
        std::vector<std::string> strings;
        auto doc = package.Xml("xl/sharedStrings.xml", false);
        for (auto si : Child(doc, "sst").children()) {
            if (!Is(si, "si")) continue;
            std::string text;
            CollectText(si, text);
            strings.push_back(std::move(text));
        }
        return strings;
    }

    static Value CellValue(const pugi::xml_node& cell, const std::vector<std::string>& strings,
                           const std::string& path) {
        // The t attribute selects how the v text is read: inline string, shared-string index,
        // Boolean, formula string or error, and otherwise a number.
        const std::string type = Attribute(cell, "t").value();
        if (type == "inlineStr") {
            std::string text;
            if (auto is = Child(cell, "is")) CollectText(is, text);
            return text.empty() ? Value::Null() : Value(std::move(text));
        }
        auto v = Child(cell, "v");
        if (!v) return Value::Null();
        const std::string text = v.text().get();
        if (type == "s") {
            std::size_t index = 0;
            // The whole text must parse as an unsigned index. "12x" and "-1" both fail and are
            // reported as a missing string.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
            if (ec != std::errc() || end != text.data() + text.size() || index >= strings.size())
                BadFile(path, "a shared string is missing");
            return strings[index].empty() ? Value::Null() : Value(strings[index]);
        }
        // A Boolean becomes the text "TRUE" or "FALSE" rather than a number.
        if (type == "b") return Value(std::string(text == "1" ? "TRUE" : "FALSE"));
        if (type == "str" || type == "e") return text.empty() ? Value::Null() : Value(text);
        if (text.empty()) return Value::Null();
        double number = 0;
        // "3.5" gives 3.5 and "1E3" gives 1000. Text that does not parse completely as a number is
        // kept as text.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec != std::errc() || end != text.data() + text.size()) return Value(text);
        return Value(number);
    }

    std::string sheet_;
};

}  // namespace

std::unique_ptr<ImportReader> MakeXlsxReader(const std::string& sheet) {
    return std::make_unique<XlsxReader>(sheet);
}

}  // namespace LumoBusiness63
