#pragma once

#include <string>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! A box number as the database compares it: letters in one case, trailing blanks ignored.
inline std::string BoxKey(const std::string& boxNo) {
    std::string key = ToUpperAscii(boxNo);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

}  // namespace LumoBusiness63
