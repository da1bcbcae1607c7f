#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

//! What the box entry window offers to a host callback in IBox::Load.
class BoxWindow {
  public:
    virtual ~BoxWindow() = default;
    //! True when TableName has a row whose ColumnName equals PreValue (no condition when
    //! PreValue is empty) and whose further named columns equal their values.
    virtual bool gInCheck(const std::string& TableName, const std::string& ColumnName,
                          const Value& PreValue, const std::string& ColumnName1,
                          const Value& PreValue1, const std::string* ColumnName2 = nullptr,
                          const Value* PreValue2 = nullptr,
                          const std::string* ColumnName3 = nullptr,
                          const Value* PreValue3 = nullptr) = 0;
};

//! The host's say in box entry. This class is also the default callback: every member does
//! nothing, so a host that registers it gets the library's own behaviour.
class IBox {
  public:
    virtual ~IBox() = default;
    //! Before a line is taken; Cancel refuses it, sMessage explains (collector runs).
    virtual Value BeforeReadBox(const std::shared_ptr<Recordset>& rsBoxes,
                                const std::string& sBoxNo, const std::string& sGoods_No,
                                const std::string& sColorID, const std::string& sLong,
                                const std::string& sSize, std::int32_t nQuantity,
                                std::string& sMessage, bool& lGatherDataing, bool& Cancel);
    //! After a line was taken: the host returns its prices.
    virtual void AfterReadBox(const std::shared_ptr<Recordset>& rsBoxes, const std::string& sBoxNo,
                              const std::string& sGoods_No, const std::string& sColorID,
                              const std::string& sLong, const std::string& sSize,
                              std::int32_t nQuantity, float& nDpPrice, float& nUnitPrice,
                              float& nBalancePrice);
    //! Part of the interface; never called by the library.
    virtual void BoxKeyDown(std::int16_t& KeyCode, std::int16_t& Shift);
    //! Once, at the end of the box entry window's loading.
    virtual void Load(BoxWindow& frm);
};

//! The host's say in goods-label entry; the class itself is the do-nothing default.
class IGoodsLabel {
  public:
    virtual ~IGoodsLabel() = default;
    virtual Value BeforeReadGoodsLabel(const std::shared_ptr<Recordset>& rsGoodsLabel,
                                       const std::string& sGoodsLabel, const std::string& sGoods_No,
                                       const std::string& sColorID, const std::string& sLong,
                                       const std::string& sSize, std::int32_t nQuantity,
                                       bool& Cancel);
    //! Part of the interface; never called by the library.
    virtual void GoodsLabelKeyDown(std::int16_t& KeyCode, std::int16_t& Shift);
};

}  // namespace LumoBusiness63
