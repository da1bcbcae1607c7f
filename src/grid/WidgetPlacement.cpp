/*
 * Reads and sets a window's caption, frame position, frame size and state in twips, converting
 * with PixelsToTwips and TwipsToPixels against that window. Every member goes through Window(),
 * which throws a LumoError with ObjectClosed when no window is held, so a call on a gone window
 * raises an error instead of reaching a null pointer.
 */
#include "LumoBusiness63/grid/WidgetPlacement.h"

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/grid/Twips.h"

namespace LumoBusiness63 {

QWidget& WidgetPlacement::Window() const {
    if (!window_) throw LumoError(ErrorNumber::ObjectClosed, "The window is gone");
    return *window_;
}

std::string WidgetPlacement::Caption() const { return Window().windowTitle().toStdString(); }

// Left, Top, Width and Height measure the outer frame, title bar and borders included, not the
// client area.
long WidgetPlacement::Left() const { return PixelsToTwips(Window().frameGeometry().x(), window_); }

long WidgetPlacement::Top() const { return PixelsToTwips(Window().frameGeometry().y(), window_); }

long WidgetPlacement::Width() const {
    return PixelsToTwips(Window().frameGeometry().width(), window_);
}

long WidgetPlacement::Height() const {
    return PixelsToTwips(Window().frameGeometry().height(), window_);
}

// The minimised check comes first, so a window that is both minimised and maximised reports 1.
int WidgetPlacement::State() const {
    if (Window().isMinimized()) return 1;
    return Window().isMaximized() ? 2 : 0;
}

bool WidgetPlacement::Minimised() const { return Window().isMinimized(); }

void WidgetPlacement::SetLeft(long twips) {
    QWidget& w = Window();
    w.move(TwipsToPixels(twips, &w), w.frameGeometry().y());
}

void WidgetPlacement::SetTop(long twips) {
    QWidget& w = Window();
    w.move(w.frameGeometry().x(), TwipsToPixels(twips, &w));
}

// The width asked for includes the frame, but resize sets the client size, so the frame's share is
// taken off first: at 15 twips per pixel, 1500 twips is 100 pixels, and with an 8-pixel frame the
// client gets 92.
void WidgetPlacement::SetWidth(long twips) {
    QWidget& w = Window();
    const int frame = w.frameGeometry().width() - w.width();
    w.resize(TwipsToPixels(twips, &w) - frame, w.height());
}

void WidgetPlacement::SetHeight(long twips) {
    QWidget& w = Window();
    const int frame = w.frameGeometry().height() - w.height();
    w.resize(w.width(), TwipsToPixels(twips, &w) - frame);
}

// Only the minimised and maximised flags change; any other window-state flags are kept, and any
// value other than 1 or 2 clears both.
void WidgetPlacement::SetState(int state) {
    QWidget& w = Window();
    switch (state) {
        case 1: w.setWindowState(w.windowState() | Qt::WindowMinimized); break;
        case 2: w.setWindowState((w.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); break;
        default: w.setWindowState(w.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
    }
}

}  // namespace LumoBusiness63
