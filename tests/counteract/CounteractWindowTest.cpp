// The counteract window and the goods chooser offscreen, driven as the host drives them: through
// Business::CounteractBill, with the keyboard.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/counteract/ctlGoods.h"
#include "LumoBusiness63/counteract/frmCounteract.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/widgets/Twips.h"
#include "counteract/CounteractFixture.h"

using namespace LumoBusiness63;

namespace {

// Returns the first visible counteract window among the top-level widgets, or null when none is
// shown, so a hidden form left over from an earlier call is never picked.
frmCounteract* ShownCounteract() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<frmCounteract*>(w); form && form->isVisible()) return form;
    return nullptr;
}

// Each test gets a Business on the fixture's connection, already set to the sample operator and
// zone, so CounteractBill can run as the host would call it.
class CounteractWindow : public LumoTest::CounteractTest {
  protected:
    void SetUp() override {
        // The base set-up runs first because Connect below needs the connection it provides.
        CounteractTest::SetUp();
        RegisterCounteract();
        business = std::make_unique<Business>();
        business->Connect(connection);
        business->Operator(DemoData::Sample::Operator);
        business->Zone(DemoData::Sample::Zone);
    }
    void TearDown() override {
        // The Business is released before the base tear-down, while the connection it was given
        // still exists.
        business.reset();
        CounteractTest::TearDown();
    }

    //! Calls CounteractBill; act runs once the window is shown (and must close it). Returns the
    //! result; shown tells whether a window was there.
    std::string Counteract(const std::string& billID, BillType type,
                           std::function<void(frmCounteract&)> act = {}) {
        // Reset on every call so a window seen by an earlier call in the same test does not count.
        shown = false;
        // The zero-delay timer fires only when an event loop runs. If CounteractBill opens the
        // window and waits in its own loop, the timer finds the form there. If it returns without
        // a window, the timer fires in the processEvents call below and finds nothing, so shown
        // stays false.
        QTimer::singleShot(0, [&] {
            frmCounteract* form = ShownCounteract();
            if (!form) return;
            shown = true;
            // A fatal assertion inside act returns only from this lambda, so the close below still
            // runs.
            if (act) act(*form);
            // Whatever act left open is cancelled, so CounteractBill's wait ends and the test
            // cannot hang on a modal window.
            if (form->isVisible()) form->CancelButton().click();
        });
        const std::string result = business->CounteractBill(billID, type);
        // Runs the queued timer when no window appeared, before the references it captured go out
        // of scope.
        QCoreApplication::processEvents();
        return result;
    }

    // Reaches the chooser's own calls through the form; used only where the goods control loaded.
    static ctlGoods& Goods(frmCounteract& form) {
        return *dynamic_cast<ctlGoods*>(form.GoodsControl());
    }

    // Made anew in every SetUp and released first in TearDown.
    std::unique_ptr<Business> business;
    // Set by the timer in Counteract when it found a visible counteract window.
    bool shown = false;
};

// The host's whole road: the window lists the bill's goods, the operator picks two by keyboard
// alone and confirms with Enter, the host gets the new number.
TEST_F(CounteractWindow, KeyboardCounteractReturnsTheNewBill) {
    // Filled inside act, because the list can only be read while the window is open.
    std::vector<std::string> listed;
    const std::string result = Counteract("A01000005", BillType::Order, [&](frmCounteract& form) {
        EXPECT_EQ(form.windowTitle().toStdString(), "冲减单据");
        EXPECT_TRUE(form.isMaximized());
        ctlGoods& goods = Goods(form);
        listed = goods.ListedGoods();
        // The buttons keep to the lower right corner of the maximised window, the control fills it.
        const QRect cancel = form.CancelButton().geometry();
        // 240 twips is the largest gap allowed between the Cancel button and the right and bottom
        // edges, converted to pixels for this form's screen.
        EXPECT_LE(form.width() - cancel.right(), TwipsToPixels(240, &form));
        EXPECT_LE(form.height() - cancel.bottom(), TwipsToPixels(240, &form));
        // The goods control may fall short of the form's full width by at most 300 twips, and it
        // must end above the buttons.
        EXPECT_GE(goods.width(), form.width() - TwipsToPixels(300, &form));
        EXPECT_LT(goods.geometry().bottom(), cancel.top());

        // Key presses go to the focused widget, so the list must have focus first. Space toggles
        // the current row, and Down moves from G001 to G003, the second listed good.
        goods.List().setFocus();
        QTest::keyClick(&goods.List(), Qt::Key_Space);  // G001
        QTest::keyClick(&goods.List(), Qt::Key_Down);
        QTest::keyClick(&goods.List(), Qt::Key_Space);  // G003
        EXPECT_EQ(goods.ChosenGoods(), (std::vector<std::string>{"G001", "G003"}));
        // Answers are used in the order the questions come: the first Yes confirms the counteract,
        // and the second answers the question asked after success.
        ui->AnswerNext(MessageResult::Yes);
        ui->AnswerNext(MessageResult::Yes);
        // Enter in the list starts the counteract, just as the Counteract button would.
        QTest::keyClick(&goods.List(), Qt::Key_Return);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(listed, (std::vector<std::string>{"G001", "G003", "G005"}));
    // The new bill gets the number A01000008, and its goods are exactly the two chosen; the query
    // sorts them so the order does not depend on storage.
    EXPECT_EQ(result, "A01000008");
    EXPECT_EQ(Scalar("SELECT group_concat(Goods_No) FROM (SELECT Goods_No FROM OrderGoods "
                     "WHERE OrderID = 'A01000008' ORDER BY Goods_No)")
                  .Text(),
              "G001,G003");
}

// Declining the question after success still leaves the new bill written, as the Renotice row
// whose remark names the source bill shows, but the caller gets an empty number.
TEST_F(CounteractWindow, NoToTheSuccessQuestionReturnsEmptyAlthoughTheBillExists) {
    const std::string result =
        Counteract("R01000001", BillType::Renotice, [&](frmCounteract& form) {
            // The All button chooses every listed good, so no keyboard work is needed to have
            // something to counteract.
            Goods(form).AllButton().click();
            ui->AnswerNext(MessageResult::Yes);
            ui->AnswerNext(MessageResult::No);
            form.CounteractButton().click();
            EXPECT_FALSE(form.isVisible());
        });
    EXPECT_EQ(result, "");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Renotice WHERE RenoticeID = 'R01000005' AND "
                     "Remark = '冲减单据[R01000001]'")
                  .Whole(),
              1);
}

// No to the confirmation and a failed counteract both leave the window open; Esc then closes it
// without a number.
TEST_F(CounteractWindow, StaysOpenAfterNoAndAfterAFailure) {
    // The extra goods line, keyed A01000008001 and filed under A01000004, is what the test counts
    // on to make the confirmed attempt fail and leave no A01000008 in Orders.
    Native(
        "INSERT INTO OrderGoods (OrderGoodsID, OrderID, Goods_No, Quantity) "
        "VALUES ('A01000008001', 'A01000004', 'G001', 1)");
    const std::string result = Counteract("A01000005", BillType::Order, [&](frmCounteract& form) {
        // Chooses G001 directly, without the keyboard.
        Goods(form).Choose("G001", true);
        // After No, the window stays open and nothing is written. That is one message so far.
        ui->AnswerNext(MessageResult::No);
        form.CounteractButton().click();
        EXPECT_TRUE(form.isVisible());
        ui->AnswerNext(MessageResult::Yes);
        form.CounteractButton().click();
        EXPECT_TRUE(form.isVisible());
        // The three messages are the two confirmation questions and the failure report. Only the
        // failure text before the first CRLF is compared, because details follow the line break.
        ASSERT_EQ(ui->Messages().size(), 3u);
        EXPECT_EQ(ui->Messages()[2].text.substr(0, ui->Messages()[2].text.find("\r\n")),
                  "单据冲减失败,请重试!");
        // Esc closes the window as Cancel does, so the call returns an empty number.
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(result, "");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Orders WHERE OrderID = 'A01000008'").Whole(), 0);
}

// name becomes the test's suffix. type is a plain int so a value such as 999, outside the listed
// bill types, can still be cast to BillType.
struct RefusedCase {
    const char* name;
    const char* billID;
    int type;
};

class RefusedCall : public CounteractWindow, public ::testing::WithParamInterface<RefusedCase> {};

// Refused calls show no window and no message; only the empty result tells the caller.
TEST_P(RefusedCall, ReturnsEmptyWithoutAWindow) {
    EXPECT_EQ(Counteract(GetParam().billID, static_cast<BillType>(GetParam().type)), "");
    EXPECT_FALSE(shown);
    EXPECT_TRUE(ui->Messages().empty());
}

// The generator names each instance after its case, so the names must stay unique and valid as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Counteract, RefusedCall,
                         ::testing::Values(RefusedCase{"Empty", "", 10},
                                           RefusedCase{"Blanks", "   ", 10},
                                           RefusedCase{"ShopApplyOut", "A01000005", 115},
                                           RefusedCase{"OrderCancel", "A01000005", 340},
                                           RefusedCase{"PurchaseCancel", "A01000005", 350},
                                           RefusedCase{"ProcSize", "A01000005", 400},
                                           RefusedCase{"OutsideTheList", "A01000005", 999}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CounteractWindow, MissingGoodsControlShowsTheLoadErrorAndTheWindowStaysUsable) {
    // With the goods control unregistered and the plugin folder pointed at the fixture's folder,
    // the control cannot load, yet the window must still open.
    Components::Unregister(GoodsControlProgId);
    Components::SetPluginFolder(folder.Path().string());
    const std::string result = Counteract("A01000005", BillType::Order, [&](frmCounteract& form) {
        EXPECT_EQ(form.GoodsControl(), nullptr);
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].title, "错误");
        EXPECT_EQ(ui->Messages()[0].text.substr(0, ui->Messages()[0].text.find("\r\n")),
                  "程序错误,请重试!");
        // Yes is queued in case a question comes. Without a goods control, Counteract must neither
        // close the window nor write a bill.
        ui->AnswerNext(MessageResult::Yes);
        form.CounteractButton().click();
        EXPECT_TRUE(form.isVisible());
    });
    // The plugin folder is reset after Counteract returns; a fatal failure inside act ends only
    // the lambda, so this line still runs for later tests.
    Components::SetPluginFolder({});
    EXPECT_TRUE(shown);
    EXPECT_EQ(result, "");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Orders WHERE OrderID = 'A01000008'").Whole(), 0);
}

// ---- the goods chooser -------------------------------------------------------------------------

class GoodsChooser : public LumoTest::CounteractTest {
  protected:
    // The control is bound to the connection, filtered for order tables and given the quantities
    // on bill A01000005. Operator and Fill are left to each test, because which goods are listed
    // depends on the operator.
    void SetUp() override {
        CounteractTest::SetUp();
        control.ActiveConnection(connection);
        control.Filter(CounteractStatements::GoodsFilter(LumoTest::OrderTables()));
        control.BillQuantities("OrderGoods", "OrderID", "A01000005");
    }
    ctlGoods control;
};

TEST_F(GoodsChooser, ListsTheBillsGoodsWithQuantitiesAndTheOperatorsBrandsOnly) {
    control.Operator("001");
    control.Fill();
    // The tester checks the model's consistency for as long as it lives and reports problems as
    // warnings instead of aborting.
    QAbstractItemModelTester tester(control.List().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(control.ListedGoods(), (std::vector<std::string>{"G001", "G003", "G005"}));
    QAbstractItemModel& m = *control.List().model();
    // Column 1 holds the name and column 2 the quantity on the bill: 10 for G001, 4 for G003 and 5
    // for G005.
    EXPECT_EQ(m.index(0, 1).data().toString().toStdString(), "男士纯棉衬衫");
    EXPECT_EQ(m.index(0, 2).data().toString().toStdString(), "10");
    EXPECT_EQ(m.index(1, 2).data().toString().toStdString(), "4");
    EXPECT_EQ(m.index(2, 2).data().toString().toStdString(), "5");

    control.Operator("002");  // brands LM and QS: G005 is MX
    // A second Fill replaces the list instead of adding to it.
    control.Fill();
    EXPECT_EQ(control.ListedGoods(), (std::vector<std::string>{"G001", "G003"}));
}

TEST_F(GoodsChooser, SearchAndChoiceByKeyboard) {
    control.Operator("001");
    control.Fill();
    // Focus and key events need a shown, active window; the ASSERT stops the test if activation
    // never comes.
    control.show();
    control.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&control));

    control.Search("牛仔");  // by name
    EXPECT_EQ(control.List().model()->rowCount(), 1);
    control.SearchBox().clear();
    control.SearchBox().setFocus();
    // Typed keys go through the search box's own handling, and lower case still finds G003.
    QTest::keyClicks(&control.SearchBox(), "g003");  // by number, case ignored
    EXPECT_EQ(control.List().model()->rowCount(), 1);
    // Down in the search box moves focus into the list, so the operator never needs the mouse.
    QTest::keyClick(&control.SearchBox(), Qt::Key_Down);
    EXPECT_TRUE(control.List().hasFocus());
    QTest::keyClick(&control.List(), Qt::Key_Space);
    EXPECT_EQ(control.ChosenGoods(), (std::vector<std::string>{"G003"}));
    // A second Space on the same row removes the choice again.
    QTest::keyClick(&control.List(), Qt::Key_Space);
    EXPECT_TRUE(control.ChosenGoods().empty());

    // Alt+F is the search box's mnemonic.
    QTest::keyClick(&control.List(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(control.SearchBox().hasFocus());
    control.SearchBox().clear();
    // "g00" shows all three goods of the bill again.
    QTest::keyClicks(&control.SearchBox(), "g00");
    // A mnemonic clicks its button with a short animation.
    QTest::keyClick(&control.SearchBox(), Qt::Key_A, Qt::AltModifier);
    // Polls for up to 2000 ms, since the click comes after the animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control.ChosenGoods().empty(); }, 2000));
    EXPECT_EQ(control.ChosenGoods(), (std::vector<std::string>{"G001", "G003", "G005"}));
    // The search now reads "g005", so only G005 is shown, and Alt+N removes only that one from the
    // choice.
    QTest::keyClicks(&control.SearchBox(), "5");
    QTest::keyClick(&control.SearchBox(), Qt::Key_N, Qt::AltModifier);  // clears only what is shown
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.ChosenGoods().size() < 3; }, 2000));
    EXPECT_EQ(control.ChosenGoods(), (std::vector<std::string>{"G001", "G003"}));
}

// SaveSelected keeps the given name, writes one row per chosen good, and throws when the table
// already exists.
TEST_F(GoodsChooser, WritesTheChosenGoodsIntoTheNamedTable) {
    control.Operator("001");
    control.Fill();
    control.Choose("G001", true);
    control.Choose("G005", true);
    std::string table = "##CHOSEN0001";
    control.SaveSelected(table);
    EXPECT_EQ(table, "##CHOSEN0001");
    auto rs = connection->Execute("SELECT Goods_No FROM [##CHOSEN0001] ORDER BY Goods_No");
    // Going by the expected text, each row ends with ";", and with one column the "," never
    // appears.
    EXPECT_EQ(rs->GetString(-1, ",", ";"), "G001;G005;");
    EXPECT_THROW(control.SaveSelected(table), LumoError) << "the table exists already";
}

}  // namespace
