// Operator prompts through the companion component, and text files for other tools.
#include <gtest/gtest.h>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/Messages.h"
#include "ServicesTestSupport.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;
using LumoTest::ReadBytes;

// SaveFile replaces the whole file, which the longer text written first makes visible. With false
// the text is written in the code page; with true it is written as UTF-16 little-endian after the
// FF FE mark. Either way a CR LF is appended, two bytes wide per character in UTF-16.
TEST(SaveFile, WritesTheCodePageOrUtf16WithAByteOrderMark) {
    LumoTest::TempDir dir;
    const std::string path = dir.File("A1B2C3D4E5.sql");
    LumoTest::WriteBytes(path, "an older and much longer script");
    SaveFile(path, "SELECT '仓库'", false);
    EXPECT_EQ(ReadBytes(path), "SELECT '\xB2\xD6\xBF\xE2'\r\n");
    SaveFile(path, "仓", true);
    EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE\xD3\x4E\r\0\n\0", 8));
}

TEST(SaveFile, FailuresCarryItsNameInTheTrail) {
    LumoTest::TempDir dir;
    try {
        // A folder that does not exist cannot be written to, and this failure is reported as step
        // 2.
        SaveFile(dir.File("missing/x.sql"), "GO", false);
        FAIL() << "no error";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Source(), " --> SaveFile[2]");
    }
    try {
        // A character the code page cannot hold makes SaveFile raise instead of writing a
        // replacement, and this failure is reported as step 1.
        SaveFile(dir.File("x.sql"), "\xF0\x9F\x98\x80", false);  // no GBK form: not silently "?"
        FAIL() << "no error";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Source(), " --> SaveFile[1]");
    }
}

// Each test starts from a fresh session whose application path is the temporary folder, where
// qorm.ini is looked up, and whose operator is 001. TearDown registers the built-in utility again
// because some tests replace the factory for UtilityProgId. The scripted member is destroyed after
// TearDown and restores the previous UI.
class ShowMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSession();
        Session().appPath = dir.Path().string() + "/";
        Session().operatorNo = "001";
    }
    void TearDown() override {
        RegisterBuiltInUtility();
        ResetSession();
    }
    LumoTest::TempDir dir;
    LumoTest::ScopedScriptedUi scripted;
};

// With the built-in component and no qorm.ini, the text reaches the UI as an information message
// titled 提示, and no sound plays.
TEST_F(ShowMessageTest, TheBuiltInPromptShowsTheTextTitled提示) {
    ShowMessage("请输入箱号!");
    ASSERT_EQ(scripted.ui->Messages().size(), 1u);
    EXPECT_EQ(scripted.ui->Messages()[0].text, "请输入箱号!");
    EXPECT_EQ(scripted.ui->Messages()[0].title, "提示");
    EXPECT_EQ(scripted.ui->Messages()[0].icon, MessageIcon::Information);
    EXPECT_TRUE(scripted.ui->Sounds().empty());
}

// The [BarCode] switch turns the sound on, and the spaces around the SoundFile0 value are trimmed
// before the file is played.
TEST_F(ShowMessageTest, ThePromptSoundPlaysWhenSwitchedOnInQormIni) {
    LumoTest::WriteBytes(dir.File("qorm.ini"),
                         "[BarCode]\r\nPlaySound0=1\r\nSoundFile0= /sounds/prompt.wav \r\n");
    ShowMessage("没有此条形码!");
    ASSERT_EQ(scripted.ui->Sounds().size(), 1u);
    EXPECT_EQ(scripted.ui->Sounds()[0], "/sounds/prompt.wav");
}

namespace {

// The factory makes a new object on every call, so what the component saw is kept in static
// members that the test can read afterwards. ShowPrompt receives the text by non-const reference.
struct RecordingUtility : UtilityComponent {
    static inline std::string seenOperator, seenText;
    static inline std::shared_ptr<Connection> seenConnection;
    void SetOperator(const std::string& op) override { seenOperator = op; }
    void SetActiveConnection(std::shared_ptr<Connection> c) override { seenConnection = c; }
    void ShowPrompt(std::string& text) override { seenText = text; }
};

}  // namespace

TEST_F(ShowMessageTest, TheComponentReceivesOperatorConnectionAndText) {
    Session().connection = Connection::Create();
    Components::Register(UtilityProgId, [] { return std::make_shared<RecordingUtility>(); });
    ShowMessage("请重新打印箱唛!");
    EXPECT_EQ(RecordingUtility::seenOperator, "001");
    EXPECT_EQ(RecordingUtility::seenConnection, Session().connection);
    EXPECT_EQ(RecordingUtility::seenText, "请重新打印箱唛!");
    // Releases the connection held by the static member so it does not outlive the test.
    RecordingUtility::seenConnection.reset();
}

TEST_F(ShowMessageTest, AComponentThatCannotBeCreatedFailsWithTheTrail) {
    // A factory returning a plain Component, not a UtilityComponent, makes ShowMessage raise
    // CannotCreateComponent, with step 1 in the trail.
    Components::Register(UtilityProgId, [] { return std::make_shared<Component>(); });
    try {
        ShowMessage("x");
        FAIL() << "no error";
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Number(), CannotCreateComponent);
        EXPECT_EQ(e.Source(), " --> ShowMessage[1]");
    }
}
