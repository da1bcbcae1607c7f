/*
 * Puts the program's UI service on Qt widgets: message boxes with set button captions, a file
 * dialog fed by "|"-separated filters, sound playback and a wait cursor. A message box raised
 * while a scan is being captured is parented to the scan window and run through the capture, so
 * scanner keys do not answer it. InstallQtUi makes a QtUi and hands it to SetUi.
 */
#include "LumoBusiness63/widgets/QtUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>
#include <array>
#include <vector>

#include "LumoBusiness63/services/Utilities.h"
#include "LumoBusiness63/widgets/ScanKeyCapture.h"

namespace LumoBusiness63 {

namespace {

// Ties a Qt button to the result it returns and the caption it shows.
struct ButtonKind {
    QMessageBox::StandardButton qt;
    MessageResult result;
    const char* caption;
};

constexpr ButtonKind OkButton{QMessageBox::Ok, MessageResult::OK, "确定"};
constexpr ButtonKind CancelButton{QMessageBox::Cancel, MessageResult::Cancel, "取消"};
constexpr ButtonKind AbortButton{QMessageBox::Abort, MessageResult::Abort, "中止"};
constexpr ButtonKind RetryButton{QMessageBox::Retry, MessageResult::Retry, "重试"};
constexpr ButtonKind IgnoreButton{QMessageBox::Ignore, MessageResult::Ignore, "忽略"};
constexpr ButtonKind YesButton{QMessageBox::Yes, MessageResult::Yes, "是"};
constexpr ButtonKind NoButton{QMessageBox::No, MessageResult::No, "否"};

// Buttons are added in list order, and defaultButton indexes this order. An unknown value falls
// back to OK alone.
std::vector<ButtonKind> ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OK:
            return {OkButton};
        case MessageButtons::OKCancel:
            return {OkButton, CancelButton};
        case MessageButtons::AbortRetryIgnore:
            return {AbortButton, RetryButton, IgnoreButton};
        case MessageButtons::YesNoCancel:
            return {YesButton, NoButton, CancelButton};
        case MessageButtons::YesNo:
            return {YesButton, NoButton};
        case MessageButtons::RetryCancel:
            return {RetryButton, CancelButton};
    }
    return {OkButton};
}

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Exclamation:
            // Exclamation uses Qt's warning icon.
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QtUi::~QtUi() {
    // A cursor set by SetBusy is restored here, so the override does not outlive the service.
    if (busy_) QApplication::restoreOverrideCursor();
}

MessageResult QtUi::Message(const std::string& text, MessageIcon icon, MessageButtons buttons,
                            DefaultButton defaultButton, const std::string& title) {
    ScanKeyCapture* capture = ScanKeyCapture::Current();
    QMessageBox box(QtIcon(icon), ToQt(title), ToQt(text), QMessageBox::NoButton,
                    capture ? &capture->ScanWindow() : QApplication::activeWindow());
    const std::vector<ButtonKind> kinds = ButtonsOf(buttons);
    for (const ButtonKind& kind : kinds)
        box.addButton(kind.qt)->setText(QString::fromUtf8(kind.caption));
    // The index is defaultButton divided by 256. A value of 512 asks for the third button, but
    // with YesNo the index is clamped to 1, which is No.
    const std::size_t preferred = static_cast<std::size_t>(defaultButton) / 256;
    box.setDefaultButton(kinds[std::min(preferred, kinds.size() - 1)].qt);
    // A message in the middle of a scan keeps the scanner's further codes for the window.
    if (capture)
        capture->ShowModal(box);
    else
        box.exec();
    // Maps the clicked Qt button back to its result through the same list.
    const auto pressed = box.standardButton(box.clickedButton());
    for (const ButtonKind& kind : kinds)
        if (kind.qt == pressed) return kind.result;
    // Closed without a button (only possible with a cancelling button present).
    return kinds.back().result;
}

QStringList FileDialogFilters(const std::string& filter) {
    const QStringList parts = ToQt(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == "*.*") pattern = "*";
        }
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

// Returns the first chosen path, or nothing when the dialog is cancelled or nothing is selected. A
// save may name any file, but an open needs an existing file.
std::optional<std::string> QtUi::ChooseFile(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), ToQt(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const bool saving = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = FileDialogFilters(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(request.defaultExtension));
    if (!request.initialPath.empty()) {
        const QFileInfo start(ToQt(request.initialPath));
        // A folder opens as the start directory. Any other path opens its parent folder with its
        // file name preselected.
        if (start.isDir()) {
            dialog.setDirectory(start.absoluteFilePath());
        } else {
            dialog.setDirectory(start.absolutePath());
            dialog.selectFile(start.fileName());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

void QtUi::PlaySound(const std::string& path) {
    // An empty or missing path plays nothing and reports nothing.
    if (path.empty() || !FileExists(path)) return;
    // The effect lives until it has played (or failed), so the caller does not wait for it.
    auto* effect = new QSoundEffect(qApp);
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying()) effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error) effect->deleteLater();
    });
    effect->setSource(QUrl::fromLocalFile(ToQt(ResolveFileName(path))));
    effect->play();
}

void QtUi::SetBusy(bool busy) {
    // Qt's override cursors stack, so only a change of state sets or restores one. Two calls with
    // true still need only one call with false.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

std::shared_ptr<UiService> InstallQtUi() {
    return SetUi(std::make_shared<QtUi>());
}

}  // namespace LumoBusiness63
