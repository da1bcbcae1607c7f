/*
 * Holds a goods-label scan sheet: a work table opened from the caller's dataTable, where each
 * accepted label becomes one row. Entry goes through TakeLabel: the label is normalised, checked
 * by TestGoodsLabel against the sheet's bill, looked up with its goods and colour, offered to an
 * optional session callback, and appended. Edits stay in the batch-optimistic recordset until Save
 * calls UpdateBatch. Save then runs the statements from GoodsLabelSql::Conversion in one
 * transaction, which add size columns S1…Sn, spread each row's quantity into its size column, and
 * rebuild the table grouped. OpenWorkTable must run before any method that dereferences table_.
 */
#include "LumoBusiness63/labels/LabelSheet.h"

#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Transaction.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

std::string Quoted(const std::string& value) {
    // Wraps SqlText's output in single quotes for use as an SQL string literal.
    return "'" + SqlText(value) + "'";
}

// The columns the conversion at OK relies on, in the order INSERT ... SELECT * matches them.
constexpr const char* ConvertedColumns[] = {"CartonMark", "LabelNo", "Goods_No",
                                            "Goods_Name", "ColorID", "Color",
                                            "Long",       "Size",    "Quantity"};

std::string JoinedNames(Recordset& table) {
    std::string names;
    for (int i = 0; i < table.FieldCount(); ++i)
        names += (i ? ", " : "") + table.FieldDefinition(i).name;
    return names;
}

// The conversion names every column and copies back by position: a table of another shape would
// fail halfway or mix up its columns.
void RequireConvertibleShape(Recordset& table, const std::string& name) {
    // The count must be exactly nine and each name must match its position, ignoring case. A table
    // that already has S1 has ten columns and is refused.
    bool fits = table.FieldCount() == static_cast<int>(std::size(ConvertedColumns));
    for (int i = 0; fits && i < table.FieldCount(); ++i)
        fits = EqualsNoCase(table.FieldDefinition(i).name, ConvertedColumns[i]);
    if (fits) return;
    throw LumoError(ErrorNumber::InvalidArgument,
                    "货品标签表" + name +
                        "的列必须依次为 CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, "
                        "Long, Size, Quantity, 且不能已有尺码列; 它的列是 " +
                        JoinedNames(table));
}

// Without size positions the conversion's first statement would add no column and fail.
void RequireSizeColumns(int n) {
    if (n > 0) return;
    throw LumoError(ErrorNumber::InvalidArgument,
                    "尺码字典中没有尺码列(GetSizeCount = " + std::to_string(n) + ")");
}

}  // namespace

namespace GoodsLabelSql {

std::string OpenWorkTable(const std::string& table) {
    // SELECT * keeps the table's own column order, which is the order RequireConvertibleShape
    // checks.
    return "SELECT * FROM " + table;
}

std::string LabelRecord(const std::string& labelNo) {
    // The inner joins return no row for a label whose goods or colour is missing from Goods or
    // vGoodsColor, so such a label reads as absent.
    return std::string(
               "SELECT B.LabelNo, B.Goods_No, G.Goods_name, B.ColorID, GC.Color, B.Long, "
               "[Size], B.Quantity") +
           " FROM GoodsLabel B INNER JOIN Goods G ON B.Goods_No = G.Goods_no " +
           "     INNER JOIN vGoodsColor GC ON G.Goods_no = GC.Goods_No  AND B.ColorID = "
           "GC.ColorID" +
           " WHERE (B.LabelNo = " + Quoted(labelNo) + ")";
}

std::string SizeQuantityFilter(const std::string& goodsNo, const std::string& colorId,
                               const std::string& length, const std::string& size) {
    // A recordset filter for rows with the same goods, colour, length and size.
    return "Goods_No = " + Quoted(goodsNo) + " AND ColorID = " + Quoted(colorId) +
           " AND Long = " + Quoted(length) + " AND Size = " + Quoted(size);
}

std::string RemoveLabelFilter(const std::string& labelNo) {
    return "LabelNo = " + Quoted(labelNo);
}

// Gives 1 + n + 4 statements. With n = 3 the first is "ALTER TABLE t ADD S1 int, S2 int, S3 int"
// (substr drops the leading comma), followed by three UPDATEs, then SELECT INTO, TRUNCATE, INSERT
// and drop.
std::vector<std::string> Conversion(const std::string& table, const std::string& temporary, int n) {
    std::vector<std::string> statements;
    std::string columns;
    for (int k = 1; k <= n; ++k) columns += ", S" + std::to_string(k) + " int";
    statements.push_back("ALTER TABLE " + table + " ADD " +
                         columns.substr(columns.empty() ? 0 : 1));
    for (int k = 1; k <= n; ++k) {
        const std::string s = "S" + std::to_string(k);
        // Copies Quantity into Sk for rows whose size, looked up in DictSize under the goods' size
        // class, is listed for field Sk. Rows with no matching size get no size column filled.
        statements.push_back(
            " Update " + table + " SET " + s + " = Quantity" + " FROM " + table +
            " L INNER JOIN Goods G ON L.Goods_No = G.Goods_no INNER JOIN DictSize S "
            "ON G.Size_class = S.Size_Class AND L.[Size] = S.[Size]" +
            " WHERE (S.FieldName = '" + s + "')");
    }
    // Collapses rows with the same carton, label, goods, colour, length and size into one, with
    // their quantities summed into the temporary table.
    statements.push_back(
        std::string(
            "SELECT CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long, Size") +
        "     , SUM(Quantity) AS Quantity" +
        SizeColumnList(n, /*sum=*/true, 1, "", "", /*isNull=*/true, /*rename=*/true) + " INTO " +
        temporary + " FROM " + table +
        " GROUP BY CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long, Size" +
        " ORDER BY CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long");
    statements.push_back("TRUNCATE TABLE " + table);
    // The copy back matches columns by position, which is why the table's shape is checked first.
    statements.push_back("INSERT INTO " + table + " SELECT * FROM " + temporary);
    statements.push_back("p_DropTable '" + temporary + "'");
    return statements;
}

}  // namespace GoodsLabelSql

LabelSheet::LabelSheet(ScanEntryRequest arguments) : arguments_(std::move(arguments)) {
    // The bill fields are copied once here; TestGoodsLabel reads them for every label.
    bill_.billType = arguments_.billType;
    bill_.customerID = arguments_.customerID;
    bill_.warehouseID = arguments_.warehouseID;
    bill_.supplyNo = arguments_.supplyNo;
}

LabelSheet::~LabelSheet() = default;

// ---- loading ---------------------------------------------------------------------------------

void LabelSheet::OpenWorkTable() {
    // Each call replaces the recordset, which drops any edits not yet written by UpdateBatch.
    table_ = std::make_shared<Recordset>();
    table_->Open(GoodsLabelSql::OpenWorkTable(arguments_.dataTable), Session().connection,
                 CursorType::Static, LockType::BatchOptimistic);
    // Leaves the new table on its first row.
    MoveFirstSafe(*table_);
}

void LabelSheet::ReadSettings() {
    sound_ = ErrorSound::Read();
}

long LabelSheet::LineCount() const {
    // Zero before OpenWorkTable.
    return table_ ? table_->RecordCount() : 0;
}

bool LabelSheet::HasCartonColumn() const {
    return table_ && FieldExists(*table_, "CartonMark");
}

bool LabelSheet::IsCartonBill() const {
    return arguments_.billType == BillType::WareCarton ||
           arguments_.billType == BillType::WareLoadOutCarton;
}

// ---- entry -----------------------------------------------------------------------------------

TakeLabelOutcome LabelSheet::TakeLabel(std::string& text, const std::string& cartonText) {
    // The caller's text is overwritten with the normalised form, so " ab12 " comes back as "AB12"
    // even when the label is refused.
    text = ToUpperAscii(TrimBlanks(text));
    if (text.empty()) return TakeLabelOutcome::Blank;
    if (!TestLabelAndAnnounce(text).passed) return TakeLabelOutcome::Refused;
    // Returns RefusedByHost only when the callback cancels.
    if (!AddLabelRecord(text, cartonText)) return TakeLabelOutcome::RefusedByHost;
    return TakeLabelOutcome::Taken;
}

LabelTestResult LabelSheet::TestLabelAndAnnounce(const std::string& labelNo) {
    LabelTestResult result = TestGoodsLabel(
        labelNo, bill_, [this](const std::string& label) { return InWorkTable(label); });
    // Only a refusal with a non-blank message is announced, and never while gathering; a blank
    // message means the operator declined, so there is no sound.
    if (result.passed || gathering_ || TrimBlanks(result.message).empty()) return result;
    sound_.Announce(result.message);
    return result;
}

bool LabelSheet::InWorkTable(const std::string& labelNo) {
    // This is what makes TestGoodsLabel refuse a label already on the sheet.
    return collector_.InWorkTable(*table_, "LabelNo", labelNo);
}

void LabelSheet::RemoveLabel(const std::string& text) noexcept {
    DeleteFilteredRecords(*table_, GoodsLabelSql::RemoveLabelFilter(text));
}

bool LabelSheet::AddLabelRecord(const std::string& labelNo, const std::string& cartonText) {
    return WithTrail("AddLabelRecord", [&](Steps& at) {
        Recordset& table = *table_;
        at(1);
        auto recorded = Session().Db().Execute(GoodsLabelSql::LabelRecord(labelNo));
        // When the joined lookup gives no row, nothing is added, yet the result is still true.
        if (!recorded->Eof()) {
            if (const std::shared_ptr<IGoodsLabel> callback = Session().goodsLabelCallback) {
                const std::string goods = TrimBlanks(recorded->Collect("Goods_No").Text());
                const std::string color = TrimBlanks(recorded->Collect("ColorID").Text());
                const std::string length = TrimBlanks(recorded->Collect("Long").Text());
                const std::string size = TrimBlanks(recorded->Collect("Size").Text());
                at(2);
                // Counts what the sheet already holds for this goods, colour, length and size, so
                // the callback gets the total with this label. Two earlier rows of quantity 1 give
                // 3.
                const std::int32_t present = GetSizeQuantity(goods, color, length, size);
                bool cancel = false;
                at(3);
                callback->BeforeReadGoodsLabel(table_, labelNo, goods, color, length, size,
                                               present + 1, cancel);
                if (cancel) return false;
            }
            at(4);
            AddFilledRecord(table, [&] {
                // The carton text is stored only when the table has a carton column.
                if (FieldExists(table, "CartonMark"))
                    table.Collect("CartonMark", Value(TrimBlanks(cartonText)));
                table.Collect("LabelNo", recorded->Collect("LabelNo"));
                table.Collect("Goods_no", recorded->Collect("Goods_No"));
                table.Collect("Goods_Name", Value(recorded->Collect("Goods_name").Text()));
                table.Collect("ColorID", recorded->Collect("ColorID"));
                table.Collect("Color", Value(recorded->Collect("Color").Text()));
                table.Collect("Long", recorded->Collect("Long"));
                table.Collect("Size", recorded->Collect("Size"));
                table.Collect("Quantity", recorded->Collect("Quantity"));
            });
        }
        at(5);
        // Makes the new row current, so the entry grid shows it.
        if (table.RecordCount() > 0) table.MoveLast();
        return true;
    });
}

std::int32_t LabelSheet::GetSizeQuantity(const std::string& goodsNo, const std::string& colorId,
                                         const std::string& length, const std::string& size) {
    return WithTrail("GetSizeQuantity", [&](Steps& at) {
        at(1);
        // Filters a clone, so the work table's own filter and position are left as they are.
        auto lines = table_->Clone();
        lines->SetFilter(GoodsLabelSql::SizeQuantityFilter(goodsNo, colorId, length, size));
        at(2);
        std::int32_t sum = 0;
        for (; !lines->Eof(); lines->MoveNext())
            sum = static_cast<std::int32_t>(
                RoundHalfEven(static_cast<double>(sum) + lines->Collect("Quantity").Number()));
        return sum;
    });
}

// ---- buttons ---------------------------------------------------------------------------------

bool LabelSheet::DeleteCurrentLine() {
    Recordset& table = *table_;
    // No current row means nothing to delete.
    if (table.Bof() || table.Eof()) return false;
    table.Delete();
    // Moves off the deleted row, so the table does not stay positioned on it.
    MoveNextSafe(table);
    return true;
}

void LabelSheet::ClearLines() {
    DeleteAllRecords(*table_, /*clearFilter=*/true);
}

void LabelSheet::Save() {
    // A table the conversion cannot take is refused before anything is written.
    WithTrail("ConvertToSizeColumns", [&](Steps& at) {
        at(1);
        // Both checks run before UpdateBatch, so a table the conversion cannot take is never
        // written.
        RequireConvertibleShape(*table_, arguments_.dataTable);
        at(2);
        RequireSizeColumns(GetSizeCount(1));
    });
    // written_ is set after the batch is stored and before the conversion, so it stays true even
    // if the conversion then throws.
    table_->UpdateBatch();
    written_ = true;
    ConvertToSizeColumns();
}

void LabelSheet::ConvertToSizeColumns() {
    WithTrail("ConvertToSizeColumns", [&](Steps& at) {
        at(1);
        // Checked again because the conversion can also be called on its own.
        RequireConvertibleShape(*table_, arguments_.dataTable);
        Connection& db = Session().Db();
        // One transaction, so that a failure leaves the table as the batch wrote it: without
        // size columns added halfway, and ready for another try.
        Transaction transaction(db);
        at(2);
        // Read again inside the transaction, and matches the check Save made just before.
        const int n = GetSizeCount(1);
        at(3);
        // A fresh name for each run, so the temporary table does not collide with an earlier one.
        const std::string temporary = NewShortId(/*withPrefix=*/true);
        const std::vector<std::string> statements =
            GoodsLabelSql::Conversion(arguments_.dataTable, temporary, n);
        for (std::size_t i = 0; i < statements.size(); ++i) {
            // Each statement gets its own step number. With n = 2 the ALTER is step 4, the UPDATEs
            // are 5 and 6, SELECT INTO is 7, TRUNCATE 8, INSERT 9 and the drop 10.
            at(static_cast<int>(4 + i));
            db.Execute(statements[i]);
        }
        transaction.Commit();
    });
}

}  // namespace LumoBusiness63
