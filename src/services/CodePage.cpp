/*
 * Converts text between UTF-8 and either a configurable code page or UTF-16LE, using iconv. Each
 * conversion takes a per-thread cached descriptor from Converter and feeds the input through a
 * fixed buffer in Convert. A character the target cannot hold either throws or becomes a
 * substitute, and the whole source character is skipped, sized by CharacterSize. The code page
 * name is read from LUMO_CODEPAGE on every call, so changing the variable affects the next
 * conversion.
 */
#include "LumoBusiness63/services/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

namespace {

using ErrorNumber::InvalidCall;

// The descriptors a thread opened, closed when the thread ends.
struct OpenConverters : std::map<std::pair<std::string, std::string>, iconv_t> {
    OpenConverters() = default;
    OpenConverters(const OpenConverters&) = delete;
    OpenConverters& operator=(const OpenConverters&) = delete;
    // Each cached descriptor is closed once, when the map of the thread that opened it is
    // destroyed.
    ~OpenConverters() {
        for (auto& entry : *this) iconv_close(entry.second);
    }
};

// Descriptors are costly to open and are reused per thread, per pair of encodings.
iconv_t Converter(const std::string& from, const std::string& to) {
    // The cache is keyed by (from, to), and each thread has its own map, so no descriptor is used
    // by two threads.
    thread_local OpenConverters open;
    auto key = std::make_pair(from, to);
    if (auto it = open.find(key); it != open.end()) {
        // Clears any shift state left by the previous use, so a reused descriptor starts like a
        // newly opened one.
        iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }
    // iconv_open takes the target encoding first, then the source.
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw LumoError(InvalidCall, "Unknown code page conversion from " + from + " to " + to);
    open.emplace(std::move(key), cd);
    return cd;
}

// Bytes of the input character at the start of `in`, so that a character the target lacks is
// skipped whole.
std::size_t CharacterSize(const std::string& encoding, const char* in, std::size_t left) {
    if (encoding == "UTF-8") {
        const auto lead = static_cast<unsigned char>(*in);
        // Lead byte classes: below 0x80 is one byte, 0xC0 and up two, 0xE0 and up three, 0xF0 and
        // up four; a stray continuation byte counts as one. For example, 0xE4 gives 3. The size is
        // capped at the bytes left, so the caller never steps past the input.
        std::size_t n = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
        return n <= left ? n : left;
    }
    if (encoding == "UTF-16LE") return left >= 2 ? 2 : left;
    // Any other encoding advances one byte at a time.
    return 1;
}

std::string Convert(std::string_view input, const std::string& from, const std::string& to,
                    std::string_view substitute, Unmappable unmappable) {
    iconv_t cd = Converter(from, to);
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv moves in and inLeft past what it converted, even when it stops with an error.
        const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means the 1024-byte buffer filled up, so the loop appends it and carries on.
        // Any other failure, such as an invalid sequence or one with no mapping, is handled as
        // unmappable below.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (unmappable == Unmappable::Fail)
            throw LumoError(InvalidCall, "The text cannot be written in the code page " + to);
        const std::size_t skip = CharacterSize(from, in, inLeft);
        in += skip;
        inLeft -= skip;
        out += substitute;
        // Clears the shift state the failed call may have left before the rest is converted.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::string CodePageName() {
    const char* name = std::getenv("LUMO_CODEPAGE");
    return name && *name ? name : "GBK";
}

std::string ToCodePage(std::string_view text, Unmappable unmappable) {
    // Unmappable characters become '?' unless the caller asks for failure.
    return Convert(text, "UTF-8", CodePageName(), "?", unmappable);
}

std::string FromCodePage(std::string_view bytes) {
    return Convert(bytes, CodePageName(), "UTF-8", "?", Unmappable::Substitute);
}

std::string FromNamedCodePage(std::string_view bytes, const std::string& codePage) {
    return Convert(bytes, codePage, "UTF-8", "?", Unmappable::Substitute);
}

std::size_t CodePageLength(std::string_view text) {
    // Gives the length in code page bytes, not in characters.
    return ToCodePage(text).size();
}

std::string ToUtf16Le(std::string_view text) {
    // The substitute is appended to the output without conversion, so it is given as '?' already
    // encoded as two UTF-16LE bytes.
    return Convert(text, "UTF-8", "UTF-16LE", std::string_view("?\0", 2), Unmappable::Substitute);
}

std::string FromUtf16Le(std::string_view bytes) {
    return Convert(bytes, "UTF-16LE", "UTF-8", "?", Unmappable::Substitute);
}

}  // namespace LumoBusiness63
