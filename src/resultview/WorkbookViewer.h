#pragma once

#include <string>

namespace LumoBusiness63 {

//! Opens the file with the desktop's default application for its type; false when none started.
bool OpenWithDesktop(const std::string& path);

}  // namespace LumoBusiness63
