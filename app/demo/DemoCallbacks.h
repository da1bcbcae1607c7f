#pragma once

#include <set>
#include <string>

#include "LumoBusiness63/IBox.h"

namespace LumoDemo {

//! The demo host's box callback: prices every line from the goods dictionary (tag price and
//! settlement price) and refuses the goods numbers the operator listed.
class DemoBox : public LumoBusiness63::IBox {
  public:
    std::set<std::string> refusedGoods;
    int calls = 0;

    LumoBusiness63::Value BeforeReadBox(const std::shared_ptr<LumoBusiness63::Recordset>& rsBoxes,
                                        const std::string& sBoxNo, const std::string& sGoods_No,
                                        const std::string& sColorID, const std::string& sLong,
                                        const std::string& sSize, std::int32_t nQuantity,
                                        std::string& sMessage, bool& lGatherDataing,
                                        bool& Cancel) override;
    void AfterReadBox(const std::shared_ptr<LumoBusiness63::Recordset>& rsBoxes,
                      const std::string& sBoxNo, const std::string& sGoods_No,
                      const std::string& sColorID, const std::string& sLong,
                      const std::string& sSize, std::int32_t nQuantity, float& nDpPrice,
                      float& nUnitPrice, float& nBalancePrice) override;
};

//! The demo host's goods-label callback: refuses the listed goods numbers.
class DemoGoodsLabel : public LumoBusiness63::IGoodsLabel {
  public:
    std::set<std::string> refusedGoods;

    LumoBusiness63::Value BeforeReadGoodsLabel(
        const std::shared_ptr<LumoBusiness63::Recordset>& rsGoodsLabel,
        const std::string& sGoodsLabel, const std::string& sGoods_No, const std::string& sColorID,
        const std::string& sLong, const std::string& sSize, std::int32_t nQuantity,
        bool& Cancel) override;
};

}  // namespace LumoDemo
