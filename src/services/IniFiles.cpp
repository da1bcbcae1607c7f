/*
 * Reads and writes single values in INI-style profile files stored in the configured code page.
 * Load reads every line into an IniFile, keeping each line's raw bytes next to its decoded
 * meaning. Lookups walk those lines by section and key, matching names without regard to ASCII
 * case. Save writes the raw bytes back, so untouched lines keep their exact bytes. WriteIni and
 * ReadIni each load the whole file afresh and catch every exception, reporting failure as false or
 * as empty text.
 */
#include "LumoBusiness63/services/IniFiles.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

// One line of a profile file: its bytes as they stand, and what it means. Lines are parsed
// after decoding, because in a double-byte code page "[" and "]" also occur as second bytes.
struct IniLine {
    enum class Kind { Other, Section, Key };
    std::string raw;
    Kind kind = Kind::Other;
    std::string name;   // trimmed, UTF-8
    std::string value;  // trimmed, UTF-8 (keys only)
};

IniLine ParseLine(std::string raw) {
    IniLine line;
    line.raw = std::move(raw);
    const std::string text = TrimBlanks(FromCodePage(line.raw));
    // A "[" without its "]" opens no section; such a line is read like any other.
    if (const std::size_t close = text.find(']');
        !text.empty() && text.front() == '[' && close != std::string::npos) {
        line.kind = IniLine::Kind::Section;
        line.name = TrimBlanks(text.substr(1, close - 1));
        return line;
    }
    const std::size_t equals = text.find('=');
    // A line without '=' stays Other and is kept only so it can be written back.
    if (equals == std::string::npos) return line;
    line.name = TrimBlanks(text.substr(0, equals));
    // A name starting with ';' stays Other, so ";a=1" is never found as key a.
    if (!line.name.empty() && line.name.front() == ';') return line;  // a comment
    line.kind = IniLine::Kind::Key;
    line.value = TrimBlanks(text.substr(equals + 1));
    return line;
}

struct IniFile {
    std::string path;
    std::vector<IniLine> lines;
};

std::string FilePath(const std::string& file) {
    return ResolveFileName(file.empty() ? GetLibraryPath() + DefaultIniFile : file);
}

std::string SectionName(const std::string& section) {
    const std::string trimmed = TrimBlanks(section);
    return trimmed.empty() ? DefaultIniSection : trimmed;
}

IniFile Load(const std::string& file) {
    IniFile ini;
    ini.path = FilePath(file);
    // A missing file gives no lines, and WriteIni then creates the file from scratch.
    std::ifstream in(ini.path, std::ios::binary);
    std::string raw;
    while (std::getline(in, raw)) {
        // The '\r' of CRLF endings is stripped here; Save adds CRLF back to every line.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        ini.lines.push_back(ParseLine(std::move(raw)));
    }
    return ini;
}

bool SameName(const std::string& a, const std::string& b) {
    return ToLowerAscii(a) == ToLowerAscii(b);
}

// Index of the first section of that name, if any.
std::optional<std::size_t> FindSection(const IniFile& ini, const std::string& section) {
    // A repeated section name is only ever found at its first header.
    for (std::size_t i = 0; i < ini.lines.size(); ++i)
        if (ini.lines[i].kind == IniLine::Kind::Section && SameName(ini.lines[i].name, section))
            return i;
    return std::nullopt;
}

// One past the last line of the section that starts at `header`.
std::size_t SectionEnd(const IniFile& ini, std::size_t header) {
    // A section runs to the next header or to the end of the file.
    std::size_t i = header + 1;
    while (i < ini.lines.size() && ini.lines[i].kind != IniLine::Kind::Section) ++i;
    return i;
}

std::optional<std::size_t> FindKey(const IniFile& ini, std::size_t header, const std::string& key) {
    // Only keys inside this section are searched, and the first matching name wins.
    for (std::size_t i = header + 1; i < SectionEnd(ini, header); ++i)
        if (ini.lines[i].kind == IniLine::Kind::Key && SameName(ini.lines[i].name, key)) return i;
    return std::nullopt;
}

std::string Unquoted(const std::string& value) {
    // Strips one pair of matching quotes: 'abc' gives abc, while 'abc" is left as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool Save(const IniFile& ini) {
    // The whole file is rewritten on every Save; the result is true only if all writes and the
    // flush succeeded.
    std::ofstream out(ini.path, std::ios::binary | std::ios::trunc);
    for (const auto& line : ini.lines) out << line.raw << "\r\n";
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

bool WriteIni(const std::string& value, const std::string& key, const std::string& section,
              const std::string& file) {
    try {
        IniFile ini = Load(file);
        const std::string sectionName = SectionName(section);
        const std::string keyName = TrimBlanks(key);
        // The new line is encoded and then parsed, so its raw bytes are in the code page like the
        // lines read from the file. The value is stored exactly as given, with no quotes added.
        IniLine entry = ParseLine(ToCodePage(keyName + "=" + value));
        const auto header = FindSection(ini, sectionName);
        if (!header) {
            // A new section goes at the end of the file, with the entry under it.
            ini.lines.push_back(ParseLine(ToCodePage("[" + sectionName + "]")));
            ini.lines.push_back(std::move(entry));
            return Save(ini);
        }
        if (const auto existing = FindKey(ini, *header, keyName)) {
            // An existing key is replaced where it stands, keeping its position.
            ini.lines[*existing] = std::move(entry);
            return Save(ini);
        }
        // New keys go after the section's last non-blank line, before blank separators.
        std::size_t at = SectionEnd(ini, *header);
        while (at > *header + 1 && TrimBlanks(ini.lines[at - 1].raw).empty()) --at;
        // Example: header at 0, "a=1" at 1, a blank line at 2, next header at 3. SectionEnd gives
        // 3, the blank moves the position back to 2, and the entry lands between a=1 and the
        // blank.
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        return Save(ini);
    } catch (...) {
        return false;
    }
}

std::string ReadIni(const std::string& key, const std::string& section, const std::string& file) {
    try {
        const IniFile ini = Load(file);
        const auto header = FindSection(ini, SectionName(section));
        if (!header) return {};
        const auto line = FindKey(ini, *header, TrimBlanks(key));
        if (!line) return {};
        // Quotes are stripped only on reading; LeftBytes then cuts the value at IniValueLimit.
        return LeftBytes(Unquoted(ini.lines[*line].value), IniValueLimit);
    } catch (...) {
        return {};
    }
}

}  // namespace LumoBusiness63
