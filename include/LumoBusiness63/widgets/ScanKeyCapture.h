#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class QDialog;
class QKeyEvent;
class QWidget;

namespace LumoBusiness63 {

//! A code typed while an earlier one was being taken: its text, and whether its Enter came with
//! Shift.
struct CapturedScan {
    QString text;
    bool shift = false;
};

//! Keeps a scanner's burst whole while one scanned code is taken. A scanner types each code as a
//! quick run of characters ended by Enter; when taking one code shows a message, the next codes
//! arrive while the message is up, and Qt would hand them to the message (whose Enter closes it
//! unread) or drop them on the blocked window. While the capture lives:
//! - every run of characters ended by Enter, wherever it lands, is handed to the sink as a code
//!   and reaches no window;
//! - a message shown through ShowModal stays up until a key pressed on its own (Enter, Space,
//!   Esc, Tab, arrows) at least ScannerGapMs after the keystroke before it, or a click on it;
//!   the scanning window does not become blocked, so keystrokes still addressed to it are kept;
//! - nothing else reacts to the mouse or to shortcuts.
//!     ScanKeyCapture capture(window, [&](CapturedScan scan) { queue.push_back(scan); });
//!     TakeCode(...);   // its messages go through QtUi, which calls capture.ShowModal
class ScanKeyCapture : public QObject {
  public:
    using Sink = std::function<void(CapturedScan)>;
    //! Keys pressed sooner than this after the one before are a scanner's (or a double press),
    //! never the operator's answer to a message.
    static constexpr unsigned long ScannerGapMs = 80;

    //! lastKeyTime: the time stamp of the keystroke that started the take (0 when unknown).
    ScanKeyCapture(QWidget& scanWindow, Sink sink, unsigned long lastKeyTime = 0);
    ~ScanKeyCapture() override;
    ScanKeyCapture(const ScanKeyCapture&) = delete;
    ScanKeyCapture& operator=(const ScanKeyCapture&) = delete;

    //! The capture in force, or nullptr.
    static ScanKeyCapture* Current();
    QWidget& ScanWindow() const { return window_; }

    //! Shows the dialog over the scanning window until it is finished, modal to the operator but
    //! not blocking the window's keystrokes; returns the dialog's result.
    int ShowModal(QDialog& dialog);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool KeyPress(QObject* watched, const QKeyEvent& key);
    bool KeyRelease(QObject* watched, const QKeyEvent& key);
    bool ForMessage(QObject* watched, const QKeyEvent& key);
    bool InsideMessage(const QObject* watched) const;
    //! A lone key for the message: pressed on its own, after a pause.
    bool Deliberate(const QKeyEvent& key) const;
    void NoteTime(const QKeyEvent& key);

    QWidget& window_;
    Sink sink_;
    ScanKeyCapture* previous_;
    QString pending_;
    QSet<int> swallowed_;  // keys whose press was kept from the windows: so is their release
    QPointer<QDialog> message_;
    unsigned long lastKeyTime_;
};

}  // namespace LumoBusiness63
