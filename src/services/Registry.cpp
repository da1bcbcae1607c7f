/*
 * Reads single values from a text file in registry-export (.reg) format instead of a live
 * registry. ReadRegistry loads the file named by RegistryFilePath, decodes it through FileText,
 * joins continued hex lines with LogicalLines, then walks key headers and value lines, keeping the
 * last match. DataText turns quoted, dword and hex(1)/hex(2) data into text; other data types give
 * "". A missing file, key or value, a value removed with "-", an oversized value or any parse
 * exception all yield an empty string.
 */
#include "LumoBusiness63/services/Registry.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/services/CodePage.h"

namespace LumoBusiness63 {

namespace {

// A returned value plus one terminating byte must fit in this many code-page bytes.
constexpr std::size_t ValueBufferBytes = 1024;

struct RootName {
    RegistryRoot root;
    const char* longName;
    const char* shortName;
};

constexpr RootName RootNames[] = {
    {RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegistryRoot::Users, "HKEY_USERS", "HKU"},
    {RegistryRoot::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
};

std::optional<RegistryRoot> RootOf(const std::string& name) {
    for (const auto& r : RootNames)
        if (EqualsNoCase(name, r.longName) || EqualsNoCase(name, r.shortName)) return r.root;
    return std::nullopt;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives empty text, which matches no key.
    if (!in) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An FF FE mark means UTF-16LE and the rest is converted; an EF BB BF mark means UTF-8 and is
    // stripped.
    if (bytes.rfind("\xFF\xFE", 0) == 0) return FromUtf16Le(std::string_view(bytes).substr(2));
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
    // Without a byte-order mark the file is in the code page, as the registry editor's older
    // export format writes it. Decoded before parsing, since a second byte may look like "\".
    return FromCodePage(bytes);
}

// Logical lines: hex data continues onto the next line after a trailing "\".
std::vector<std::string> LogicalLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line, pending;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = TrimBlanks(line);
        // A trailing backslash continues a line only on a hex value line or inside a continuation
        // already begun, so other lines ending in "\" stay whole.
        const bool continues = !trimmed.empty() && trimmed.back() == '\\' &&
                               (!pending.empty() || trimmed.find("=hex") != std::string::npos);
        if (continues) {
            pending += trimmed.substr(0, trimmed.size() - 1);
            continue;
        }
        // The closing piece of continued data is trimmed; a standalone line is kept as read apart
        // from a trailing CR.
        lines.push_back(pending.empty() ? line : pending + trimmed);
        pending.clear();
    }
    // A file ending inside a continuation still yields what was gathered.
    if (!pending.empty()) lines.push_back(pending);
    return lines;
}

// A quoted text with \\ and \" escapes starting at text[pos]; pos ends after the closing quote.
std::optional<std::string> Quoted(const std::string& text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] == '\\' && pos + 1 < text.size()) {
            out += text[++pos];
        } else if (text[pos] == '"') {
            ++pos;
            return out;
        } else {
            out += text[pos];
        }
    }
    // Without a closing quote nothing is returned.
    return std::nullopt;
}

std::string HexBytes(const std::string& list) {
    std::string bytes;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = TrimBlanks(item);
        // Each comma-separated item is one hex byte: "41, 00" gives 'A' and a NUL. Non-hex text
        // makes std::stoi throw, which ReadRegistry catches.
        if (!item.empty()) bytes += static_cast<char>(std::stoi(item, nullptr, 16));
    }
    return bytes;
}

std::string UpToNul(const std::string& text) {
    // With no NUL, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

// The text ReadRegistry gives for the data part of a value line.
std::string DataText(const std::string& data) {
    std::size_t pos = 0;
    if (auto text = Quoted(data, pos)) return UpToNul(*text);
    const std::string lower = ToLowerAscii(data);
    if (lower.rfind("dword:", 0) == 0)
        return std::to_string(std::stoul(data.substr(6), nullptr, 16));
    for (const char* stringType : {"hex(1):", "hex(2):"})
        if (lower.rfind(stringType, 0) == 0) return UpToNul(FromUtf16Le(HexBytes(data.substr(7))));
    return {};
}

}  // namespace

std::string RegistryFilePath() {
    const char* setting = std::getenv("QORM_REGISTRY");
    // A non-empty QORM_REGISTRY setting overrides the default path.
    return setting && *setting ? setting : "/etc/qorm/registry.reg";
}

std::string ReadRegistry(RegistryRoot root, const std::string& subKeyPath,
                         const std::string& valueName) {
    try {
        // An empty value name asks for the key's default value, which the file writes as "@".
        const std::string wantedName = valueName.empty() ? "@" : valueName;
        bool inKey = false, keyFound = false;
        std::optional<std::string> found;
        for (const std::string& line : LogicalLines(FileText(RegistryFilePath()))) {
            const std::string trimmed = TrimBlanks(line);
            if (trimmed.empty() || trimmed.front() == ';') continue;
            if (trimmed.front() == '[' && trimmed.back() == ']') {
                const std::string path = trimmed.substr(1, trimmed.size() - 2);
                const std::size_t slash = path.find('\\');
                // A header matches only with a root, a backslash and the whole subkey path equal
                // case-insensitively; a header for a child key ends the match.
                inKey = slash != std::string::npos && RootOf(path.substr(0, slash)) == root &&
                        EqualsNoCase(path.substr(slash + 1), subKeyPath);
                keyFound = keyFound || inKey;
                continue;
            }
            if (!inKey) continue;
            std::size_t pos = 0;
            std::string name;
            if (trimmed.front() == '@') {
                name = "@";
                pos = 1;
            } else if (auto quoted = Quoted(trimmed, pos)) {
                name = *quoted;
            } else {
                continue;
            }
            // The name must be followed directly by "=", so "Name" = ... with a space is skipped.
            if (pos >= trimmed.size() || trimmed[pos] != '=' || !EqualsNoCase(name, wantedName))
                continue;
            // A later line of an import overrides an earlier one; "-" removes the value.
            const std::string data = TrimBlanks(trimmed.substr(pos + 1));
            // A match replaces any earlier one.
            found = data == "-" ? std::nullopt : std::optional<std::string>(DataText(data));
        }
        if (!keyFound || !found) return {};
        // For example, a 1024-byte value needs 1025 with its terminator and is returned as "".
        if (CodePageLength(*found) + 1 > ValueBufferBytes) return {};
        return *found;
    } catch (...) {
        // Exceptions from std::stoi and std::stoul on bad hex data end up here.
        return {};
    }
}

}  // namespace LumoBusiness63
