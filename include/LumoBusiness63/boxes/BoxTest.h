#pragma once

#include <functional>
#include <string>

#include "LumoBusiness63/BillType.h"

namespace LumoBusiness63 {

//! What the box test knows about the bill: the values ShowBox handed to the box entry window and
//! the business option read when it loaded. ReturnRepair and ReceiptMode come from the session.
struct BoxTestBill {
    BillType billType = BillType::Order;
    std::string customerID;
    std::string warehouseID;
    std::string supplyNo;
    bool allowEmptyStatusByWareReceive = false;
};

//! The outcome of the box test: the first failing rule's message, or passed.
struct BoxTestResult {
    bool passed = false;
    std::string message;
};

//! True when the work table already holds a line of the box.
using BoxInWorkTable = std::function<bool(const std::string& boxNo)>;

//! Tests a box against the register (Boxes) and the rules of the bill type. The exchange notice
//! "请重新打印箱唛!" is shown through ShowMessage on its way; the failure message is only handed
//! back. Statement errors reach the caller.
BoxTestResult TestBox(const std::string& boxNo, const BoxTestBill& bill,
                      const BoxInWorkTable& inWorkTable);

//! Whether TestBox may show the exchange notice for a box of this bill (a message, during which
//! other code may run); otherwise it only reads.
bool TestBoxMayShowNotice(const BoxTestBill& bill);

//! True when a posted factory receipt (厂家收货单, type 1) names the box.
bool ExistWareReceipt(const std::string& boxNo);

//! The statements of the box test.
namespace BoxTestSql {
std::string Register(const std::string& boxNo);
std::string ExistWareReceipt(const std::string& boxNo);
}  // namespace BoxTestSql

}  // namespace LumoBusiness63
