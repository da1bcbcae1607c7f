/*
 * Turns the exception in flight into a LumoError, stamps it with the procedure and line it passed
 * through, and shows errors in a message box. A LumoError is kept as it is, bad_alloc becomes
 * OutOfMemory, and any other exception becomes DatabaseError carrying its message, or "Unknown
 * failure" when it has none.
 */
#include "LumoBusiness63/services/ErrorTrail.h"

#include <new>

#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

LumoError PendingError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const LumoError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return LumoError(ErrorNumber::OutOfMemory, "Out of memory");
    } catch (const std::exception& e) {
        return LumoError(ErrorNumber::DatabaseError, e.what());
    } catch (...) {
        return LumoError(ErrorNumber::DatabaseError, "Unknown failure");
    }
}

void RaiseWithTrail(LumoError error, const std::string& procedure, int line) {
    error.AddTrail(procedure, line);
    // Throws the stamped copy, so each caller that does the same adds one more trail entry.
    throw error;
}

// Must be called while an exception is being handled, because it rethrows
// std::current_exception().
void RaiseWithTrail(const std::string& procedure, int line) {
    RaiseWithTrail(PendingError(std::current_exception()), procedure, line);
}

std::string ErrorBoxText(const std::string& text, const LumoError& error) {
    // Layout: the caller's text, a blank line, then source, line, number and description on
    // labelled lines separated by CRLF.
    return text + "\r\n" + "\r\n" + "错误源:" + error.Source() + "\r\n" +
           "错误行号:" + std::to_string(error.Line()) + "\r\n" +
           "错误编号:" + std::to_string(error.Number()) + "\r\n" +
           "错误描述:" + error.Description();
}

bool ShowErrorBox(const std::string& text, const std::string& title, const LumoError& error) {
    // Number 0 means no error: nothing is shown and false is returned.
    if (error.Number() == 0) return false;
    Ui().Message(ErrorBoxText(text, error), MessageIcon::Critical, MessageButtons::OK,
                 DefaultButton::First, title);
    return true;
}

bool ShowErrorBox(const std::string& text, const std::string& title, const Steps& at) {
    const std::exception_ptr pending = std::current_exception();
    // Outside a handler there is no pending exception, so nothing is shown.
    if (!pending) return false;
    const LumoError error = PendingError(pending);
    // Keeps the number, description and source, but replaces the line with the step the caller
    // last reached.
    return ShowErrorBox(text, title,
                        LumoError(error.Number(), error.Description(), error.Source(), at.Line()));
}

}  // namespace LumoBusiness63
