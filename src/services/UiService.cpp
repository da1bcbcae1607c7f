/*
 * Holds the process-wide UI service returned by Ui() and implements ScriptedUi, which records
 * every request and replies from queued answers. Current resolves lazily: the installed service if
 * any, else one made by the registered factory, else a ScriptedUi fallback. ScriptedUi::Message
 * replies with the next queued answer, or with the default button looked up through ButtonAt.
 */
#include "LumoBusiness63/services/UiService.h"

#include "LumoBusiness63/services/ScriptedUi.h"

namespace LumoBusiness63 {

namespace {
struct UiState {
    std::shared_ptr<UiService> installed;
    // The fallback is made once, together with the state.
    std::shared_ptr<UiService> fallback = std::make_shared<ScriptedUi>();
    std::function<std::shared_ptr<UiService>()> factory;
};

UiState& State() {
    static UiState state;
    return state;
}

std::shared_ptr<UiService>& Current() {
    UiState& s = State();
    // The factory runs only while nothing is installed; if it returns null, it runs again on the
    // next call.
    if (!s.installed && s.factory) s.installed = s.factory();
    return s.installed ? s.installed : s.fallback;
}

MessageResult ButtonAt(MessageButtons buttons, int index) {
    // Rows follow the MessageButtons value and columns the default-button index; a box with fewer
    // buttons repeats its last one.
    static constexpr MessageResult table[][3] = {
        {MessageResult::OK, MessageResult::OK, MessageResult::OK},
        {MessageResult::OK, MessageResult::Cancel, MessageResult::Cancel},
        {MessageResult::Abort, MessageResult::Retry, MessageResult::Ignore},
        {MessageResult::Yes, MessageResult::No, MessageResult::Cancel},
        {MessageResult::Yes, MessageResult::No, MessageResult::No},
        {MessageResult::Retry, MessageResult::Cancel, MessageResult::Cancel},
    };
    return table[static_cast<int>(buttons)][index];
}
}  // namespace

UiService& Ui() {
    return *Current();
}

std::shared_ptr<UiService> SetUi(std::shared_ptr<UiService> service) {
    auto old = Current();
    // A null service installs a fresh ScriptedUi, not the shared fallback; the returned previous
    // service may be that fallback.
    State().installed = service ? std::move(service) : std::make_shared<ScriptedUi>();
    return old;
}

void SetDefaultUiFactory(std::function<std::shared_ptr<UiService>()> factory) {
    State().factory = std::move(factory);
}

bool AskYesNo(const std::string& text, const std::string& title, DefaultButton defaultButton) {
    return Ui().Message(text, MessageIcon::Question, MessageButtons::YesNo, defaultButton, title) ==
           MessageResult::Yes;
}

void ScriptedUi::Clear() {
    answers_.clear();
    files_.clear();
    messages_.clear();
    dialogs_.clear();
    sounds_.clear();
    busy_ = false;
    busyChanges_ = 0;
}

MessageResult ScriptedUi::Message(const std::string& text, MessageIcon icon, MessageButtons buttons,
                                  DefaultButton defaultButton, const std::string& title) {
    messages_.push_back({text, icon, buttons, defaultButton, title});
    if (!answers_.empty()) {
        const MessageResult answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    // The default button divided by 256 picks the column: a value of 256 gives index 1, so a YesNo
    // box answers No.
    return ButtonAt(buttons, static_cast<int>(defaultButton) / 256);
}

std::optional<std::string> ScriptedUi::ChooseFile(const FileDialogRequest& request) {
    dialogs_.push_back(request);
    // With no queued path, the dialog returns no file.
    if (files_.empty()) return std::nullopt;
    auto path = files_.front();
    files_.pop_front();
    return path;
}

}  // namespace LumoBusiness63
