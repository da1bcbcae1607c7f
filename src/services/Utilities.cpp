/*
 * Host utilities: the library folder, random GUID text and short ids, case-insensitive file
 * lookup, folder creation, waiting on a process, and trimming or padding text to a byte width.
 * Text is handled as UTF-8 while widths are counted in code-page bytes through CodePageLength.
 * FirstCharacter splits off one whole UTF-8 character, so LeftBytes and PadLeftBytes never cut a
 * character in half. Failures are reported as LumoError with the matching ErrorNumber.
 */
#include "LumoBusiness63/services/Utilities.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/ErrorTrail.h"

namespace LumoBusiness63 {

namespace fs = std::filesystem;

namespace {

using ErrorNumber::InvalidCall;
using ErrorNumber::PathFileAccessError;
using ErrorNumber::PathNotFound;

std::size_t Utf8CharSize(unsigned char lead) {
    // The lead byte gives the sequence length; a stray continuation byte counts as one.
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

std::string FirstCharacter(std::string_view text) {
    if (text.empty()) return {};
    // A sequence cut short at the end of the text gives a shorter substring.
    return std::string(text.substr(0, Utf8CharSize(static_cast<unsigned char>(text[0]))));
}

}  // namespace

std::string GetLibraryPath() {
    std::string folder;
    if (const char* overridden = std::getenv("LUMO_LIBRARY_PATH"); overridden && *overridden) {
        folder = overridden;
    } else {
        Dl_info info{};
        // dladdr on this function's own address finds the file of the module holding it; its
        // folder is used, else the working folder.
        if (dladdr(reinterpret_cast<void*>(&GetLibraryPath), &info) && info.dli_fname)
            folder = std::filesystem::absolute(info.dli_fname).parent_path().string();
        else
            folder = std::filesystem::current_path().string();
    }
    // The result always ends with "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string GUID() {
    return WithTrail("GUID", [&](Steps& at) -> std::string {
        at(1);
        unsigned char bytes[16];
        // A short read from getrandom yields an empty string.
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
        at(2);
        // These bits mark a random (version 4) identifier of the RFC 4122 variant.
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
        at(3);
        // The format writes 8, 4, 4 and 16 uppercase hex digits with three dashes: 35 characters
        // plus the terminator.
        char text[36];
        std::snprintf(text, sizeof text,
                      "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X%02X%02X",
                      bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6],
                      bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13],
                      bytes[14], bytes[15]);
        return text;
    });
}

std::string NewShortId(bool withPrefix) {
    std::string digits;
    for (char c : GUID())
        if (c != '-') digits += c;
    // The first 10 hex digits are kept; an empty GUID gives "" or "##".
    return (withPrefix ? "##" : "") + digits.substr(0, 10);
}

std::string ResolveFileName(const std::string& path) {
    std::error_code ec;
    const fs::path wanted(path);
    // An existing path is returned unchanged; otherwise the parent folder is scanned for a name
    // equal when lowercased, and the first match in directory order wins.
    if (fs::exists(wanted, ec)) return path;
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = wanted.filename().string();
    // With an error code, a missing folder ends the loop at once instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (ToLowerAscii(entry.path().filename().string()) == ToLowerAscii(name))
            return (wanted.has_parent_path() ? folder / entry.path().filename()
                                             : entry.path().filename())
                .string();
    }
    return path;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(ResolveFileName(path), ec);
}

void EnsureFolder(const std::string& path) {
    std::error_code ec;
    // Only the last component is created, so a missing parent throws PathNotFound.
    if (fs::is_directory(path, ec)) return;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
        throw LumoError(PathNotFound, "Path not found: " + parent.string());
    // A create that fails because the folder now exists is accepted.
    if (!fs::create_directory(path, ec) && !fs::is_directory(path))
        throw LumoError(PathFileAccessError,
                        "Path/File access error: " + path + (ec ? " (" + ec.message() + ")" : ""));
}

bool WaitForProcess(long processId, long timeoutMs) {
    // A process id that does not exist or cannot be watched gives false at once.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
    if (fd < 0) return false;
    pollfd watch{fd, POLLIN, 0};
    int ready;
    do {
        // A negative timeout waits without limit; poll is retried when a signal interrupts it.
        ready = poll(&watch, 1, timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    close(fd);
    // poll returns 0 on timeout and 1 when the process exits; both give true, and only a poll
    // error gives false.
    return ready >= 0;
}

std::string LeftBytes(std::string_view text, long n) {
    if (n < 0)
        throw LumoError(InvalidCall,
                        "Invalid procedure call or argument: LeftBytes(" + std::to_string(n) + ")");
    std::string kept;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::string character = FirstCharacter(text.substr(i));
        bytes += CodePageLength(character);
        // With n 3 and text "a", then a character the code page counts as two bytes, then "b", the
        // totals run 1, 3, 4, so the first two are kept.
        if (bytes > static_cast<std::size_t>(n)) break;
        kept += character;
        i += character.size();
    }
    return kept;
}

std::string PadLeftBytes(const Value& text, long width, std::string_view pad) {
    const std::string trimmed = TrimBlanks(text.Text());
    // The trimmed text is measured in code-page bytes; for width 5 and "12" two fill characters
    // are missing.
    const long missing = width - static_cast<long>(CodePageLength(trimmed));
    if (missing < 0 || pad.empty())
        throw LumoError(InvalidCall, "Invalid procedure call or argument: '" + trimmed +
                                         "' does not fit in " + std::to_string(width) + " bytes");
    // Only the pad's first character is used, repeated once per missing byte: "12", width 4, pad
    // "0" gives "0012".
    const std::string fill = FirstCharacter(pad);
    std::string out;
    for (long i = 0; i < missing; ++i) out += fill;
    return out + trimmed;
}

}  // namespace LumoBusiness63
