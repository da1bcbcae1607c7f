#pragma once

#include <string>
#include <string_view>

namespace LumoBusiness63 {

//! A value made safe for a place between single quotes of a statement: every single quote is
//! doubled. Every value the library puts into a statement goes through here.
std::string SqlText(std::string_view value);

}  // namespace LumoBusiness63
