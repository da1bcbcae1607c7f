// The on-screen UI service: message boxes and file dialogs answered by the test through the
// dialog itself, sounds that stay silent without a file, and the application's busy pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "LumoBusiness63/widgets/QtUi.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

namespace {

//! Runs action on the modal dialog once the event loop shows it.
template <class Dialog, class Action>
void WhenShown(Action action) {
    // The zero-delay timer fires only once control is back in an event loop, which here is the
    // loop the modal dialog runs inside the call under test. So WhenShown must be called before
    // that call. The lambda copies action because it runs after this function has returned.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // An ASSERT inside this void lambda ends only the lambda, not the test; the failure is
        // still recorded for the running test.
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

// Captions are sorted so the comparison does not depend on the order the style lays buttons out
// in; e.g. OKCancel yields the sorted pair listed in its case.
QStringList Captions(const QMessageBox& box) {
    QStringList captions;
    for (QAbstractButton* b : box.buttons()) captions << b->text();
    captions.sort();
    return captions;
}

// Writes a fixed block of header bytes, in binary mode so no byte is translated, giving PlaySound
// a file that exists and can be loaded.
void WriteSilentWave(const std::string& path) {
    const unsigned char header[] = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V', 'E',
                                    'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                    0x40, 0x1F, 0,   0,   0x80, 0x3E, 0, 0, 2,   0,   16,  0,
                                    'd',  'a',  't', 'a', 4,    0,    0, 0, 0,   0,   0,   0};
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // PlaySound opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(header), sizeof header);
}

}  // namespace

// Each case gives what Message is asked for, what the box must show, and which button the scripted
// press picks; the last field is what Message must return.
TEST(QtUi, MessageBoxesShowWhatWasAskedAndReturnTheButtonPressed) {
    const struct {
        MessageIcon icon;
        MessageButtons buttons;
        DefaultButton defaultButton;
        QMessageBox::Icon shownIcon;
        QStringList captions;
        QString defaultCaption;
        QString press;  // empty: Enter on the default button
        MessageResult result;
    } cases[] = {
        {MessageIcon::Question,
         MessageButtons::YesNo,
         DefaultButton::Second,
         QMessageBox::Question,
         {"否", "是"},
         "否",
         "是",
         MessageResult::Yes},
        {MessageIcon::Critical,
         MessageButtons::OK,
         DefaultButton::First,
         QMessageBox::Critical,
         {"确定"},
         "确定",
         "",
         MessageResult::OK},
        {MessageIcon::Exclamation,
         MessageButtons::AbortRetryIgnore,
         DefaultButton::Third,
         QMessageBox::Warning,
         {"中止", "忽略", "重试"},
         "忽略",
         "",
         MessageResult::Ignore},
        {MessageIcon::Information,
         MessageButtons::OKCancel,
         DefaultButton::First,
         QMessageBox::Information,
         {"取消", "确定"},
         "确定",
         "取消",
         MessageResult::Cancel},
    };
    // One service serves every case, so each Message call must close its box before the next case
    // arms its own timer.
    QtUi ui;
    for (const auto& c : cases) {
        QString title, text, defaultCaption;
        QStringList captions;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // press is copied while the rest is captured by reference; this is possible because the
        // action runs and finishes inside ui.Message, while these locals are still alive.
        WhenShown<QMessageBox>([&, press = c.press](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            captions = Captions(box);
            // Everything is read before any press, because a click closes the box.
            defaultCaption = box.defaultButton()->text();
            // Return triggers the default button, so an empty press checks which button is default
            // through the result too; e.g. the Exclamation case returns Ignore, its third button.
            if (press.isEmpty()) {
                QTest::keyClick(&box, Qt::Key_Return);
                return;
            }
            // Captions within one box differ, so at most one button matches press.
            for (QAbstractButton* b : box.buttons())
                if (b->text() == press) b->click();
        });
        // Message blocks in the box's event loop until the scripted action presses a button, so
        // every captured value is set before the checks below.
        EXPECT_EQ(ui.Message("是否确认删除选中的记录?", c.icon, c.buttons, c.defaultButton, "询问"),
                  c.result);
        EXPECT_EQ(title, "询问");
        EXPECT_EQ(text, "是否确认删除选中的记录?");
        // Exclamation is expected to show as QMessageBox::Warning; the other three icons map to
        // the Qt icons of the same name.
        EXPECT_EQ(icon, c.shownIcon);
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(defaultCaption, c.defaultCaption);
    }
}

// Pipe-separated description|pattern pairs become one Qt filter each: the description, then its
// patterns in parentheses with ';' turned into spaces and *.* turned into *.
TEST(QtUi, FiltersAreWrittenAsTheWindowsWriteThem) {
    EXPECT_EQ(
        FileDialogFilters("文本文件(*.txt)|*.txt|数据文件|*.dat;*.csv|所有文件(*.*)|*.*"),
        (QStringList{"文本文件(*.txt) (*.txt)", "数据文件 (*.dat *.csv)", "所有文件(*.*) (*)"}));
    // An empty filter string yields no filters at all, not one empty entry.
    EXPECT_TRUE(FileDialogFilters("").isEmpty());
}

TEST(QtUi, TheFileDialogReturnsTheChosenPathOrNothing) {
    LumoTest::TempDir dir;
    // A real file in the folder lets selectFile pick something the dialog accepts.
    std::ofstream(dir.File("箱号.txt")) << "B0001\n";
    FileDialogRequest request;
    request.title = "打开采集文件";
    request.filter = "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*";
    request.initialPath = dir.Path().string();
    QtUi ui;
    QStringList filters;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        dialog.selectFile(QString::fromStdString(dir.File("箱号.txt")));
        // accept is a slot, so it can be invoked by name through the meta-object system.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(ui.ChooseFile(request), dir.File("箱号.txt"));
    // The dialog must show exactly the filters FileDialogFilters builds from the request.
    EXPECT_EQ(filters, FileDialogFilters(request.filter));

    // Rejecting makes ChooseFile return std::nullopt instead of a path.
    WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(ui.ChooseFile(request), std::nullopt);
}

TEST(QtUi, ASoundPlaysOnlyFromAFileThatIsThere) {
    LumoTest::TempDir dir;
    QtUi ui;
    // Sound effects made by PlaySound are expected to be children of the application, so counting
    // them shows whether one was created.
    const auto effects = [] { return qApp->findChildren<QSoundEffect*>().size(); };
    const auto before = effects();
    ui.PlaySound(dir.File("missing.wav"));
    ui.PlaySound("");
    // A missing file and an empty path both return without creating an effect.
    EXPECT_EQ(effects(), before);
    WriteSilentWave(dir.File("error.wav"));
    ui.PlaySound(dir.File("error.wav"));  // returns at once; the effect plays on its own
    const auto all = qApp->findChildren<QSoundEffect*>();
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back()->source(),
              QUrl::fromLocalFile(QString::fromStdString(dir.File("error.wav"))));
    // Let the sample load before the test ends: one still loading at exit is left behind by the
    // multimedia library.
    QPointer<QSoundEffect> effect = all.back();
    // Waits up to 5000 ms. The QPointer turns null if the effect is deleted meanwhile, which also
    // ends the wait.
    QTest::qWaitFor([&] { return !effect || effect->status() != QSoundEffect::Loading; }, 5000);
    // Runs pending deleteLater calls so effects that are already finished are destroyed while the
    // application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(QtUi, BusyPointerCoversTheApplicationOnce) {
    {
        QtUi ui;
        ui.SetBusy(true);
        // A second SetBusy(true) must not stack another override cursor; otherwise the single
        // SetBusy(false) below would leave one behind.
        ui.SetBusy(true);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ui.SetBusy(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The service is left busy on purpose, so its destructor has a cursor to restore.
        ui.SetBusy(true);
    }  // a service that goes away while busy gives the pointer back
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtUi, InstallingReplacesTheServiceInUse) {
    // InstallQtUi returns the service it replaced; putting that back with SetUi leaves later tests
    // with the service they had.
    auto previous = InstallQtUi();
    EXPECT_NE(dynamic_cast<QtUi*>(&Ui()), nullptr);
    SetUi(previous);
    EXPECT_EQ(&Ui(), previous.get());
}
