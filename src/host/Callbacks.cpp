/*
 * Default bodies for the IBox and IGoodsLabel hooks: each does nothing, leaves every reference
 * argument as the caller passed it, and the two Before hooks return an empty Value.
 */
#include "LumoBusiness63/IBox.h"

namespace LumoBusiness63 {

Value IBox::BeforeReadBox(const std::shared_ptr<Recordset>&, const std::string&, const std::string&,
                          const std::string&, const std::string&, const std::string&, std::int32_t,
                          std::string&, bool&, bool&) {
    return {};
}

void IBox::AfterReadBox(const std::shared_ptr<Recordset>&, const std::string&, const std::string&,
                        const std::string&, const std::string&, const std::string&, std::int32_t,
                        float&, float&, float&) {}

// Key code and shift state come by reference but are left unchanged here.
void IBox::BoxKeyDown(std::int16_t&, std::int16_t&) {}
void IBox::Load(BoxWindow&) {}

Value IGoodsLabel::BeforeReadGoodsLabel(const std::shared_ptr<Recordset>&, const std::string&,
                                        const std::string&, const std::string&, const std::string&,
                                        const std::string&, std::int32_t, bool&) {
    return {};
}

void IGoodsLabel::GoodsLabelKeyDown(std::int16_t&, std::int16_t&) {}

}  // namespace LumoBusiness63
