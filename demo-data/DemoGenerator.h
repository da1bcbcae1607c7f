#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "DemoDatabase.h"
#include "DemoRandom.h"
#include "DemoWriter.h"

namespace LumoBusiness63::DemoData {

//! How much is generated beyond the fixed sample rows.
struct ScaleCounts {
    int goods;               //!< generated goods beside the samples G001..G010
    int warehouses;          //!< W01..Wnn
    int suppliers;           //!< S01..Snn
    int customers;           //!< C001..Cnnn (shops and distributors)
    int boxes;               //!< generated boxes beside the samples
    int labels;              //!< generated goods labels beside the samples
    int billsPerFamily;      //!< generic bills of every bill table family
    int deliveries;          //!< further deliveries
    int shopSales;           //!< further shop sales bills (Check and CheckL)
    int warehousesPerGoods;  //!< warehouses holding stock of one generated goods item
    int goodsPerShop;        //!< goods items in the stock of one shop
    bool bigOrder;           //!< the order A99000001 with 999 goods lines of 5 colours
};

struct SizeInfo {
    std::string size;
    int position;  //!< k of column Sk
};

struct GoodsInfo {
    std::string code, brand, sizeClass;
    std::vector<std::string> colors, longs;
    double price = 0;
};

//! Everything the generation steps share.
struct DemoContext {
    DemoContext(sqlite3* database, ScaleCounts scaleCounts) : db(database), counts(scaleCounts) {}

    sqlite3* db;
    ScaleCounts counts;
    DemoRandom random{20240301};
    std::map<std::string, std::vector<SizeInfo>> sizeClasses;
    std::vector<GoodsInfo> goods;  //!< samples first, then the generated goods
    std::vector<std::string> warehouses, suppliers, customers;

    const GoodsInfo& Goods(const std::string& code) const;
    const std::vector<SizeInfo>& Sizes(const GoodsInfo& goods) const;
    //! Position k of a size of the goods item (0 when it has no such size).
    int PositionOf(const GoodsInfo& goods, const std::string& size) const;
    //! Random quantities for the goods item's sizes (low..high each), NULL elsewhere.
    SizeRow RandomSizes(const GoodsInfo& goods, int low, int high);
};

//! Fixed-width text of a number: Code("B", 7, 5) is "B07"... "B00005" for width 5.
std::string Code(const std::string& prefix, long long number, int width);
//! "2024-MM-DD" for day d counted from 2024-01-01 (0 = 1 January).
std::string DemoDate(int day);
//! A size row with the given quantities at positions k (1-based), NULL elsewhere.
SizeRow Sizes(std::initializer_list<std::pair<int, int>> positions);
//! Sum of the quantities of a size row.
int Total(const SizeRow& sizes);

void WriteDictionaries(DemoContext& context);
void WritePartnersAndRights(DemoContext& context);
void WriteGoods(DemoContext& context);
void WriteBoxes(DemoContext& context);
void WriteLabels(DemoContext& context);
void WriteBills(DemoContext& context);
void WriteStockAndCredit(DemoContext& context);
void WriteMaintenance(DemoContext& context);

}  // namespace LumoBusiness63::DemoData
