#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace LumoBusiness63 {

enum class MessageIcon {
    None = 0,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64
};
enum class MessageButtons {
    OK = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5
};
enum class DefaultButton { First = 0, Second = 256, Third = 512 };
enum class MessageResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

//! A file dialog as the windows ask for it. The filter is written as pairs
//! "description|patterns|description|patterns", patterns separated by ";".
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string title;
    std::string filter;
    std::string initialPath;
    std::string defaultExtension;
};

//! Everything the library shows to or asks of the operator outside its windows' own controls.
class UiService {
  public:
    virtual ~UiService() = default;
    //! A modal message box; returns the button pressed.
    virtual MessageResult Message(const std::string& text, MessageIcon icon, MessageButtons buttons,
                                  DefaultButton defaultButton, const std::string& title) = 0;
    //! The chosen path, or nothing when the operator cancelled.
    virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
    //! Plays a sound file without waiting; a missing file plays nothing.
    virtual void PlaySound(const std::string& path) = 0;
    //! The hourglass over the whole application, or the normal pointer again.
    virtual void SetBusy(bool busy) = 0;
};

//! A question with Yes and No: true for Yes.
bool AskYesNo(const std::string& text, const std::string& title,
              DefaultButton defaultButton = DefaultButton::First);

//! The service in use: the one installed with SetUi, else what the default factory gives (the
//! library's windows offer Qt's once an application object exists), else a scripted one.
UiService& Ui();
//! Installs a service and returns the previous one.
std::shared_ptr<UiService> SetUi(std::shared_ptr<UiService> service);
//! The factory asked for a service while none is installed; it may return null (not yet).
void SetDefaultUiFactory(std::function<std::shared_ptr<UiService>()> factory);

}  // namespace LumoBusiness63
