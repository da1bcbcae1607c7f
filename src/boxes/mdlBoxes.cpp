#include "LumoBusiness63/boxes/mdlBoxes.h"

namespace LumoBusiness63::mdlBoxes {

void ApplyBoxRules(std::string& boxNoText) noexcept {
    std::string text = boxNoText;
    try {
        // A fresh instance per call: a site may keep per-call state in it.
        auto rules = Components::CreateAs<BoxRulesComponent>(BoxRulesProgId);
        rules->ProcessBoxNo(text);
    } catch (...) {
        // Absent or failing component: the number stays as it is.
    }
    boxNoText = std::move(text);
}

}  // namespace LumoBusiness63::mdlBoxes
