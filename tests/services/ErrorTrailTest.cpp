// The error convention: trails, the error box, and the generic wrapping of foreign failures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/ScriptedUi.h"

using namespace LumoBusiness63;

namespace {

// Fails at step 2 so callers can check that the trail records the last step this procedure
// reached.
int GetTitleRecordset() {
    return WithTrail("GetTitleRecordset", [&](Steps& at) -> int {
        at(1);
        int ok = 1;
        at(2);
        throw LumoError(-2147217900, "Invalid column name 'X'.");
        return ok;
    });
}

// Calls the failing procedure from its own step 1, so the trail gains a second segment from this
// enclosing WithTrail.
void CreateTitleRecordset() {
    WithTrail("CreateTitleRecordset", [&](Steps& at) {
        at(1);
        GetTitleRecordset();
    });
}

// Replaces the UI with a scripted one for each test, so the error box text can be read back from
// the recorded messages.
class ErrorBox : public ::testing::Test {
  protected:
    void SetUp() override {
        ui = std::make_shared<ScriptedUi>();
        old = SetUi(ui);
    }
    void TearDown() override { SetUi(old); }
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> old;
};

TEST_F(ErrorBox, TrailGrowsFromTheInnermostProcedureOutwards) {
    try {
        CreateTitleRecordset();
        FAIL();
    } catch (const LumoError& e) {
        // Segments run innermost first, each with the step its procedure had reached; Line gives
        // the outermost step, 1, while number and description pass through unchanged.
        EXPECT_EQ(e.Source(), " --> GetTitleRecordset[2] --> CreateTitleRecordset[1]");
        EXPECT_EQ(e.Line(), 1);
        EXPECT_EQ(e.Number(), -2147217900);
        EXPECT_EQ(e.Description(), "Invalid column name 'X'.");
    }
}

// The outermost handler adds no segment to the trail; the line is its own statement's.
TEST_F(ErrorBox, ShowsSixLinesWithTheTrailAndTheHandlersOwnLine) {
    Steps at;
    try {
        at(1);
        ui->Clear();
        at(2);
        CreateTitleRecordset();
    } catch (...) {
        EXPECT_TRUE(ShowErrorBox("程序错误,请重试!", "错误", at));
    }
    ASSERT_EQ(ui->Messages().size(), 1u);
    const auto& m = ui->Messages()[0];
    EXPECT_EQ(
        m.text,
        "程序错误,请重试!\r\n\r\n错误源: --> GetTitleRecordset[2] --> CreateTitleRecordset[1]\r\n"
        "错误行号:2\r\n错误编号:-2147217900\r\n错误描述:Invalid column name 'X'.");
    EXPECT_EQ(m.icon, MessageIcon::Critical);
    EXPECT_EQ(m.buttons, MessageButtons::OK);
    EXPECT_EQ(m.title, "错误");
}

TEST_F(ErrorBox, EmptySourceAndDescriptionStillGiveSixLines) {
    // An error with an empty description and no trail still yields all six lines, with line number
    // 0.
    EXPECT_TRUE(ShowErrorBox("失败", "Form_Load", LumoError(5, "")));
    EXPECT_EQ(ui->Messages()[0].text,
              "失败\r\n\r\n错误源:\r\n错误行号:0\r\n错误编号:5\r\n错误描述:");
}

TEST_F(ErrorBox, NothingPendingShowsNothing) {
    // Neither an empty Steps nor an error numbered 0 counts as pending, so both return false and
    // show nothing.
    EXPECT_FALSE(ShowErrorBox("x", "错误", Steps{}));
    EXPECT_FALSE(ShowErrorBox("x", "错误", LumoError(0, "none")));
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(ErrorBox, ForeignFailuresTravelAsGenericErrors) {
    try {
        // A std::runtime_error leaving WithTrail arrives as a LumoError with its message as the
        // description and a nonzero number, so handlers need to catch only the one type.
        WithTrail("Inner", [](Steps& at) {
            at(3);
            throw std::runtime_error("disk full");
        });
    } catch (const LumoError& e) {
        EXPECT_EQ(e.Description(), "disk full");
        EXPECT_EQ(e.Source(), " --> Inner[3]");
        EXPECT_NE(e.Number(), 0);
    }
}

}  // namespace
