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
class StockEntry : public RequestWindow<StockRequest> {
  public:
    StockEntry() : form_(frmStock::Instance()) {}
    void Take(const StockRequest& request) override { Form().Goods_no(request.goodsNo); }
    void ShowModeless() override {
        Form().show();
        Form().raise();
    }
    void ShowModal() override { ShowModeless(); }

  private:
    frmStock& Form() {
        if (!form_) throw LumoError(ErrorNumber::ObjectNotSet, "The stock window has been closed");
        return *form_;
    }
    QPointer<frmStock> form_;
};

// The entry frame hands over the request, then shows the window; the window is made at showing
// so that its loading sees it.
class SaleStockEntry : public RequestWindow<StockRequest> {
  public:
    void Take(const StockRequest& request) override { request_ = request; }
    void ShowModal() override {
        frmSaleStockForSorting form(QApplication::activeWindow());
        form.Customer_ID(request_.customerID);
        form.Goods_no(request_.goodsNo);
        form.Load();
        form.exec();
    }

  private:
    StockRequest request_;
};

}  // namespace

void RegisterStockWindows() {
    EntryWindows::Register(Windows::Stock, [] { return std::make_shared<StockEntry>(); });
    EntryWindows::Register(Windows::SaleStockForSorting,
                           [] { return std::make_shared<SaleStockEntry>(); });
}

}  // namespace LumoBusiness63
