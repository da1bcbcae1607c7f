// Saving a record set to a file and opening it again, without any connection.
//
// The format is line-based UTF-8 text, versioned by its first line:
//   LumoRecordset 1
//   <field count>
//   name TAB type TAB defined size TAB base table TAB base column TAB flags TAB precision TAB scale
//   <row count>
//   one line per row: the values separated by TAB, each a kind letter and its payload
// Texts escape backslash, TAB, CR and LF with a backslash.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "RecordStore.h"

namespace LumoBusiness63 {

namespace {

// Writes a record set's field definitions and remaining rows to a text file, and rebuilds a closed
// record set from such a file. Save builds the whole text in memory, writes it to a temporary file
// beside the target, and then renames that file over the target. OpenFile reads the file one line
// at a time through FileReader, which counts lines so that every parse failure becomes one BadFile
// error naming the path and line. Each value is a one-letter kind followed by its payload, and
// Escape and Unescape reverse each other, so a TAB inside text never splits a line.
constexpr const char* Magic = "LumoRecordset";
constexpr int FormatVersion = 1;

// Backslash is escaped as well, so a text holding a literal backslash followed by t reads back
// unchanged instead of turning into a TAB.
std::string Escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Empty parts are kept, so the result always has one more part than the line has tabs: "a\t\tb"
// gives three parts and "" gives one empty part. OpenFile checks this count against the expected
// number of columns.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return parts;
}

// Decode switches on the leading letter, which is different for each kind. Currency is written as
// its scaled integer and a date as Unix milliseconds, so both read back exactly.
std::string EncodeValue(const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::Empty:
            return "E";
        case Value::Kind::Null:
            return "N";
        case Value::Kind::Boolean:
            return v.AsBoolean() ? "B1" : "B0";
        case Value::Kind::Integer:
            return "I" + std::to_string(v.AsInteger());
        case Value::Kind::Double: {
            char buf[64];
            // to_chars with no format writes the shortest text that from_chars reads back to the
            // same double.
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v.AsDouble());
            return "D" + std::string(buf, p);
        }
        case Value::Kind::Currency:
            return "C" + std::to_string(v.AsCurrency().scaled);
        case Value::Kind::Text:
            return "T" + Escape(v.AsText());
        case Value::Kind::Date:
            return "A" + std::to_string(v.AsDate().UnixMilliseconds());
    }
    // This is reached only for a kind outside the listed cases, and it is written as Empty.
    return "E";
}

class FileReader {
  public:
    FileReader(std::istream& in, const std::string& path) : in_(in), path_(path) {}

    // Running out of input throws instead of returning an empty line. The error then reports
    // lineNo_ before the increment, which is the last line that was read successfully.
    std::string Line() {
        std::string line;
        if (!std::getline(in_, line)) Bad("the file ends early");
        ++lineNo_;
        return line;
    }

    [[noreturn]] void Bad(const std::string& why) const {
        throw LumoError(ErrorNumber::BadFile, "'" + path_ +
                                                  "' is not a readable saved record set (line " +
                                                  std::to_string(lineNo_) + "): " + why);
    }

    // The whole string must be consumed, so "12x", "" and " 12" are rejected, and a value outside
    // the int64 range fails with result_out_of_range.
    std::int64_t Integer(std::string_view s, const char* what) const {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || p != s.data() + s.size()) Bad(std::string("bad ") + what);
        return v;
    }

    // A trailing lone backslash, or any escape other than the four that Escape writes, rejects the
    // file.
    std::string Unescape(std::string_view s) const {
        std::string out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\') {
                out += s[i];
                continue;
            }
            if (++i >= s.size()) Bad("a dangling escape");
            switch (s[i]) {
                case '\\':
                    out += '\\';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                default:
                    Bad("an unknown escape");
            }
        }
        return out;
    }

    // The first character picks the kind and the rest is the payload. E and N ignore any payload,
    // and B treats every payload except "1" as false.
    Value Decode(std::string_view s) const {
        if (s.empty()) Bad("an empty value");
        const std::string_view payload = s.substr(1);
        switch (s[0]) {
            case 'E':
                return Value();
            case 'N':
                return Value::Null();
            case 'B':
                return Value(payload == "1");
            case 'I':
                return Value(static_cast<long long>(Integer(payload, "integer")));
            case 'D': {
                double d = 0;
                auto [p, ec] = std::from_chars(payload.data(), payload.data() + payload.size(), d);
                if (ec != std::errc() || p != payload.data() + payload.size()) Bad("bad number");
                return Value(d);
            }
            case 'C':
                return Value(Currency{Integer(payload, "currency")});
            case 'T':
                return Value(Unescape(payload));
            case 'A':
                return Value(Date(Integer(payload, "date")));
            default:
                // Bad never returns, so control never falls out of this switch.
                Bad("an unknown value kind");
        }
    }

  private:
    // Only the dates a record set can hold, 100-01-01 to 9999-12-31: anything else is a damaged
    // or foreign file, never a date to read.
    DateTime Date(std::int64_t ms) const {
        // These static locals are computed once, on first use, and shared by every reader.
        static const std::int64_t first = DateTime::FromParts(100, 1, 1).UnixMilliseconds();
        static const std::int64_t last =
            DateTime::FromParts(9999, 12, 31, 23, 59, 59, 999).UnixMilliseconds();
        if (ms < first || ms > last) Bad("a date out of range");
        return DateTime::FromUnixMilliseconds(ms);
    }

    std::istream& in_;
    std::string path_;
    int lineNo_ = 0;
};

}  // namespace

void Recordset::Save(const std::string& path) {
    // Save refuses a record set that is not open. FinishEdit runs before the store's rows are
    // read.
    RequireOpen();
    FinishEdit();
    std::ostringstream out;
    out << Magic << ' ' << FormatVersion << '\n' << store_->fields.size() << '\n';
    for (const FieldDef& f : store_->fields) {
        // Bit 1 marks a key column, bit 2 auto-increment and bit 4 nullable. For example, a
        // nullable key column is written as 5.
        const int flags = (f.keyColumn ? 1 : 0) | (f.autoIncrement ? 2 : 0) | (f.nullable ? 4 : 0);
        out << Escape(f.name) << '\t' << static_cast<int>(f.type) << '\t' << f.definedSize << '\t'
            << Escape(f.baseTable) << '\t' << Escape(f.baseColumn) << '\t' << flags << '\t'
            << f.precision << '\t' << f.numericScale << '\n';
    }
    // This count and the output loop below must skip the same rows. Otherwise the count line would
    // disagree with the number of row lines that OpenFile reads.
    std::size_t count = 0;
    for (const auto& row : store_->rows)
        if (!row->gone && !row->IsPendingDelete()) ++count;
    out << count << '\n';
    for (const auto& row : store_->rows) {
        if (row->gone || row->IsPendingDelete()) continue;
        // Each line holds every value of the row. OpenFile rejects a line whose value count
        // differs from the field count.
        for (std::size_t i = 0; i < row->values.size(); ++i) {
            if (i > 0) out << '\t';
            out << EncodeValue(row->values[i]);
        }
        out << '\n';
    }
    // Write beside the target and rename, so a failed save never leaves half a file.
    const std::string temp = path + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file)
            throw LumoError(ErrorNumber::BadFile, "Cannot write the record set to '" + path +
                                                      "': " + std::strerror(errno));
        file << out.str();
        // The stream is flushed before the check, so an error in buffered output is caught here
        // rather than lost when the stream closes.
        file.flush();
        if (!file)
            throw LumoError(ErrorNumber::BadFile, "Cannot write the record set to '" + path + "'");
    }
    // If the rename fails, the temporary file is removed and the target is left untouched.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw LumoError(ErrorNumber::BadFile,
                        "Cannot write the record set to '" + path + "': " + std::strerror(errno));
    }
}

void Recordset::OpenFile(const std::string& path) {
    // Opening requires the record set to be closed first.
    if (store_) throw LumoError(ErrorNumber::NotSupported, "The record set is already open");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw LumoError(ErrorNumber::BadFile,
                        "Cannot open the saved record set '" + path + "': " + std::strerror(errno));
    FileReader reader(file, path);
    const std::string header = reader.Line();
    const std::string expected = std::string(Magic) + ' ';
    // The header must start with exactly "LumoRecordset " and the rest must parse as the integer
    // FormatVersion. Any other version number is refused.
    if (header.compare(0, expected.size(), expected) != 0) reader.Bad("not a saved record set");
    if (reader.Integer(std::string_view(header).substr(expected.size()), "version") !=
        FormatVersion)
        reader.Bad("written by a newer version (" + header + ")");

    const std::int64_t fieldCount = reader.Integer(reader.Line(), "field count");
    // A file with zero fields, or more than 100000, is rejected.
    if (fieldCount <= 0 || fieldCount > 100000) reader.Bad("bad field count");
    std::vector<FieldDef> defs;
    for (std::int64_t i = 0; i < fieldCount; ++i) {
        const auto parts = SplitTabs(reader.Line());
        if (parts.size() != 8) reader.Bad("a field line needs 8 parts");
        FieldDef f;
        f.name = reader.Unescape(parts[0]);
        const auto type = reader.Integer(parts[1], "type");
        // The type number is checked before the cast, so the DataType field only receives a value
        // that IsKnownDataType accepts.
        if (!IsKnownDataType(static_cast<int>(type))) reader.Bad("unknown field type");
        f.type = static_cast<DataType>(type);
        f.definedSize = reader.Integer(parts[2], "size");
        f.baseTable = reader.Unescape(parts[3]);
        f.baseColumn = reader.Unescape(parts[4]);
        const auto flags = reader.Integer(parts[5], "flags");
        // These three tests read back the bits that Save packed into flags.
        f.keyColumn = flags & 1;
        f.autoIncrement = flags & 2;
        f.nullable = flags & 4;
        f.precision = static_cast<int>(reader.Integer(parts[6], "precision"));
        f.numericScale = static_cast<int>(reader.Integer(parts[7], "scale"));
        defs.push_back(std::move(f));
    }
    auto store = std::make_shared<RecordStore>();
    store->SetFields(std::move(defs));
    const std::int64_t rowCount = reader.Integer(reader.Line(), "row count");
    if (rowCount < 0) reader.Bad("bad row count");
    for (std::int64_t r = 0; r < rowCount; ++r) {
        const auto parts = SplitTabs(reader.Line());
        // A row needs exactly one value per field. An empty text is still written as "T", so a
        // part is never empty in a well-formed file.
        if (static_cast<std::int64_t>(parts.size()) != fieldCount)
            reader.Bad("a row has " + std::to_string(parts.size()) + " values for " +
                       std::to_string(fieldCount) + " fields");
        auto row = store->NewRow();
        // Rows loaded from a file start as Unmodified.
        row->status = RecordStatus::Unmodified;
        for (std::size_t i = 0; i < parts.size(); ++i) row->values[i] = reader.Decode(parts[i]);
        store->rows.push_back(std::move(row));
    }
    store->source = path;
    // A reopened set is always a client-side keyset. A ReadOnly or Unspecified lock becomes
    // BatchOptimistic, and any other lock type is kept.
    cursorType_ = CursorType::Keyset;
    cursorLocation_ = CursorLocation::Client;
    if (lockType_ == LockType::ReadOnly || lockType_ == LockType::Unspecified)
        lockType_ = LockType::BatchOptimistic;
    // The store is attached only after every line has parsed. If anything throws before this
    // point, the record set stays closed.
    AttachStore(std::move(store));
}

}  // namespace LumoBusiness63
