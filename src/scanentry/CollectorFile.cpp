/*
 * Reads a collector text file into heading names and value records, turns them into a recordset
 * with a TAG column, and writes back the lines still tagged 0. ReadCollectorFile decodes the bytes
 * as UTF-8 when the file opens with a BOM and as the code page otherwise, takes the first
 * non-blank line as the heading row, and splits each later line into values. CollectedLines adds
 * every record with TAG 0. PrepareCollectorRewrite checks access and builds new bytes from the
 * untaken lines, and WriteCollectorRewrite keeps a ".txt" copy of the old file before replacing
 * it.
 */
#include "LumoBusiness63/scanentry/CollectorFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

using ErrorNumber::FileNotFound;
using ErrorNumber::PathFileAccessError;
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Puts the 1-based line number into the line label ahead of the problem text, so every format
// error names its line.
std::string LineText(long line, const std::string& problem) {
    return "第" + std::to_string(line) + "行" + problem;
}

bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The byte count comes from the lead byte. 0xC3 >> 5 is 6, so 0xC3 0xA9 is a two-byte
        // character. A stray continuation byte such as 0x80, or a lead of 0xF8 and up, gives 0 and
        // fails, as does a character cut off by the end.
        const std::size_t n = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (n == 0 || i + n > bytes.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A code-page line is text when it survives the way there and back unchanged: bytes that form
// no character come back as "?".
bool IsCodePageText(std::string_view bytes) {
    return ToCodePage(FromCodePage(bytes)) == bytes;
}

// Splits on LF and drops one CR before it, so CRLF and LF files split alike. "a\r\n\r\nb\r\n"
// gives "a", "", "b"; a final line break adds no empty line, and empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// One line split into values; nothing when its quotes do not pair up.
std::optional<std::vector<std::string>> SplitValues(std::string_view line) {
    std::vector<std::string> values;
    std::size_t i = 0;
    for (;;) {
        std::size_t start = i;
        while (start < line.size() && line[start] == ' ') ++start;
        std::string value;
        // Spaces before an opening quote are skipped, but an unquoted value keeps its leading
        // spaces because it is cut from i, not from start.
        if (start < line.size() && line[start] == '"') {
            std::size_t j = start + 1;
            for (;; ++j) {
                if (j >= line.size()) return std::nullopt;
                if (line[j] != '"') {
                    value += line[j];
                    continue;
                }
                // Inside quotes a doubled quote stands for one, so "a""b" reads as a"b.
                if (j + 1 < line.size() && line[j + 1] == '"') {
                    value += '"';
                    ++j;
                    continue;
                }
                break;
            }
            i = j + 1;
            while (i < line.size() && line[i] == ' ') ++i;
            // After the closing quote only spaces may come before the comma, so "a"x fails the
            // whole line.
            if (i < line.size() && line[i] != ',') return std::nullopt;
        } else {
            const std::size_t comma = line.find(',', i);
            value = std::string(
                line.substr(i, comma == std::string_view::npos ? line.size() - i : comma - i));
            i = comma == std::string_view::npos ? line.size() : comma;
        }
        values.push_back(std::move(value));
        // A trailing comma yields one more empty value: a, gives "a" and "".
        if (i >= line.size()) return values;
        ++i;  // the comma
    }
}

// Reads the resolved path as raw bytes. An open failure is reported as file-not-found and a read
// failure as an access error, both naming the resolved path.
std::string ReadWholeFile(const std::string& path) {
    const std::string resolved = ResolveFileName(path);
    std::ifstream in(resolved, std::ios::binary);
    if (!in) throw LumoError(FileNotFound, "File not found: " + resolved);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw LumoError(PathFileAccessError, "Path/File access error: " + resolved);
    return bytes;
}

// The file's bytes as UTF-8 lines; throws for the first line that is no text in its encoding.
std::vector<std::string> DecodeLines(std::string_view bytes, CollectorEncoding& encoding) {
    // A leading BOM alone picks UTF-8; any other file is treated as the code page.
    encoding =
        bytes.starts_with(Utf8Bom) ? CollectorEncoding::Utf8WithBom : CollectorEncoding::CodePage;
    if (encoding == CollectorEncoding::Utf8WithBom) bytes.remove_prefix(Utf8Bom.size());
    std::vector<std::string> lines;
    const auto raw = SplitLines(bytes);
    lines.reserve(raw.size());
    const bool utf8 = encoding == CollectorEncoding::Utf8WithBom;
    // The whole text is checked once. Only when that fails are lines checked one by one to find
    // the first bad one, whose number counts blank lines so it matches the file.
    const bool wholeFileIsText = utf8 ? IsUtf8(bytes) : IsCodePageText(bytes);
    for (std::size_t n = 0; n < raw.size(); ++n) {
        if (!wholeFileIsText && !(utf8 ? IsUtf8(raw[n]) : IsCodePageText(raw[n])))
            throw CollectorFormatError(
                static_cast<long>(n + 1),
                utf8 ? "含有不是UTF-8编码的字节" : "含有不是" + CodePageName() + "编码的字节");
        lines.push_back(utf8 ? std::string(raw[n]) : FromCodePage(raw[n]));
    }
    return lines;
}

// Wraps the value in quotes and doubles inner quotes, the inverse of SplitValues: a"b becomes
// "a""b".
std::string QuotedValue(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A heading goes bare, as the collector writes it, unless the reader would split it or take its
// quotes away.
std::string HeadingText(const std::string& name) {
    return name.find_first_of(",\"") == std::string::npos ? name : QuotedValue(name);
}

}  // namespace

CollectorFormatError::CollectorFormatError(long line, std::string problem)
    : LumoError(CollectorFormatErrorNumber, LineText(line, problem)),
      line_(line),
      problem_(LineText(line, problem)) {}

CollectorFile ReadCollectorFile(const std::string& path) {
    CollectorFile file;
    const std::vector<std::string> lines = DecodeLines(ReadWholeFile(path), file.encoding);
    std::size_t n = 0;
    while (n < lines.size() && IsBlankLine(lines[n])) ++n;
    if (n == lines.size()) return file;
    auto names = SplitValues(lines[n]);
    if (!names) throw CollectorFormatError(static_cast<long>(n + 1), "的双引号不成对");
    for (std::string& name : *names) file.names.push_back(TrimBlanks(name));
    file.records.reserve(lines.size() - n);
    // Blank lines between records are skipped but still count toward the line numbers in errors.
    for (++n; n < lines.size(); ++n) {
        if (IsBlankLine(lines[n])) continue;
        auto values = SplitValues(lines[n]);
        if (!values) throw CollectorFormatError(static_cast<long>(n + 1), "的双引号不成对");
        if (values->size() > file.names.size())
            throw CollectorFormatError(static_cast<long>(n + 1), "的值比标题行多");
        // A shorter line is padded with empty values, so every record has exactly one value per
        // heading.
        values->resize(file.names.size());
        file.records.push_back(std::move(*values));
    }
    return file;
}

std::shared_ptr<Recordset> CollectedLines(const CollectorFile& file) {
    auto lines = std::make_shared<Recordset>();
    // Each heading becomes a text field of width 255 and TAG follows them, so TAG's index equals
    // the number of headings.
    for (const std::string& name : file.names) lines->Fields().Append(name, DataType::VarChar, 255);
    lines->Fields().Append("TAG", DataType::Integer);
    lines->SetCursorLocation(CursorLocation::Client);
    lines->SetLockType(LockType::BatchOptimistic);
    lines->Open();
    const int tag = static_cast<int>(file.names.size());
    for (const auto& record : file.records) {
        lines->AddNew();
        for (std::size_t i = 0; i < record.size(); ++i)
            lines->SetValue(static_cast<int>(i), Value(record[i]));
        lines->SetValue(tag, Value(0));
        lines->Update();
    }
    return lines;
}

CollectorRewrite PrepareCollectorRewrite(const std::string& path, CollectorEncoding encoding,
                                         Recordset& collectedLines) {
    CollectorRewrite rewrite;
    rewrite.path = ResolveFileName(path);
    const std::filesystem::path target(rewrite.path);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    const bool present = std::filesystem::exists(target, ec);
    // The old file is read for its copy and replaced; a file that has gone is written anew.
    if (present ? ::access(target.c_str(), R_OK | W_OK) != 0
                : !std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0)
        throw LumoError(PathFileAccessError, "Path/File access error: " + rewrite.path);

    std::vector<int> columns;
    std::string text;
    // The heading row is rebuilt from the recordset's fields, leaving out the tag field in any
    // letter case; columns keeps the indexes of the fields written.
    for (int i = 0; i < collectedLines.FieldCount(); ++i) {
        const std::string& name = collectedLines.FieldDefinition(i).name;
        if (EqualsNoCase(name, "tag")) continue;
        text += (columns.empty() ? "" : ",") + HeadingText(name);
        columns.push_back(i);
    }
    text += "\r\n";
    auto untaken = collectedLines.Clone();
    // Only lines still tagged 0 are written, so lines already taken drop out of the file.
    untaken->SetFilter("Tag = 0");
    for (; !untaken->Eof(); untaken->MoveNext()) {
        for (std::size_t k = 0; k < columns.size(); ++k)
            text += (k == 0 ? "" : ", ") + QuotedValue(untaken->GetValue(columns[k]).Text());
        text += "\r\n";
    }
    // The bytes are encoded as the file was read, with the BOM put back for UTF-8.
    rewrite.bytes = encoding == CollectorEncoding::Utf8WithBom ? std::string(Utf8Bom) + text
                                                               : ToCodePage(text, Unmappable::Fail);
    return rewrite;
}

void WriteCollectorRewrite(const CollectorRewrite& rewrite) {
    const std::string& target = rewrite.path;
    std::error_code ec;
    // An existing file is first copied to its name plus ".txt", e.g. scan.txt to scan.txt.txt,
    // overwriting an earlier copy. A failed copy throws before the original is touched.
    if (std::filesystem::exists(target, ec)) {
        std::filesystem::copy_file(target, target + ".txt",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) throw LumoError(PathFileAccessError, "Path/File access error: " + target + ".txt");
        std::filesystem::remove(target, ec);
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << rewrite.bytes;
    out.close();
    if (!out) throw LumoError(PathFileAccessError, "Path/File access error: " + target);
}

void RewriteCollectorFile(const std::string& path, CollectorEncoding encoding,
                          Recordset& collectedLines) {
    // All access checks and encoding happen in the prepare step, so a failure there leaves the
    // file as it was.
    WriteCollectorRewrite(PrepareCollectorRewrite(path, encoding, collectedLines));
}

}  // namespace LumoBusiness63
