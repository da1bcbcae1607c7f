#include "LumoBusiness63/stock/StockWindows.h"

#include <QApplication>
#include <QPointer>

#include "LumoBusiness63/EntryWindows.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/stock/frmSaleStockForSorting.h"
#include "LumoBusiness63/stock/frmStock.h"

namespace LumoBusiness63 {

namespace {

// The open stock window as the entry frame sees it: setting the goods number (re)loads it,
// showing brings it up again without blocking.
class StockEntry : public EntryWindow {
public:
    StockEntry() : form_(frmStock::Instance()) {}
    void SetProperty(const std::string& name, const Value& value) override {
        if (name != "Goods_no") throw LumoError(ErrorNumber::ItemNotFound, "frmStock has no property " + name);
        Form().Goods_no(value.Text());
    }
    void ShowModeless() override {
        Form().show();
        Form().raise();
    }
    void ShowModal() override { ShowModeless(); }

private:
    frmStock& Form() {
        if (!form_) throw LumoError(91, "The stock window has been closed");
        return *form_;
    }
    QPointer<frmStock> form_;
};

// The entry frame sets the properties, then shows the window; the window is made at showing so
// that its loading sees them.
class SaleStockEntry : public EntryWindow {
public:
    void SetProperty(const std::string& name, const Value& value) override {
        if (name == "Customer_ID") customerId_ = value.Text();
        else if (name == "Goods_no") goodsNo_ = value.Text();
        else throw LumoError(ErrorNumber::ItemNotFound, "frmSaleStockForSorting has no property " + name);
    }
    void ShowModal() override {
        frmSaleStockForSorting form(QApplication::activeWindow());
        form.Customer_ID(customerId_);
        form.Goods_no(goodsNo_);
        form.Load();
        form.exec();
    }

private:
    std::string customerId_;
    std::string goodsNo_;
};

}  // namespace

void RegisterStockWindows() {
    EntryWindows::Register("frmStock", [] { return std::make_shared<StockEntry>(); });
    EntryWindows::Register("frmSaleStockForSorting", [] { return std::make_shared<SaleStockEntry>(); });
}

}  // namespace LumoBusiness63
