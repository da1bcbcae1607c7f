/*
 * Builds the SQL script that creates the demo database. A fixed script holds the dictionaries,
 * partners, rights, boxes, stock and maintenance tables; FamilySql then appends a main, goods and
 * detail table, and for some families a PmDetail table, for each entry of BillFamilies, and
 * SizeTableRows adds the rows naming every table with size columns. SchemaSql finally expands the
 * {SIZES} and {MEASURES} placeholders into SizePositions columns and appends COLLATE TSQL to every
 * text column type. The placeholders must already be in the text when they are expanded, which is
 * why every fragment is joined first.
 */
#include "DemoSchema.h"

#include <regex>

namespace LumoBusiness63::DemoData {

namespace {

// Dictionaries, partners, rights, boxes and labels, stock and the maintenance tables.
// Text columns get the TSQL collation afterwards (WithTextCollation).
constexpr const char* BaseSchema = R"SQL(
CREATE TABLE DictBrand (Brand varchar(20) NOT NULL PRIMARY KEY, BrandName varchar(50));
CREATE TABLE DictSizeClass (Size_Class varchar(10) NOT NULL PRIMARY KEY, ClassName varchar(50));
CREATE TABLE DictSize (Size_Class varchar(10) NOT NULL, Size varchar(10) NOT NULL,
  FieldName varchar(10) NOT NULL, DisplayIndex smallint NOT NULL DEFAULT 0,
  Posted bit NOT NULL DEFAULT 0, PRIMARY KEY (Size_Class, Size));
CREATE TABLE DictColor (ColorID varchar(10) NOT NULL PRIMARY KEY, Color varchar(20));
CREATE TABLE DictLong (Long varchar(10) NOT NULL PRIMARY KEY, LongName varchar(20));
CREATE TABLE DictMUnit (MUnit varchar(10) NOT NULL PRIMARY KEY);
CREATE TABLE DictPart (Part varchar(20) NOT NULL PRIMARY KEY);
CREATE TABLE Goods (Goods_No varchar(20) NOT NULL PRIMARY KEY, Goods_Name varchar(50),
  HelpRemember varchar(20), Brand varchar(20), Size_Class varchar(10), Supply_No varchar(20),
  Sort varchar(20), Season varchar(10), Goods_Year smallint, Unit varchar(10),
  RetailPrice money DEFAULT 0, CostPrice money DEFAULT 0, CreateDate datetime,
  Remark varchar(100));
CREATE INDEX IX_Goods_Brand ON Goods (Brand);
CREATE TABLE GoodsColor (Goods_No varchar(20) NOT NULL, ColorID varchar(10) NOT NULL,
  PRIMARY KEY (Goods_No, ColorID));
CREATE TABLE GoodsLong (Goods_No varchar(20) NOT NULL, Long varchar(10) NOT NULL,
  PRIMARY KEY (Goods_No, Long));
CREATE TABLE Barcode (BarCode varchar(30) NOT NULL PRIMARY KEY, Goods_No varchar(20) NOT NULL,
  ColorID varchar(10), Long varchar(10), Size varchar(10));
CREATE VIEW vGoods AS SELECT g.Goods_No, g.Goods_Name, g.HelpRemember, g.Brand, b.BrandName,
  g.Size_Class, g.RetailPrice FROM Goods g LEFT JOIN DictBrand b ON b.Brand = g.Brand;
CREATE VIEW vGoodsSize AS SELECT g.Goods_No, d.Size_Class, d.Size, d.FieldName, d.DisplayIndex
  FROM Goods g INNER JOIN DictSize d ON d.Size_Class = g.Size_Class;
-- The colour name comes from a sub-query, not a join, so that the engine can merge the view into
-- a query that joins it on the right of a LEFT JOIN instead of building the whole view.
CREATE VIEW vGoodsColor AS SELECT gc.Goods_No, gc.ColorID,
  (SELECT c.Color FROM DictColor c WHERE c.ColorID = gc.ColorID) AS Color FROM GoodsColor gc;

CREATE TABLE Customer (Customer_ID varchar(20) NOT NULL PRIMARY KEY, Customer_Na varchar(50),
  Abbrev varchar(20), CustType smallint DEFAULT 1, Zone varchar(10), Address varchar(100),
  Phone varchar(20), Linkman varchar(20), CreditLimit money DEFAULT 0, Remark varchar(100));
CREATE TABLE Warehouse (Warehouse_No varchar(20) NOT NULL PRIMARY KEY, Warehouse_Na varchar(50),
  Address varchar(100), Remark varchar(100));
CREATE TABLE Supplier (Supply_No varchar(20) NOT NULL PRIMARY KEY, Supply_Na varchar(50),
  Abbrev varchar(20), Address varchar(100), Phone varchar(20), Remark varchar(100));

CREATE TABLE [Right] (UserNo varchar(20) NOT NULL PRIMARY KEY, UserName varchar(20),
  Description varchar(50), Password varchar(50), SuperPower bit DEFAULT 0, UnPosted bit DEFAULT 0,
  OverCredit bit DEFAULT 0, TranSet bit DEFAULT 0);
CREATE TABLE RightAdd (UserNo varchar(20) NOT NULL, ModuleID varchar(20) NOT NULL,
  AddNew bit DEFAULT 0, Modify bit DEFAULT 0, DeleteRec bit DEFAULT 0, ReadRec bit DEFAULT 0,
  Post bit DEFAULT 0, AddIn bit DEFAULT 0, PRIMARY KEY (UserNo, ModuleID));
CREATE TABLE RightGroup (UserNo varchar(20) NOT NULL, GroupID varchar(10) NOT NULL,
  PRIMARY KEY (UserNo, GroupID));
CREATE TABLE GroupRight (GroupID varchar(10) NOT NULL PRIMARY KEY, GroupName varchar(50));
CREATE TABLE GroupRightAdd (GroupID varchar(10) NOT NULL, ModuleID varchar(20) NOT NULL,
  AddNew bit DEFAULT 0, Modify bit DEFAULT 0, DeleteRec bit DEFAULT 0, ReadRec bit DEFAULT 0,
  Post bit DEFAULT 0, AddIn bit DEFAULT 0, PRIMARY KEY (GroupID, ModuleID));
CREATE TABLE RightWare (UserNo varchar(20) NOT NULL, Warehouse_No varchar(20) NOT NULL,
  PRIMARY KEY (UserNo, Warehouse_No));
CREATE TABLE RightCust (UserNo varchar(20) NOT NULL, Customer_ID varchar(20) NOT NULL,
  PRIMARY KEY (UserNo, Customer_ID));
CREATE TABLE RightBrand (UserNo varchar(20) NOT NULL, Brand varchar(20) NOT NULL,
  PRIMARY KEY (UserNo, Brand));
CREATE TABLE UIModule (ModuleID varchar(20) NOT NULL PRIMARY KEY, ModuleName varchar(50),
  ParentID varchar(20), isVisible bit DEFAULT 1, SortIndex int DEFAULT 0);

CREATE TABLE Boxes (BoxNo varchar(20) NOT NULL PRIMARY KEY, BoxStatus smallint DEFAULT 0,
  Flag bit DEFAULT 0, Supply_No varchar(20), Warehouse_No varchar(20), Customer_ID varchar(20),
  Quantity int DEFAULT 0, PackDate datetime, Operator varchar(20), Remark varchar(100));
CREATE TABLE BoxDetail (BoxNo varchar(20) NOT NULL, SerialNo int NOT NULL,
  Goods_No varchar(20), ColorID varchar(10), Long varchar(10), {SIZES},
  PRIMARY KEY (BoxNo, SerialNo));
CREATE TABLE BoxBill (BoxNo varchar(20) NOT NULL, AccBillType varchar(20) NOT NULL,
  AccBillNo varchar(20) NOT NULL, BillDate datetime, PRIMARY KEY (BoxNo, AccBillType, AccBillNo));
CREATE TABLE CustBoxExchange (BoxNo2 varchar(20) NOT NULL PRIMARY KEY, BoxNo varchar(20),
  Customer_ID varchar(20), ExchangeDate datetime, Operator varchar(20));
CREATE TABLE GoodsLabel (LabelNo varchar(20) NOT NULL PRIMARY KEY, Goods_No varchar(20),
  ColorID varchar(10), Long varchar(10), Size varchar(10), Quantity int DEFAULT 1,
  LabelStatus smallint DEFAULT 0, Flag bit DEFAULT 0, BoxNo varchar(20), PureceiptID varchar(20),
  Customer_ID varchar(20), Supply_No varchar(20), Warehouse_No varchar(20), FBackID varchar(20),
  PrintDate datetime);
CREATE TABLE GoodsLabelBill (LabelNo varchar(20) NOT NULL, AccBillType varchar(20) NOT NULL,
  AccBillNo varchar(20) NOT NULL, BillDate datetime, PRIMARY KEY (LabelNo, AccBillType, AccBillNo));

CREATE TABLE CreditAudit (Customer_ID varchar(20) NOT NULL PRIMARY KEY, Balance money DEFAULT 0,
  CreditLimit money DEFAULT 0, AuditDate datetime);
CREATE TABLE HReceivable (Customer_ID varchar(20) NOT NULL, SaveDate datetime NOT NULL,
  Amount money DEFAULT 0, Balance money DEFAULT 0, Operator varchar(20),
  PRIMARY KEY (Customer_ID, SaveDate));

CREATE TABLE Stock (StockCode varchar(20) NOT NULL PRIMARY KEY, Warehouse_No varchar(20),
  Goods_No varchar(20), Quantity int DEFAULT 0, UpdateDate datetime);
CREATE INDEX IX_Stock_Goods ON Stock (Goods_No);
CREATE TABLE StockDetail (StockCode varchar(20) NOT NULL, ColorID varchar(10) NOT NULL,
  Long varchar(10) NOT NULL, {SIZES}, PRIMARY KEY (StockCode, ColorID, Long));
CREATE TABLE CStock (StockCode varchar(20) NOT NULL PRIMARY KEY, Customer_ID varchar(20),
  Goods_No varchar(20), Quantity int DEFAULT 0, UpdateDate datetime);
CREATE INDEX IX_CStock_Customer ON CStock (Customer_ID, Goods_No);
CREATE TABLE CStockDetail (StockCode varchar(20) NOT NULL, ColorID varchar(10) NOT NULL,
  Long varchar(10) NOT NULL, {SIZES}, PRIMARY KEY (StockCode, ColorID, Long));
CREATE TABLE HStock (HisDate datetime NOT NULL, Warehouse_No varchar(20) NOT NULL,
  Goods_No varchar(20) NOT NULL, Quantity int DEFAULT 0,
  PRIMARY KEY (HisDate, Warehouse_No, Goods_No));
CREATE TABLE HCStock (HisDate datetime NOT NULL, Customer_ID varchar(20) NOT NULL,
  Goods_No varchar(20) NOT NULL, Quantity int DEFAULT 0,
  PRIMARY KEY (HisDate, Customer_ID, Goods_No));
CREATE TABLE Cost (Goods_No varchar(20) NOT NULL, CostDate datetime NOT NULL,
  CostPrice money DEFAULT 0, PRIMARY KEY (Goods_No, CostDate));
CREATE TABLE CompanyCost (Goods_No varchar(20) NOT NULL, Zone varchar(10) NOT NULL,
  CostPrice money DEFAULT 0, PRIMARY KEY (Goods_No, Zone));
CREATE TABLE [PB#1] (Goods_No varchar(20) NOT NULL PRIMARY KEY, Price money);
CREATE TABLE [HStock#202312] (Warehouse_No varchar(20) NOT NULL, Goods_No varchar(20) NOT NULL,
  Quantity int DEFAULT 0, PRIMARY KEY (Warehouse_No, Goods_No));

CREATE TABLE ProcSize (ProcSize_ID varchar(20) NOT NULL PRIMARY KEY, ProcSize_Date datetime,
  Manual_ID varchar(30), Size_Class varchar(10), Goods_No varchar(20), Posted bit DEFAULT 0,
  Operator varchar(20), Remark varchar(200));
CREATE TABLE ProcSizeGoods (ProcSize_ID varchar(20) NOT NULL, Part varchar(20) NOT NULL,
  Error varchar(10), MUnit varchar(10), {MEASURES}, PRIMARY KEY (ProcSize_ID, Part));

CREATE TABLE Options (Name varchar(50) NOT NULL PRIMARY KEY, Data varchar(255),
  Remark varchar(100));
CREATE TABLE BillID (TableName varchar(50) NOT NULL PRIMARY KEY, IDName varchar(50),
  LastID varchar(20), UpdateDate datetime);
CREATE TABLE UpDateLog (UpDateID smallint NOT NULL, UpDateUser varchar(20), UpDateDate datetime);
CREATE TABLE InitTable (ID int NOT NULL PRIMARY KEY, ParentID int NOT NULL DEFAULT 0,
  Depth smallint NOT NULL DEFAULT 1, Caption varchar(50), IsVisible bit DEFAULT 1,
  SoftExplain text);
CREATE TABLE InitTableAdd (ID int NOT NULL, TableName varchar(50) NOT NULL,
  Condition varchar(255), PRIMARY KEY (ID, TableName));
CREATE TABLE SizeColTable (TableName varchar(50) NOT NULL PRIMARY KEY, SizeType varchar(30));
)SQL";

// Comma-separated with no trailing comma: three positions of int would give S1 int, S2 int, S3
// int.
std::string SizeColumns(const char* type) {
    std::string columns;
    for (int k = 1; k <= SizePositions; ++k)
        columns += (k > 1 ? ", S" : "S") + std::to_string(k) + " " + type;
    return columns;
}

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Matches char, varchar, nchar, nvarchar and text only when a comma, bracket, space or newline
// follows, so Brand varchar(20) NOT NULL becomes Brand varchar(20) COLLATE TSQL NOT NULL. The
// leading word boundary keeps text inside a longer word from matching, and int, money and numeric
// columns are left alone.
std::string WithTextCollation(const std::string& sql) {
    // Static, so the pattern is compiled once however often the schema is built.
    static const std::regex textType(R"(\b(n?varchar\(\d+\)|n?char\(\d+\)|text)(?=[,) \n]))");
    return std::regex_replace(sql, textType, "$1 COLLATE TSQL");
}

// Decided by main id: only the Purchase_ID, PuReceiptID and PuReturnID families get a Price column
// in their goods table.
bool HasPriceColumn(const BillFamily& f) {
    return f.mainId == "Purchase_ID" || f.mainId == "PuReceiptID" || f.mainId == "PuReturnID";
}

// Every table name is bracketed so that names which are SQL keywords, such as Check, still parse.
// The main table is keyed by mainId, the goods table by goodsId with an index on mainId, and the
// detail table by goods line, colour and length, holding one size row for each.
std::string FamilySql(const BillFamily& f) {
    std::string main = "CREATE TABLE [" + f.main + "] (" + f.mainId +
                       " varchar(20) NOT NULL PRIMARY KEY, " + f.dateColumn +
                       " datetime, Type smallint DEFAULT 1, Manual_ID varchar(30), "
                       "Customer_ID varchar(20), Warehouse_No varchar(20), Supply_No varchar(20), "
                       "Zone varchar(10), Quantity int DEFAULT 0, Amount money DEFAULT 0, "
                       "Posted bit DEFAULT 0, PostUser varchar(20), PostedDate datetime, "
                       "Operator varchar(20), CreateDate datetime, Remark varchar(200)";
    // Two families get one extra main column each, chosen by table name.
    if (f.main == "PuReceipt") main += ", ReceiptMode varchar(20)";
    if (f.main == "ShopMove") main += ", ToCustomer_ID varchar(20)";
    main += ");\n";

    std::string goods = "CREATE TABLE [" + f.goods + "] (" + f.goodsId +
                        " varchar(25) NOT NULL PRIMARY KEY, " + f.mainId +
                        " varchar(20) NOT NULL, Goods_No varchar(20) NOT NULL, "
                        "Quantity int DEFAULT 0, UnitPrice money DEFAULT 0, "
                        "BalancePrice money DEFAULT 0";
    if (HasPriceColumn(f)) goods += ", Price money DEFAULT 0";
    // Check and CheckL both use CheckID as main id, so both get DiscountPrice.
    if (f.mainId == "CheckID") goods += ", DiscountPrice money DEFAULT 0";
    goods +=
        ", Amount money DEFAULT 0, Grade varchar(10), Location varchar(20), "
        "CartonMark varchar(20), Remark varchar(100)";
    // rfind from position 0 tests for the Sc prefix, so each of the six Sc families gets
    // RepairDays.
    if (f.main.rfind("Sc", 0) == 0) goods += ", RepairDays int DEFAULT 0";
    // The index name is built from the goods table name, so it stays distinct even where families
    // share a main id column.
    goods +=
        ");\nCREATE INDEX [IX_" + f.goods + "_Bill] ON [" + f.goods + "] (" + f.mainId + ");\n";

    std::string detail = "CREATE TABLE [" + f.detail + "] (" + f.goodsId +
                         " varchar(25) NOT NULL, ColorID varchar(10) NOT NULL, "
                         "Long varchar(10) NOT NULL, {SIZES}, PRIMARY KEY (" +
                         f.goodsId + ", ColorID, Long));\n";

    std::string pm;
    // Families with an empty pmDetail get no fourth table; the PmDetail key is main id, goods and
    // PmCode, and PmCode defaults to an empty string.
    if (!f.pmDetail.empty())
        pm = "CREATE TABLE [" + f.pmDetail + "] (" + f.mainId +
             " varchar(20) NOT NULL, Goods_No varchar(20) NOT NULL, "
             "PmCode varchar(20) NOT NULL DEFAULT '', CartonQt int DEFAULT 0, "
             "PerQuantity int DEFAULT 0, Remark varchar(100), PRIMARY KEY (" +
             f.mainId + ", Goods_No, PmCode));\n";
    return main + goods + detail + pm;
}

// The types listed here must match what SchemaSql substitutes, int for {SIZES} and numeric(9,2)
// for {MEASURES}; every family detail table is added as int, after the fixed tables and in
// BillFamilies order.
std::string SizeTableRows() {
    std::string sql =
        "INSERT INTO SizeColTable (TableName, SizeType) VALUES "
        "('BoxDetail', 'int'), ('StockDetail', 'int'), ('CStockDetail', 'int'), "
        "('ProcSizeGoods', 'numeric(9,2)')";
    for (const BillFamily& f : BillFamilies()) sql += ", ('" + f.detail + "', 'int')";
    return sql + ";\n";
}

}  // namespace

// Built once on first call and kept for the rest of the program. Each entry gives the main, goods,
// detail and PmDetail table names, the main and goods id columns, the date column and the bill
// number prefix; an empty PmDetail name skips that table. Several families share id column names,
// such as CheckID for Check and CheckL or BackID for the two ScBack families.
const std::vector<BillFamily>& BillFamilies() {
    static const std::vector<BillFamily> families = {
        {"Orders", "OrderGoods", "OrderDetail", "OrderPmDetail", "OrderID", "OrderGoodsID",
         "Order_Date", "A"},
        {"Apply", "ApplyGoods", "ApplyDetail", "ApplyPmDetail", "ApplyID", "ApplyGoodsID",
         "Apply_Date", "B"},
        {"Purchase", "PurchaseGoods", "PurchaseDetail", "PurchasePmDetail", "Purchase_ID",
         "PurchaseGoodsID", "Purchase_Date", "C"},
        {"Sorting", "SortingGoods", "SortingDetail", "SortingPmDetail", "SortingID",
         "SortingGoodsID", "Sorting_Date", "E"},
        {"Arrival", "ArrivalGoods", "ArrivalDetail", "ArrivalPmDetail", "ArrivalID",
         "ArrivalGoodsID", "Arrival_Date", "G"},
        {"ApplyOut", "ApplyOutGoods", "ApplyOutDetail", "ApplyOutPmDetail", "ApplyOutID",
         "ApplyOutGoodsID", "ApplyOut_Date", "H"},
        {"Renotice", "RenoticeGoods", "RenoticeDetail", "", "RenoticeID", "RenoticeGoodsID",
         "Renotice_Date", "R"},
        {"ShopTin", "ShopTinGoods", "ShopTinDetail", "", "ShopTinID", "ShopTinGoodsID",
         "ShopTin_Date", "T"},
        {"Check", "CheckGoods", "CheckDetail", "", "CheckID", "CheckGoodsID", "Check_Date", "K"},
        {"DealeReturn", "DealeReturnGoods", "DealeReturnDetail", "", "DealeReturnID",
         "DealeReturnGoodsID", "DealeReturn_Date", "U"},
        {"ShopTOut", "ShopTOutGoods", "ShopTOutDetail", "", "ShopTOutID", "ShopTOutGoodsID",
         "ShopTOut_Date", "O"},
        {"Balance", "BalanceGoods", "BalanceDetail", "BalancePmDetail", "BalanceID",
         "BalanceGoodsID", "Balance_Date", "J"},
        {"PdStock", "PdStockGoods", "PdStockDetail", "PdStockPmDetail", "PdStockID",
         "PdStockGoodsID", "PdStock_Date", "N"},
        {"PuReceipt", "PuReceiptGoods", "PuReceiptDetail", "PuReceiptPmDetail", "PuReceiptID",
         "PuReceiptGoodsID", "PuReceipt_Date", "P"},
        {"Carton", "CartonGoods", "CartonDetail", "CartonPmDetail", "CartonID", "CartonGoodsID",
         "Carton_Date", "X"},
        {"Delivery", "DeliveryGoods", "DeliveryDetail", "DeliveryPmDetail", "DeliveryID",
         "DeliveryGoodsID", "Delivery_Date", "D"},
        {"WareLoadOutCarton", "WareLoadOutCartonGoods", "WareLoadOutCartonDetail", "",
         "WareLoadOutCartonID", "WareLoadOutCartonGoodsID", "WareLoadOutCarton_Date", "Y"},
        {"PuReturn", "PuReturnGoods", "PuReturnDetail", "PuReturnPmDetail", "PuReturnID",
         "PuReturnGoodsID", "PuReturn_Date", "V"},
        {"CheckL", "CheckLGoods", "CheckLDetail", "", "CheckID", "CheckGoodsID", "Check_Date", "L"},
        {"ScBackFactory", "ScBackFactoryGoods", "ScBackFactoryDetail", "", "BackID", "BackGoodsID",
         "Back_Date", "F"},
        {"ScBackStore", "ScBackStoreGoods", "ScBackStoreDetail", "", "BackID", "BackGoodsID",
         "Back_Date", "W"},
        {"ScReturnCust", "ScReturnCustGoods", "ScReturnCustDetail", "", "ReturnID", "ReturnGoodsID",
         "Return_Date", "M"},
        {"ScReturnStore", "ScReturnStoreGoods", "ScReturnStoreDetail", "", "ReturnID",
         "ReturnGoodsID", "Return_Date", "Z"},
        {"ScRushAcctCust", "ScRushAcctCustGoods", "ScRushAcctCustDetail", "", "RushID",
         "RushGoodsID", "Rush_Date", "I"},
        {"ScRushAcctStore", "ScRushAcctStoreGoods", "ScRushAcctStoreDetail", "", "RushID",
         "RushGoodsID", "Rush_Date", "Q"},
        {"ShopMove", "ShopMoveGoods", "ShopMoveDetail", "", "ShopMoveID", "ShopMoveGoodsID",
         "ShopMove_Date", "S"},
        {"PuRenotice", "PuRenoticeGoods", "PuRenoticeDetail", "", "PuRenoticeID",
         "PuRenoticeGoodsID", "PuRenotice_Date", "PR"},
    };
    return families;
}

// Family tables and SizeColTable rows are appended before the placeholders are expanded, because
// FamilySql writes {SIZES} too, and collation runs last on the finished text so it also covers the
// family tables.
std::string SchemaSql() {
    std::string sql = BaseSchema;
    for (const BillFamily& f : BillFamilies()) sql += FamilySql(f);
    sql += SizeTableRows();
    ReplaceAll(sql, "{SIZES}", SizeColumns("int"));
    // ProcSizeGoods measurements take numeric(9,2) so they can hold fractional values, while every
    // other size column is int.
    ReplaceAll(sql, "{MEASURES}", SizeColumns("numeric(9,2)"));
    return WithTextCollation(sql);
}

}  // namespace LumoBusiness63::DemoData
