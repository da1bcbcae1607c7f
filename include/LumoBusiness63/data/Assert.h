#pragma once

#include <string_view>

namespace LumoBusiness63 {

//! Reports a broken invariant on stderr (file, line, condition, message) and aborts. Called by
//! LUMO_ASSERT; never returns.
[[noreturn]] void AssertionFailed(const char* file, int line, const char* condition,
                                  std::string_view message) noexcept;

}  // namespace LumoBusiness63

//! Checks an invariant the code relies on: a failure is a programmer's error, not a user's or a
//! database's. Active in every build type. The message is evaluated only on failure.
//!
//! It aborts rather than throwing a LumoError: every operation passes LumoError on to the
//! operator as a message box and many callers roll back and go on, so a thrown programmer error
//! would look like an ordinary failure and the program would carry on in a broken state.
#define LUMO_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) \
                 : ::LumoBusiness63::AssertionFailed(__FILE__, __LINE__, #condition, (message)))
