#pragma once

#include <QStringList>
#include <memory>
#include <string>

#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

//! The UI service on screen: message boxes with the requested icon, buttons (captioned in
//! Chinese), default button and title over the active window; file dialogs; sounds played
//! without waiting; the busy pointer over the whole application.
class QtUi : public UiService {
  public:
    ~QtUi() override;
    MessageResult Message(const std::string& text, MessageIcon icon, MessageButtons buttons,
                          DefaultButton defaultButton, const std::string& title) override;
    //! An open or save dialog with the request's title, filters, start path and default
    //! extension; nothing when cancelled.
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    //! Silent when the path is empty or no file is there.
    void PlaySound(const std::string& path) override;
    void SetBusy(bool busy) override;

  private:
    bool busy_ = false;
};

//! Installs QtUi as the library's UI service and returns the one it replaces. The demo host calls
//! it at start, window tests when they show real dialogs.
std::shared_ptr<UiService> InstallQtUi();

//! The name filters of a dialog for a filter written "description|patterns|description|
//! patterns": "description (p1 p2)" each, patterns separated by ";" in the filter; "*.*" means
//! every file.
QStringList FileDialogFilters(const std::string& filter);

}  // namespace LumoBusiness63
