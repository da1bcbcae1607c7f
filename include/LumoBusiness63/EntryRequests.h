#pragma once

#include <memory>
#include <string>

#include "LumoBusiness63/BillType.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

// What each entry method of Business hands to the window it opens, before the window loads.

//! Business.ShowBox (box entry), ShowGoodsLabel (goods-label entry) and ShowBoxBySm (loose-code
//! box entry, which sets only allowEdit and, as dataTable, the box-detail work table).
struct ScanEntryRequest {
    BillType billType = BillType::Order;
    std::string dataTable;  //!< the work table's name
    bool allowEdit = true;
    std::string customerID;
    std::string warehouseID;
    std::string supplyNo;
};

//! Business.CounteractBill: the bill to counteract and its type's table family. PmDetailTable is
//! "" for types without a pm-detail table.
struct CounteractRequest {
    std::string MainTable;
    std::string GoodsTable;
    std::string DetailTable;
    std::string PmDetailTable;
    std::string MainIDName;
    std::string GoodsIDName;
    std::string BillID;

    bool HasPmDetail() const { return !PmDetailTable.empty(); }
};

//! Business.ShowStock (the goods number only) and ShowSaleStockForSorting.
struct StockRequest {
    std::string customerID;
    std::string goodsNo;
};

//! Business.ImportData: the bill and its type's key-field names, and the host's goods-line and
//! size-detail record sets themselves, not copies.
struct ImportRequest {
    std::string MainIDName;
    std::string GoodsIDName;
    std::string BillID;
    std::shared_ptr<Recordset> rsGoods;
    std::shared_ptr<Recordset> rsDetail;
};

//! Business.ImportProcSizeData: the process-size bill (both key-field names "ProcSize_ID") and the
//! host's header and line record sets themselves.
struct ProcSizeImportRequest {
    std::string MainIDName;
    std::string GoodsIDName;
    std::string BillID;
    std::shared_ptr<Recordset> rsMain;
    std::shared_ptr<Recordset> rsGoods;
};

//! Business.UpdateData, BackupData, RestoreData and ClearData hand over nothing: the windows work
//! on the session.
struct MaintenanceRequest {};

}  // namespace LumoBusiness63
