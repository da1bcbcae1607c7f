#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

//! The statement counter of one procedure: `at(3)` marks that statement 3 is running, so that an
//! error escaping the procedure names the statement where it reached it.
class Steps {
  public:
    void operator()(int line) noexcept { line_ = line; }
    int Line() const noexcept { return line_; }

  private:
    int line_ = 0;
};

//! The error in flight as a LumoError: a LumoError as it is, anything else with the generic
//! number and its own text as description.
LumoError PendingError(std::exception_ptr error);

//! Appends " --> name[line]" to the source of the error and throws it on with the same number and
//! description. Never returns.
[[noreturn]] void RaiseWithTrail(LumoError error, const std::string& procedure, int line);
//! The same for the error being handled in the current catch block.
[[noreturn]] void RaiseWithTrail(const std::string& procedure, int line);

//! Runs body(steps); an error escaping it leaves with this procedure's trail segment.
//!     return WithTrail("GetTitleRecordset", [&](Steps& at) { at(1); ...; at(2); ... });
template <class Body>
auto WithTrail(const std::string& procedure, Body&& body) -> std::invoke_result_t<Body, Steps&> {
    Steps steps;
    try {
        return std::forward<Body>(body)(steps);
    } catch (...) {
        RaiseWithTrail(PendingError(std::current_exception()), procedure, steps.Line());
    }
}

//! The six-line text of the error box, lines joined by CR LF.
std::string ErrorBoxText(const std::string& text, const LumoError& error);

//! Shows the error box for the error being handled (inside the catch block of an outermost
//! handler): the critical icon, one OK button, the title as caption and ErrorBoxText, with the
//! line where the error reached the handler, its own statement `at`. Outside a catch block, or
//! for an error numbered 0, it shows nothing and returns false.
//!     Steps at;
//!     try { at(1); ...; at(2); ... } catch (...) { ShowErrorBox("程序错误,请重试!", "Form_Load",
//!     at); }
bool ShowErrorBox(const std::string& text, const std::string& title, const Steps& at);
//! The same for a given error, with the line it carries.
bool ShowErrorBox(const std::string& text, const std::string& title, const LumoError& error);

}  // namespace LumoBusiness63
