/*
 * Test helpers shared by the service tests. A guard installs a scripted UI for its lifetime and
 * puts the previous UI back when it is destroyed. Two functions read and write whole files as raw
 * bytes, with no text translation on the way.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "LumoBusiness63/services/ScriptedUi.h"
#include "support/ScopedEnv.h"

namespace LumoTest {

//! Installs a scripted UI service for the life of the object.
class ScopedScriptedUi {
  public:
    // ui is declared before old_, so it is built first, and SetUi(ui) can return the UI it
    // replaces.
    ScopedScriptedUi() : ui(std::make_shared<LumoBusiness63::ScriptedUi>()), old_(SetUi(ui)) {}
    ~ScopedScriptedUi() { LumoBusiness63::SetUi(old_); }
    std::shared_ptr<LumoBusiness63::ScriptedUi> ui;

  private:
    std::shared_ptr<LumoBusiness63::UiService> old_;
};

// Reads the whole file in binary mode, so CR LF pairs and any byte-order mark come back exactly as
// they are on disk.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The trunc flag replaces any earlier content, so a shorter write leaves no old bytes at the end.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace LumoTest
