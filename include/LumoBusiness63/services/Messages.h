#pragma once

#include <memory>
#include <string>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/services/Components.h"

namespace LumoBusiness63 {

//! Programmatic name of the companion component that shows operator prompts.
inline constexpr const char* UtilityProgId = "LumoRun63.Utility";

//! The interface of "LumoRun63.Utility". A built-in default shows the prompt through Ui() as an
//! information message titled "提示", after the prompt sound of AppPath "Qorm.INI" [BarCode]
//! PlaySound0/SoundFile0; a plugin <components folder>/LumoRun63.Utility.so takes its place.
class UtilityComponent : public Component {
  public:
    virtual void SetOperator(const std::string& operatorNo) = 0;
    virtual void SetActiveConnection(std::shared_ptr<Connection> connection) = 0;
    virtual void ShowPrompt(std::string& text) = 0;
};

//! Registers the built-in prompt under UtilityProgId; done when the library loads, and again
//! by whoever replaced it and wants it back.
void RegisterBuiltInUtility();

//! Shows a short operator prompt through "LumoRun63.Utility", handing it the session's operator
//! and connection. Failures (also a component that cannot be created) leave with " -->
//! ShowMessage".
void ShowMessage(std::string text);

//! Writes text + CR LF to the file, overwriting it: UTF-16LE with a byte-order mark when unicode
//! is set, else the code page (a character it lacks is an error). Failures leave with
//! " --> SaveFile".
void SaveFile(const std::string& path, const std::string& text, bool unicode);

}  // namespace LumoBusiness63
