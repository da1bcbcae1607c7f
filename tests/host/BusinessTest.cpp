// The Business object: session values, callbacks and the common frame of the entry methods,
// driven against recording windows.
#include <gtest/gtest.h>

#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/SessionContext.h"

using namespace LumoBusiness63;

namespace {

struct RecordingWindow : EntryWindow {
    std::vector<std::string> order;
    std::map<std::string, Value> props;
    std::map<std::string, std::shared_ptr<Recordset>> sets;
    int shownModal = 0, shownModeless = 0;
    bool cancelOnShow = false;
    bool failOnShow = false;
    void SetProperty(const std::string& name, const Value& v) override {
        order.push_back(name);
        props[name] = v;
    }
    void SetRecordset(const std::string& name, std::shared_ptr<Recordset> rs) override {
        order.push_back(name);
        sets[name] = rs;
    }
    Value GetProperty(const std::string& name) override {
        return name == "NewBillID" ? Value("A01000008") : Value();
    }
    void ShowModal() override {
        ++shownModal;
        // The error arrives with the trail and line of the window's own procedure.
        if (failOnShow)
            throw LumoError(-2147217865, "Invalid object name 'X'.", " --> Form_Load[9]", 9);
        if (cancelOnShow) Session().operatorCancel = true;
    }
    void ShowModeless() override { ++shownModeless; }
};

class BusinessFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        ui = std::make_shared<ScriptedUi>();
        oldUi = SetUi(ui);
        for (const char* name : {"frmBoxes", "frmGoodsLabel", "frmBoxesBySm", "frmStock",
                                 "frmSaleStockForSorting", "frmCounteract", "frmImportData"}) {
            EntryWindows::Register(name, [this, n = std::string(name)] {
                auto w = std::make_shared<RecordingWindow>();
                w->failOnShow = failNext;
                windows[n] = w;
                return w;
            });
        }
    }
    void TearDown() override {
        SetUi(oldUi);
        ResetSession();
    }
    std::shared_ptr<RecordingWindow> Window(const std::string& name) {
        return windows.count(name) ? windows[name] : nullptr;
    }

    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> oldUi;
    std::map<std::string, std::shared_ptr<RecordingWindow>> windows;
    bool failNext = false;
};

struct CheckCase {
    int billType;
    const char *customer, *warehouse, *supplier;
    const char* message;  // "" when the window opens
};

class ShowBoxChecks : public BusinessFrame, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ShowBoxChecks, FirstMissingValueWins) {
    const CheckCase c = GetParam();
    Business b;
    std::string customer = c.customer, warehouse = c.warehouse, supplier = c.supplier;
    b.ShowBox(static_cast<BillType>(c.billType), "##9A8B7C6D5E", true, &customer, &warehouse, &supplier);
    if (*c.message) {
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_EQ(ui->Messages()[0].title, "提示");
        EXPECT_EQ(ui->Messages()[0].icon, MessageIcon::Information);
        EXPECT_FALSE(Window("frmBoxes"));
        EXPECT_TRUE(b.OperatorCancel());
    } else {
        EXPECT_TRUE(ui->Messages().empty());
        ASSERT_TRUE(Window("frmBoxes"));
        EXPECT_EQ(Window("frmBoxes")->shownModal, 1);
        EXPECT_FALSE(b.OperatorCancel());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByBillType, ShowBoxChecks,
    ::testing::Values(
        CheckCase{50, "", "", "", "供应商不能为空，请选择！"},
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
        CheckCase{10, "", "", "", ""},
        CheckCase{999, "", "", "", ""}));

class ShowGoodsLabelChecks : public BusinessFrame, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ShowGoodsLabelChecks, MissingValueStopsBeforeTheWindow) {
    const CheckCase c = GetParam();
    Business b;
    std::string customer = c.customer, warehouse = c.warehouse, supplier = c.supplier;
    b.ShowGoodsLabel(static_cast<BillType>(c.billType), "##T", false, &customer, &warehouse, &supplier);
    if (*c.message) {
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_FALSE(Window("frmGoodsLabel"));
        EXPECT_TRUE(b.OperatorCancel());
    } else {
        ASSERT_TRUE(Window("frmGoodsLabel"));
        EXPECT_FALSE(b.OperatorCancel());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByBillType, ShowGoodsLabelChecks,
    ::testing::Values(CheckCase{260, "C001", "", "", "供应商编号不能为空，请选择！"},
                      CheckCase{290, "", "", " ", "供应商编号不能为空，请选择！"},
                      CheckCase{290, "", "", "S01", ""},
                      CheckCase{280, "", "", "S01", "店铺编号不能为空，请选择！"},
                      CheckCase{300, "", "", "", "店铺编号不能为空，请选择！"},
                      CheckCase{300, "C001", "", "", ""},
                      CheckCase{150, "", "", "", ""}));

TEST_F(BusinessFrame, WindowReceivesItsPropertiesInOrderBeforeItShows) {
    Business b;
    std::string customer = "C001", warehouse = "W01", supplier = "S01";
    b.ShowBox(BillType::WareOut, "##9A8B7C6D5E", false, &customer, &warehouse, &supplier);
    auto w = Window("frmBoxes");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->order, (std::vector<std::string>{"CurrentBillType", "DataTable", "AllowEdit",
                                                  "CustomerID", "WarehouseID", "SupplyNo"}));
    EXPECT_EQ(w->props["CurrentBillType"], Value(190));
    EXPECT_EQ(w->props["DataTable"], Value("##9A8B7C6D5E"));
    EXPECT_EQ(w->props["AllowEdit"], Value(false));
    EXPECT_EQ(w->props["SupplyNo"], Value("S01"));
}

TEST_F(BusinessFrame, CancelInsideTheWindowLeavesOperatorCancelTrue) {
    EntryWindows::Register("frmBoxes", [this] {
        auto w = std::make_shared<RecordingWindow>();
        w->cancelOnShow = true;
        windows["frmBoxes"] = w;
        return w;
    });
    Business b;
    b.ShowBox(BillType::Order, "##T", true);
    EXPECT_TRUE(b.OperatorCancel());
}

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
    failNext = true;
    Business b;
    b.ShowBox(BillType::Order, "##T", true);  // fails showing the window
    b.ShowBoxBySm("##T");
    b.ShowSaleStockForSorting("C001", "G001");
    EntryWindows::Unregister("frmGoodsLabel");
    b.ShowGoodsLabel(BillType::Order, "##T", true);  // fails creating it
    const std::vector<std::string> lines{"6", "4", "3", "4"};
    ASSERT_EQ(ui->Messages().size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = ui->Messages()[i].text;
        EXPECT_NE(text.find("\r\n错误行号:" + lines[i] + "\r\n"), std::string::npos) << text;
    }
    EXPECT_NE(ui->Messages()[0].text.find("错误源: --> Form_Load[9]\r\n"), std::string::npos);
}

TEST_F(BusinessFrame, MissingWindowIsReportedNotSilent) {
    EntryWindows::Unregister("frmGoodsLabel");
    Business b;
    b.ShowGoodsLabel(BillType::Order, "##T", true);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text.rfind("查看录入货品标签失败,请重试!", 0), 0u);
}

TEST_F(BusinessFrame, ShowStockReturnsAtOnceAndLeavesOperatorCancel) {
    Session().operatorCancel = true;
    Business b;
    b.ShowStock("G001");
    auto w = Window("frmStock");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->shownModeless, 1);
    EXPECT_EQ(w->shownModal, 0);
    EXPECT_EQ(w->props["Goods_no"], Value("G001"));
    EXPECT_TRUE(b.OperatorCancel());

    b.ShowSaleStockForSorting("C001", "G001");
    EXPECT_EQ(Window("frmSaleStockForSorting")->order,
              (std::vector<std::string>{"Customer_ID", "Goods_no"}));
}

TEST_F(BusinessFrame, ShowBoxBySmKeepsOperatorCancelTrue) {
    Business b;
    b.ShowBoxBySm("##T");
    EXPECT_EQ(Window("frmBoxesBySm")->order, (std::vector<std::string>{"AllowEdit", "BillBoxDetailTable"}));
    EXPECT_EQ(Window("frmBoxesBySm")->props["AllowEdit"], Value(true));
    EXPECT_TRUE(b.OperatorCancel());
}

TEST_F(BusinessFrame, CounteractBillOpensOnlyForAcceptedTypes) {
    Business b;
    EXPECT_EQ(b.CounteractBill("  ", BillType::Order), "");
    EXPECT_EQ(b.CounteractBill("A01000005", BillType::ShopApplyOut), "");
    EXPECT_EQ(b.CounteractBill("A01000005", BillType::OrderCancel), "");
    EXPECT_EQ(b.CounteractBill("A01000005", static_cast<BillType>(999)), "");
    EXPECT_FALSE(Window("frmCounteract"));
    EXPECT_EQ(b.CounteractBill("A01000005", BillType::Renotice), "A01000008");
    auto w = Window("frmCounteract");
    EXPECT_EQ(w->order, (std::vector<std::string>{"MainTable", "GoodsTable", "DetailTable",
                                                  "PmDetailTable", "MainIDName", "GoodsIDName", "BillID"}));
    EXPECT_EQ(w->props["PmDetailTable"], Value(""));
}

TEST_F(BusinessFrame, ImportDataIsTrueAndOpensOnlyForAcceptedTypes) {
    Business b;
    auto goods = std::make_shared<Recordset>(), detail = std::make_shared<Recordset>();
    std::shared_ptr<Recordset> none;
    EXPECT_TRUE(b.ImportData("A01000005", goods, detail, BillType::ScBackFactory));
    EXPECT_TRUE(b.ImportData("A01000005", none, detail, BillType::Order));
    EXPECT_FALSE(Window("frmImportData"));
    EXPECT_TRUE(b.ImportData("A01000005", goods, detail, BillType::ShopApplyOut));
    auto w = Window("frmImportData");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->props["MainIDName"], Value("ShopApplyoutID"));
    EXPECT_EQ(w->sets["rsGoods"], goods);  // the host's own set, not a copy
}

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
    first.reset();
    EXPECT_FALSE(Session().connection);
}

}  // namespace
