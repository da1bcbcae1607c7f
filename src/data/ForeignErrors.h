#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

//! Runs work and lets only LumoError out: a failure of the file system or the standard library
//! reaches the caller as a LumoError carrying its cause, so that callers catching LumoError see
//! every failure of the data layer.
template <typename Work>
decltype(auto) AsLumoError(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const LumoError&) {
        throw;
    } catch (const std::filesystem::filesystem_error& e) {
        throw LumoError(ErrorNumber::DatabaseError, std::string("File system error: ") +
                                                        e.code().message() + " (" +
                                                        e.path1().string() + ")");
    } catch (const std::exception& e) {
        throw LumoError(ErrorNumber::DatabaseError, e.what());
    }
}

}  // namespace LumoBusiness63
