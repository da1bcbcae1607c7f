/*
 * Extends an error's source with one procedure and line per call step.
 */
#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

void LumoError::AddTrail(const std::string& procedure, int line) {
    source_ += " --> " + procedure + "[" + std::to_string(line) + "]";
    line_ = line;
}

}  // namespace LumoBusiness63
