#pragma once

#include <functional>
#include <string>

#include "LumoBusiness63/BillType.h"

namespace LumoBusiness63 {

//! What the label test knows about the bill: the values ShowGoodsLabel handed to the goods-label
//! window. ReturnRepair, the session's customer and FBackDate come from the session.
struct LabelTestBill {
    BillType billType = BillType::Order;
    std::string customerID;
    std::string warehouseID;
    std::string supplyNo;
};

//! The outcome of the label test: passed, or the first failing rule's message. A refusal without
//! a message is the operator's No to the shop question.
struct LabelTestResult {
    bool passed = false;
    std::string message;
};

//! True when the work table already holds a line of the label.
using LabelInWorkTable = std::function<bool(const std::string& labelNo)>;

//! Tests a goods label against its recorded state (GoodsLabel) for the bill type: the register,
//! void labels, labels already taken, then the status rules of the bill type with the receipt
//! occupation (150), shop (170) and repair period (290) rules. The shop rule may ask the operator
//! whether to go on, also while a collector run is silent; the failure message is only handed
//! back. Statement errors reach the caller.
LabelTestResult TestGoodsLabel(const std::string& labelNo, const LabelTestBill& bill,
                               const LabelInWorkTable& inWorkTable);

//! The statements of the label test.
namespace LabelTestSql {
std::string Register(const std::string& labelNo);
std::string RepairPeriod(const std::string& fBackDate, const std::string& labelNo);
}  // namespace LabelTestSql

}  // namespace LumoBusiness63
