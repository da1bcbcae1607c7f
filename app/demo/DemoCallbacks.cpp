/*
 * Prices and refuses box lines for the demo host. Before each box line is read, a goods number
 * found in refusedGoods cancels the line and leaves a message naming the goods and the box, and
 * every call is counted. After a line is read, all three of its prices come from the goods' retail
 * price. The goods-label callback only cancels listed goods.
 */
#include "DemoCallbacks.h"

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoDemo {

using namespace LumoBusiness63;

namespace {
// The demo settles deliveries at six tenths of the tag price.
constexpr float SettlementShare = 0.6f;

float RetailPrice(const std::string& goods) {
    auto rs = Session().Db().Execute("SELECT RetailPrice FROM Goods WHERE Goods_No='" +
                                     SqlText(goods) + "'");
    // An unknown goods number prices at 0, so all three prices of its line are 0.
    return rs->Eof() ? 0.0f : static_cast<float>(rs->GetValue(0).Number());
}
}  // namespace

Value DemoBox::BeforeReadBox(const std::shared_ptr<Recordset>&, const std::string& sBoxNo,
                             const std::string& sGoods_No, const std::string&, const std::string&,
                             const std::string&, std::int32_t, std::string& sMessage, bool&,
                             bool& Cancel) {
    ++calls;
    if (refusedGoods.contains(sGoods_No)) {
        Cancel = true;
        sMessage = "演示主机拒收货号" + sGoods_No + "(箱号" + sBoxNo + ")";
    }
    return {};
}

void DemoBox::AfterReadBox(const std::shared_ptr<Recordset>&, const std::string&,
                           const std::string& sGoods_No, const std::string&, const std::string&,
                           const std::string&, std::int32_t, float& nDpPrice, float& nUnitPrice,
                           float& nBalancePrice) {
    nDpPrice = RetailPrice(sGoods_No);
    nUnitPrice = nDpPrice;
    // With a retail price of 200, the line gets 200 as both tag and unit price and 120 as
    // settlement price.
    nBalancePrice = nDpPrice * SettlementShare;
}

Value DemoGoodsLabel::BeforeReadGoodsLabel(const std::shared_ptr<Recordset>&, const std::string&,
                                           const std::string& sGoods_No, const std::string&,
                                           const std::string&, const std::string&, std::int32_t,
                                           bool& Cancel) {
    if (refusedGoods.contains(sGoods_No)) Cancel = true;
    return {};
}

}  // namespace LumoDemo
