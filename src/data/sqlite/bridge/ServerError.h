#pragma once

#include <string>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::Tsql {

//! An error the server raises under its own number, as a caller over ADO sees it: the number
//! of a failed command (0x80040E14) and the server's message, followed by "(native error N)"
//! the way the ODBC driver reports the server's number.
inline LumoError ServerError(int native, const std::string& message) {
    return LumoError(ErrorNumber::SyntaxError,
                     message + " (native error " + std::to_string(native) + ")");
}

}  // namespace LumoBusiness63::Tsql
