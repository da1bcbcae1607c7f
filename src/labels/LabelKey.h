#pragma once

#include <string>

#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! A label number as the database compares it: letters in one case, trailing blanks ignored.
inline std::string LabelKey(const std::string& labelNo) {
    std::string key = ToUpperAscii(labelNo);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

}  // namespace LumoBusiness63
