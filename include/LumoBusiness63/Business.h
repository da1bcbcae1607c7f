#pragma once

#include <memory>
#include <string>

#include "LumoBusiness63/BillType.h"
#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

//! The one door through which the host drives the library. It holds no state of its own: every
//! property reads or writes the process-wide session. Members are declared in the order of the
//! published interface: a get property is `T Name() const`, a let property `void Name(T)`.
class Business {
  public:
    //! Drops callbacks registered through an earlier object and clears ReturnRepair.
    Business();
    //! Releases the session's connection.
    ~Business();
    Business(const Business&) = delete;
    Business& operator=(const Business&) = delete;

    bool ReturnRepair() const;                   // 1
    void ReturnRepair(bool value);               // 2
    std::string ReceiptMode() const;             // 3
    void ReceiptMode(const std::string& value);  // 4 (stored trimmed)
    //! Keeps the connection and reads the server's date on it; a failure reaches the caller.
    void Connect(std::shared_ptr<Connection> value);                             // 5
    void Operator(const std::string& value);                                     // 6
    void Zone(const std::string& value);                                         // 7
    bool OperatorCancel() const;                                                 // 8
    void FBackDate(const std::string& value);                                    // 9
    void CustomerID(const std::string& value);                                   // 10
    void UpdateData();                                                           // 11
    void BackupData();                                                           // 12
    void RestoreData();                                                          // 13
    void AppPath(const std::string& value);                                      // 14
    std::string CounteractBill(const std::string& sBillID, BillType nBillType);  // 15
    bool ImportProcSizeData(const std::string& sBillID, std::shared_ptr<Recordset>& rsMain,
                            std::shared_ptr<Recordset>& rsGoods);  // 16
    bool ImportData(const std::string& sBillID, std::shared_ptr<Recordset>& rsGoods,
                    std::shared_ptr<Recordset>& rsDetail, BillType nBillType);  // 17
    void ShowStock(const std::string& sGoods_No);                               // 18
    void ShowSaleStockForSorting(const std::string& sCustomer_ID,
                                 const std::string& sGoods_No);  // 19
    void ShowGoodsLabel(BillType eBillType, const std::string& cDataTable, bool bAllowEdit,
                        std::string* CustomerID = nullptr, std::string* WarehouseID = nullptr,
                        std::string* SupplyNo = nullptr);  // 20
    void SetGoodsLabel(std::shared_ptr<IGoodsLabel> obj);  // 21
    void SetBox(std::shared_ptr<IBox> obj);                // 22
    void ShowBox(BillType eBillType, const std::string& cDataTable, bool bAllowEdit,
                 std::string* CustomerID = nullptr, std::string* WarehouseID = nullptr,
                 std::string* SupplyNo = nullptr);                                    // 23
    void ShowBoxBySm(const std::string& sBillBoxDetailTable, bool AllowEdit = true);  // 24
    void ClearData();                                                                 // 25
    void SoftType(const std::string& value);                                          // 26
    std::string ConnectionString() const;                                             // 27
    void ConnectionString(const std::string& value);                                  // 28
};

}  // namespace LumoBusiness63
