// Options, bill numbers, upgrade log, initialisation groups and a process-size bill.
#include "DemoGenerator.h"
#include "LumoBusiness63/services/ConvertByKey.h"

namespace LumoBusiness63::DemoData {

namespace {

// Each option is stored as text with its Chinese label in Remark.
void WriteOptions(DemoContext& c) {
    TableWriter options(c.db, "Options", "Name, Data, Remark");
    options.Row("AllowEmptyStatusByWareReceive", "0", "收货时允许空箱状态");
    options.Row("AllowSpanShopReturn", "0", "允许跨店退货");
    options.Row("BarcodeStartNum", "0", "条形码截取开始位置");
    options.Row("BarcodeEndNum", "0", "条形码截取结束位置");
    options.Row("CompanyName", "领沐服饰有限公司", "公司名称");
}

// Records per bill family the last bill number used: prefix, 01 and the bill count padded to six
// digits, so prefix A with 40 bills per family gives A01000040.
void WriteBillNumbers(DemoContext& c) {
    TableWriter numbers(c.db, "BillID", "TableName, IDName, LastID, UpdateDate");
    for (const BillFamily& f : BillFamilies())
        numbers.Row(f.main, f.mainId, f.prefix + "01" + Code("", c.counts.billsPerFamily, 6),
                    "2024-02-29 18:00:00");
}

// Five upgrade levels by SYSTEM, three days apart, starting with level 1 at 2024-01-04 20:00:00.
void WriteUpgradeLog(DemoContext& c) {
    TableWriter log(c.db, "UpDateLog", "UpDateID, UpDateUser, UpDateDate");
    for (int level = 1; level <= 5; ++level)
        log.Row(level, "SYSTEM", DemoDate(level * 3) + " 20:00:00");
}

// Parent 0 marks a top-level group and depth is its level in the tree; each table pairs a name
// with an extra condition that starts with AND, or an empty one for the whole table.
struct Group {
    int id, parent, depth;
    const char* caption;
    int visible;
    const char* editions;                                     // "" gives an empty SoftExplain
    std::vector<std::pair<const char*, const char*>> tables;  // name, condition
};

// Editions (SoftType): 01 wholesale, 02 retail, 03 chain. Parents come before their children in
// the order "ParentID, ID", as the initialisation window needs.
const std::vector<Group> Groups = {
    {1, 0, 1, "基础资料", 1, "01,02,03", {}},
    {2,
     1,
     2,
     "货品资料",
     1,
     "01,02,03",
     {{"Goods", ""}, {"GoodsColor", ""}, {"GoodsLong", ""}, {"Barcode", ""}, {"DictSize", ""}}},
    {5,
     1,
     2,
     "往来单位",
     1,
     "01,02,03",
     {{"Customer", ""}, {"Supplier", ""}, {"CreditAudit", ""}, {"HReceivable", ""}}},
    {4, 0, 1, "业务单据", 1, "01,02,03", {}},
    {3,
     4,
     2,
     "订货单据",
     1,
     "01,03",
     {{"Orders", "AND Posted = 1"},
      {"OrderGoods", ""},
      {"OrderDetail", ""},
      {"OrderPmDetail", ""}}},
    {6,
     4,
     2,
     "发货单据",
     1,
     "01,02,03",
     {{"Delivery", ""}, {"DeliveryGoods", ""}, {"DeliveryDetail", ""}, {"DeliveryPmDetail", ""}}},
    {7,
     4,
     2,
     "店铺销售",
     1,
     "02,03",
     {{"Check", ""},
      {"CheckGoods", ""},
      {"CheckDetail", ""},
      {"CheckL", ""},
      {"CheckLGoods", ""},
      {"CheckLDetail", ""}}},
    {13, 4, 2, "旧版单据", 1, "01,02,03", {{"OldBill", ""}}},
    {8,
     0,
     1,
     "库存",
     1,
     "01,02,03",
     {{"Stock", ""},
      {"StockDetail", ""},
      {"CStock", ""},
      {"CStockDetail", ""},
      {"*WareHisStock*", ""},
      {"*ShopHisStock*", ""}}},
    {9,
     0,
     1,
     "箱与标签",
     1,
     "01,02,03",
     {{"Boxes", ""},
      {"BoxDetail", ""},
      {"BoxBill", ""},
      {"CustBoxExchange", ""},
      {"GoodsLabel", ""},
      {"GoodsLabelBill", ""}}},
    {14, 9, 2, "作废箱", 1, "01,02,03", {{"Boxes", "AND Flag = 1"}}},
    {16,
     14,
     3,
     "作废箱明细",
     1,
     "01,02,03",
     {{"BoxDetail", "AND BoxNo IN (SELECT BoxNo FROM Boxes WHERE Flag = 1)"}}},
    {10,
     0,
     1,
     "价格与成本",
     1,
     "01",
     {{"*PriceBatch*", ""},
      {"*Price*", ""},
      {"*Cost*", ""},
      {"*CompanyCost*", ""},
      {"*RGAdjust*", ""},
      {"*MarketPlaceDiscount*", ""},
      {"*SPromoCondition*", ""},
      {"*SPromoContent*", ""}}},
    {11, 0, 1, "用户权限", 1, "01,02,03", {{"*Right*", ""}}},
    {12, 0, 1, "升级记录", 0, "01,02,03", {{"UpDateLog", ""}}},
    {15, 0, 1, "未注明版本", 1, "", {{"HStock", ""}}},
};

// The editions list is prefixed with QORM*** and passed through ConvertByKey with SoftExplainKey
// before it is stored; an empty list is stored as an empty string. A table may sit in several
// groups, as Boxes does with different conditions.
void WriteInitialisationGroups(DemoContext& c) {
    TableWriter groups(c.db, "InitTable", "ID, ParentID, Depth, Caption, IsVisible, SoftExplain");
    TableWriter tables(c.db, "InitTableAdd", "ID, TableName, Condition");
    for (const Group& g : Groups) {
        const std::string editions = g.editions;
        groups.Row(g.id, g.parent, g.depth, g.caption, g.visible,
                   editions.empty() ? "" : ConvertByKey("QORM***" + editions, SoftExplainKey()));
        for (auto [name, condition] : g.tables) tables.Row(g.id, name, condition);
    }
}

// One posted measurement bill for sample goods G002 of class A, filling size positions 1 to 5: 衣长
// 60 to 68 cm in steps of 2 and 胸围 84 to 100 cm in steps of 4.
void WriteProcessSize(DemoContext& c) {
    TableWriter bill(
        c.db, "ProcSize",
        "ProcSize_ID, ProcSize_Date, Manual_ID, Size_Class, Goods_No, Posted, Operator");
    bill.Row("PS01000001", "2024-02-01", "SJ-2024-001", "A", "G002", 1, Sample::Operator);
    TableWriter lines(c.db, "ProcSizeGoods", "ProcSize_ID, Part, Error, MUnit, {SIZES}");
    SizeRow length{}, chest{};
    for (int k = 0; k < 5; ++k) {
        length[static_cast<std::size_t>(k)] = 60 + 2 * k;
        chest[static_cast<std::size_t>(k)] = 84 + 4 * k;
    }
    lines.Row("PS01000001", "衣长", "0.5", "cm", length);
    lines.Row("PS01000001", "胸围", "1", "cm", chest);
}

}  // namespace

// None of these steps draws from c.random, so adding or moving one does not shift any randomly
// generated data.
void WriteMaintenance(DemoContext& c) {
    WriteOptions(c);
    WriteBillNumbers(c);
    WriteUpgradeLog(c);
    WriteInitialisationGroups(c);
    WriteProcessSize(c);
}

}  // namespace LumoBusiness63::DemoData
