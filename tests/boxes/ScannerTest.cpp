// The box entry window under a barcode scanner: keys arrive through the window system in bursts,
// messages are real message boxes, and the focus is what the window system says it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "BoxWindowFixture.h"
#include "LumoBusiness63/widgets/QtUi.h"
#include "support/ScannerBurst.h"

using namespace LumoBusiness63;
using LumoTest::ScannerBurst;
using LumoTest::ShownMessageBox;

namespace {

// Fixture for the scanner tests. SetUp puts the Qt UI service in place on top of BoxWindowTest,
// and TearDown hands the kept service back to SetUi before the base fixture tears down.
class Scanner : public LumoTest::BoxWindowTest {
  protected:
    void SetUp() override {
        BoxWindowTest::SetUp();
        // InstallQtUi's result is stored in screenUi, and TearDown passes it to SetUi after the
        // test.
        screenUi = InstallQtUi();
    }
    void TearDown() override {
        // Any message box a failed test left up is closed with done(0) first, so it does not
        // outlive the test, and only then is the UI service switched back.
        if (QMessageBox* box = ShownMessageBox()) box->done(0);
        SetUi(screenUi);
        BoxWindowTest::TearDown();
    }

    // A ScannerBurst's keys go through the window system to whatever it focuses. The form must
    // therefore be the active window with the box-number field focused before any burst starts.
    // The EXPECT records a failure but still returns the form.
    std::unique_ptr<frmBoxes> OpenFocused() {
        auto form = Open();
        form->activateWindow();
        form->TxtBoxNo().setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    //! The boxes of the work table, each once, in the order they were taken.
    static std::vector<std::string> TakenBoxes(frmBoxes& form) {
        std::vector<std::string> boxes;
        auto rs = form.Sheet().Table().Clone();
        for (; !rs->Eof(); rs->MoveNext()) {
            const std::string box = rs->Collect("BoxNo").Text();
            // Adjacent lines of one box collapse into a single entry. B0001's three lines count
            // once, while a box taken again after another box would appear twice.
            if (boxes.empty() || boxes.back() != box) boxes.push_back(box);
        }
        return boxes;
    }

    //! Waits until the window holds that many boxes (or a few seconds have passed).
    static bool WaitForBoxes(frmBoxes& form, std::size_t count) {
        // qWaitFor keeps the event loop running, so queued key events and timers are still
        // delivered while it polls. It gives up with false after 5000 ms.
        return QTest::qWaitFor([&] { return TakenBoxes(form).size() == count; }, 5000);
    }

    // Twice ScanKeyCapture::ScannerGapMs, handed to every MessageReader of this file as its read
    // time.
    static constexpr int ReadMs = 2 * static_cast<int>(ScanKeyCapture::ScannerGapMs);

    // Filled in SetUp and given back to SetUi in TearDown.
    std::shared_ptr<UiService> screenUi;
};

TEST_F(Scanner, ABurstWithARefusalSecondTakesTheOtherFourInOrderAfterTheMessage) {
    auto form = OpenFocused();
    // Five boxes arrive in one burst. The second, B9999, is unknown, so its message comes up while
    // the rest of the burst is still arriving behind it.
    ScannerBurst burst("B0001\nB9999\nB0002\nB0004\nB0005\n");
    LumoTest::MessageReader reader(burst, ReadMs);
    ASSERT_TRUE(WaitForBoxes(*form, 4)) << ::testing::PrintToString(TakenBoxes(*form));
    // The four known boxes are expected in scan order, with none lost to the message.
    EXPECT_EQ(TakenBoxes(*form), (std::vector<std::string>{"B0001", "B0002", "B0004", "B0005"}));
    EXPECT_EQ(reader.Read(), (std::vector<std::string>{"箱号不存在,请检查!"}))
        << "the burst's Enter keys left the message up until the operator answered it";
    // Once the reader is done, no message box may still be shown.
    EXPECT_EQ(ShownMessageBox(), nullptr);
    // The box count is 4, one per accepted box; the refused box does not count.
    EXPECT_EQ(form->lblBoxCount().text(), "4");
    EXPECT_EQ(form->TxtBoxNo().text(), "");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == &form->TxtBoxNo(); }, 2000))
        << "back in the scan box";
}

TEST_F(Scanner, EachRefusalOfABurstGetsItsOwnMessageInTurn) {
    auto form = OpenFocused();
    // B9998 is unknown and the second B0001 is a duplicate. That makes two refusals in one burst,
    // each expected to produce its own message in scan order.
    ScannerBurst burst("B9998\nB0001\nB0001\nB0002\n");
    LumoTest::MessageReader reader(burst, ReadMs);
    ASSERT_TRUE(WaitForBoxes(*form, 2)) << ::testing::PrintToString(TakenBoxes(*form));
    EXPECT_EQ(TakenBoxes(*form), (std::vector<std::string>{"B0001", "B0002"}));
    EXPECT_EQ(reader.Read(),
              (std::vector<std::string>{"箱号不存在,请检查!", "箱号已存在,请检查!"}));
}

TEST_F(Scanner, KeysStillSentToTheWindowUnderTheMessageAreKept) {
    // Until the message has the focus, the system delivers the scanner's keys to the entry
    // window; none may be lost there, and the operator's Enter sent there reaches the message.
    auto form = OpenFocused();
    // The burst is aimed at the entry window's QWindow rather than the focused widget. This models
    // keys the system still routes to the window before the message box takes the focus.
    QWindow* entryWindow = form->windowHandle();
    ScannerBurst burst("B9999\nB0002\nB0004\n", [entryWindow] { return entryWindow; });
    // The reader's callback presses Return on the entry window, not on the box. The test expects
    // that Return to reach and answer the message.
    LumoTest::MessageReader reader(burst, ReadMs, [entryWindow](QMessageBox&) {
        QTest::keyClick(entryWindow, Qt::Key_Return);
    });
    ASSERT_TRUE(WaitForBoxes(*form, 2)) << ::testing::PrintToString(TakenBoxes(*form));
    EXPECT_EQ(TakenBoxes(*form), (std::vector<std::string>{"B0002", "B0004"}));
    EXPECT_EQ(reader.Read(), (std::vector<std::string>{"箱号不存在,请检查!"}));
}

TEST_F(Scanner, WhileAMessageIsUpTheWindowIgnoresItsButtonsAndClosing) {
    auto form = OpenFocused();
    ScannerBurst burst("B9999\n");
    bool stayed = false;
    // While the message is up, the callback clicks Cancel and closes the form. stayed records
    // whether the form and the box were both still visible afterwards, and then the box's first
    // button answers it.
    LumoTest::MessageReader reader(burst, ReadMs, [&](QMessageBox& box) {
        QTest::mouseClick(&form->CmdCancel(), Qt::LeftButton);
        form->close();
        stayed = form->isVisible() && box.isVisible();
        QTest::mouseClick(box.buttons().front(), Qt::LeftButton);
    });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !reader.Read().empty() && !ShownMessageBox(); }, 5000));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(form->isVisible());
    // Cancel was clicked during the message, so operatorCancel staying false shows the click was
    // ignored.
    EXPECT_FALSE(Session().operatorCancel);
}

TEST_F(Scanner, AScanRightAfterAButtonClickIsTaken) {
    auto form = OpenFocused();
    ScannerBurst first("B0001\n");
    ASSERT_TRUE(WaitForBoxes(*form, 1));
    form->fg1().SetRow(1);
    // A mouse click on CmdDelete would give the button the focus. The window is expected to hand
    // it back to TxtBoxNo so the next burst lands in the scan box.
    QTest::mouseClick(&form->CmdDelete(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), &form->TxtBoxNo());
    ScannerBurst second("B0002\n");
    ASSERT_TRUE(WaitForBoxes(*form, 2)) << ::testing::PrintToString(TakenBoxes(*form));
    EXPECT_EQ(TakenBoxes(*form).back(), "B0002");
}

TEST_F(Scanner, AtTheOpeningSizeTheSizesAndTheQuantityOfATakenBoxAreInSight) {
    auto form = OpenFocused();
    ScannerBurst burst("B0002\n");  // G001: sizes M to XXXL in S1..S5
    ASSERT_TRUE(WaitForBoxes(*form, 1));
    FlexGrid& grid = form->fg1();
    // Lets pending layout run so the column widths and viewport size are final before anything is
    // measured.
    QCoreApplication::processEvents();
    ASSERT_EQ(grid.TextMatrix(0, grid.ColIndex("S5")), "XXXL");
    const QFontMetrics metrics(grid.font());
    for (const char* key : {"S1", "S2", "S3", "S4", "S5", "Quantity"}) {
        const int col = grid.ColIndex(key);
        // Each size column and Quantity must end inside the viewport, so nothing needs horizontal
        // scrolling at the opening size.
        EXPECT_LE(grid.columnViewportPosition(col) + grid.columnWidth(col),
                  grid.viewport()->width())
            << key << " is in sight";
        // Every cell of the column, including title row 0, must be wider than its text in the
        // grid's font, so no text is cut off.
        for (int row = 0; row < grid.Rows(); ++row)
            EXPECT_GT(grid.columnWidth(col),
                      metrics.horizontalAdvance(QString::fromStdString(grid.TextMatrix(row, col))))
                << key << " row " << row;
    }
}

}  // namespace
