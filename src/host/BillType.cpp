/*
 * Maps each BillType to its text name, the names of its bill tables and key fields, and three
 * flags, from one constant table searched in order. BillTypeName gives the name, or an empty
 * string for a type not in the table. LookupBillTables gives the table set, or nothing when the
 * type is missing or its row says it has no tables. Several types share one set of tables, such as
 * WareReceive, WareLoadIn and WareShouReturn.
 */
#include "LumoBusiness63/BillType.h"

#include <array>

namespace LumoBusiness63 {

namespace {

// One row of the table; the text fields point at string literals, so the pointers stay valid for
// the whole program.
struct Entry {
    BillType type;
    const char* name;
    // Table names for the bill's head, goods lines, detail rows and pm detail; some rows leave
    // them empty.
    const char* main;
    const char* goods;
    const char* detail;
    const char* pmDetail;
    // Field names of the head key and the goods-line key, copied into BillTables.
    const char* mainId;
    const char* goodsId;
    // Handed through to BillTables unchanged; the Sc rows set counteract but not import, and
    // ShopApplyOut does the reverse.
    bool counteract;
    bool import;
    // Gate for LookupBillTables: only OrderCancel and PurchaseCancel clear it, while ShopApplyOut
    // and ProcSize set it with only key names filled.
    bool hasTables;
};

// Short names so each row's three flags read as a column of Y and N.
constexpr bool Y = true, N = false;

// One row per member, in the order of the enumeration.
constexpr std::array<Entry, 37> Mapping{{
    {BillType::Order, "Order", "Orders", "OrderGoods", "OrderDetail", "OrderPmDetail", "OrderID",
     "OrderGoodsID", Y, Y, Y},
    {BillType::Apply, "Apply", "Apply", "ApplyGoods", "ApplyDetail", "ApplyPmDetail", "ApplyID",
     "ApplyGoodsID", Y, Y, Y},
    {BillType::PURCHASE, "PURCHASE", "Purchase", "PurchaseGoods", "PurchaseDetail",
     "PurchasePmDetail", "Purchase_ID", "PurchaseGoodsID", Y, Y, Y},
    {BillType::Sorting, "Sorting", "Sorting", "SortingGoods", "SortingDetail", "SortingPmDetail",
     "SortingID", "SortingGoodsID", Y, Y, Y},
    {BillType::Arrival, "Arrival", "Arrival", "ArrivalGoods", "ArrivalDetail", "ArrivalPmDetail",
     "ArrivalID", "ArrivalGoodsID", Y, Y, Y},
    {BillType::ApplyOut, "ApplyOut", "ApplyOut", "ApplyOutGoods", "ApplyOutDetail",
     "ApplyOutPmDetail", "ApplyOutID", "ApplyOutGoodsID", Y, Y, Y},
    {BillType::Renotice, "Renotice", "Renotice", "RenoticeGoods", "RenoticeDetail", "",
     "RenoticeID", "RenoticeGoodsID", Y, Y, Y},
    {BillType::ShopReceive, "ShopReceive", "ShopTin", "ShopTinGoods", "ShopTinDetail", "",
     "ShopTinID", "ShopTinGoodsID", Y, Y, Y},
    {BillType::ShopLoadIn, "ShopLoadIn", "ShopTin", "ShopTinGoods", "ShopTinDetail", "",
     "ShopTinID", "ShopTinGoodsID", Y, Y, Y},
    {BillType::ShopCheck, "ShopCheck", "Check", "CheckGoods", "CheckDetail", "", "CheckID",
     "CheckGoodsID", Y, Y, Y},
    {BillType::ShopReturn, "ShopReturn", "DealeReturn", "DealeReturnGoods", "DealeReturnDetail", "",
     "DealeReturnID", "DealeReturnGoodsID", Y, Y, Y},
    {BillType::ShopApplyOut, "ShopApplyOut", "", "", "", "", "ShopApplyoutID",
     "ShopApplyoutGoodsID", N, Y, Y},
    {BillType::ShopLoadOut, "ShopLoadOut", "ShopTOut", "ShopTOutGoods", "ShopTOutDetail", "",
     "ShopTOutID", "ShopTOutGoodsID", Y, Y, Y},
    {BillType::ShopBalance, "ShopBalance", "Balance", "BalanceGoods", "BalanceDetail",
     "BalancePmDetail", "BalanceID", "BalanceGoodsID", Y, Y, Y},
    {BillType::ShopPdStock, "ShopPdStock", "PdStock", "PdStockGoods", "PdStockDetail",
     "PdStockPmDetail", "PdStockID", "PdStockGoodsID", Y, Y, Y},
    {BillType::WareReceive, "WareReceive", "PuReceipt", "PuReceiptGoods", "PuReceiptDetail",
     "PuReceiptPmDetail", "PuReceiptID", "PuReceiptGoodsID", Y, Y, Y},
    {BillType::WareLoadIn, "WareLoadIn", "PuReceipt", "PuReceiptGoods", "PuReceiptDetail",
     "PuReceiptPmDetail", "PuReceiptID", "PuReceiptGoodsID", Y, Y, Y},
    {BillType::WareShouReturn, "WareShouReturn", "PuReceipt", "PuReceiptGoods", "PuReceiptDetail",
     "PuReceiptPmDetail", "PuReceiptID", "PuReceiptGoodsID", Y, Y, Y},
    {BillType::WareCarton, "WareCarton", "Carton", "CartonGoods", "CartonDetail", "CartonPmDetail",
     "CartonID", "CartonGoodsID", Y, Y, Y},
    {BillType::WareOut, "WareOut", "Delivery", "DeliveryGoods", "DeliveryDetail",
     "DeliveryPmDetail", "DeliveryID", "DeliveryGoodsID", Y, Y, Y},
    {BillType::WareLoadOut, "WareLoadOut", "Delivery", "DeliveryGoods", "DeliveryDetail",
     "DeliveryPmDetail", "DeliveryID", "DeliveryGoodsID", Y, Y, Y},
    {BillType::WareLoadOutCarton, "WareLoadOutCarton", "WareLoadOutCarton",
     "WareLoadOutCartonGoods", "WareLoadOutCartonDetail", "", "WareLoadOutCartonID",
     "WareLoadOutCartonGoodsID", Y, Y, Y},
    {BillType::WareReturn, "WareReturn", "PuReturn", "PuReturnGoods", "PuReturnDetail",
     "PuReturnPmDetail", "PuReturnID", "PuReturnGoodsID", Y, Y, Y},
    {BillType::WareBalance, "WareBalance", "Balance", "BalanceGoods", "BalanceDetail",
     "BalancePmDetail", "BalanceID", "BalanceGoodsID", Y, Y, Y},
    {BillType::WarePdStock, "WarePdStock", "PdStock", "PdStockGoods", "PdStockDetail",
     "PdStockPmDetail", "PdStockID", "PdStockGoodsID", Y, Y, Y},
    {BillType::ShopCheckL, "ShopCheckL", "CheckL", "CheckLGoods", "CheckLDetail", "", "CheckID",
     "CheckGoodsID", Y, Y, Y},
    {BillType::ScBackFactory, "ScBackFactory", "ScBackFactory", "ScBackFactoryGoods",
     "ScBackFactoryDetail", "", "BackID", "BackGoodsID", Y, N, Y},
    {BillType::ScBackStore, "ScBackStore", "ScBackStore", "ScBackStoreGoods", "ScBackStoreDetail",
     "", "BackID", "BackGoodsID", Y, N, Y},
    {BillType::ScReturnCust, "ScReturnCust", "ScReturnCust", "ScReturnCustGoods",
     "ScReturnCustDetail", "", "ReturnID", "ReturnGoodsID", Y, N, Y},
    {BillType::ScReturnStore, "ScReturnStore", "ScReturnStore", "ScReturnStoreGoods",
     "ScReturnStoreDetail", "", "ReturnID", "ReturnGoodsID", Y, N, Y},
    {BillType::ScRushAcctCust, "ScRushAcctCust", "ScRushAcctCust", "ScRushAcctCustGoods",
     "ScRushAcctCustDetail", "", "RushID", "RushGoodsID", Y, N, Y},
    {BillType::ScRushAcctStore, "ScRushAcctStore", "ScRushAcctStore", "ScRushAcctStoreGoods",
     "ScRushAcctStoreDetail", "", "RushID", "RushGoodsID", Y, N, Y},
    {BillType::ShopMove, "ShopMove", "ShopMove", "ShopMoveGoods", "ShopMoveDetail", "",
     "ShopMoveID", "ShopMoveGoodsID", Y, Y, Y},
    {BillType::WarePuRenotice, "WarePuRenotice", "PuRenotice", "PuRenoticeGoods",
     "PuRenoticeDetail", "", "PuRenoticeID", "PuRenoticeGoodsID", Y, Y, Y},
    {BillType::OrderCancel, "OrderCancel", "", "", "", "", "", "", N, N, N},
    {BillType::PurchaseCancel, "PurchaseCancel", "", "", "", "", "", "", N, N, N},
    {BillType::ProcSize, "ProcSize", "", "", "", "", "ProcSize_ID", "ProcSize_ID", N, N, Y},
}};

// Linear scan of the 37 rows that returns the first match, as a pointer into the constant table
// that stays valid for the program's life; nullptr when no row has the type.
const Entry* Find(BillType type) {
    for (const Entry& e : Mapping)
        if (e.type == type) return &e;
    return nullptr;
}

}  // namespace

// An unmatched type yields an empty name rather than an error.
std::string BillTypeName(BillType type) {
    const Entry* e = Find(type);
    return e ? e->name : "";
}

// Returns nothing both for a type with no row and for a row with hasTables false, so callers
// cannot tell the two apart; a row with empty table names, such as ShopApplyOut, still returns a
// value.
std::optional<BillTables> LookupBillTables(BillType type) {
    const Entry* e = Find(type);
    if (!e || !e->hasTables) return std::nullopt;
    // Fields go in the order main, goods, detail, pm detail, the two keys, then counteract and
    // import.
    return BillTables{e->main,   e->goods,   e->detail,     e->pmDetail,
                      e->mainId, e->goodsId, e->counteract, e->import};
}

}  // namespace LumoBusiness63
