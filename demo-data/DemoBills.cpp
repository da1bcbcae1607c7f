// Sample bills of every bill table family, the deliveries behind C001's credit and the shop
// sales of C001.
#include <cmath>
#include <memory>
#include <set>

#include "DemoGenerator.h"

namespace LumoBusiness63::DemoData {

namespace {

// One colour and length of a goods line; the sum of its size quantities (Total) is what the line
// counts towards its quantity and amount.
struct DetailRow {
    std::string color, length;
    SizeRow sizes;
};

// The amount written for a line is the summed detail quantity times unitPrice; balancePrice is
// stored on the goods row as given and takes no part in any total.
struct BillLine {
    std::string goods;
    double unitPrice = 0, balancePrice = 0;
    std::vector<DetailRow> details;
};

// The brace initialisers below fill these fields in declaration order. An empty customer,
// warehouse or supplier is written as an empty string, not NULL. receiptMode is only written for
// the PuReceipt family.
struct Bill {
    std::string id, date;
    int type = 1;
    bool posted = false;
    std::string customer, warehouse, supplier, receiptMode;
    std::vector<BillLine> lines;
};

// rfind with start position 0 can only match at the beginning, so this is a prefix test on the
// main table name. Repair families get a RepairDays column where other families have Remark.
bool IsRepairFamily(const BillFamily& f) {
    return f.main.rfind("Sc", 0) == 0;
}

// The prepared inserts of one table family.
class FamilyWriter {
  public:
    // Each column list must match, column for column, the argument order of the matching Row call
    // in Write. ReceiptMode is appended last so that Write can pass it as the single trailing
    // extra argument. A pm-detail writer exists only when the family names such a table.
    FamilyWriter(sqlite3* db, const BillFamily& f) : family_(f) {
        std::string mainColumns = f.mainId + ", " + f.dateColumn +
                                  ", Type, Manual_ID, Customer_ID, Warehouse_No, Supply_No, Zone, "
                                  "Quantity, Amount, Posted, PostUser, PostedDate, Operator, "
                                  "CreateDate";
        if (f.main == "PuReceipt") mainColumns += ", ReceiptMode";
        main_ = std::make_unique<TableWriter>(db, f.main, mainColumns);
        goods_ = std::make_unique<TableWriter>(
            db, f.goods,
            f.goodsId + ", " + f.mainId +
                ", Goods_No, Quantity, UnitPrice, BalancePrice, Amount, Grade, Location, "
                "CartonMark, " +
                (IsRepairFamily(f) ? "RepairDays" : "Remark"));
        // The SizeRow passed as the fourth Row argument fills the size columns that {SIZES} stands
        // for.
        detail_ =
            std::make_unique<TableWriter>(db, f.detail, f.goodsId + ", ColorID, Long, {SIZES}");
        if (!f.pmDetail.empty())
            pm_ = std::make_unique<TableWriter>(
                db, f.pmDetail, f.mainId + ", Goods_No, PmCode, CartonQt, PerQuantity");
    }

    // Goods, detail and pm rows are written line by line while the quantities and amounts are
    // summed. The main row comes last because it carries those totals.
    void Write(const Bill& b) {
        int totalQuantity = 0, lineNo = 0;
        double totalAmount = 0;
        for (const BillLine& line : b.lines) {
            // The goods id is the bill id followed by the line number at width 3, so the second
            // line of A01000005 has an id ending in 002.
            const std::string goodsId = b.id + Code("", ++lineNo, 3);
            int quantity = 0;
            for (const DetailRow& d : line.details) {
                quantity += Total(d.sizes);
                detail_->Row(goodsId, d.color, d.length, d.sizes);
            }
            // For G001 at 299 in A01000005 the details hold 3+2+1 and 4 pieces, so the quantity is
            // 10 and the amount is 2990.
            const double amount = quantity * line.unitPrice;
            goods_->Row(goodsId, b.id, line.goods, quantity, line.unitPrice, line.balancePrice,
                        amount, "A", "K" + Code("", 1 + lineNo % 20, 2), nullptr,
                        IsRepairFamily(family_) ? std::optional<int>(30) : std::nullopt);
            // Cartons of 10 pieces are rounded up: 10 pieces make 1 carton, 11 make 2, and 0 make
            // 0.
            if (pm_) pm_->Row(b.id, line.goods, "P1", (quantity + 9) / 10, 10);
            totalQuantity += quantity;
            totalAmount += amount;
        }
        // Only posted bills get a post time, at 18:00 on the bill date, and a post user; unposted
        // bills leave both NULL.
        const auto postedDate =
            b.posted ? std::optional<std::string>(b.date + " 18:00:00") : std::nullopt;
        const auto postUser =
            b.posted ? std::optional<std::string>(Sample::Operator) : std::nullopt;
        // The zone is the two characters after the family prefix, for example 01 for A01000005
        // when the prefix is A. The variadic tail lets one call serve both column lists.
        auto writeMain = [&](const auto&... extra) {
            main_->Row(b.id, b.date, b.type, "SG" + b.id, b.customer, b.warehouse, b.supplier,
                       b.id.substr(family_.prefix.size(), 2), totalQuantity, totalAmount,
                       b.posted ? 1 : 0, postUser, postedDate, Sample::Operator,
                       b.date + " 09:00:00", extra...);
        };
        if (family_.main == "PuReceipt")
            writeMain(b.receiptMode);
        else
            writeMain();
    }

  private:
    // A reference: the BillFamily must outlive the writer.
    const BillFamily& family_;
    std::unique_ptr<TableWriter> main_, goods_, detail_, pm_;
};

// Settlement at six tenths of the retail price, in whole yuan.
double SettlementPrice(double price) {
    // std::round rounds halves away from zero: 299 gives 179.4, written as 179, and 159 gives
    // 95.4, written as 95.
    return std::round(price * 0.6);
}

BillLine Line(const std::string& goods, double price, std::vector<DetailRow> details) {
    return BillLine{goods, price, SettlementPrice(price), std::move(details)};
}

// A customer other than C001, so that C001's credit and sales stay as documented.
const std::string& OtherCustomer(DemoContext& c) {
    // The index is 1 plus Below(size - 1), so index 0 is never chosen as long as Below yields no
    // negative value. This needs at least two customers.
    return c.customers[static_cast<std::size_t>(
        1 + c.random.Below(static_cast<int>(c.customers.size()) - 1))];
}

// The bill date falls within the first 200 demo days, the bill is posted half the time, and type
// and receipt mode are fixed. The loop ends only once goodsLines distinct goods codes have been
// drawn, so c.goods must hold at least that many.
Bill RandomBill(DemoContext& c, const std::string& id, int goodsLines) {
    DemoRandom& r = c.random;
    Bill b{id,
           DemoDate(r.Below(200)),
           1,
           r.Percent(50),
           OtherCustomer(c),
           r.Pick(c.warehouses),
           r.Pick(c.suppliers),
           "大货",
           {}};
    std::set<std::string> used;
    while (static_cast<int>(b.lines.size()) < goodsLines) {
        const GoodsInfo& g =
            c.goods[static_cast<std::size_t>(r.Below(static_cast<int>(c.goods.size())))];
        // A repeated draw is discarded, so each goods code appears at most once per bill.
        if (!used.insert(g.code).second) continue;
        BillLine line{g.code, g.price, SettlementPrice(g.price), {}};
        for (const auto& color : g.colors) {
            // The first colour is always kept; each later colour is kept with a 50% chance, so a
            // goods item with colours yields at least one detail row.
            if (!line.details.empty() && r.Percent(50)) continue;
            line.details.push_back({color, r.Pick(g.longs), c.RandomSizes(g, 1, 5)});
        }
        b.lines.push_back(std::move(line));
    }
    return b;
}

// Fixed bills keyed by main table name. Their numbers start at 000005 in series 01, above the
// random bills 000001..000004 that WriteBills writes when billsPerFamily is 4, as in both scales.
std::vector<Bill> SpecialBills(const std::string& family) {
    if (family == "Orders")
        return {
            {"A01000005",
             "2024-02-10",
             1,
             true,
             "C001",
             "W01",
             "S01",
             "",
             {Line("G001", 299,
                   {{"01", "0", Sizes({{1, 3}, {2, 2}, {3, 1}})}, {"02", "0", Sizes({{2, 4}})}}),
              Line("G003", 399, {{"04", "0", Sizes({{3, 2}, {4, 2}})}}),
              Line("G005", 159, {{"03", "0", Sizes({{1, 5}})}})}},
            {"A01000006",
             "2024-02-11",
             1,
             false,
             "C002",
             "W01",
             "S01",
             "",
             {Line("G002", 129, {{"01", "0", Sizes({{2, 2}})}})}},
            {"A01000007",
             "2024-02-12",
             1,
             false,
             "C003",
             "W02",
             "S02",
             "",
             {Line("G004", 459, {{"03", "0", Sizes({{3, 1}})}})}},
            {"A02000001",
             "2024-02-12",
             1,
             true,
             "C002",
             "W02",
             "S02",
             "",
             {Line("G001", 299, {{"01", "0", Sizes({{1, 1}})}})}},
        };
    // D01000005 comes to 6000 + 4000 = 10000 and D01000006 (type 2) to 1935 + 410 = 2345.
    // D01000007 is posted, D01000008 is dated before the settlement, and D01000009 has type 3;
    // together these match Sample::CustomerOpenDeliveries of 12345.
    if (family == "Delivery")  // C001: 10000 + 2345 open after the settlement of 2024-01-31
        return {
            {"D01000005",
             "2024-02-05",
             1,
             false,
             "C001",
             "W01",
             "",
             "",
             {Line("G001", 300, {{"01", "0", Sizes({{1, 5}, {2, 5}, {3, 5}, {4, 5}})}}),
              Line("G003", 400, {{"04", "0", Sizes({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}})}})}},
            {"D01000006",
             "2024-02-12",
             2,
             false,
             "C001",
             "W01",
             "",
             "",
             {Line("G002", 129, {{"01", "0", Sizes({{1, 5}, {2, 5}, {3, 5}})}}),
              Line("G006", 205, {{"01", "0", Sizes({{1, 2}})}})}},
            {"D01000007",
             "2024-02-15",
             1,
             true,
             "C001",
             "W01",
             "",
             "",
             {Line("G001", 300, {{"02", "0", Sizes({{1, 7}})}})}},
            {"D01000008",
             "2024-01-20",
             1,
             false,
             "C001",
             "W01",
             "",
             "",
             {Line("G001", 300, {{"02", "0", Sizes({{2, 3}})}})}},
            {"D01000009",
             "2024-02-18",
             3,
             false,
             "C001",
             "W01",
             "",
             "",
             {Line("G001", 300, {{"03", "0", Sizes({{3, 3}})}})}},
        };
    // Receipts name a supplier and no customer; each bill sets its own receipt mode.
    if (family == "PuReceipt")
        return {
            {"P01000005",
             "2024-02-09",
             1,
             true,
             "",
             "W01",
             "S01",
             "整箱返修",
             {Line("G003", 200, {{"05", "2", Sizes({{4, 3}})}})}},
            {"P01000006",
             "2024-02-19",
             1,
             false,
             "",
             "W01",
             "S01",
             "大货",
             {Line("G002", 60, {{"02", "0", Sizes({{2, 1}})}})}},
        };
    // With price 0 every amount is 0. The labels L0032 (F01000005) and L0034 and L0035 (F01000006)
    // name these bills in their FBackID.
    if (family == "ScBackFactory")  // the repair period of labels L0032 and L0034
        return {
            {"F01000005",
             "2024-01-21",
             1,
             true,
             "",
             "W01",
             "S01",
             "",
             {Line("G001", 0, {{"02", "0", Sizes({{1, 1}})}})}},
            {"F01000006",
             "2024-02-20",
             1,
             true,
             "",
             "W01",
             "S01",
             "",
             {Line("G001", 0, {{"01", "0", Sizes({{3, 1}})}})}},
        };
    // A shop sales bill of C001 with two colours of G001, 6 pieces in all.
    if (family == "Check")
        return {{"K01000005",
                 "2024-02-20",
                 1,
                 true,
                 "C001",
                 "",
                 "",
                 "",
                 {Line("G001", 299,
                       {{"01", "0", Sizes({{1, 2}, {2, 1}})}, {"02", "0", Sizes({{2, 3}})}})}}};
    if (family == "CheckL")
        return {{"L01000005",
                 "2024-02-21",
                 1,
                 true,
                 "C001",
                 "",
                 "",
                 "",
                 {Line("G001", 299, {{"01", "0", Sizes({{1, 1}, {3, 2}})}})}}};
    // Any other family gets no fixed bills.
    return {};
}

// 999 goods lines of five colours each, for timing a counteract of the largest bill.
Bill BigOrder(DemoContext& c) {
    // Only goods with exactly five colours are taken. Once 999 lines exist the loop keeps scanning
    // but adds nothing, and with fewer qualifying goods the order has fewer lines. Every detail
    // uses the first length of its goods item.
    Bill b{"A99000001", "2024-03-01", 1, true, "C002", "W01", "S01", "", {}};
    for (const GoodsInfo& g : c.goods) {
        if (g.colors.size() != 5 || b.lines.size() == 999) continue;
        BillLine line{g.code, g.price, SettlementPrice(g.price), {}};
        for (const auto& color : g.colors)
            line.details.push_back({color, g.longs.front(), c.RandomSizes(g, 1, 3)});
        b.lines.push_back(std::move(line));
    }
    return b;
}

}  // namespace

void WriteBills(DemoContext& c) {
    // One writer per family. Within a family the bills are written in this order: random bills,
    // fixed bills, then the family's extras.
    for (const BillFamily& f : BillFamilies()) {
        FamilyWriter writer(c.db, f);
        for (int n = 1; n <= c.counts.billsPerFamily; ++n)
            writer.Write(RandomBill(c, f.prefix + "01" + Code("", n, 6), c.random.Between(2, 3)));
        for (const Bill& b : SpecialBills(f.main)) writer.Write(b);
        if (f.main == "Orders" && c.counts.bigOrder) writer.Write(BigOrder(c));
        if (f.main == "Delivery")
            for (int n = 1; n <= c.counts.deliveries; ++n)
                writer.Write(RandomBill(c, "D02" + Code("", n, 6), 5));
        if (f.main == "Check" || f.main == "CheckL")
            for (int n = 1; n <= c.counts.shopSales; ++n)
                writer.Write(RandomBill(c, f.prefix + "02" + Code("", n, 6), 3));
    }
}

}  // namespace LumoBusiness63::DemoData
