#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace LumoBusiness63 {

//! Queues a key stroke (press and release) for the widget that has the focus when it is
//! delivered, as the windows' "send keys" did: it arrives after the key being handled.
void SendKeyStroke(int keyCode, int shift = 0);

//! The hourglass over the window while busy, its normal pointer otherwise.
void SetBusyCursor(QWidget* window, bool busy);

//! With upperCase the key character becomes its upper-case form; Enter (13) sends a Tab key
//! stroke and becomes 0, so that Enter itself is swallowed.
void EnterToTab(int& keyAscii, bool upperCase);

//! Keeps the window above all other windows at its place and size, shown without taking the
//! focus.
void SetTopMost(QWidget* window);

//! Hands every character typed into a widget to a handler as its key code (KeyAsciiOf), before
//! the widget sees it: a handler that sets 0 swallows the key, one that changes it types the new
//! character instead. The filter belongs to the widget.
//!     new KeyPressFilter(txtBoxNo, [](int& key) { EnterToTab(key, true); });
class KeyPressFilter : public QObject {
  public:
    using Handler = std::function<void(int& keyAscii)>;
    KeyPressFilter(QWidget* widget, Handler handler);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Handler handler_;
};

}  // namespace LumoBusiness63
