// dBASE tables through shapelib's DBF functions: the field names are the headings, the declared
// field types the column types.
#include <shapefil.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ImportTable.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/ImportReader.h"
#include "LumoBusiness63/services/CodePage.h"

namespace LumoBusiness63 {

namespace {

using namespace ImportDetail;

// Size of the fixed part of a dBASE header; the field descriptors follow it.
constexpr int HeaderBytes = 32;

// Reads an unsigned little-endian number: bytes 0x10 0x02 give 0x0210, which is 528.
unsigned Little(const unsigned char* p, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The table's header, checked against the file before shapelib sees it: shapelib would read
// the missing records of a cut-off table as blanks.
void CheckHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) BadFile(path, "it cannot be opened");
    unsigned char h[HeaderBytes];
    if (!in.read(reinterpret_cast<char*>(h), HeaderBytes)) BadFile(path, "it has no dBASE header");
    // Standard dBASE header offsets: a four-byte record count at 4, and two-byte header and record
    // lengths at 8 and 10.
    const unsigned long long records = Little(h + 4, 4);
    const unsigned headerLength = Little(h + 8, 2);
    const unsigned recordLength = Little(h + 10, 2);
    // The header needs at least its 32 fixed bytes and a terminator, and a record needs at least
    // its deletion flag. This keeps the descriptor buffer at one byte or more.
    if (headerLength < HeaderBytes + 1 || recordLength < 1)
        BadFile(path, "its dBASE header is damaged");
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) BadFile(path, "its size cannot be read");
    // The product is 64-bit, so it cannot overflow. A 97-byte header with 3 records of 31 bytes
    // needs a file of at least 190 bytes.
    if (size < headerLength + records * recordLength)
        BadFile(path, "the table is shorter than its header says");
    // The fields must fit the record (a deletion flag, then the fields one after another).
    std::vector<unsigned char> fields(headerLength - HeaderBytes);
    in.seekg(HeaderBytes);
    if (!in.read(reinterpret_cast<char*>(fields.data()),
                 static_cast<std::streamsize>(fields.size())))
        BadFile(path, "its dBASE header is damaged");
    unsigned long width = 1;
    // Reads 32-byte descriptors until the 0x0D terminator or the end of the buffer; a partial
    // descriptor at the end is ignored.
    for (std::size_t at = 0; at + 32 <= fields.size() && fields[at] != 0x0D; at += 32) {
        const unsigned char* f = fields.data() + at;
        // Byte 16 is the field length. For 'C' fields, byte 17 is the length's high byte: 44 and 1
        // give 300. An N field of 10 and a C field of 20 give a width of 31, including the
        // deletion flag.
        width += f[11] == 'C' ? f[16] + 256u * f[17] : f[16];
    }
    if (width > recordLength) BadFile(path, "its fields do not fit its records");
}

// Owns a shapelib handle and closes it on scope exit, also when BadFile throws. Copying is deleted
// so the handle is closed exactly once.
class DbfHandle {
  public:
    explicit DbfHandle(DBFHandle h) : h_(h) {}
    ~DbfHandle() {
        if (h_) DBFClose(h_);
    }
    DbfHandle(const DbfHandle&) = delete;
    DbfHandle& operator=(const DbfHandle&) = delete;
    DBFHandle get() const { return h_; }

  private:
    DBFHandle h_;
};

// A field's declared shapelib type, width and decimals, kept so that each cell is converted to
// match its column's type.
struct Column {
    char nativeType;
    int width;
    int decimals;
};

class DbfReader : public ImportReader {
  public:
    explicit DbfReader(std::string codePage) : codePage_(std::move(codePage)) {}

    std::shared_ptr<Recordset> Read(const std::string& path,
                                    const ImportProgress& progress) override {
        CheckHeader(path);
        DbfHandle dbf(DBFOpen(path.c_str(), "rb"));
        if (!dbf.get()) BadFile(path, "it is no dBASE table");
        // The code page is chosen once and used for both the field names and the text cells.
        const std::string codePage = TableCodePage(dbf.get());

        QueryResult result;
        result.hasRows = true;
        std::vector<Column> columns;
        const int fieldCount = DBFGetFieldCount(dbf.get());
        for (int i = 0; i < fieldCount; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, decimals = 0;
            DBFGetFieldInfo(dbf.get(), i, name, &width, &decimals);
            const char native = DBFGetNativeFieldType(dbf.get(), i);
            FieldDef def;
            def.name = TrimBlanks(FromNamedCodePage(name, codePage));
            if (def.name.empty()) def.name = "F" + std::to_string(i + 1);
            switch (native) {
                case 'N':
                case 'F':
                    // Nine digits always fit in 32 bits, so whole-number fields under 10 wide
                    // become Integer. Wider fields, or fields with decimals, become Double.
                    def.type = decimals == 0 && width < 10 ? DataType::Integer : DataType::Double;
                    def.definedSize = def.type == DataType::Integer ? 4 : 8;
                    break;
                case 'L':
                    def.type = DataType::Boolean;
                    def.definedSize = 2;
                    break;
                case 'D':
                    def.type = DataType::Date;
                    def.definedSize = 8;
                    break;
                default:
                    def.type = DataType::VarChar;
                    // A zero-width text field still gets a size of 1.
                    def.definedSize = std::max(width, 1);
                    break;
            }
            result.fields.push_back(std::move(def));
            columns.push_back({native, width, decimals});
        }
        const int records = DBFGetRecordCount(dbf.get());
        // Uses the same limit as BuildTable: each row counts one cell more than its fields.
        if (static_cast<long long>(records) * (fieldCount + 1) > MaxCells)
            BadFile(path, "it holds more cells than can be imported");
        if (progress) progress(0, records);
        for (int r = 0; r < records; ++r) {
            // Deleted records are skipped, but they still count toward the progress numbers.
            if (DBFIsRecordDeleted(dbf.get(), r)) continue;
            std::vector<Value> row;
            row.reserve(columns.size());
            for (int f = 0; f < fieldCount; ++f)
                row.push_back(Read(dbf.get(), r, f, columns[f], codePage));
            result.rows.push_back(std::move(row));
            // Reports progress at 0, every 1000 records and at the end: 2500 records give 0, 1000,
            // 2000 and 2500.
            if (progress && (r + 1) % 1000 == 0) progress(r + 1, records);
        }
        if (progress) progress(records, records);
        return ReadOnlySet(std::move(result), path);
    }

  private:
    // The table's own code page comes first: "LDID/n" goes through the language-driver table and
    // other text is read as .cpg contents. If that gives "", the reader's code page is used, and
    // CodePageName() if that is empty too.
    std::string TableCodePage(DBFHandle dbf) const {
        const char* named = DBFGetCodePage(dbf);
        std::string page;
        if (named) {
            const std::string text = named;
            if (text.starts_with("LDID/"))
                page = CodePageOfLanguageDriver(std::atoi(text.c_str() + 5));
            else
                page = CodePageOfCpg(text);
        }
        if (page.empty()) page = codePage_.empty() ? CodePageName() : codePage_;
        return page;
    }

    static Value Read(DBFHandle dbf, int record, int field, const Column& column,
                      const std::string& codePage) {
        // Null attributes and cells that are blank after trimming both become Null.
        if (DBFIsAttributeNULL(dbf, record, field)) return Value::Null();
        const char* raw = DBFReadStringAttribute(dbf, record, field);
        const std::string text = TrimBlanks(raw ? raw : "");
        if (text.empty()) return Value::Null();
        switch (column.nativeType) {
            case 'N':
            case 'F': {
                const auto n = ParseNumber(text);
                // A numeric cell that does not parse keeps its decoded text.
                if (!n) return Value(FromNamedCodePage(text, codePage));
                // Gives an integer only in an Integer-shaped column when the value is whole and
                // within 32 bits; every other number is a double.
                if (column.decimals == 0 && column.width < 10 &&
                    *n == static_cast<double>(static_cast<long long>(*n)) && *n >= INT32_MIN &&
                    *n <= INT32_MAX)
                    return Value(static_cast<long long>(*n));
                return Value(*n);
            }
            case 'L':
                if (text == "T" || text == "t" || text == "Y" || text == "y") return Value(true);
                if (text == "F" || text == "f" || text == "N" || text == "n") return Value(false);
                // Any other logical text, such as "?", is Null.
                return Value::Null();
            case 'D': {
                int y = 0, m = 0, d = 0;
                char rest = 0;
                // Only eight characters read as year, month and day with nothing left over give a
                // date. A date that FromParts rejects throws LumoError, and the text is kept
                // instead.
                if (text.size() == 8 &&
                    std::sscanf(text.c_str(), "%4d%2d%2d%c", &y, &m, &d, &rest) == 3) {
                    try {
                        return Value(DateTime::FromParts(y, m, d));
                    } catch (const LumoError&) {
                    }
                }
                return Value(text);
            }
            default:
                // Text fields decode the raw attribute rather than the trimmed text, so their
                // blanks are kept.
                return Value(FromNamedCodePage(raw ? raw : "", codePage));
        }
    }

    std::string codePage_;
};

}  // namespace

// An empty code page makes the reader fall back in TableCodePage.
std::unique_ptr<ImportReader> MakeDbfReader(const std::string& codePage) {
    return std::make_unique<DbfReader>(codePage);
}

}  // namespace LumoBusiness63
