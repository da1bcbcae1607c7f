/*
 * Turns raw headings and cells into a typed query result, and holds the shared error helpers that
 * the readers use. BuildTable drops empty rows, names the columns and drops nameless empty ones.
 * It guesses each column's type from its first GuessRows rows and converts every cell with Fit.
 * Text columns widen to their longest value. ReadOnlySet wraps the result in a static, read-only
 * record set. BadFile and NoSuchSheet always throw.
 */
#include "ImportTable.h"

#include <algorithm>
#include <set>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63::ImportDetail {

namespace {

// Starting width of a guessed text column; longer values widen it.
constexpr std::int64_t TextColumnSize = 255;

bool IsBlankValue(const Value& v) {
    return v.IsNullOrEmpty() || (v.IsText() && v.AsText().empty());
}

// A whole number in its plain form: no sign but "-", no leading zeros, no blanks, 32 bits.
bool IsPlainWhole(const std::string& s, std::int64_t& out) {
    // "12" and "-12" pass; "007", "-0", "+5" and "2147483648" fail. At most 10 digits are read, so
    // n cannot overflow 64 bits before the 32-bit range check.
    std::size_t i = s.starts_with('-') ? 1 : 0;
    if (i >= s.size() || s.size() - i > 10) return false;
    if (s[i] == '0' && s.size() - i > 1) return false;
    if (s == "-0") return false;
    std::int64_t n = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        n = n * 10 + (s[k] - '0');
    }
    if (i) n = -n;
    if (n < INT32_MIN || n > INT32_MAX) return false;
    out = n;
    return true;
}

// A number whose shortest text is exactly the text written.
bool IsPlainNumber(const std::string& s, double& out) {
    if (s.empty() || s.front() == ' ' || s.back() == ' ') return false;
    const auto n = ParseNumber(s);
    // "1.5" passes but "1.50" fails, because its shortest text is "1.5", so such a column stays
    // text.
    if (!n || NumberText(*n) != s) return false;
    out = *n;
    return true;
}

std::size_t CharacterCount(const std::string& s) {
    std::size_t n = 0;
    // Counts UTF-8 characters by skipping continuation bytes: "é" is two bytes but counts as one.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

DataType GuessType(const std::vector<std::vector<Value>>& rows, std::size_t column,
                   CellSource source) {
    bool any = false, allWhole = true, allNumbers = true;
    int seen = 0;
    for (const auto& row : rows) {
        // Only the first GuessRows rows are examined, and blank rows count toward that limit.
        if (seen++ >= GuessRows) break;
        if (column >= row.size() || IsBlankValue(row[column])) continue;
        any = true;
        const Value& v = row[column];
        // Typed cells never make an Integer column; the column is Double only when every non-blank
        // cell is already a number.
        if (source == CellSource::Typed) {
            allWhole = false;
            if (!v.IsNumber()) allNumbers = false;
            continue;
        }
        std::int64_t whole;
        double number;
        if (!IsPlainWhole(v.Text(), whole)) allWhole = false;
        if (!IsPlainNumber(v.Text(), number)) allNumbers = false;
    }
    // A column with no values in the examined rows is text.
    if (!any) return DataType::VarChar;
    if (allWhole) return DataType::Integer;
    if (allNumbers) return DataType::Double;
    return DataType::VarChar;
}

// The value for a column of the type; a value that does not fit keeps its text.
Value Fit(const Value& v, DataType type) {
    if (IsBlankValue(v)) return Value::Null();
    if (type == DataType::Integer) {
        std::int64_t whole;
        // A plain whole text becomes an integer; anything else keeps its text, even in an Integer
        // column.
        if (v.IsText() && IsPlainWhole(v.AsText(), whole))
            return Value(static_cast<long long>(whole));
        return Value(v.Text());
    }
    if (type == DataType::Double) {
        if (v.IsNumber()) return Value(v.Number());
        double number;
        if (v.IsText() && IsPlainNumber(v.AsText(), number)) return Value(number);
        return Value(v.Text());
    }
    // Text columns keep text values and turn any other value into its text.
    return v.IsText() ? v : Value(v.Text());
}

}  // namespace

QueryResult BuildTable(RawTable&& raw, CellSource source) {
    // Entirely empty rows are no data lines.
    std::erase_if(raw.rows, [](const std::vector<Value>& row) {
        return std::all_of(row.begin(), row.end(), IsBlankValue);
    });
    // The column count is the larger of the heading count and the longest row, so extra cells
    // without a heading still get a column.
    std::size_t columns = raw.headings.size();
    for (const auto& row : raw.rows) columns = std::max(columns, row.size());
    std::vector<bool> hasValue(columns, false);
    for (const auto& row : raw.rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            if (!IsBlankValue(row[c])) hasValue[c] = true;

    QueryResult result;
    result.hasRows = true;
    std::vector<std::size_t> kept;
    std::set<std::string> used;
    for (std::size_t c = 0; c < columns; ++c) {
        std::string name = c < raw.headings.size() ? raw.headings[c] : std::string();
        if (TrimBlanks(name).empty()) {
            // A nameless column with no value anywhere is dropped. A nameless column with values
            // is named after its position in the file, e.g. F3.
            if (!hasValue[c]) continue;
            name = "F" + std::to_string(c + 1);
        }
        // Headings are matched without regard to case, so a repeated one gets a number.
        std::string unique = name;
        // "Qty" followed by "qty" and then "QTY" gives Qty, qty1 and QTY2.
        for (int n = 1; used.contains(ToUpperAscii(unique)); ++n) unique = name + std::to_string(n);
        used.insert(ToUpperAscii(unique));
        FieldDef def;
        def.name = unique;
        def.type = GuessType(raw.rows, c, source);
        def.definedSize = def.type == DataType::Integer  ? 4
                          : def.type == DataType::Double ? 8
                                                         : TextColumnSize;
        result.fields.push_back(std::move(def));
        kept.push_back(c);
    }
    // Checked after empty rows and dropped columns are removed; each row counts one cell more than
    // its kept columns.
    if (static_cast<long long>(raw.rows.size()) * static_cast<long long>(kept.size() + 1) >
        MaxCells)
        throw LumoError(ErrorNumber::BadFile, "The file holds more cells than can be imported");
    result.rows.reserve(raw.rows.size());
    for (auto& row : raw.rows) {
        std::vector<Value> values;
        values.reserve(kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            // kept maps result column k back to its raw column c.
            const std::size_t c = kept[k];
            FieldDef& def = result.fields[k];
            Value v = c < row.size() ? Fit(row[c], def.type) : Value::Null();
            // Only text-type columns widen, to the longest value in characters. Text left in a
            // numeric column does not change its size.
            if (v.IsText() && IsTextType(def.type))
                def.definedSize = std::max<std::int64_t>(
                    def.definedSize, static_cast<std::int64_t>(CharacterCount(v.AsText())));
            values.push_back(std::move(v));
        }
        // Each raw row is freed as soon as it is converted, so the raw and converted cells are not
        // held together in full.
        row.clear();
        row.shrink_to_fit();
        result.rows.push_back(std::move(values));
    }
    return result;
}

std::shared_ptr<Recordset> ReadOnlySet(QueryResult&& result, const std::string& source) {
    // Read-only and static, with no connection, so an imported table cannot be written back.
    auto rs = Recordset::FromResult(std::move(result), nullptr, source, CursorType::Static,
                                    LockType::ReadOnly);
    return rs;
}

void BadFile(const std::string& path, const std::string& why) {
    // Always throws, so callers can go on as if the check passed.
    throw LumoError(ErrorNumber::BadFile, "The file " + path + " cannot be read: " + why);
}

void NoSuchSheet(const std::string& sheet) {
    // Throws SyntaxError, the number OpenFile catches to show its bad-sheet message.
    throw LumoError(ErrorNumber::SyntaxError,
                    "The workbook has no worksheet '" + sheet +
                        "$'. Make sure the object exists "
                        "and that you spell its name and the path name correctly.");
}

bool SameSheetName(const std::string& a, const std::string& b) {
    // Sheet names match without regard to ASCII case.
    return ToUpperAscii(a) == ToUpperAscii(b);
}

}  // namespace LumoBusiness63::ImportDetail
