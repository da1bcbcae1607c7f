#include "LumoBusiness63/widgets/ScanKeyCapture.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWindow>

namespace LumoBusiness63 {

namespace {

ScanKeyCapture* current = nullptr;

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// A character of a code: printable, typed without Ctrl, Alt or Meta. A blank counts only inside
// a code, so that Space alone still answers a message.
bool IsCodeCharacter(const QKeyEvent& key, bool insideCode) {
    const Qt::KeyboardModifiers held =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = key.text();
    if (held || text.isEmpty() || !text.at(0).isPrint()) return false;
    return insideCode || text != QStringLiteral(" ");
}

}  // namespace

ScanKeyCapture::ScanKeyCapture(QWidget& scanWindow, Sink sink, unsigned long lastKeyTime)
    : window_(scanWindow), sink_(std::move(sink)), previous_(current), lastKeyTime_(lastKeyTime) {
    current = this;
    qApp->installEventFilter(this);
}

ScanKeyCapture::~ScanKeyCapture() {
    qApp->removeEventFilter(this);
    current = previous_;
}

ScanKeyCapture* ScanKeyCapture::Current() {
    return current;
}

int ScanKeyCapture::ShowModal(QDialog& dialog) {
    const QPointer<QDialog> outer = message_;
    message_ = &dialog;
    // Modal to the operator through this filter, not to Qt: a blocked window would lose the
    // keystrokes that the system still sends it until the message has the focus.
    dialog.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.isVisible()) loop.exec(QEventLoop::DialogExec);
    message_ = outer;
    return dialog.result();
}

bool ScanKeyCapture::InsideMessage(const QObject* watched) const {
    if (!message_ || !watched) return false;
    if (watched->isWidgetType()) {
        const auto* widget = static_cast<const QWidget*>(watched);
        return widget == message_ || message_->isAncestorOf(widget);
    }
    return watched == message_->windowHandle();
}

bool ScanKeyCapture::Deliberate(const QKeyEvent& key) const {
    if (!message_) return false;
    // Time stamps of 0 come from events made up in the program: no pause can be told.
    if (key.timestamp() == 0 || lastKeyTime_ == 0) return true;
    return key.timestamp() >= lastKeyTime_ + ScannerGapMs;
}

void ScanKeyCapture::NoteTime(const QKeyEvent& key) {
    if (key.timestamp() != 0) lastKeyTime_ = key.timestamp();
}

bool ScanKeyCapture::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // No shortcut acts during a take, but those of a message answered deliberately.
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (InsideMessage(watched) && pending_.isEmpty() && !IsCodeCharacter(key, false) &&
                Deliberate(key))
                return false;
            event->accept();
            return true;
        }
        case QEvent::KeyPress:
            return KeyPress(watched, static_cast<const QKeyEvent&>(*event));
        case QEvent::KeyRelease:
            return KeyRelease(watched, static_cast<const QKeyEvent&>(*event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return !InsideMessage(watched);
        case QEvent::Close:
            if (watched != &window_) return false;
            event->ignore();
            return true;
        default:
            return false;
    }
}

// Keys come to the filter once for the window and once for each widget they reach; they are
// judged at the first widget.
bool ScanKeyCapture::KeyPress(QObject* watched, const QKeyEvent& key) {
    if (!watched->isWidgetType()) return false;
    const bool deliberate = Deliberate(key);
    NoteTime(key);
    if (IsEnter(key) && !pending_.isEmpty()) {
        sink_({pending_, (key.modifiers() & Qt::ShiftModifier) != 0});
        pending_.clear();
    } else if (IsCodeCharacter(key, !pending_.isEmpty())) {
        pending_ += key.text();
    } else if (key.key() == Qt::Key_Backspace && !pending_.isEmpty()) {
        pending_.chop(1);
    } else if (pending_.isEmpty() && deliberate) {
        return ForMessage(watched, key);
    }
    swallowed_.insert(key.key());
    return true;
}

bool ScanKeyCapture::KeyRelease(QObject* watched, const QKeyEvent& key) {
    if (!watched->isWidgetType()) return false;
    NoteTime(key);
    if (swallowed_.remove(key.key())) return true;
    return ForMessage(watched, key);
}

// The operator's own key goes to the message, also when the system still addresses it to the
// window under the message; without a message nothing takes it.
bool ScanKeyCapture::ForMessage(QObject* watched, const QKeyEvent& key) {
    if (InsideMessage(watched)) return false;
    if (message_) {
        QWidget* target = message_->focusWidget() ? message_->focusWidget() : message_.data();
        QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat());
        QCoreApplication::sendEvent(target, &copy);
    } else if (key.type() == QEvent::KeyPress) {
        swallowed_.insert(key.key());
    }
    return true;
}

}  // namespace LumoBusiness63
