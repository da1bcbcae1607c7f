// A private profile file from outside: values read from it, one written into it.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/IniFiles.h"

using namespace LumoBusiness63;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = LumoFuzz::WriteInput(data, size, "Qorm.INI");
    try {
        for (const char* section : {"Setup", "BarCode", "", "a"})
            for (const char* key : {"Server", "ErrorSound", "key", "a"})
                (void)ReadIni(key, section, path);
        WriteIni("值 \"x\"", "Server", "Setup", path);
        (void)ReadIni("Server", "Setup", path);
    } catch (const LumoError&) {
    }
    return 0;
}
