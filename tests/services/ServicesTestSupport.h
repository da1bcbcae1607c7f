#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "LumoBusiness63/services/ScriptedUi.h"

namespace LumoTest {

//! Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

//! Installs a scripted UI service for the life of the object.
class ScopedScriptedUi {
public:
    ScopedScriptedUi() : ui(std::make_shared<LumoBusiness63::ScriptedUi>()), old_(SetUi(ui)) {}
    ~ScopedScriptedUi() { LumoBusiness63::SetUi(old_); }
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui;

private:
    std::shared_ptr<LumoBusiness63::UiService> old_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace LumoTest
