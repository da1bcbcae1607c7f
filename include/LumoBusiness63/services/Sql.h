#pragma once

#include <string>
#include <string_view>

namespace LumoBusiness63 {

//! A value made safe for a place between single quotes of a statement: every single quote is
//! doubled. Every value the library puts into a statement goes through here.
std::string SqlText(std::string_view value);

//! A name made safe for a place between square brackets of a statement: every "]" is doubled.
std::string SqlName(std::string_view name);

}  // namespace LumoBusiness63
