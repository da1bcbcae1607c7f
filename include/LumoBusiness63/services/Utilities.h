#pragma once

#include <string>

namespace LumoBusiness63 {

//! The folder that holds the library's own file, with a trailing "/". LUMO_LIBRARY_PATH
//! overrides it (tests, the demo host).
std::string GetLibraryPath();

}  // namespace LumoBusiness63
