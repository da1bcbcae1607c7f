#include "LumoBusiness63/widgets/WidgetPlacement.h"

#include <QApplication>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/widgets/Twips.h"

namespace LumoBusiness63 {

namespace {

QMargins Measured(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The window's frame around its inner area. A window not yet shown has no frame to measure; it
// will get the one the other windows of the application have (the last one seen when none is
// up), so that a size saved from the outer size comes back to the same outer size.
QMargins FrameMargins(const QWidget& window) {
    static QMargins lastSeen;
    if (window.isVisible()) return lastSeen = Measured(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || other->isMinimized() ||
            other->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        if (const QMargins margins = Measured(*other); !margins.isNull()) return lastSeen = margins;
    }
    return lastSeen;
}

}  // namespace

QWidget& WidgetPlacement::Window() const {
    if (!window_) throw LumoError(ErrorNumber::ObjectClosed, "The window is gone");
    return *window_;
}

std::string WidgetPlacement::Caption() const {
    return Window().windowTitle().toStdString();
}

long WidgetPlacement::Left() const {
    const QWidget& w = Window();
    const int x = w.testAttribute(Qt::WA_WState_Created)
                      ? w.frameGeometry().x()
                      : w.geometry().x() - FrameMargins(w).left();
    return PixelsToTwips(x, window_);
}

long WidgetPlacement::Top() const {
    const QWidget& w = Window();
    const int y = w.testAttribute(Qt::WA_WState_Created) ? w.frameGeometry().y()
                                                         : w.geometry().y() - FrameMargins(w).top();
    return PixelsToTwips(y, window_);
}

long WidgetPlacement::Width() const {
    const QMargins frame = FrameMargins(Window());
    return PixelsToTwips(Window().width() + frame.left() + frame.right(), window_);
}

long WidgetPlacement::Height() const {
    const QMargins frame = FrameMargins(Window());
    return PixelsToTwips(Window().height() + frame.top() + frame.bottom(), window_);
}

int WidgetPlacement::State() const {
    if (Window().isMinimized()) return 1;
    return Window().isMaximized() ? 2 : 0;
}

bool WidgetPlacement::Minimised() const {
    return Window().isMinimized();
}

// A window on the screen is placed by its outer corner. One not yet shown is placed by its inner
// area, inside the frame it will get, so that routines that keep its inner area keep its place.
void WidgetPlacement::SetLeft(long twips) {
    QWidget& w = Window();
    const int x = TwipsToPixels(twips, &w);
    if (w.testAttribute(Qt::WA_WState_Created))
        w.move(x, w.frameGeometry().y());
    else
        w.setGeometry(x + FrameMargins(w).left(), w.geometry().y(), w.width(), w.height());
}

void WidgetPlacement::SetTop(long twips) {
    QWidget& w = Window();
    const int y = TwipsToPixels(twips, &w);
    if (w.testAttribute(Qt::WA_WState_Created))
        w.move(w.frameGeometry().x(), y);
    else
        w.setGeometry(w.geometry().x(), y + FrameMargins(w).top(), w.width(), w.height());
}

void WidgetPlacement::SetWidth(long twips) {
    QWidget& w = Window();
    const QMargins frame = FrameMargins(w);
    w.resize(TwipsToPixels(twips, &w) - frame.left() - frame.right(), w.height());
}

void WidgetPlacement::SetHeight(long twips) {
    QWidget& w = Window();
    const QMargins frame = FrameMargins(w);
    w.resize(w.width(), TwipsToPixels(twips, &w) - frame.top() - frame.bottom());
}

void WidgetPlacement::SetState(int state) {
    QWidget& w = Window();
    switch (state) {
        case 1:
            w.setWindowState(w.windowState() | Qt::WindowMinimized);
            break;
        case 2:
            w.setWindowState((w.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            break;
        default:
            w.setWindowState(w.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            break;
    }
}

}  // namespace LumoBusiness63
