/*
 * Shows prompts through a utility component and saves text files. The built-in utility is
 * registered with Components during static initialisation. Its factory returns null whenever a
 * plugin file of the same name exists, so Components::Create loads the plugin instead. ShowMessage
 * creates the component, hands it the session's operator and connection, then asks it to show the
 * text.
 */
#include "LumoBusiness63/services/Messages.h"

#include <filesystem>
#include <fstream>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

using ErrorNumber::PathFileAccessError;

// The prompt window of sites without the maker's component: prompt sound, then the message.
class BuiltInUtility : public UtilityComponent {
  public:
    void SetOperator(const std::string& operatorNo) override { operator_ = operatorNo; }
    void SetActiveConnection(std::shared_ptr<Connection> connection) override {
        connection_ = std::move(connection);
    }
    void ShowPrompt(std::string& text) override {
        const std::string settings = Session().appPath + "Qorm.INI";
        // The sound plays only when PlaySound0 in section BarCode of the application's settings
        // file reads as a non-zero number; the file to play comes from SoundFile0.
        if (NumericValueOfText(ReadIni("PlaySound0", "BarCode", settings)) != 0)
            Ui().PlaySound(TrimBlanks(ReadIni("SoundFile0", "BarCode", settings)));
        Ui().Message(text, MessageIcon::Information, MessageButtons::OK, DefaultButton::First,
                     "提示");
    }

  private:
    std::string operator_;
    std::shared_ptr<Connection> connection_;
};

// Initialising this constant runs the registration when the program is loaded, before any
// ShowMessage call.
const bool builtInRegistered = (RegisterBuiltInUtility(), true);

}  // namespace

void RegisterBuiltInUtility() {
    // A plugin of the same name wins over the built-in prompt: the factory steps aside for it.
    Components::Register(UtilityProgId, []() -> std::shared_ptr<Component> {
        std::error_code ec;
        // The error_code form makes a folder that cannot be checked count as having no plugin, so
        // the built-in prompt is used.
        if (std::filesystem::exists(Components::PluginFolder() + UtilityProgId + ".so", ec))
            return nullptr;
        return std::make_shared<BuiltInUtility>();
    });
}

void ShowMessage(std::string text) {
    WithTrail("ShowMessage", [&](Steps& at) {
        at(1);
        auto utility = Components::CreateAs<UtilityComponent>(UtilityProgId);
        at(2);
        utility->SetOperator(Session().operatorNo);
        at(3);
        utility->SetActiveConnection(Session().connection);
        at(4);
        utility->ShowPrompt(text);
    });
}

void SaveFile(const std::string& path, const std::string& text, bool unicode) {
    WithTrail("SaveFile", [&](Steps& at) {
        at(1);
        // Unicode files get a UTF-16LE byte-order mark followed by UTF-16LE text. Other files get
        // the code page, where an unmappable character throws instead of becoming '?'. A CRLF is
        // appended either way.
        const std::string content = unicode ? std::string("\xFF\xFE") + ToUtf16Le(text + "\r\n")
                                            : ToCodePage(text + "\r\n", Unmappable::Fail);
        at(2);
        const std::string target = ResolveFileName(path);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw LumoError(PathFileAccessError, "Path/File access error: " + target);
        at(3);
        out << content;
        out.close();
        // Checked again after close, because a failed write or flush only shows up then.
        if (!out) throw LumoError(PathFileAccessError, "Path/File access error: " + target);
    });
}

}  // namespace LumoBusiness63
