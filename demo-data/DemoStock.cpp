// Warehouse and shop stock, stock history, costs and customer credit.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "DemoGenerator.h"

namespace LumoBusiness63::DemoData {

namespace {

// Writes one head row and its detail rows per record, into either the warehouse tables or the shop
// tables.
class StockWriter {
  public:
    // The owner column name goes into the head column list, so one class serves both Stock
    // (Warehouse_No) and CStock (Customer_ID).
    StockWriter(sqlite3* db, const char* table, const char* owner, const char* detailTable,
                const char* codePrefix)
        : prefix_(codePrefix),
          head_(db, table, std::string("StockCode, ") + owner + ", Goods_No, Quantity, UpdateDate"),
          detail_(db, detailTable, "StockCode, ColorID, Long, {SIZES}") {}

    //! One stock record with a detail row per colour and length given.
    void Write(const std::string& owner, const std::string& goods,
               const std::vector<std::tuple<std::string, std::string, SizeRow>>& rows) {
        // Pre-incrementing makes the first record's serial 1; each writer counts on its own, and
        // the prefix keeps the two families' codes apart.
        const std::string code = Code(prefix_, ++serial_, 8);
        int quantity = 0;
        // The detail rows are written first because the head row needs their summed quantity.
        for (const auto& [color, length, sizes] : rows) {
            detail_.Row(code, color, length, sizes);
            quantity += Total(sizes);
        }
        head_.Row(code, owner, goods, quantity, DemoDate(59));
    }

  private:
    std::string prefix_;
    TableWriter head_, detail_;
    long long serial_ = 0;
};

// Yields one row per colour and length pair, so 2 colours and 3 lengths give 6 rows with
// independently drawn sizes. An empty list gives no rows, which leaves a head quantity of 0.
std::vector<std::tuple<std::string, std::string, SizeRow>> AllColorsAndLongs(DemoContext& c,
                                                                             const GoodsInfo& g) {
    std::vector<std::tuple<std::string, std::string, SizeRow>> rows;
    for (const auto& color : g.colors)
        for (const auto& length : g.longs)
            rows.emplace_back(color, length, c.RandomSizes(g, 0, 20));
    return rows;
}

void WriteWarehouseStock(DemoContext& c) {
    StockWriter stock(c.db, "Stock", "Warehouse_No", "StockDetail", "ST");
    const int warehouses = static_cast<int>(c.warehouses.size());
    for (std::size_t i = 0; i < c.goods.size(); ++i) {
        const GoodsInfo& g = c.goods[i];
        // G001 lies in every warehouse; the others in a run of neighbouring warehouses.
        const int count = i == 0 ? warehouses : std::min(warehouses, c.counts.warehousesPerGoods);
        const int first = i == 0 ? 0 : c.random.Below(warehouses);
        for (int k = 0; k < count; ++k)
            stock.Write(c.warehouses[static_cast<std::size_t>((first + k) % warehouses)], g.code,
                        AllColorsAndLongs(c, g));
    }
}

void WriteShopStock(DemoContext& c) {
    StockWriter stock(c.db, "CStock", "Customer_ID", "CStockDetail", "CS");
    // C001's stock of G001: colour 01 (also sold) and 03 (never sold).
    stock.Write(Sample::Customer, Sample::Goods,
                {{"01", "0", Sizes({{1, 4}, {2, 2}})}, {"03", "0", Sizes({{2, 1}, {4, 3}})}});
    // Each customer from index 1 on gets goodsPerShop records of randomly drawn goods, using only
    // the first colour and first length. A goods item drawn twice gets two separate records.
    for (std::size_t i = 1; i < c.customers.size(); ++i)
        for (int k = 0; k < c.counts.goodsPerShop; ++k) {
            const GoodsInfo& g =
                c.goods[static_cast<std::size_t>(c.random.Below(static_cast<int>(c.goods.size())))];
            stock.Write(c.customers[i], g.code,
                        {{g.colors.front(), g.longs.front(), c.RandomSizes(g, 0, 6)}});
        }
}

// Reads goods 0..9, so it needs at least ten goods. A price of 200 gives cost 90, company cost 100
// and a price batch of 180.
void WriteHistoryAndCost(DemoContext& c) {
    TableWriter history(c.db, "HStock", "HisDate, Warehouse_No, Goods_No, Quantity");
    TableWriter shopHistory(c.db, "HCStock", "HisDate, Customer_ID, Goods_No, Quantity");
    TableWriter cost(c.db, "Cost", "Goods_No, CostDate, CostPrice");
    TableWriter companyCost(c.db, "CompanyCost", "Goods_No, Zone, CostPrice");
    // TableWriter brackets the table name, which lets names containing '#' work.
    TableWriter priceBatch(c.db, "PB#1", "Goods_No, Price");
    TableWriter oldStock(c.db, "HStock#202312", "Warehouse_No, Goods_No, Quantity");
    for (std::size_t i = 0; i < 10; ++i) {
        const GoodsInfo& g = c.goods[i];
        history.Row("2023-12-31", Sample::Warehouse, g.code, c.random.Between(10, 99));
        shopHistory.Row("2023-12-31", Sample::Customer, g.code, c.random.Between(1, 9));
        cost.Row(g.code, "2024-01-01", std::round(g.price * 0.45));
        companyCost.Row(g.code, Sample::Zone, std::round(g.price * 0.5));
        priceBatch.Row(g.code, std::round(g.price * 0.9));
        oldStock.Row(Sample::Warehouse, g.code, c.random.Between(10, 99));
    }
}

void WriteCredit(DemoContext& c) {
    TableWriter audit(c.db, "CreditAudit", "Customer_ID, Balance, CreditLimit, AuditDate");
    TableWriter receivable(c.db, "HReceivable", "Customer_ID, SaveDate, Amount, Balance, Operator");
    audit.Row(Sample::Customer, Sample::CustomerBalance, 100000.0, "2024-01-31");
    receivable.Row(Sample::Customer, "2023-12-31", 20000.0, 42000.0, Sample::Operator);
    // The last receivable balance equals the audit balance, and the same holds for every random
    // customer below.
    receivable.Row(Sample::Customer, "2024-01-31", 8000.0, Sample::CustomerBalance,
                   Sample::Operator);
    // C002 has neither, so its balance counts as 0.
    for (std::size_t i = 2; i < c.customers.size(); ++i) {
        const double balance = 1000.0 * c.random.Between(5, 80);
        audit.Row(c.customers[i], balance, 100000.0, "2024-01-31");
        // A separate statement fixes the order of the two random draws, because the order in which
        // function arguments are evaluated is unspecified.
        const double amount = 1000.0 * c.random.Between(1, 9);  // drawn first, as it always was
        receivable.Row(c.customers[i], DemoDate(c.random.Below(60)), amount, balance,
                       Sample::Operator);
    }
}

}  // namespace

// All four steps draw from the same c.random, so changing their order changes every generated
// value.
void WriteStockAndCredit(DemoContext& c) {
    WriteWarehouseStock(c);
    WriteShopStock(c);
    WriteHistoryAndCost(c);
    WriteCredit(c);
}

}  // namespace LumoBusiness63::DemoData
