// A registry file from outside: the values the library reads from it, or "".
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/Registry.h"

using namespace LumoBusiness63;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = LumoFuzz::WriteInput(data, size, "registry.reg");
    // The variable is set to the written file, overwriting any earlier value, and every run writes
    // to the same path.
    setenv("QORM_REGISTRY", path.c_str(), 1);
    try {
        // Keys and value names that look real are mixed with "a" and "", so lookups that miss and
        // empty names are tried as well.
        for (const char* key : {"Software\\QORM\\CNString", "Software\\QORM", "a", ""})
            for (const char* value : {"Catalog", "Server", "", "a"})
                (void)ReadRegistry(RegistryRoot::LocalMachine, key, value);
    } catch (const LumoError&) {
    }
    return 0;
}
