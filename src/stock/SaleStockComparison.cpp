/*
 * Compares one customer's sales of a goods item with that customer's stock, per color and length,
 * size by size. Calls run Prepare (size count and temporary table name), then CreateTempTable,
 * then GetData, which fills the table from both shop-sale table sets and from customer stock,
 * reads the grouped result into result_, drops the table and builds title_. title_ holds two
 * heading rows naming each result column, with size names looked up per goods item. Release drops
 * both recordsets.
 */
#include "LumoBusiness63/stock/SaleStockComparison.h"

#include <utility>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Utilities.h"
#include "LumoBusiness63/stock/StockSql.h"

namespace LumoBusiness63 {

namespace {

// Each base also names its Goods and Detail tables in InsertSales.
constexpr const char* ShopSales[] = {"Check", "CheckL"};

// The size name of a sold or stock column ("as3" -> the Size of the row for "S3"), "" when the
// goods item has no size in that column.
std::string SizeNameOf(Recordset& sizes, const std::string& column) {
    MoveFirstSafe(sizes);
    // An empty sizes recordset gives no name.
    if (sizes.Eof()) return {};
    // Dropping the first letter turns "as3" into "s3" before searching FieldName; a failed Find
    // leaves the cursor at EOF.
    sizes.Find("FieldName = '" + column.substr(1) + "'");
    if (sizes.Eof()) return {};
    return TrimBlanks(sizes.Collect("Size").Text());
}

// Heading texts of one result column in title rows 1 and 2.
std::pair<std::string, std::string> TitleTexts(const std::string& name, Recordset& sizes) {
    const std::string lowerName = ToLowerAscii(name);
    // Columns that are not sizes get the same heading in both rows.
    if (lowerName == "colorid") return {"颜色编号", "颜色编号"};
    if (lowerName == "color") return {"颜色说明", "颜色说明"};
    if (lowerName == "long") return {"内长", "内长"};
    if (lowerName == "totala" || lowerName == "totalb") return {"合计", "合计"};
    // The lowercased name suits IsSizeField's lowercase prefix test; the size name lookup uses the
    // name as given.
    if (IsSizeField(lowerName, "a")) return {"销售", SizeNameOf(sizes, name)};
    if (IsSizeField(lowerName, "b")) return {"库存", SizeNameOf(sizes, name)};
    // Any other column gets empty headings.
    return {};
}

}  // namespace

SaleStockComparison::SaleStockComparison(std::string customerId, std::string goodsNo)
    : customerId_(std::move(customerId)), goodsNo_(std::move(goodsNo)) {}

void SaleStockComparison::Prepare() {
    sizeCount_ = GetGoodsSizeCountEx(goodsNo_, "");
    // The table name is "##" followed by 10 hex digits from a new GUID.
    tableName_ = NewShortId(/*withPrefix=*/true);
}

void SaleStockComparison::CreateTempTable() {
    WithTrail("CreateTempTable", [&](Steps& at) {
        at(1);
        Session().Db().Execute(StockSql::CreateTempTable(sizeCount_, tableName_));
    });
}

void SaleStockComparison::GetData(const std::function<void()>& show) {
    WithTrail("GetData", [&](Steps& at) {
        Connection& db = Session().Db();
        at(1);
        for (const char* sales : ShopSales)
            db.Execute(StockSql::InsertSales(tableName_, sales, sizeCount_, customerId_, goodsNo_));
        at(2);
        db.Execute(StockSql::InsertStock(tableName_, sizeCount_, customerId_, goodsNo_));
        at(3);
        result_ = db.Execute(StockSql::ComparisonResult(tableName_, sizeCount_, goodsNo_));
        at(4);
        // The table is dropped only after result_ holds the compared rows.
        db.Execute(StockSql::DropTempTable(tableName_));
        at(5);
        CreateTitleRecordset();
        at(6);
        // show is optional and runs after the title rows exist.
        if (show) show();
    });
}

void SaleStockComparison::CreateTitleRecordset() {
    WithTrail("CreateTitleRecordset", [&](Steps& at) {
        at(1);
        // title_ gets the result's column names as VarChar 50 columns and no rows.
        GetTitleRecordset(*result_, title_);
        at(2);
        Recordset sizes;
        sizes.Open(StockSql::SizeNames(goodsNo_), Session().connection, CursorType::Static,
                   LockType::ReadOnly);
        at(3);
        const int fields = title_->FieldCount();
        std::vector<std::pair<std::string, std::string>> texts;
        // Headings are worked out once per column and reused for both rows.
        for (int f = 0; f < fields; ++f)
            texts.push_back(TitleTexts(title_->FieldDefinition(f).name, sizes));
        at(4);
        for (int row = 1; row <= 2; ++row) {
            title_->AddNew();
            for (int f = 0; f < fields; ++f) {
                const auto& [first, second] = texts[static_cast<std::size_t>(f)];
                const std::string& text = row == 1 ? first : second;
                if (!text.empty())
                    title_->SetValue(f, Value(text));  // no size: the cell stays empty
            }
            title_->Update();
        }
        at(5);
        // The cursor is left on the first title row.
        title_->MoveFirst();
    });
}

void SaleStockComparison::Release() {
    result_.reset();
    title_.reset();
}

}  // namespace LumoBusiness63
