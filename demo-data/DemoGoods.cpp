// Dictionaries, goods, partners and rights of the demo database.
#include <cmath>
#include <cstdio>

#include "DemoGenerator.h"
#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63::DemoData {

namespace {

// Pairs a short code with its display name; the code goes into key columns and into the help codes
// of generated goods, the name into text columns such as the goods name.
struct Named {
    const char* code;
    const char* name;
};

// Generated goods take their brand in turn by index, i % 6, so item 0 gets LM, item 6 gets LM
// again and item 7 gets QS; the sample list names its brands directly.
const std::vector<Named> Brands = {{"LM", "领沐"}, {"QS", "清尚"}, {"MX", "米熙"},
                                   {"ZZ", "臻致"}, {"HY", "禾悦"}, {"YF", "逸风"}};

// WriteGoods gives each generated item a run of neighbouring entries from this list, so the order
// here decides which colours appear together on one item.
const std::vector<Named> Colors = {
    {"01", "黑色"}, {"02", "白色"}, {"03", "红色"}, {"04", "藏青"}, {"05", "灰色"}, {"06", "卡其"},
    {"07", "米白"}, {"08", "粉红"}, {"09", "天蓝"}, {"10", "军绿"}, {"11", "酒红"}, {"12", "咖啡"},
    {"13", "浅灰"}, {"14", "深蓝"}, {"15", "黄色"}, {"16", "紫色"}, {"99", "花色"}};

const std::vector<Named> Longs = {{"0", "标准"}, {"1", "短款"}, {"2", "加长"}};

// A size class with its sizes; each SizeInfo pairs a size name with the 1-based size-row position
// it fills, written to DictSize as FieldName S<position>.
struct SizeClass {
    const char* code;
    const char* name;
    std::vector<SizeInfo> sizes;
};

// Positions need not be consecutive: class H puts 小 in position 1 and 大 in position 3, so its size
// rows leave position 2 empty.
const std::vector<SizeClass> SizeClassList = {
    {"A", "女装", {{"XS", 1}, {"S", 2}, {"M", 3}, {"L", 4}, {"XL", 5}}},
    {"B", "男装", {{"M", 1}, {"L", 2}, {"XL", 3}, {"XXL", 4}, {"XXXL", 5}}},
    {"C",
     "裤装腰围",
     {{"26", 1},
      {"27", 2},
      {"28", 3},
      {"29", 4},
      {"30", 5},
      {"31", 6},
      {"32", 7},
      {"33", 8},
      {"34", 9},
      {"36", 10}}},
    {"D", "童装", {{"90", 1}, {"100", 2}, {"110", 3}, {"120", 4}, {"130", 5}, {"140", 6}}},
    {"E", "均码", {{"F", 1}}},
    {"F",
     "鞋码",
     {{"35", 1}, {"36", 2}, {"37", 3}, {"38", 4}, {"39", 5}, {"40", 6}, {"41", 7}, {"42", 8}}},
    {"H", "配饰", {{"小", 1}, {"大", 3}}},
};

// A garment kind: its name with the initials of its pinyin, and the size classes it comes in.
struct Kind {
    Named item;
    std::vector<const char*> classes;
    // Lowest retail price for goods of this kind; WriteGoods adds 10 * Below(20), so 衬衫 ends up
    // between 199 and 389 in steps of 10.
    int basePrice;
};

// Generated goods draw a kind with equal chance and then one of its listed size classes, so each
// class named here must be registered from SizeClassList or the later Sizes lookup throws.
const std::vector<Kind> Kinds = {
    {{"CS", "衬衫"}, {"A", "B"}, 199},    {{"TX", "T恤"}, {"A", "B"}, 99},
    {{"LYQ", "连衣裙"}, {"A"}, 359},      {{"NZK", "牛仔裤"}, {"C"}, 299},
    {{"XXK", "休闲裤"}, {"C"}, 259},      {{"WY", "卫衣"}, {"D", "A", "B"}, 169},
    {{"WJ", "围巾"}, {"E"}, 129},         {{"YDX", "运动鞋"}, {"F"}, 329},
    {{"MZ", "帽子"}, {"H"}, 79},          {{"JK", "夹克"}, {"B"}, 459},
    {{"YRF", "羽绒服"}, {"A", "B"}, 699}, {{"MY", "毛衣"}, {"A", "B"}, 289}};

const std::vector<Named> Styles = {{"XS", "修身"}, {"KS", "宽松"}, {"JY", "简约"}, {"FG", "复古"},
                                   {"SS", "时尚"}, {"XX", "休闲"}, {"SW", "商务"}, {"YD", "运动"}};
const std::vector<Named> Materials = {{"CM", "纯棉"}, {"YM", "羊毛"}, {"ZS", "真丝"},
                                      {"YM", "亚麻"}, {"XF", "雪纺"}, {"JR", "加绒"},
                                      {"ND", "牛津"}, {"BK", "薄款"}};
const std::vector<Named> Wearers = {{"NS", "男士"}, {"NS", "女士"}, {"ET", "儿童"}, {"", ""}};
const std::vector<Named> Seasons = {{"A", "春"}, {"B", "夏"}, {"C", "秋"}, {"D", "冬"}};

// One hand-made goods item; colors and longs hold codes from Colors and Longs, sizeClass a code
// from SizeClassList, and sort is written as the Sort column.
struct SampleGoods {
    const char* code;
    const char* name;
    const char* helpRemember;
    const char* brand;
    const char* sizeClass;
    const char* sort;
    std::vector<std::string> colors, longs;
    int price;
};

// Written before the generated items and without drawing random numbers, so their rows and their
// place at the head of c.goods do not depend on the seed or the goods count.
const std::vector<SampleGoods> SampleGoodsList = {
    {"G001", "男士纯棉衬衫", "NSCMCS", "LM", "B", "衬衫", {"01", "02", "03"}, {"0", "1"}, 299},
    {"G002", "女士修身T恤", "NSXSTX", "QS", "A", "T恤", {"01", "02", "08"}, {"0"}, 129},
    {"G003", "男士直筒牛仔裤", "NSZTNZK", "LM", "C", "牛仔裤", {"04", "05"}, {"0", "2"}, 399},
    {"G004", "女士雪纺连衣裙", "NSXFLYQ", "QS", "A", "连衣裙", {"03", "08", "09"}, {"0"}, 459},
    {"G005", "儿童加绒卫衣", "ETJRWY", "MX", "D", "卫衣", {"03", "09", "15"}, {"0"}, 159},
    {"G006", "羊毛围巾", "YMWJ", "MX", "E", "围巾", {"01", "05", "11"}, {"0"}, 199},
    {"G007", "棒球帽", "BQM", "ZZ", "H", "帽子", {"01", "02"}, {"0"}, 89},
    {"G008", "轻便运动鞋", "QBYDX", "LM", "F", "运动鞋", {"01", "02"}, {"0"}, 359},
    {"G009",
     "女士羽绒服",
     "NSYRF",
     "QS",
     "A",
     "羽绒服",
     {"01", "04", "07", "11", "13"},
     {"0", "2"},
     899},
    {"G010", "男士休闲夹克", "NSXXJK", "ZZ", "B", "夹克", {"06", "10"}, {"0", "1"}, 529},
};

// The season argument is a running counter: season % 5 picks supplier S01 to S05, season % 4 the
// season name, and season * 7 the day of 2024 for the creation date. Cost is 45 % of retail,
// rounded, so 299 gives 134.55 and then 135.
void WriteGoodsRow(TableWriter& goods, const GoodsInfo& g, const std::string& name,
                   const std::string& helpRemember, const std::string& sort, int season) {
    goods.Row(g.code, name, helpRemember, g.brand, g.sizeClass, Code("S", 1 + season % 5, 2), sort,
              Seasons[static_cast<std::size_t>(season % 4)].name, 2024, "件", g.price,
              std::round(g.price * 0.45), DemoDate(season * 7), nullptr);
}

// Writes the colours and lengths of every item and one barcode per colour, length and size of its
// class, numbered by a single serial across all goods, so the first is 6900000000001. G001, with 3
// colours, 2 lengths and the 5 sizes of class B, gets 30 barcodes.
void WriteColorsLongsBarcodes(DemoContext& c, const std::vector<GoodsInfo>& all) {
    TableWriter colors(c.db, "GoodsColor", "Goods_No, ColorID");
    TableWriter longs(c.db, "GoodsLong", "Goods_No, Long");
    TableWriter barcodes(c.db, "Barcode", "BarCode, Goods_No, ColorID, Long, Size");
    long long serial = 0;
    for (const GoodsInfo& g : all) {
        for (const auto& color : g.colors) colors.Row(g.code, color);
        for (const auto& length : g.longs) longs.Row(g.code, length);
        for (const auto& color : g.colors)
            for (const auto& length : g.longs)
                for (const SizeInfo& s : c.Sizes(g))
                    barcodes.Row(Code("69", ++serial, 11), g.code, color, length, s.size);
    }
    // The sample barcode and the loose pieces below come after the serial-numbered rows and take
    // their codes from Sample, not from the serial.
    barcodes.Row(Sample::Barcode, Sample::Goods, Sample::Color, Sample::Long, Sample::Size);
    // Pieces still labelled with goods items that were removed from the dictionary, and pieces of
    // the goods item the demo host's callback refuses on loose-code entry.
    for (const Sample::LoosePiece& piece : Sample::RemovedGoodsPieces)
        barcodes.Row(piece.barcode, piece.goods, piece.color, piece.length, piece.size);
    for (const Sample::LoosePiece& piece : Sample::RefusedPieces)
        barcodes.Row(piece.barcode, piece.goods, piece.color, piece.length, piece.size);
}

}  // namespace

// Zero-pads number to at least width digits after the prefix: Code("W", 1, 2) gives W01 and
// Code("C", 12, 3) gives C012; a number with more digits than width is written whole.
std::string Code(const std::string& prefix, long long number, int width) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*lld", width, number);
    return prefix + digits;
}

// Maps a day offset to a 2024 date, counting February as 29 days, and wraps every 366 days. Day 0
// gives 2024-01-01; day 35 loses January's 31 to leave 4 and gives 2024-02-05.
std::string DemoDate(int day) {
    static constexpr int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    day %= 366;
    int month = 0;
    while (day >= MonthDays[month]) day -= MonthDays[month++];
    char text[32];
    std::snprintf(text, sizeof text, "2024-%02d-%02d", month + 1, day + 1);
    return text;
}

// Positions are 1-based and positions not named stay empty, so Sizes({{1, 2}, {3, 1}}) fills
// positions 1 and 3, and Total of it is 3.
SizeRow Sizes(std::initializer_list<std::pair<int, int>> positions) {
    SizeRow row{};
    for (auto [position, quantity] : positions)
        row[static_cast<std::size_t>(position - 1)] = quantity;
    return row;
}

// Empty positions count as 0.
int Total(const SizeRow& sizes) {
    int total = 0;
    for (const auto& q : sizes) total += q.value_or(0);
    return total;
}

// Linear search over everything WriteGoods recorded; an unknown code throws a LumoError.
const GoodsInfo& DemoContext::Goods(const std::string& code) const {
    for (const GoodsInfo& g : goods)
        if (g.code == code) return g;
    throw LumoError(ErrorNumber::DatabaseError, "demo data: no goods item " + code);
}

// at() throws std::out_of_range for a class WriteDictionaries never registered, so
// WriteDictionaries must run before anything that asks for sizes.
const std::vector<SizeInfo>& DemoContext::Sizes(const GoodsInfo& g) const {
    return sizeClasses.at(g.sizeClass);
}

// Returns 0 when the class has no such size, a value no real position takes since positions start
// at 1.
int DemoContext::PositionOf(const GoodsInfo& g, const std::string& size) const {
    for (const SizeInfo& s : Sizes(g))
        if (s.size == size) return s.position;
    return 0;
}

// Fills only the positions of the item's class, each with an inclusive draw between low and high,
// and leaves the others empty; it makes one draw per size in class order, so a class with more
// sizes shifts every later random value.
SizeRow DemoContext::RandomSizes(const GoodsInfo& g, int low, int high) {
    SizeRow row{};
    for (const SizeInfo& s : Sizes(g))
        row[static_cast<std::size_t>(s.position - 1)] = random.Between(low, high);
    return row;
}

// Besides the dictionary tables, registers each size class in c.sizeClasses, where
// DemoContext::Sizes later looks it up.
void WriteDictionaries(DemoContext& c) {
    TableWriter brands(c.db, "DictBrand", "Brand, BrandName");
    for (const Named& b : Brands) brands.Row(b.code, b.name);
    TableWriter colors(c.db, "DictColor", "ColorID, Color");
    for (const Named& color : Colors) colors.Row(color.code, color.name);
    TableWriter longs(c.db, "DictLong", "Long, LongName");
    for (const Named& l : Longs) longs.Row(l.code, l.name);

    TableWriter classes(c.db, "DictSizeClass", "Size_Class, ClassName");
    TableWriter sizes(c.db, "DictSize", "Size_Class, Size, FieldName, DisplayIndex, Posted");
    for (const SizeClass& sc : SizeClassList) {
        classes.Row(sc.code, sc.name);
        // DisplayIndex counts 1, 2, ... in list order within a class while FieldName follows the
        // position, so in class H 大 has DisplayIndex 2 but FieldName S3.
        int display = 0;
        for (const SizeInfo& s : sc.sizes)
            sizes.Row(sc.code, s.size, "S" + std::to_string(s.position), ++display, 1);
        c.sizeClasses[sc.code] = sc.sizes;
    }

    TableWriter units(c.db, "DictMUnit", "MUnit");
    for (const char* unit : {"cm", "mm", "寸"}) units.Row(unit);
    TableWriter parts(c.db, "DictPart", "Part");
    for (const char* part : {"Collar", "衣长", "胸围", "肩宽", "袖长", "腰围"}) parts.Row(part);
}

void WritePartnersAndRights(DemoContext& c) {
    TableWriter warehouses(c.db, "Warehouse", "Warehouse_No, Warehouse_Na, Address");
    const std::vector<std::string> cities = {"上海", "杭州", "广州", "成都", "武汉", "北京"};
    for (int i = 1; i <= c.counts.warehouses; ++i) {
        c.warehouses.push_back(Code("W", i, 2));
        // Warehouses take cities from index 0 but suppliers and customers from index 1, so W01 is
        // 上海总仓 while supplier S01 and customer C001 are in 杭州; the list repeats after six.
        const std::string& city = cities[static_cast<std::size_t>((i - 1) % cities.size())];
        warehouses.Row(c.warehouses.back(), city + (i == 1 ? "总仓" : std::to_string(i) + "号仓"),
                       city + "市仓储路" + std::to_string(i) + "号");
    }
    TableWriter suppliers(c.db, "Supplier", "Supply_No, Supply_Na, Abbrev, Phone");
    for (int i = 1; i <= c.counts.suppliers; ++i) {
        c.suppliers.push_back(Code("S", i, 2));
        const std::string abbrev =
            cities[static_cast<std::size_t>(i % cities.size())] + "制衣" + std::to_string(i) + "厂";
        // Phone is 0571- and 8800000 + i, so supplier 1 gets 0571-8800001.
        suppliers.Row(c.suppliers.back(), abbrev + "有限公司", abbrev,
                      Code("0571-", 8800000 + i, 7));
    }
    TableWriter customers(c.db, "Customer",
                          "Customer_ID, Customer_Na, Abbrev, CustType, Zone, Address, Phone, "
                          "Linkman, CreditLimit");
    for (int i = 1; i <= c.counts.customers; ++i) {
        c.customers.push_back(Code("C", i, 3));
        const std::string& city = cities[static_cast<std::size_t>(i % cities.size())];
        const std::string abbrev = city + std::to_string(i) + "店";
        // Every fifth customer gets CustType 2 and the rest 1; all share Zone 01 and a credit
        // limit of 100000.
        customers.Row(c.customers.back(), city + "领沐服饰" + std::to_string(i) + "店", abbrev,
                      i % 5 == 0 ? 2 : 1, "01", city + "市中山路" + std::to_string(100 + i) + "号",
                      Code("138", 10000000 + i, 8), "店长" + std::to_string(i), 100000.0);
    }

    TableWriter users(c.db, "Right",
                      "UserNo, UserName, Description, Password, SuperPower, UnPosted, OverCredit, "
                      "TranSet");
    // SYSTEM and Sample::Operator get a single 全部 row for brands, warehouses and customers,
    // Sample::LimitedOperator gets brands LM and QS, one warehouse and one customer, and
    // Sample::OperatorWithoutBrands gets no brand, warehouse, customer, module or group rows.
    users.Row("SYSTEM", "SYSTEM", "系统管理员", "", 1, 1, 1, 1);
    users.Row(Sample::Operator, "王经理", "全部品牌", "", 0, 1, 0, 1);
    users.Row(Sample::LimitedOperator, "李店员", "领沐与清尚", "", 0, 0, 0, 0);
    users.Row(Sample::OperatorWithoutBrands, "赵新人", "未授权品牌", "", 0, 0, 0, 0);
    TableWriter rightBrand(c.db, "RightBrand", "UserNo, Brand");
    rightBrand.Row("SYSTEM", "全部");
    rightBrand.Row(Sample::Operator, "全部");
    rightBrand.Row(Sample::LimitedOperator, "LM");
    rightBrand.Row(Sample::LimitedOperator, "QS");
    TableWriter rightWare(c.db, "RightWare", "UserNo, Warehouse_No");
    rightWare.Row("SYSTEM", "全部");
    rightWare.Row(Sample::Operator, "全部");
    rightWare.Row(Sample::LimitedOperator, Sample::Warehouse);
    TableWriter rightCust(c.db, "RightCust", "UserNo, Customer_ID");
    rightCust.Row("SYSTEM", "全部");
    rightCust.Row(Sample::Operator, "全部");
    rightCust.Row(Sample::LimitedOperator, Sample::Customer);

    struct Module {
        const char* id;
        const char* name;
        int visible;
    };
    const std::vector<Module> modules = {
        {"BASE", "基础资料", 1},   {"GOODS", "货品资料", 1},  {"ORDER", "订货单", 1},
        {"PURCHASE", "采购单", 1}, {"RECEIPT", "收货单", 1},  {"DELIVERY", "发货单", 1},
        {"CHECK", "店铺销售", 1},  {"STOCK", "库存查询", 1},  {"BOX", "箱号管理", 1},
        {"LABEL", "货品标签", 1},  {"_DEBUG", "调试工具", 1}, {"OLDREPORT", "旧报表", 0}};
    TableWriter ui(c.db, "UIModule", "ModuleID, ModuleName, ParentID, isVisible, SortIndex");
    TableWriter groups(c.db, "GroupRight", "GroupID, GroupName");
    groups.Row("001", "001");
    groups.Row("002", "店员组");
    TableWriter groupRights(c.db, "GroupRightAdd",
                            "GroupID, ModuleID, AddNew, Modify, DeleteRec, ReadRec, Post, AddIn");
    TableWriter userRights(c.db, "RightAdd",
                           "UserNo, ModuleID, AddNew, Modify, DeleteRec, ReadRec, Post, AddIn");
    int sort = 0;
    for (const Module& m : modules) {
        ++sort;
        // SortIndex follows list order; the first module, BASE, gets an empty ParentID and every
        // later one is placed under BASE.
        ui.Row(m.id, m.name, sort > 1 ? "BASE" : "", m.visible, sort);
        // Hidden modules and ids starting with an underscore get a UIModule row but no rights. The
        // others give group 001 and SYSTEM all six flags and the limited operator ReadRec only;
        // Sample::Operator gets no RightAdd rows, only membership in group 001, and group 002 has
        // no module rights.
        if (!m.visible || m.id[0] == '_') continue;
        groupRights.Row("001", m.id, 1, 1, 1, 1, 1, 1);
        userRights.Row("SYSTEM", m.id, 1, 1, 1, 1, 1, 1);
        userRights.Row(Sample::LimitedOperator, m.id, 0, 0, 0, 1, 0, 0);
    }
    TableWriter userGroups(c.db, "RightGroup", "UserNo, GroupID");
    userGroups.Row("SYSTEM", "001");
    userGroups.Row(Sample::Operator, "001");
    userGroups.Row(Sample::LimitedOperator, "002");
}

// Needs WriteDictionaries to have run, because the barcode step asks DemoContext::Sizes for each
// item's sizes.
void WriteGoods(DemoContext& c) {
    TableWriter goods(c.db, "Goods",
                      "Goods_No, Goods_Name, HelpRemember, Brand, Size_Class, Supply_No, Sort, "
                      "Season, Goods_Year, Unit, RetailPrice, CostPrice, CreateDate, Remark");
    int season = 0;
    for (const SampleGoods& s : SampleGoodsList) {
        c.goods.push_back({s.code, s.brand, s.sizeClass, s.colors, s.longs, double(s.price)});
        // The ten sample items get counters 0 to 9, so their dates run from 2024-01-01 in steps of
        // a week.
        WriteGoodsRow(goods, c.goods.back(), s.name, s.helpRemember, s.sort, season++);
    }
    DemoRandom& r = c.random;
    // Each item draws kind, style, material, wearer and season, then size class, first colour and
    // price, in that order; changing the order or the number of draws changes every later item for
    // the same seed.
    for (int i = 0; i < c.counts.goods; ++i) {
        const Kind& kind = r.Pick(Kinds);
        const Named& style = r.Pick(Styles);
        const Named& material = r.Pick(Materials);
        const Named& wearer = r.Pick(Wearers);
        const int seasonIndex = r.Below(4);
        GoodsInfo g;
        g.brand = Brands[static_cast<std::size_t>(i % Brands.size())].code;
        // Brand, 24, the season letter and a 5-digit index from 1: item 0 with brand LM and season
        // index 2 gives LM24C00001.
        g.code = g.brand + "24" + Seasons[static_cast<std::size_t>(seasonIndex)].code +
                 Code("", i + 1, 5);
        g.sizeClass = r.Pick(kind.classes);
        // Every fourth item comes in five colours and every second in two lengths, so the stock
        // volume of a scale is fixed by its goods count.
        const int colorCount = 2 + i % 4;
        // With five colours first is 0 to 10 and the run ends by index 14; with two it is 0 to 12
        // and ends by 13, so the last two entries, 紫色 and 花色, are never picked.
        const int first = r.Below(static_cast<int>(Colors.size()) - 1 - colorCount);
        for (int k = 0; k < colorCount; ++k)
            g.colors.push_back(Colors[static_cast<std::size_t>(first + k)].code);
        // Odd items come in lengths 0 and 2, even ones in length 0 only.
        g.longs = i % 2 ? std::vector<std::string>{"0", "2"} : std::vector<std::string>{"0"};
        g.price = kind.basePrice + 10 * r.Below(20);
        // Name and help code join the same four picks, names in one and codes in the other: 男士,
        // 修身, 纯棉 and 衬衫 give 男士修身纯棉衬衫 and NSXSCMCS.
        const std::string name =
            std::string(wearer.name) + style.name + material.name + kind.item.name;
        const std::string help =
            std::string(wearer.code) + style.code + material.code + kind.item.code;
        c.goods.push_back(g);
        // The counter passed here is seasonIndex + i, so supplier, season name and date follow
        // that sum, while the season letter in the code follows seasonIndex alone.
        WriteGoodsRow(goods, c.goods.back(), name, help, kind.item.name, seasonIndex + i);
    }
    WriteColorsLongsBarcodes(c, c.goods);
}

}  // namespace LumoBusiness63::DemoData
