/*
 * Chooses and runs the reader for an import source from its kind and file extension, and maps a
 * dBASE language driver number or .cpg file contents to a code page name. ReadImportSource is the
 * entry point: it builds the reader with MakeImportReader and reads the path with progress
 * reports. DbfReader uses the two code page functions, and an empty result tells it to fall back
 * to another code page.
 */
#include "LumoBusiness63/import/ImportReader.h"

#include <algorithm>
#include <map>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

ImportFileKind ImportKindOfPath(const std::string& path) {
    const std::string lower = ToLowerAscii(path);
    // Compared in lower case, so "BILLS.XLSX" is a spreadsheet. Any name not matched here is read
    // as text.
    if (lower.ends_with("xls") || lower.ends_with(".xlsx")) return ImportFileKind::Spreadsheet;
    if (lower.ends_with("dbf")) return ImportFileKind::DBase;
    return ImportFileKind::Text;
}

std::unique_ptr<ImportReader> MakeImportReader(const ImportSource& source) {
    switch (source.kind) {
        case ImportFileKind::Text:
            return MakeTextReader(source.format, source.separator, source.codePage);
        case ImportFileKind::Spreadsheet:
            // Only an .xlsx name gets the xlsx reader; every other spreadsheet name gets the xls
            // reader.
            if (ToLowerAscii(source.path).ends_with(".xlsx")) return MakeXlsxReader(source.sheet);
            return MakeXlsReader(source.sheet);
        case ImportFileKind::DBase:
            return MakeDbfReader(source.codePage);
        case ImportFileKind::None:
            break;
    }
    // Reached for None and for any kind the switch does not list.
    throw LumoError(ErrorNumber::InvalidArgument, "No kind of file is chosen");
}

std::shared_ptr<Recordset> ReadImportSource(const ImportSource& source,
                                            const ImportProgress& progress) {
    // The reader exists only while it reads the file and is destroyed once the record set is
    // returned.
    return MakeImportReader(source)->Read(source.path, progress);
}

std::string CodePageOfLanguageDriver(int ldid) {
    static const std::map<int, std::string> pages = {
        {0x01, "CP437"},  {0x02, "CP850"},  {0x03, "CP1252"}, {0x08, "CP865"},  {0x09, "CP437"},
        {0x0A, "CP850"},  {0x0B, "CP437"},  {0x0D, "CP437"},  {0x0E, "CP850"},  {0x0F, "CP437"},
        {0x10, "CP850"},  {0x11, "CP437"},  {0x12, "CP850"},  {0x13, "CP932"},  {0x14, "CP850"},
        {0x15, "CP437"},  {0x16, "CP850"},  {0x17, "CP865"},  {0x18, "CP437"},  {0x19, "CP437"},
        {0x1A, "CP850"},  {0x1B, "CP437"},  {0x1C, "CP863"},  {0x1D, "CP850"},  {0x1F, "CP852"},
        {0x22, "CP852"},  {0x23, "CP852"},  {0x24, "CP860"},  {0x25, "CP850"},  {0x26, "CP866"},
        {0x37, "CP850"},  {0x40, "CP852"},  {0x4D, "CP936"},  {0x4E, "CP949"},  {0x4F, "CP950"},
        {0x50, "CP874"},  {0x57, "CP1252"}, {0x58, "CP1252"}, {0x59, "CP1252"}, {0x64, "CP852"},
        {0x65, "CP866"},  {0x66, "CP865"},  {0x67, "CP861"},  {0x6A, "CP737"},  {0x6B, "CP857"},
        {0x78, "CP950"},  {0x79, "CP949"},  {0x7A, "CP936"},  {0x7B, "CP932"},  {0x7C, "CP874"},
        {0x7D, "CP1255"}, {0x7E, "CP1256"}, {0x86, "CP737"},  {0x87, "CP852"},  {0x88, "CP857"},
        {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"}, {0xCB, "CP1253"}, {0xCC, "CP1257"},
    };
    // A number not in the table gives "".
    auto it = pages.find(ldid);
    return it == pages.end() ? std::string() : it->second;
}

std::string CodePageOfCpg(const std::string& content) {
    std::string name = TrimBlanks(content);
    // Trailing CR, LF and blanks are removed, so a .cpg line ending in a newline still matches.
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == ' '))
        name.pop_back();
    if (name.empty()) return {};
    const std::string upper = ToUpperAscii(name);
    if (upper == "65001" || upper == "UTF8" || upper == "UTF-8") return "UTF-8";
    // "ANSI 1252", "CP936", "936": the number names a Windows or DOS code page.
    std::string digits;
    // Keeps only the first run of digits: "ANSI 1252" gives 1252.
    for (char c : upper)
        if (c >= '0' && c <= '9')
            digits += c;
        else if (!digits.empty())
            break;
    const bool numbered = upper.starts_with("ANSI") || upper.starts_with("CP") ||
                          upper.starts_with("OEM") ||
                          upper.find_first_not_of("0123456789") == std::string::npos;
    // "ANSI 1252" becomes CP1252, "OEM 866" becomes CP866 and "936" becomes CP936. A name with no
    // number, or one that starts otherwise, such as "ISO-8859-1", is returned as written.
    if (numbered && !digits.empty()) return "CP" + digits;
    return name;
}

}  // namespace LumoBusiness63
