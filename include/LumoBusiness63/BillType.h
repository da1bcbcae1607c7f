#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace LumoBusiness63 {

//! The kinds of business document. Values cross the host boundary as plain integers; a value
//! outside the list is never rejected, it simply has no tables.
enum class BillType : std::int32_t {
    Order = 10,
    Apply = 20,
    PURCHASE = 30,
    Sorting = 40,
    Arrival = 50,
    ApplyOut = 60,
    Renotice = 70,
    ShopReceive = 80,
    ShopLoadIn = 90,
    ShopCheck = 100,
    ShopReturn = 110,
    ShopApplyOut = 115,
    ShopLoadOut = 120,
    ShopBalance = 130,
    ShopPdStock = 140,
    WareReceive = 150,
    WareLoadIn = 160,
    WareShouReturn = 170,
    WareCarton = 180,
    WareOut = 190,
    WareLoadOut = 200,
    WareLoadOutCarton = 210,
    WareReturn = 220,
    WareBalance = 230,
    WarePdStock = 240,
    ShopCheckL = 250,
    ScBackFactory = 260,
    ScBackStore = 270,
    ScReturnCust = 280,
    ScReturnStore = 290,
    ScRushAcctCust = 300,
    ScRushAcctStore = 310,
    ShopMove = 320,
    WarePuRenotice = 330,
    OrderCancel = 340,
    PurchaseCancel = 350,
    ProcSize = 400,
};

//! The published name of a member ("PURCHASE", "WareShouReturn", ...); "" outside the list.
std::string BillTypeName(BillType type);

//! The table family of a bill type and which operations accept it.
struct BillTables {
    std::string MainTable;
    std::string GoodsTable;
    std::string DetailTable;
    std::string PmDetailTable;  //!< "" when the type has none
    std::string MainIDName;
    std::string GoodsIDName;
    bool counteractAccepted = false;
    bool importAccepted = false;
};

//! The tables of a bill type; nothing for OrderCancel, PurchaseCancel and values outside the list.
std::optional<BillTables> LookupBillTables(BillType type);

}  // namespace LumoBusiness63
