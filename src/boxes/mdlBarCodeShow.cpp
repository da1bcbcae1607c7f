/*
 * Cuts a configured section out of a scanned barcode. A 1-based start and end character position,
 * kept in process-wide atomics, choose the characters to keep; positions of zero keep the whole
 * trimmed code. Positions count UTF-8 characters, not bytes.
 */
#include "LumoBusiness63/boxes/mdlBarCodeShow.h"

#include <atomic>

#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63::mdlBarCodeShow {

namespace {

std::atomic<long> sectionStart{0};
std::atomic<long> sectionEnd{0};

// Byte offset of the character at a 0-based character position (text.size() past the end).
std::size_t ByteOfCharacter(const std::string& text, long position) {
    std::size_t i = 0;
    // Each pass steps over one lead byte and then any continuation bytes (10xxxxxx), so a position
    // past the end stops at text.size().
    for (long n = 0; i < text.size() && n < position; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

BarcodeSection GetBarcodeSectionPositions() {
    return {sectionStart.load(), sectionEnd.load()};
}

void SetBarcodeSectionPositions(long start, long end) {
    sectionStart = start;
    sectionEnd = end;
}

std::string GetBarcodeSection(const std::string& barcode) {
    const std::string s = TrimBlanks(SqlText(barcode));
    const BarcodeSection section = GetBarcodeSectionPositions();
    if (section.start == 0 && section.end == 0) return s;
    // Example: start 2, end 4 gives count 3; on "AB1234" the bytes 1 to 4 are taken, giving "B12".
    // An end before start makes count negative and the whole code comes back; end = start - 1
    // gives an empty section; an end past the text keeps the rest of it.
    const long count = section.end - section.start + 1;
    if (section.start <= 0 || count < 0) return s;
    const std::size_t from = ByteOfCharacter(s, section.start - 1);
    const std::size_t to = ByteOfCharacter(s, section.start - 1 + count);
    return s.substr(from, to - from);
}

}  // namespace LumoBusiness63::mdlBarCodeShow
