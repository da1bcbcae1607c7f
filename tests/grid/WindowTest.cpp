// Window helpers on real windows offscreen: re-layout by Tag words, stored window positions,
// Enter as Tab, busy pointer and topmost windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <map>

#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/widgets/KeyCodes.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "LumoBusiness63/widgets/WidgetPlacement.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"
#include "LumoBusiness63/widgets/clsResize.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

namespace {

//! A window that lays itself out on every resize, as the library's windows do.
class ResizableForm : public QWidget {
  public:
    // Attached to the form by SetForm in the fixture; Resize lays out the attached form's
    // controls.
    clsResize layout;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Runs after the base handler so the layout works from the new size.
        layout.Resize();
    }
};

// A rectangle in twips; the defaulted == lets whole maps of places be compared at once.
struct Placed {
    long left, top, width, height;
    bool operator==(const Placed&) const = default;
};

// Lets gtest print a failing Placed as "left,top widthxheight".
std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << p.left << "," << p.top << " " << p.width << "x" << p.height;
}

class Relayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // The design is given in twips; every control below is placed relative to this 6000x4500
        // twip form.
        form.resize(TwipsToPixels(6000, &form), TwipsToPixels(4500, &form));
        Add("all", new QPushButton(&form), "ALL", {3000, 3600, 1050, 390});
        Add("all lower case", new QPushButton(&form), "all", {1500, 3600, 1050, 390});
        Add("left", new QPushButton(&form), "LEFT", {4500, 150, 1050, 390});
        Add("top", new QPushButton(&form), "TOP", {150, 3000, 1050, 390});
        Add("fix", new QLineEdit(&form), "FIX", {150, 150, 1500, 300});
        Add("height", new QLineEdit(&form), "HEIGHT", {1800, 150, 600, 600});
        Add("width", new QLineEdit(&form), "WIDTH", {2550, 150, 600, 300});
        // Untagged controls get the default handling, which differs by type: the grid is expected
        // to stretch both ways, while a line stretches only in width.
        Add("grid", new FlexGrid(&form), "", {150, 900, 4500, 1800});
        auto* line = new QFrame(&form);
        line->setFrameShape(QFrame::HLine);
        Add("line", line, "", {150, 2850, 4500, 30});
        auto* fixedLine = new QFrame(&form);
        fixedLine->setFrameShape(QFrame::HLine);
        Add("fixed line", fixedLine, "FIX", {150, 2925, 4500, 30});
        Add("progress", new QProgressBar(&form), "FIX", {0, 4200, 6000, 300});
        auto* frame = new QGroupBox(&form);
        Add("frame", frame, "WIDTH", {4800, 900, 1050, 1500});
        // A child of the group box, placed in the frame's own coordinates.
        Add("in frame", new QPushButton(frame), "ALL", {75, 300, 900, 390});
        // Attaching comes after the controls are placed and before showing;
        // AttachingCentresTheWindowOnTheScreen checks the position it gives.
        form.layout.SetForm(&form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The designed places are read back through the same pixel-to-twip conversion as every
        // later reading, so rounding is the same on both sides of each comparison.
        designed = Places();
        designedSize = form.size();
    }

    void Add(const std::string& name, QWidget* control, const char* tag, Placed twips) {
        // The Tag word is stored as a dynamic property named "Tag" and decides how the control
        // follows a resize.
        control->setProperty("Tag", tag);
        control->setGeometry(TwipsToPixels(twips.left, &form), TwipsToPixels(twips.top, &form),
                             TwipsToPixels(twips.width, &form), TwipsToPixels(twips.height, &form));
        controls[name] = control;
    }

    std::map<std::string, Placed> Places() {
        std::map<std::string, Placed> places;
        for (const auto& [name, control] : controls) {
            const QRect g = control->geometry();
            places[name] = {PixelsToTwips(g.x(), &form), PixelsToTwips(g.y(), &form),
                            PixelsToTwips(g.width(), &form), PixelsToTwips(g.height(), &form)};
        }
        return places;
    }

    // The deltas are in twips. processEvents delivers the resize, so resizeEvent runs the layout
    // before this returns.
    void ResizeBy(long dWidth, long dHeight) {
        form.resize(form.width() + TwipsToPixels(dWidth, &form),
                    form.height() + TwipsToPixels(dHeight, &form));
        QApplication::processEvents();
    }

    ResizableForm form;
    std::map<std::string, QWidget*> controls;
    std::map<std::string, Placed> designed;
    QSize designedSize;
};

}  // namespace

TEST_F(Relayout, AttachingCentresTheWindowOnTheScreen) {
    const QRect screen = form.screen()->geometry();
    // Centring: e.g. a screen 1920 pixels wide and a form 800 wide gives x = screen.left() + 560.
    EXPECT_EQ(form.x(), screen.left() + (screen.width() - form.width()) / 2);
    EXPECT_EQ(form.y(), screen.top() + (screen.height() - form.height()) / 2);
}

TEST_F(Relayout, EnlargingMovesAndStretchesEachControlByItsTag) {
    ResizeBy(600, 300);
    // Expected change for +600,+300 twips. ALL moves both ways, ignoring case. LEFT moves across
    // only, TOP moves down only, and FIX stays. HEIGHT and WIDTH stretch in one direction each.
    // The FIX progress bar still moves down by the full 300, and the control inside the frame
    // moves both ways even though its frame only widens.
    const std::map<std::string, Placed> change{
        {"all", {600, 300, 0, 0}},      {"all lower case", {600, 300, 0, 0}},
        {"left", {600, 0, 0, 0}},       {"top", {0, 300, 0, 0}},
        {"fix", {0, 0, 0, 0}},          {"height", {0, 0, 0, 300}},
        {"width", {0, 0, 600, 0}},      {"grid", {0, 0, 600, 300}},
        {"line", {0, 0, 600, 0}},       {"fixed line", {0, 0, 0, 0}},
        {"progress", {0, 300, 0, 0}},   {"frame", {0, 0, 600, 0}},
        {"in frame", {600, 300, 0, 0}},
    };
    const auto now = Places();
    for (const auto& [name, d] : change) {
        const Placed& before = designed.at(name);
        EXPECT_EQ(now.at(name), (Placed{before.left + d.left, before.top + d.top,
                                        before.width + d.width, before.height + d.height}))
            << name;
    }
}

// Growing by 600,300 and then shrinking by 1200,900 ends 600,600 below the design; the form must
// snap back to the designed size with every control in its designed place.
TEST_F(Relayout, ShrinkingBelowTheDesignedSizeSnapsBack) {
    ResizeBy(600, 300);
    ResizeBy(-1200, -900);
    EXPECT_EQ(form.size(), designedSize);
    EXPECT_EQ(Places(), designed);
}

TEST_F(Relayout, MinimisingAndRestoringLeavesTheLayout) {
    ResizeBy(600, 300);
    const auto enlarged = Places();
    form.showMinimized();
    QApplication::processEvents();
    // Resize is called directly because a minimised window may get no resize event; the layout
    // must not change while minimised or after restoring.
    form.layout.Resize();
    EXPECT_EQ(Places(), enlarged);
    form.showNormal();
    QApplication::processEvents();
    form.layout.Resize();
    EXPECT_EQ(Places(), enlarged);
}

namespace {

class WindowPosition : public ::testing::Test {
  protected:
    void SetUp() override {
        // Store writes to the section "仓库库存分布", and Load and Save are expected to use that same
        // section for a window with this title.
        window.setWindowTitle("仓库库存分布 - G001");
        window.setGeometry(150, 75, 400, 300);
        // The trailing '/' is needed because the file name is appended to this path.
        position.SetAppPath(folder.Path().string() + "/");
        position.SetFileName("QormRules.INI");
        position.SetForm(&placement);
    }
    // A record holds twip fields separated by '|'; ASSERT in a void helper stops only the helper.
    void Store(const std::string& record) {
        ASSERT_TRUE(
            WriteIni(record, "仓库库存分布", "WindowLocation", folder.File("QormRules.INI")));
    }

    LumoTest::TempDir folder;
    QWidget window;
    WidgetPlacement placement{&window};
    RecordWinPos position;
};

}  // namespace

// With only three fields, the first two set the frame's top-left in twips; the size stays at
// 400x300 pixels.
TEST_F(WindowPosition, ARecordOfThreeFieldsRestoresLeftAndTopOnly) {
    Store("1500|3000|300");
    position.Load();
    EXPECT_EQ(window.frameGeometry().topLeft(),
              QPoint(TwipsToPixels(1500, &window), TwipsToPixels(3000, &window)));
    EXPECT_EQ(window.size(), QSize(400, 300));
}

// A fifth field of 2 maximises the window and leaves its normal geometry as it was.
TEST_F(WindowPosition, ARecordEndingInTwoMaximisesWithoutThePlace) {
    Store("1500|3000|9000|9000|2");
    position.Load();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.geometry(), QRect(150, 75, 400, 300));
}

// Save writes left|top|width|height|0 in twips; the width is measured from the frame, so it
// includes decorations.
TEST_F(WindowPosition, SavedPlaceComesBackAndAMinimisedWindowStoresNothing) {
    position.Save();
    const std::string record =
        ReadIni("仓库库存分布", "WindowLocation", folder.File("QormRules.INI"));
    EXPECT_EQ(record, std::to_string(placement.Left()) + "|" + std::to_string(placement.Top()) +
                          "|" + std::to_string(placement.Width()) + "|" +
                          std::to_string(placement.Height()) + "|0");
    EXPECT_EQ(placement.Width(), PixelsToTwips(window.frameGeometry().width(), &window));
    window.setGeometry(0, 0, 200, 100);
    // Moving the window away and then loading brings back the saved geometry.
    position.Load();
    EXPECT_EQ(window.geometry(), QRect(150, 75, 400, 300));

    window.show();
    window.showMinimized();
    QApplication::processEvents();
    window.move(10, 10);
    // A minimised window's position is not saved, so the record stays the one saved above.
    position.Save();
    EXPECT_EQ(ReadIni("仓库库存分布", "WindowLocation", folder.File("QormRules.INI")), record);
}

TEST(WindowRoutines, EnterToTabUpperCasesAndTurnsEnterIntoATab) {
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    // The filter hands each key pressed in first to the callback as a modifiable key code, which
    // EnterToTab rewrites.
    new KeyPressFilter(first, [](int& key) { EnterToTab(key, /*upperCase=*/true); });
    window.show();
    // Key events only reach the focused editor once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QTest::keyClicks(first, "ab1");
    EXPECT_EQ(first->text(), "AB1");
    int key = KeyCode::Return;
    // Return is turned into 0, so the original stroke is dropped, and a Tab is posted to the
    // widget with focus.
    EnterToTab(key, false);
    EXPECT_EQ(key, 0);
    int letter = 'q';
    // Any key other than Return passes through unchanged when upperCase is false.
    EnterToTab(letter, false);
    EXPECT_EQ(letter, 'q');
    QApplication::processEvents();  // the Tab stroke arrives after the Enter
    EXPECT_EQ(QApplication::focusWidget(), second);
    first->setFocus();
    // Through the filter, Return moves focus just like the direct call and leaves the text as it
    // was.
    QTest::keyClick(first, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(first->text(), "AB1");
}

TEST(WindowRoutines, BusyCursorAndTopMostWindow) {
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    SetBusyCursor(&window, true);
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
    SetBusyCursor(&window, false);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    // Changing window flags hides a Qt widget, so SetTopMost is expected to show it again with its
    // geometry unchanged.
    SetTopMost(&window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(100, 100, 300, 200));
}
