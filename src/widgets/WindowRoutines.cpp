#include "LumoBusiness63/widgets/WindowRoutines.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "LumoBusiness63/widgets/KeyCodes.h"

namespace LumoBusiness63 {

namespace {

QString TextOfKey(int keyCode) {
    switch (keyCode) {
        case KeyCode::Tab:
            return QStringLiteral("\t");
        case KeyCode::Return:
            return QStringLiteral("\r");
        case KeyCode::Space:
            return QStringLiteral(" ");
        default:
            return {};
    }
}

}  // namespace

void SendKeyStroke(int keyCode, int shift) {
    const Qt::Key key = QtKeyOf(keyCode);
    const Qt::KeyboardModifiers modifiers = ModifiersOf(shift);
    // Queued behind the key being handled, for whichever widget has the focus by then.
    QMetaObject::invokeMethod(
        qApp,
        [key, modifiers, keyCode] {
            QWidget* target = QApplication::focusWidget();
            if (!target) return;
            QKeyEvent press(QEvent::KeyPress, key, modifiers, TextOfKey(keyCode));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers, TextOfKey(keyCode));
            QApplication::sendEvent(target, &release);
        },
        Qt::QueuedConnection);
}

void SetBusyCursor(QWidget* window, bool busy) {
    if (!window) return;
    if (busy)
        window->setCursor(Qt::WaitCursor);
    else
        window->unsetCursor();
}

void EnterToTab(int& keyAscii, bool upperCase) {
    if (upperCase)
        keyAscii = static_cast<int>(QChar(static_cast<char16_t>(keyAscii)).toUpper().unicode());
    if (keyAscii != KeyCode::Return) return;
    SendKeyStroke(KeyCode::Tab);
    keyAscii = 0;
}

void SetTopMost(QWidget* window) {
    if (!window) return;
    // A window on the screen gets back its outer corner and inner size; putting its inner area
    // where the frame was would move it by its frame each time. One not yet shown has no frame:
    // its inner area stays where it is.
    const bool shown = window->testAttribute(Qt::WA_WState_Created);
    const QRect inner = window->geometry();
    const QPoint place = window->pos();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);  // hides the window
    if (shown) {
        window->resize(inner.size());
        window->move(place);
    } else {
        window->setGeometry(inner);
    }
    window->show();
}

KeyPressFilter::KeyPressFilter(QWidget* widget, Handler handler)
    : QObject(widget), handler_(std::move(handler)) {
    widget->installEventFilter(this);
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int typed = KeyAsciiOf(*key);
    if (typed == 0) return false;
    int keyAscii = typed;
    handler_(keyAscii);
    if (keyAscii == typed) return false;
    if (keyAscii == 0) return true;
    const QString text(QChar(static_cast<char16_t>(keyAscii)));
    QKeyEvent replaced(QEvent::KeyPress, key->key(), key->modifiers(), text);
    watched->removeEventFilter(this);  // the replacement is not handled twice
    QApplication::sendEvent(watched, &replaced);
    watched->installEventFilter(this);
    return true;
}

}  // namespace LumoBusiness63
