#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LumoTest {

//! Types a text as a barcode scanner does: one key after the other through the window system, to
//! whichever window has the focus when the key comes, each key from the event loop, so that a
//! window that opens a message in the middle sees the rest of the burst arrive while the message
//! is up. "\n" is Enter. The burst runs on after the call; Done() tells when it is over.
class ScannerBurst {
  public:
    using Target = std::function<QWindow*()>;

    explicit ScannerBurst(std::string text, Target target = &QGuiApplication::focusWindow)
        : state_(std::make_shared<State>(State{std::move(text), 0, std::move(target)})) {
        Next(state_);
    }
    bool Done() const { return state_->at >= state_->text.size(); }

  private:
    struct State {
        std::string text;
        std::size_t at;
        Target target;
    };

    static void Next(const std::shared_ptr<State>& state) {
        QTimer::singleShot(0, [state] {
            if (state->at >= state->text.size()) return;
            const char c = state->text[state->at];
            // The next key is due even while this one's handler waits on a message.
            if (state->at + 1 < state->text.size()) Next(state);
            QWindow* window = state->target();
            ++state->at;
            if (window) Click(window, c);
        });
    }

    // Through the window system as a keyboard delivers it, with nothing else handled in between
    // (QTest's own clicks handle pending events between press and release).
    static void Click(QWindow* window, char c) {
        const Qt::Key key =
            c == '\n' ? Qt::Key_Return : static_cast<Qt::Key>(QChar(c).toUpper().unicode());
        const QString text = c == '\n' ? QStringLiteral("\r") : QString(QChar(c));
        qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
    }

    std::shared_ptr<State> state_;
};

//! The message box on screen (modal or not), or nullptr.
inline QMessageBox* ShownMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

//! The operator at the scanner: once a burst is over and a message has been up for a while
//! (longer than a scanner pauses), reads it and answers it, by default with Enter to the window
//! that has the focus. Works from the event loop, also while messages hold nested loops.
class MessageReader {
  public:
    using Answer = std::function<void(QMessageBox&)>;

    MessageReader(const ScannerBurst& burst, int readMilliseconds, Answer answer = PressEnter)
        : burst_(burst), readMilliseconds_(readMilliseconds), answer_(std::move(answer)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { Look(); });
        poll_.start(5);
    }
    ~MessageReader() { poll_.stop(); }

    //! The texts of the messages answered, in order.
    const std::vector<std::string>& Read() const { return read_; }

    static void PressEnter(QMessageBox&) {
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    }

  private:
    void Look() {
        QMessageBox* box = burst_.Done() ? ShownMessageBox() : nullptr;
        if (box != seen_) {
            seen_ = box;
            since_.start();
            return;
        }
        if (!box || since_.elapsed() < readMilliseconds_) return;
        read_.push_back(box->text().toStdString());
        seen_ = nullptr;
        answer_(*box);
    }

    const ScannerBurst& burst_;
    int readMilliseconds_;
    Answer answer_;
    QTimer poll_;
    QMessageBox* seen_ = nullptr;
    QElapsedTimer since_;
    std::vector<std::string> read_;
};

}  // namespace LumoTest
