#include "LumoBusiness63/boxes/mdlBoxes.h"

namespace LumoBusiness63::mdlBoxes {

void ApplyBoxRules(std::string& boxNoText) noexcept {
    try {
        // A fresh instance per call: a site may keep per-call state in it.
        auto rules = Components::CreateAs<BoxRulesComponent>(BoxRulesProgId);
        std::string text = boxNoText;
        rules->ProcessBoxNo(text);
        boxNoText = std::move(text);
    } catch (...) {
        // Absent or failing component: the number stays as it is, whatever the component wrote
        // before it failed.
    }
}

}  // namespace LumoBusiness63::mdlBoxes
