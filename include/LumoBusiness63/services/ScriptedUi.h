#pragma once

#include <deque>
#include <string>
#include <vector>

#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

//! A UI service that answers from a script and records what it was asked, for tests and runs
//! without a screen. Unscripted messages answer with their default button; unscripted file
//! dialogs are cancelled.
class ScriptedUi : public UiService {
  public:
    struct ShownMessage {
        std::string text;
        MessageIcon icon;
        MessageButtons buttons;
        DefaultButton defaultButton;
        std::string title;
    };

    void AnswerNext(MessageResult answer) { answers_.push_back(answer); }
    void ChooseNext(std::optional<std::string> path) { files_.push_back(std::move(path)); }

    const std::vector<ShownMessage>& Messages() const { return messages_; }
    const std::vector<FileDialogRequest>& FileDialogs() const { return dialogs_; }
    const std::vector<std::string>& Sounds() const { return sounds_; }
    bool Busy() const { return busy_; }
    int BusyChanges() const { return busyChanges_; }
    void Clear();

    MessageResult Message(const std::string& text, MessageIcon icon, MessageButtons buttons,
                          DefaultButton defaultButton, const std::string& title) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    void PlaySound(const std::string& path) override { sounds_.push_back(path); }
    void SetBusy(bool busy) override {
        busy_ = busy;
        ++busyChanges_;
    }

  private:
    std::deque<MessageResult> answers_;
    std::deque<std::optional<std::string>> files_;
    std::vector<ShownMessage> messages_;
    std::vector<FileDialogRequest> dialogs_;
    std::vector<std::string> sounds_;
    bool busy_ = false;
    int busyChanges_ = 0;
};

}  // namespace LumoBusiness63
