// The window-position record: its format and the load and save rules.
#include <gtest/gtest.h>

#include <optional>

#include "LumoBusiness63/services/IniFiles.h"
#include "LumoBusiness63/services/RecordWinPos.h"
#include "ServicesTestSupport.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

namespace {

// A window that remembers what was applied to it.
struct FakeWindow : WindowPlacement {
    // These are the values Save reads. In these tests, state 0 is a normal window, 1 a minimised
    // one and 2 a maximised one.
    std::string caption = "仓库库存 - G001";
    long left = 1200, top = 900, width = 8000, height = 6000;
    int state = 0;
    // Each setter fills its optional, so a field that Load does not apply stays empty and can be
    // told apart from one set to 0.
    std::optional<long> setLeft, setTop, setWidth, setHeight;
    std::optional<int> setState;

    std::string Caption() const override { return caption; }
    long Left() const override { return left; }
    long Top() const override { return top; }
    long Width() const override { return width; }
    long Height() const override { return height; }
    int State() const override { return state; }
    bool Minimised() const override { return state == 1; }
    void SetLeft(long v) override { setLeft = v; }
    void SetTop(long v) override { setTop = v; }
    void SetWidth(long v) override { setWidth = v; }
    void SetHeight(long v) override { setHeight = v; }
    void SetState(int v) override { setState = v; }
};

}  // namespace

class RecordWinPosTest : public ::testing::Test {
  protected:
    // Writes the record in QormRules.INI under the section 仓库库存, the first word of the fake
    // caption, then loads it into a fresh window. SetFileName replaces the default file, and the
    // window is attached with SetForm before Load.
    FakeWindow LoadRecord(const std::string& record) {
        WriteIni(record, "仓库库存", "WindowLocation", dir.File("QormRules.INI"));
        FakeWindow window;
        RecordWinPos pos;
        pos.SetAppPath(dir.Path().string() + "/");
        pos.SetFileName("QormRules.INI");
        pos.SetForm(&window);
        pos.Load();
        return window;
    }
    LumoTest::TempDir dir;
};

// Any of the first four fields is applied only when a bar follows it, so a last unbarred number is
// ignored. A non-numeric field is skipped on its own, and 30.6 rounds to 31. A fifth field of 0
// leaves the state unset and applies place and size; 1 or 2 is applied as the state, and then
// place and size are not. Spaces around the record are trimmed.
TEST_F(RecordWinPosTest, LoadAppliesEachFieldThatABarFollows) {
    struct Case {
        const char* record;
        std::optional<long> left, top, width, height;
        std::optional<int> state;
    } cases[] = {
        {"100|200|300", 100, 200, {}, {}, {}},
        {"10|20|30|40|0", 10, 20, 30, 40, {}},
        {"1|2|3|4|2", {}, {}, {}, {}, 2},  // maximised: place and size are not applied
        {"  10|20|30|40|1  ", {}, {}, {}, {}, 1},
        {"x|20|30.6|", {}, 20, 31, {}, {}},  // a field that is no number is skipped alone
        {"", {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const FakeWindow w = LoadRecord(c.record);
        EXPECT_EQ(w.setLeft, c.left) << c.record;
        EXPECT_EQ(w.setTop, c.top) << c.record;
        EXPECT_EQ(w.setWidth, c.width) << c.record;
        EXPECT_EQ(w.setHeight, c.height) << c.record;
        EXPECT_EQ(w.setState, c.state) << c.record;
    }
}

// Save joins left, top, width, height and state with bars, with no bar after the state. When no
// file name is set, it writes to Corvane.Ini in the application path.
TEST_F(RecordWinPosTest, SaveWritesTheRecordUnderTheCaptionsFirstWord) {
    FakeWindow window;
    window.state = 2;
    RecordWinPos pos;
    pos.SetAppPath(dir.Path().string() + "/");
    pos.SetForm(&window);
    pos.Save();
    EXPECT_EQ(ReadIni("仓库库存", "WindowLocation", dir.File("Corvane.Ini")),
              "1200|900|8000|6000|2");
}

// A minimised window is not saved at all, so the file is never even created.
TEST_F(RecordWinPosTest, AMinimisedWindowStoresNothing) {
    FakeWindow window;
    window.state = 1;
    RecordWinPos pos;
    pos.SetAppPath(dir.Path().string() + "/");
    pos.SetForm(&window);
    pos.Save();
    EXPECT_FALSE(std::filesystem::exists(dir.File("Corvane.Ini")));
}

// Without an application path, the file goes to the folder named by LUMO_LIBRARY_PATH. A one-word
// caption is used as the section as it stands.
TEST_F(RecordWinPosTest, TheDefaultFileIsCorvaneIniInTheLibraryFolder) {
    LumoTest::ScopedEnv library("LUMO_LIBRARY_PATH", dir.Path().string());
    FakeWindow window;
    window.caption = "Stock";
    RecordWinPos pos;
    pos.SetForm(&window);
    pos.Save();
    EXPECT_EQ(ReadIni("Stock", "WindowLocation", dir.File("Corvane.Ini")), "1200|900|8000|6000|0");
}
