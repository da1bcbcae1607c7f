/*
 * Collects text pieces in parts_ and joins them on ToString; Append follows each piece with
 * splitChar_, AppendLine with CRLF, and each step is marked inside WithTrail.
 */
#include "LumoBusiness63/services/StringBuilder.h"

#include "LumoBusiness63/services/ErrorTrail.h"

namespace LumoBusiness63 {

void StringBuilder::Append(std::string_view value) {
    WithTrail("Append", [&](Steps& at) {
        at(1);
        parts_.push_back(std::string(value) + splitChar_);
    });
}

void StringBuilder::AppendLine(std::string_view value) {
    WithTrail("AppendLine", [&](Steps& at) {
        at(1);
        parts_.push_back(std::string(value) + "\r\n");
    });
}

std::string StringBuilder::ToString() const {
    return WithTrail("ToString", [&](Steps& at) {
        at(1);
        std::string joined;
        for (const auto& part : parts_) joined += part;
        return joined;
    });
}

void StringBuilder::Clear() {
    parts_.clear();
}

}  // namespace LumoBusiness63
