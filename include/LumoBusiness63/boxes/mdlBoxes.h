#pragma once

#include <string>

#include "LumoBusiness63/services/Components.h"

namespace LumoBusiness63 {

//! Programmatic name of the optional companion component that rewrites box numbers.
inline constexpr const char* BoxRulesProgId = "LumoBoxRules.Validate";

//! The interface of "LumoBoxRules.Validate": a site's own mapping of printed box labels onto the
//! register's box numbers. A plugin <components folder>/LumoBoxRules.Validate.so provides it.
class BoxRulesComponent : public Component {
  public:
    //! May rewrite the box number in place; a failure leaves the caller's number unchanged.
    virtual void ProcessBoxNo(std::string& boxNo) = 0;
};

namespace mdlBoxes {

//! Passes the box-number text through a fresh instance of "LumoBoxRules.Validate". When the
//! component is absent or fails, the text keeps what it had, also when the component wrote to it
//! before failing. Never fails.
void ApplyBoxRules(std::string& boxNoText) noexcept;

}  // namespace mdlBoxes
}  // namespace LumoBusiness63
