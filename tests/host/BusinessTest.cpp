// The Business object: session values, callbacks and the common frame of the entry methods,
// driven against recording windows.
#include <gtest/gtest.h>

#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/NamedRegistry.h"
#include "LumoBusiness63/services/ScriptedUi.h"

using namespace LumoBusiness63;

namespace {

// Keeps every request it is handed and counts how it was shown.
template <class Request, class Base = RequestWindow<Request>>
struct RecordingWindow : Base {
    // Requests in the order Take received them; the tests expect exactly one per entry-method
    // call.
    std::vector<Request> taken;
    int shownModal = 0, shownModeless = 0;
    // Both flags are read only in ShowModal, so a window shown modeless neither fails nor cancels.
    bool cancelOnShow = false;
    bool failOnShow = false;
    void Take(const Request& request) override { taken.push_back(request); }
    void ShowModal() override {
        ++shownModal;
        // The error arrives with the trail and line of the window's own procedure.
        if (failOnShow)
            throw LumoError(-2147217865, "Invalid object name 'X'.", " --> Form_Load[9]", 9);
        // Setting the shared session flag from inside the window is how an operator cancel reaches
        // Business::OperatorCancel after the window closes.
        if (cancelOnShow) Session().operatorCancel = true;
    }
    void ShowModeless() override { ++shownModeless; }
};

// A counteract window must also give the new bill ID; the fixed value lets CounteractBill's return
// be checked against it.
struct RecordingCounteract : RecordingWindow<CounteractRequest, CounteractWindow> {
    std::string NewBillID() const override { return "A01000008"; }
};

// Swaps in a ScriptedUi that records message boxes instead of showing them, and registers
// recording factories for every window the tests open; the registry is global, so each test starts
// from these registrations.
class BusinessFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSession();
        ui = std::make_shared<ScriptedUi>();
        // SetUi returns the UI it replaced, kept so TearDown can put it back; resetting the
        // session at both ends keeps session values from leaking between tests.
        oldUi = SetUi(ui);
        Record(Windows::Boxes);
        Record(Windows::GoodsLabel);
        Record(Windows::BoxesBySm);
        Record(Windows::Stock);
        Record(Windows::SaleStockForSorting);
        Record(Windows::ImportData);
        // Registered apart from Record because its window must derive from CounteractWindow and
        // supply NewBillID.
        EntryWindows::Register(Windows::Counteract, [this] {
            auto w = std::make_shared<RecordingCounteract>();
            windows[Windows::Counteract.text] = w;
            return w;
        });
    }
    void TearDown() override {
        SetUi(oldUi);
        ResetSession();
    }

    template <class Request>
    void Record(WindowName<Request> name, bool cancelOnShow = false) {
        // Registering a name again replaces its factory, which the cancel test relies on; each
        // factory call builds a fresh window and stores it, so a test sees the window from its
        // latest call.
        EntryWindows::Register(name, [this, name, cancelOnShow] {
            auto w = std::make_shared<RecordingWindow<Request>>();
            // failNext is copied when the window is built, not when Record runs, so setting it
            // later still affects every window built afterwards.
            w->failOnShow = failNext;
            w->cancelOnShow = cancelOnShow;
            windows[name.text] = w;
            return w;
        });
    }

    //! The window last made under that name, nullptr when none was.
    template <class Request, class W>
    auto Window(WindowName<Request, W> name) {
        using Recorder = std::conditional_t<std::is_same_v<W, CounteractWindow>,
                                            RecordingCounteract, RecordingWindow<Request>>;
        // Yields nullptr when nothing was stored under the name, since operator[] inserts an empty
        // pointer, and when the stored window is of another recorder type.
        return std::dynamic_pointer_cast<Recorder>(windows[name.text]);
    }

    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> oldUi;
    std::map<std::string, std::shared_ptr<EntryWindow>> windows;
    bool failNext = false;
};

struct CheckCase {
    int billType;
    const char *customer, *warehouse, *supplier;
    const char* message;  // "" when the window opens
};

class ShowBoxChecks : public BusinessFrame, public ::testing::WithParamInterface<CheckCase> {};

// A case either expects one information box with the first missing value's text, no window built
// and OperatorCancel true, or no message, the window shown modally once and OperatorCancel false.
TEST_P(ShowBoxChecks, FirstMissingValueWins) {
    const CheckCase c = GetParam();
    Business b;
    std::string customer = c.customer, warehouse = c.warehouse, supplier = c.supplier;
    b.ShowBox(static_cast<BillType>(c.billType), "##9A8B7C6D5E", true, &customer, &warehouse,
              &supplier);
    if (*c.message) {
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_EQ(ui->Messages()[0].title, "提示");
        EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Information);
        EXPECT_FALSE(Window(Windows::Boxes));
        EXPECT_TRUE(b.OperatorCancel());
    } else {
        EXPECT_TRUE(ui->Messages().empty());
        ASSERT_TRUE(Window(Windows::Boxes));
        EXPECT_EQ(Window(Windows::Boxes)->shownModal, 1);
        EXPECT_FALSE(b.OperatorCancel());
    }
}

// 50 checks supplier before warehouse, a blank-only value counts as missing, 160 needs only the
// warehouse, 190 customer then warehouse, 200 and 240 only the warehouse, and 10 and 999 check
// nothing.
INSTANTIATE_TEST_SUITE_P(
    ByBillType, ShowBoxChecks,
    ::testing::Values(CheckCase{50, "", "", "", "供应商不能为空，请选择！"},
                      CheckCase{50, "", "", "S01", "仓库编号不能为空，请选择！"},
                      CheckCase{50, "", "W01", "S01", ""},
                      CheckCase{150, "", "W01", "   ", "供应商不能为空，请选择！"},
                      CheckCase{160, "", "W01", "", ""},
                      CheckCase{160, "", "", "S01", "仓库编号不能为空，请选择！"},
                      CheckCase{190, "", "", "", "客户编号不能为空，请选择！"},
                      CheckCase{190, "C001", " ", "", "仓库编号不能为空，请选择！"},
                      CheckCase{190, "C001", "W01", "", ""},
                      CheckCase{200, "", "", "", "仓库编号不能为空，请选择！"},
                      CheckCase{220, "", "W01", "", "供应商编号不能为空，请选择！"},
                      CheckCase{220, "", "", "S01", "仓库编号不能为空，请选择！"},
                      CheckCase{240, "", "", "", "仓库编号不能为空，请选择！"},
                      CheckCase{10, "", "", "", ""}, CheckCase{999, "", "", "", ""}));

class ShowGoodsLabelChecks : public BusinessFrame,
                             public ::testing::WithParamInterface<CheckCase> {};

// Same shape as the ShowBox checks, with allowEdit false and no title or icon check.
TEST_P(ShowGoodsLabelChecks, MissingValueStopsBeforeTheWindow) {
    const CheckCase c = GetParam();
    Business b;
    std::string customer = c.customer, warehouse = c.warehouse, supplier = c.supplier;
    b.ShowGoodsLabel(static_cast<BillType>(c.billType), "##T", false, &customer, &warehouse,
                     &supplier);
    if (*c.message) {
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_FALSE(Window(Windows::GoodsLabel));
        EXPECT_TRUE(b.OperatorCancel());
    } else {
        ASSERT_TRUE(Window(Windows::GoodsLabel));
        EXPECT_FALSE(b.OperatorCancel());
    }
}

// 260 asks for a supplier even when a customer is given, 280 and 300 need the shop, given here
// through the customer argument, and 150 checks nothing.
INSTANTIATE_TEST_SUITE_P(
    ByBillType, ShowGoodsLabelChecks,
    ::testing::Values(CheckCase{260, "C001", "", "", "供应商编号不能为空，请选择！"},
                      CheckCase{290, "", "", " ", "供应商编号不能为空，请选择！"},
                      CheckCase{290, "", "", "S01", ""},
                      CheckCase{280, "", "", "S01", "店铺编号不能为空，请选择！"},
                      CheckCase{300, "", "", "", "店铺编号不能为空，请选择！"},
                      CheckCase{300, "C001", "", "", ""}, CheckCase{150, "", "", "", ""}));

// Every argument reaches the window in one request through Take before ShowModal runs, with
// allowEdit false passed through as given.
TEST_F(BusinessFrame, WindowReceivesItsRequestBeforeItShows) {
    Business b;
    std::string customer = "C001", warehouse = "W01", supplier = "S01";
    b.ShowBox(BillType::WareOut, "##9A8B7C6D5E", false, &customer, &warehouse, &supplier);
    auto w = Window(Windows::Boxes);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->taken.size(), 1u);
    EXPECT_EQ(w->shownModal, 1);
    const ScanEntryRequest& r = w->taken[0];
    EXPECT_EQ(r.billType, BillType::WareOut);
    EXPECT_EQ(r.dataTable, "##9A8B7C6D5E");
    EXPECT_FALSE(r.allowEdit);
    EXPECT_EQ(r.customerID, "C001");
    EXPECT_EQ(r.warehouseID, "W01");
    EXPECT_EQ(r.supplyNo, "S01");
}

TEST_F(BusinessFrame, CancelInsideTheWindowLeavesOperatorCancelTrue) {
    // Replaces the SetUp registration for Boxes with one whose window sets the cancel flag while
    // shown.
    Record(Windows::Boxes, /*cancelOnShow=*/true);
    Business b;
    b.ShowBox(BillType::Order, "##T", true);
    EXPECT_TRUE(b.OperatorCancel());
}

// A failure inside ShowModal is caught by ShowBox: the caller gets no exception, only a critical
// error box whose text starts with the fixed prefix and then the source and description.
TEST_F(BusinessFrame, WindowFailureShowsTheErrorBoxAndReturnsNormally) {
    failNext = true;
    Business b;
    b.ShowBox(BillType::Order, "##T", true);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].title, "错误");
    EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(ui->Messages()[0].text.rfind("查看录入箱失败,请重试!\r\n\r\n错误源:", 0), 0u);
    EXPECT_NE(ui->Messages()[0].text.find("错误描述:Invalid object name 'X'."), std::string::npos);
    EXPECT_FALSE(b.OperatorCancel());  // as it stood when the error happened
}

// "错误行号:" is the line of the entry method's own statement where the failure reached it, not
// the line of the procedure it came from.
TEST_F(BusinessFrame, ErrorBoxShowsTheEntryMethodsOwnLine) {
    // failNext stays set, so the windows built by the next two calls fail in ShowModal too, while
    // the goods label call fails earlier because its name is unregistered; four calls give four
    // boxes in order.
    failNext = true;
    Business b;
    b.ShowBox(BillType::Order, "##T", true);  // fails showing the window
    b.ShowBoxBySm("##T");
    b.ShowSaleStockForSorting("C001", "G001");
    EntryWindows::Unregister("frmGoodsLabel");
    b.ShowGoodsLabel(BillType::Order, "##T", true);  // fails creating it
    // Expected lines per call: ShowBox 6, ShowBoxBySm 4, ShowSaleStockForSorting 3, ShowGoodsLabel
    // 4, each the statement of that method the failure reached, so a creation failure and a show
    // failure give different lines.
    const std::vector<std::string> lines{"6", "4", "3", "4"};
    ASSERT_EQ(ui->Messages().size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = ui->Messages()[i].text;
        EXPECT_NE(text.find("\r\n错误行号:" + lines[i] + "\r\n"), std::string::npos) << text;
    }
    // The source is the LumoError's trail unchanged, placed right after the source label.
    EXPECT_NE(ui->Messages()[0].text.find("错误源: --> Form_Load[9]\r\n"), std::string::npos);
}

TEST_F(BusinessFrame, MissingWindowIsReportedNotSilent) {
    EntryWindows::Unregister("frmGoodsLabel");
    Business b;
    b.ShowGoodsLabel(BillType::Order, "##T", true);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.rfind("查看录入货品标签失败,请重试!", 0), 0u);
}

// ShowStock shows modeless and leaves OperatorCancel as it found it, so the true set beforehand
// survives; ShowSaleStockForSorting instead shows modally.
TEST_F(BusinessFrame, ShowStockReturnsAtOnceAndLeavesOperatorCancel) {
    Session().operatorCancel = true;
    Business b;
    b.ShowStock("G001");
    auto w = Window(Windows::Stock);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->shownModeless, 1);
    EXPECT_EQ(w->shownModal, 0);
    ASSERT_EQ(w->taken.size(), 1u);
    EXPECT_EQ(w->taken[0].goodsNo, "G001");
    EXPECT_TRUE(b.OperatorCancel());

    b.ShowSaleStockForSorting("C001", "G001");
    auto sales = Window(Windows::SaleStockForSorting);
    ASSERT_EQ(sales->taken.size(), 1u);
    EXPECT_EQ(sales->taken[0].customerID, "C001");
    EXPECT_EQ(sales->taken[0].goodsNo, "G001");
    EXPECT_EQ(sales->shownModal, 1);
}

// After an ordinary close ShowBoxBySm leaves OperatorCancel true, and it always sends allowEdit
// true.
TEST_F(BusinessFrame, ShowBoxBySmKeepsOperatorCancelTrue) {
    Business b;
    b.ShowBoxBySm("##T");
    auto w = Window(Windows::BoxesBySm);
    ASSERT_EQ(w->taken.size(), 1u);
    EXPECT_EQ(w->taken[0].dataTable, "##T");
    EXPECT_TRUE(w->taken[0].allowEdit);
    EXPECT_TRUE(b.OperatorCancel());
}

// A blank bill ID, a type whose record refuses counteract, and a type with no record all return ""
// without building the window.
TEST_F(BusinessFrame, CounteractBillOpensOnlyForAcceptedTypes) {
    Business b;
    EXPECT_EQ(b.CounteractBill("  ", BillType::Order), "");
    EXPECT_EQ(b.CounteractBill("A01000005", BillType::ShopApplyOut), "");
    EXPECT_EQ(b.CounteractBill("A01000005", BillType::OrderCancel), "");
    EXPECT_EQ(b.CounteractBill("A01000005", static_cast<BillType>(999)), "");
    EXPECT_FALSE(Window(Windows::Counteract));
    // The return is the window's NewBillID, not the bill ID passed in, while the request carries
    // the record's table and ID names.
    EXPECT_EQ(b.CounteractBill("A01000005", BillType::Renotice), "A01000008");
    auto w = Window(Windows::Counteract);
    ASSERT_EQ(w->taken.size(), 1u);
    const CounteractRequest& r = w->taken[0];
    EXPECT_EQ(r.BillID, "A01000005");
    EXPECT_EQ(r.MainTable, LookupBillTables(BillType::Renotice)->MainTable);
    EXPECT_EQ(r.GoodsIDName, LookupBillTables(BillType::Renotice)->GoodsIDName);
    EXPECT_EQ(r.PmDetailTable, "");
}

// ImportData returns true on every path, including a refused type and a null goods set, where no
// window is built.
TEST_F(BusinessFrame, ImportDataIsTrueAndOpensOnlyForAcceptedTypes) {
    Business b;
    auto goods = std::make_shared<Recordset>(), detail = std::make_shared<Recordset>();
    std::shared_ptr<Recordset> none;
    EXPECT_TRUE(b.ImportData("A01000005", goods, detail, BillType::ScBackFactory));
    EXPECT_TRUE(b.ImportData("A01000005", none, detail, BillType::Order));
    EXPECT_FALSE(Window(Windows::ImportData));
    EXPECT_TRUE(b.ImportData("A01000005", goods, detail, BillType::ShopApplyOut));
    auto w = Window(Windows::ImportData);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->taken.size(), 1u);
    EXPECT_EQ(w->taken[0].MainIDName, "ShopApplyoutID");
    // shared_ptr equality compares the pointers, so the request holds the very Recordset objects
    // the caller passed.
    EXPECT_EQ(w->taken[0].rsGoods, goods);  // the host's own set, not a copy
    EXPECT_EQ(w->taken[0].rsDetail, detail);
}

TEST_F(BusinessFrame, MaintenanceWindowsReachTheHostWithTheirFailures) {
    Business b;
    // Backup has no registration yet, so the lookup failure reaches the caller as a LumoError
    // instead of an error box as the Show methods give.
    EXPECT_THROW(b.BackupData(), LumoError);  // not part of this build
    Record(Windows::Backup);
    b.BackupData();
    EXPECT_EQ(Window(Windows::Backup)->taken.size(), 1u);
    EXPECT_EQ(Window(Windows::Backup)->shownModal, 1);
    failNext = true;
    Record(Windows::ClearData);
    EXPECT_THROW(b.ClearData(), LumoError);
    // Removed because the registry outlives the fixture and SetUp does not register these two, so
    // later tests still find them missing.
    EntryWindows::Unregister(Windows::Backup.text);
    EntryWindows::Unregister(Windows::ClearData.text);
}

// A window registered under a name with another request type is refused, not misused.
TEST_F(BusinessFrame, WindowOfAnotherKindUnderANameIsRefused) {
    // The name text is that of Boxes but the request type differs, so ShowBox reports the mismatch
    // as an error at its creation line, 4.
    EntryWindows::Register(WindowName<StockRequest>{Windows::Boxes.text},
                           [] { return std::make_shared<RecordingWindow<StockRequest>>(); });
    Business b;
    b.ShowBox(BillType::Order, "##T", true);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].text.find("does not take the request"), std::string::npos);
    EXPECT_NE(ui->Messages()[0].text.find("\r\n错误行号:4\r\n"), std::string::npos);
}

// IgnoreCase: registering "ALPHA" replaces the value of "Alpha" where it stands and keeps the
// first spelling, while a new name goes in front, giving beta then Alpha.
TEST(NamedRegistry, NamesMatchAsTheRegistrySaysAndNewEntriesComeFirst) {
    NamedRegistry<int, NameMatch::IgnoreCase> blind;
    blind.Register("Alpha", 1);
    blind.Register("beta", 2);
    blind.Register("ALPHA", 3);  // replaces where it stands
    EXPECT_EQ(blind.Entries(), (std::vector<int>{2, 3}));
    EXPECT_EQ(blind.Names(), (std::vector<std::string>{"beta", "Alpha"}));
    ASSERT_TRUE(blind.Find("BETA"));
    EXPECT_EQ(*blind.Find("BETA"), 2);
    EXPECT_TRUE(blind.Unregister("alpha"));
    EXPECT_FALSE(blind.Contains("Alpha"));
    EXPECT_FALSE(blind.Unregister("alpha"));

    NamedRegistry<int> exact;
    exact.Register("frmBoxes", 1);
    EXPECT_TRUE(exact.Get("frmBoxes"));
    EXPECT_FALSE(exact.Get("FRMBOXES"));
    const int* kept = exact.Find("frmBoxes");
    exact.Register("frmStock", 2);
    // Registering another name leaves the earlier entry's address unchanged, so a pointer from
    // Find stays valid.
    EXPECT_EQ(kept, exact.Find("frmBoxes"));  // entries stay where they are
}

// The session is shared: ReceiptMode trims spaces, a new Business clears both callbacks and
// ReturnRepair but keeps the operator number and connection.
TEST_F(BusinessFrame, SessionValuesAndLifecycle) {
    auto first = std::make_unique<Business>();
    first->ReceiptMode("  大货  ");
    EXPECT_EQ(first->ReceiptMode(), "大货");
    first->ReturnRepair(true);
    first->SetBox(std::make_shared<IBox>());
    first->SetGoodsLabel(std::make_shared<IGoodsLabel>());
    first->Operator("001");
    first->ConnectionString("Provider=SQLite;Data Source=/x");
    EXPECT_EQ(first->ConnectionString(), "Provider=SQLite;Data Source=/x");
    Session().connection = Connection::Create();

    Business second;
    EXPECT_FALSE(Session().boxCallback);
    EXPECT_FALSE(Session().goodsLabelCallback);
    EXPECT_FALSE(second.ReturnRepair());
    EXPECT_EQ(Session().operatorNo, "001");  // other values stay
    EXPECT_TRUE(Session().connection);
    // Destroying the first Business releases the session connection even while the second one
    // still lives.
    first.reset();
    EXPECT_FALSE(Session().connection);
}

}  // namespace
