// A data-collector file: read into names and records and turned into the collected lines, or
// refused with a LumoError (a CollectorFormatError naming the line).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "LumoBusiness63/scanentry/CollectorFile.h"

using namespace LumoBusiness63;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = LumoFuzz::WriteInput(data, size, "Box.txt");
    try {
        const CollectorFile file = ReadCollectorFile(path);
        auto lines = CollectedLines(file);
        (void)lines->GetString(-1, ",", "\n", "");
    } catch (const LumoError&) {
    }
    return 0;
}
