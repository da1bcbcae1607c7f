#include "LumoBusiness63/services/Utilities.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace LumoBusiness63 {

std::string GetLibraryPath() {
    std::string folder;
    if (const char* overridden = std::getenv("LUMO_LIBRARY_PATH"); overridden && *overridden) {
        folder = overridden;
    } else {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&GetLibraryPath), &info) && info.dli_fname)
            folder = std::filesystem::absolute(info.dli_fname).parent_path().string();
        else
            folder = std::filesystem::current_path().string();
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace LumoBusiness63
