// Boxes and goods labels in every state that the box and label tests tell apart.
#include <algorithm>

#include "DemoGenerator.h"

namespace LumoBusiness63::DemoData {

namespace {

// Each pair is a 1-based size column position and its quantity; positions must stay within the
// SizeRow.
struct BoxLine {
    const char* goods;
    const char* color;
    const char* length;
    std::vector<std::pair<int, int>> sizes;  // position, quantity
};

// status and flag are written unchanged to BoxStatus and Flag. An empty customer means the box is
// written without one.
struct SampleBox {
    const char* box;
    int status;
    int flag;
    const char* supplier;
    const char* warehouse;
    const char* customer;
    std::vector<BoxLine> lines;
};

// docs/demo-database.md lists what each one is for.
const std::vector<SampleBox> SampleBoxes = {
    {"B0001",
     11,
     0,
     "S01",
     "W01",
     "C001",
     {{"G001", "01", "0", {{1, 2}, {2, 3}, {3, 1}}},
      {"G001", "02", "0", {{2, 4}}},
      {"G003", "04", "0", {{3, 2}, {5, 2}}}}},
    {"B0002",
     11,
     0,
     "S01",
     "W01",
     "C001",
     {{"G001", "01", "0", {{1, 1}}}, {"G001", "01", "0", {{2, 2}}}}},
    {"B0003", 11, 0, "S01", "W01", "C001", {}},
    {"B0004", 12, 0, "S01", "W01", "", {{"G002", "01", "0", {{3, 2}}}}},
    {"B0005", 11, 0, "S02", "W02", "C002", {{"G004", "03", "0", {{2, 1}, {3, 1}}}}},
    {"B0006", 11, 1, "S01", "W01", "C001", {{"G001", "02", "1", {{1, 1}}}}},
    {"B0010", 0, 0, "S01", "W01", "", {{"G001", "03", "0", {{1, 2}}}}},
    {"B0011", 0, 0, "S01", "W01", "", {{"G002", "02", "0", {{2, 2}}}}},
    {"B0022", 22, 0, "S01", "W01", "", {{"G010", "06", "0", {{2, 2}}}}},
    {"B0024", 24, 0, "S01", "W01", "", {{"G001", "01", "1", {{2, 1}}}}},
    {"B0030", 3, 0, "S01", "W01", "", {{"G008", "01", "0", {{4, 1}, {5, 1}}}}},
    {"B0031", 31, 0, "S01", "W01", "", {{"G003", "05", "2", {{4, 3}}}}},
    {"B0032", 31, 0, "S01", "W01", "", {{"G002", "08", "0", {{1, 1}, {2, 1}}}}},
    {"B0033", 33, 0, "S01", "W01", "", {{"G004", "09", "0", {{3, 1}}}}},
    {"B0034", 32, 0, "S01", "W01", "", {{"G005", "15", "0", {{2, 2}}}}},
    {"B0035", 31, 0, "S02", "W01", "", {{"G004", "08", "0", {{1, 1}}}}},
    {"B0040", 11, 0, "S01", "W01", "C001", {{"G999", "01", "0", {{1, 1}}}}},
    {"B0041", 11, 0, "S01", "W01", "C001", {{"G001", "99", "0", {{1, 1}}}}},
    {"B0042", 11, 0, "S01", "W01", "C001", {{"G001", "01", "9", {{1, 1}}}}},
    {"B'01", 11, 0, "S01", "W01", "C001", {{"G001", "01", "0", {{1, 1}}}}},
};

// receipt goes to PureceiptID and backBill to FBackID; empty strings are written as given.
struct SampleLabel {
    const char* label;
    const char* goods;
    const char* color;
    const char* length;
    const char* size;
    int status;
    int flag;
    const char* box;
    const char* receipt;
    const char* customer;
    const char* supplier;
    const char* backBill;
};

// Every label has quantity 1. L0011 names the receipt P01000006 and L0001 the order A01000005, as
// in GoodsLabelBill. L0032, L0034 and L0035 name the repair bills written by WriteBills.
const std::vector<SampleLabel> SampleLabels = {
    {"L0001", "G001", "01", "0", "M", 11, 0, "", "A01000005", "C001", "S01", ""},
    {"L0002", "G001", "01", "0", "M", 11, 0, "", "", "C001", "S01", ""},
    {"L0003", "G001", "02", "0", "L", 12, 0, "B0001", "", "C001", "S01", ""},
    {"L0010", "G002", "01", "0", "M", 0, 0, "", "", "", "S01", ""},
    {"L0011", "G002", "02", "0", "S", 0, 0, "", "P01000006", "", "S01", ""},
    {"L0012", "G002", "08", "0", "L", 0, 0, "", "P01000007", "", "S01", ""},
    {"L0021", "G004", "03", "0", "M", 21, 0, "", "", "C001", "S01", ""},
    {"L0022", "G004", "08", "0", "L", 21, 0, "", "", "C002", "S01", ""},
    {"L0025", "G003", "04", "0", "30", 25, 0, "", "", "", "S01", ""},
    {"L0026", "G001", "03", "0", "XL", 26, 0, "", "", "", "S01", ""},
    {"L0031", "G001", "01", "1", "L", 31, 0, "", "", "C001", "S01", ""},
    {"L0032", "G001", "02", "0", "M", 32, 0, "", "", "C001", "S01", "F01000005"},
    {"L0033", "G001", "03", "0", "M", 33, 0, "", "", "C002", "S01", ""},
    {"L0034", "G001", "01", "0", "XL", 32, 0, "", "", "C001", "S01", "F01000006"},
    {"L0035", "G001", "02", "1", "M", 32, 0, "", "", "C001", "S02", "F01000006"},
    {"L0041", "G005", "03", "0", "110", 41, 0, "", "", "", "S01", ""},
    {"L0042", "G005", "09", "0", "120", 42, 0, "", "", "", "S01", ""},
    {"L0043", "G006", "01", "0", "F", 43, 0, "", "", "", "S01", ""},
    {"L0050", "G001", "01", "0", "F", 11, 0, "", "", "C001", "S01", ""},
    {"L0051", "G001", "99", "0", "M", 11, 0, "", "", "C001", "S01", ""},
    {"L0099", "G001", "01", "0", "M", 11, 1, "", "", "C001", "S01", ""},
    {"L'01", "G001", "02", "0", "M", 11, 0, "", "", "C001", "S01", ""},
};

// Repeated entries weight a uniform pick: 11 is 5 of the 16 entries and 12 is 2 of them.
const std::vector<int> BoxStatuses = {11, 11, 11, 11, 11, 12, 12, 0, 0, 31, 31, 22, 24, 32, 33, 3};
// As above, 11 is 4 of the 16 entries here.
const std::vector<int> LabelStatuses = {11, 11, 11, 11, 12, 0,  0,  21,
                                        25, 26, 31, 32, 33, 41, 42, 43};

// Generated goods when there are any, else every goods item.
const GoodsInfo& SomeGoods(DemoContext& c) {
    // With more than 10 goods the first 10 (the samples) are skipped. For 50 goods the index is 10
    // + Below(40), that is 10..49.
    const int samples = 10;
    const int count = static_cast<int>(c.goods.size());
    if (count <= samples) return c.goods[static_cast<std::size_t>(c.random.Below(count))];
    return c.goods[static_cast<std::size_t>(samples + c.random.Below(count - samples))];
}

}  // namespace

void WriteBoxes(DemoContext& c) {
    // Column lists match the argument order of the Row calls below.
    TableWriter boxes(c.db, "Boxes",
                      "BoxNo, BoxStatus, Flag, Supply_No, Warehouse_No, Customer_ID, Quantity, "
                      "PackDate, Operator, Remark");
    TableWriter lines(c.db, "BoxDetail", "BoxNo, SerialNo, Goods_No, ColorID, Long, {SIZES}");
    // A box's Quantity is the total over all its lines. B0003 has no lines, so it gets one Boxes
    // row with quantity 0 and no BoxDetail rows. Serial numbers restart at 1 for each box.
    for (const SampleBox& b : SampleBoxes) {
        int serial = 0, total = 0;
        for (const BoxLine& line : b.lines) {
            SizeRow sizes{};
            // Position 2 with quantity 3 sets element 1 of the row to 3.
            for (auto [position, quantity] : line.sizes)
                sizes[static_cast<std::size_t>(position - 1)] = quantity;
            total += Total(sizes);
            lines.Row(b.box, ++serial, line.goods, line.color, line.length, sizes);
        }
        boxes.Row(b.box, b.status, b.flag, b.supplier, b.warehouse, b.customer, total, DemoDate(30),
                  Sample::Operator, nullptr);
    }
    DemoRandom& r = c.random;
    for (int i = 1; i <= c.counts.boxes; ++i) {
        const std::string box = Code("BX", i, 7);
        const int status = r.Pick(BoxStatuses);
        // Only statuses 10..19 count as in stock, and only those boxes may get a customer.
        const bool inStock = status / 10 == 1;
        int total = 0;
        const int lineCount = r.Between(1, 3);
        for (int serial = 1; serial <= lineCount; ++serial) {
            const GoodsInfo& g = SomeGoods(c);
            // Each size draws 0..4, so a line may total 0.
            const SizeRow sizes = c.RandomSizes(g, 0, 4);
            total += Total(sizes);
            // Each draw in its own statement: the order of a call's arguments is the compiler's
            // choice, and the database must be the same whoever builds the generator.
            const std::string& length = r.Pick(g.longs);
            const std::string& color = r.Pick(g.colors);
            lines.Row(box, serial, g.code, color, length, sizes);
        }
        // Draw order is date, customer, warehouse, supplier, flag. Reordering any of them changes
        // every later value from the shared generator.
        const std::string date = DemoDate(r.Below(180));
        // The && short-circuits, so Percent(70) is only drawn for boxes in stock.
        const std::string customer = inStock && r.Percent(70) ? r.Pick(c.customers) : std::string();
        const std::string& warehouse = r.Pick(c.warehouses);
        const std::string& supplier = r.Pick(c.suppliers);
        // About 2 in 100 boxes get flag 1.
        const int flag = r.Percent(2) ? 1 : 0;
        boxes.Row(box, status, flag, supplier, warehouse, customer, total, date, Sample::Operator,
                  nullptr);
    }

    // Links the sample box B0031 to the receipt P01000005 and B0001 to the delivery D01000005,
    // both written by WriteBills.
    TableWriter bills(c.db, "BoxBill", "BoxNo, AccBillType, AccBillNo, BillDate");
    bills.Row("B0031", "厂家收货单", "P01000005", DemoDate(40));
    bills.Row("B0001", "发货单", "D01000005", DemoDate(35));
    TableWriter exchange(c.db, "CustBoxExchange",
                         "BoxNo2, BoxNo, Customer_ID, ExchangeDate, Operator");
    // A single exchange between B0011 and B0006 for the sample customer.
    exchange.Row("B0011", "B0006", Sample::Customer, DemoDate(45), Sample::Operator);
}

// Sample labels all get quantity 1, warehouse Sample::Warehouse and DemoDate(20) as print date.
void WriteLabels(DemoContext& c) {
    TableWriter labels(c.db, "GoodsLabel",
                       "LabelNo, Goods_No, ColorID, Long, Size, Quantity, LabelStatus, Flag, "
                       "BoxNo, PureceiptID, Customer_ID, Supply_No, Warehouse_No, FBackID, "
                       "PrintDate");
    for (const SampleLabel& l : SampleLabels)
        labels.Row(l.label, l.goods, l.color, l.length, l.size, 1, l.status, l.flag, l.box,
                   l.receipt, l.customer, l.supplier, Sample::Warehouse, l.backBill, DemoDate(20));
    DemoRandom& r = c.random;
    for (int i = 1; i <= c.counts.labels; ++i) {
        const GoodsInfo& g = SomeGoods(c);
        const int status = r.Pick(LabelStatuses);
        // Status 21 and statuses 30..39 count as shipped and draw a customer.
        const bool shipped = status == 21 || status / 10 == 3;
        // The draws in a fixed order (see the boxes above).
        const std::string date = DemoDate(r.Below(180));
        const std::string& warehouse = r.Pick(c.warehouses);
        const std::string& supplier = r.Pick(c.suppliers);
        const std::string customer = shipped ? r.Pick(c.customers) : std::string();
        // Only status 12 draws a box number among the generated boxes. std::max keeps the range
        // non-empty when no boxes are generated.
        const std::string box =
            status == 12 ? Code("BX", r.Between(1, std::max(1, c.counts.boxes)), 7) : "";
        const int flag = r.Percent(2) ? 1 : 0;
        // The size is drawn from the goods item's size class.
        const auto size = r.Pick(c.Sizes(g)).size;
        const std::string& length = r.Pick(g.longs);
        const std::string& color = r.Pick(g.colors);
        // Generated labels get an empty receipt and back bill.
        labels.Row(Code("LB", i, 8), g.code, color, length, size, 1, status, flag, box, "",
                   customer, supplier, warehouse, "", date);
    }
    // L0001 is linked to A01000005, matching its PureceiptID, and L0011 to P01000006.
    TableWriter bills(c.db, "GoodsLabelBill", "LabelNo, AccBillType, AccBillNo, BillDate");
    bills.Row("L0001", "厂家收货单", "A01000005", DemoDate(40));
    bills.Row("L0011", "厂家收货单", "P01000006", DemoDate(41));
}

}  // namespace LumoBusiness63::DemoData
