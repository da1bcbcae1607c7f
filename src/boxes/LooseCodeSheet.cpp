/*
 * Scans loose pieces into a box detail table. OpenData opens the table and refuses one without the
 * needed columns. CheckBoxNo vets a box number by its register row. ReadBarcode looks up a barcode
 * section, checks it with CheckBarcode and counts the piece with AddRecord. Size cells edited by
 * hand go through RefusesEdit and RefusesSizeEdit, then AfterSizeEdit, which rewrites the line's
 * Quantity. Every method that goes through Table() throws until OpenData has succeeded.
 */
#include "LumoBusiness63/boxes/LooseCodeSheet.h"

#include <cmath>
#include <limits>

#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/mdlBarCodeShow.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/BusyGuard.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/Messages.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/services/UiService.h"

namespace LumoBusiness63 {

namespace {

constexpr const char* RepairMode = "返修";
constexpr const char* NotAWholeNumber = "尺码数量必须是不小于0的整数,请重输!";

// Trims and upper-cases a field's text, so barcode keys match the upper-case forms used elsewhere.
std::string Upper(const Value& value) {
    return ToUpperAscii(TrimBlanks(value.Text()));
}

// rfind at position 0 matches only a prefix.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// GetBarcodeSection doubles the quotes before it cuts, so a cut may end inside a doubled quote:
// the section's own characters, for quoting once more as a whole.
std::string SectionCharacters(const std::string& section) {
    // Collapses each doubled quote to one and keeps a lone quote. For example, AB''C becomes AB'C,
    // and a cut ending AB' stays AB'.
    std::string plain;
    for (std::size_t i = 0; i < section.size(); ++i) {
        plain += section[i];
        if (section[i] == '\'' && i + 1 < section.size() && section[i + 1] == '\'') ++i;
    }
    return plain;
}

}  // namespace

namespace LooseCodeSql {

std::string OpenWorkTable(const std::string& table) {
    return "SELECT *\r\n FROM " + table + "\r\n";
}

std::string BoxByNumber(const std::string& boxNo) {
    return "SELECT * FROM Boxes WHERE BoxNo = '" + SqlText(boxNo) + "'";
}

std::string BarcodeBySection(const std::string& section) {
    // The collapsed section goes through SqlText once as a whole.
    return "SELECT *\r\n FROM BarCode\r\n WHERE BarCode = '" + SqlText(SectionCharacters(section)) +
           "'\r\n";
}

}  // namespace LooseCodeSql

// Throws when OpenData has not opened a table.
Recordset& LooseCodeSheet::Table() const {
    if (!work_.table)
        throw LumoError(ErrorNumber::ObjectClosed,
                        "箱明细表 " + arguments_.billBoxDetailTable + " 未打开");
    return *work_.table;
}

void LooseCodeSheet::ReadBarcodeOptions() {
    const auto whole = [](const char* option) {
        // Option text is read as a number and rounded to a whole position.
        return static_cast<long>(RoundHalfEven(NumericValueOfText(GetOption(option))));
    };
    const long start = whole("BarcodeStartNum");
    const long end = whole("BarcodeEndNum");
    mdlBarCodeShow::SetBarcodeSectionPositions(start, end);
}

void LooseCodeSheet::OpenData() {
    // The table stays local until its columns pass the check, so a failing open never replaces
    // work_.table.
    auto table = std::make_shared<Recordset>();
    table->Open(LooseCodeSql::OpenWorkTable(arguments_.billBoxDetailTable), Session().connection,
                CursorType::Static, LockType::BatchOptimistic);
    // Every piece lands in these columns: a table without them would fail at the first scan.
    std::string missing;
    for (const char* column :
         {"BoxNo", "Goods_No", "Goods_Name", "ColorID", "Color", "Long", "Quantity"})
        if (!FieldExists(*table, column))
            missing += std::string(missing.empty() ? "" : ", ") + column;
    // At least one size column must exist.
    bool sizeColumns = false;
    for (int i = 0; i < table->FieldCount(); ++i)
        sizeColumns = sizeColumns || IsSizeField(table->FieldDefinition(i).name, "");
    if (!sizeColumns) missing += std::string(missing.empty() ? "" : ", ") + "S1..Sn";
    if (!missing.empty())
        throw LumoError(ErrorNumber::ItemNotFound,
                        "箱明细表 " + arguments_.billBoxDetailTable + " 缺少列: " + missing);
    work_.table = std::move(table);
    if (work_.table->RecordCount() > 0) work_.table->MoveFirst();
}

// Repair receipts accept status "33" only. Other modes accept "31", "3" or any status starting
// with "1".
LooseBoxCheck LooseCodeSheet::CheckBoxNo(const std::string& boxNo) const {
    return WithTrail("CheckBoxNo", [&](Steps& at) -> LooseBoxCheck {
        at(1);
        auto box = Session().Db().Execute(LooseCodeSql::BoxByNumber(boxNo));
        if (box->Eof()) return {false, "箱号不存在,请检查!"};
        at(2);
        // A bit column reads as true, which is no 1 as a number: any set flag voids the box.
        if (box->Collect("Flag").Number() != 0) return {false, "此箱号已作废,请检查!"};
        at(3);
        const std::string status = NumberText(box->Collect("BoxStatus").Number());
        if (Session().receiptMode == RepairMode) {
            if (status == "33") return {true, ""};
            return {false, "该箱号状态不为“返修待出”,请重输!"};
        }
        if (status == "31" || status == "3" || StartsWith(status, "1")) return {true, ""};
        return {false, "该箱号状态不为“库存”或“待检”,请重输!"};
    });
}

ScanOutcome LooseCodeSheet::ReadBarcode(const std::string& boxNo, const std::string& barcode) {
    return WithTrail("ReadBarcode", [&](Steps& at) {
        at(1);
        // A blank barcode is ignored quietly, while a missing box number gets a message.
        if (TrimBlanks(barcode).empty()) return ScanOutcome::Blank;
        if (TrimBlanks(boxNo).empty()) {
            ShowMessage("请输入箱号!");
            return ScanOutcome::NoBox;
        }
        at(2);
        auto line = Session().Db().Execute(
            LooseCodeSql::BarcodeBySection(mdlBarCodeShow::GetBarcodeSection(barcode)));
        if (line->Eof()) {
            at(3);
            sound_.Announce("没有此条形码!");
            return ScanOutcome::UnknownBarcode;
        }
        at(4);
        // The lookup keys are trimmed and upper-cased before the checks and AddRecord use them.
        const std::string goods = Upper(line->Collect("Goods_no"));
        const std::string color = Upper(line->Collect("ColorID"));
        const std::string length = Upper(line->Collect("Long"));
        const std::string size = Upper(line->Collect("Size"));
        if (!CheckBarcode(goods, color, length, size)) return ScanOutcome::Refused;
        at(5);
        // Called for its check only, so a closed table throws here before AddRecord dereferences
        // work_.table.
        Table();
        // The grid follows the line being counted; its titles come once, from AddRecord.
        BusyGuard busy(work_.busy);
        if (!AddRecord(work_, boxNo, goods, color, length, size)) return ScanOutcome::RefusedByHost;
        return ScanOutcome::Counted;
    });
}

std::int64_t LooseCodeSheet::GetTotalQuantity() {
    BusyGuard busy(work_.busy);
    auto lines = Table().Clone();
    std::int64_t sum = 0;
    // Rounded after each line, as the other totals are.
    for (; !lines->Eof(); lines->MoveNext())
        sum = static_cast<std::int64_t>(
            RoundHalfEven(static_cast<double>(sum) + lines->Collect("Quantity").Number()));
    return sum;
}

// Zero gives an empty caption. For example, 1234567 gives "1,234,567".
std::string LooseCodeSheet::QuantityCaption(std::int64_t total) {
    if (total == 0) return {};
    std::string digits = std::to_string(total < 0 ? -total : total);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return (total < 0 ? "-" : "") + digits;
}

// With no current line nothing is refused. Otherwise a disabled edit, a blank title or a column
// that is not a size column refuses the edit.
bool LooseCodeSheet::RefusesEdit(const std::string& columnKey, const std::string& title) const {
    const Recordset& table = Table();
    if (table.Bof() || table.Eof()) return false;
    if (!arguments_.allowEdit) return true;
    return TrimBlanks(title).empty() || !IsSizeField(columnKey, "");
}

// Only size columns are checked. Empty text means 0 pieces, and text such as 2.5 or -1 shows a
// message and refuses the edit.
bool LooseCodeSheet::RefusesSizeEdit(const std::string& columnKey, const std::string& text) {
    if (!IsSizeField(columnKey, "")) return false;
    const std::string trimmed = TrimBlanks(text);
    std::int32_t pieces = 0;
    if (!trimmed.empty()) {
        const std::optional<double> number = ParseNumber(trimmed);
        if (!number || *number < 0 || *number != std::floor(*number) ||
            *number > std::numeric_limits<std::int32_t>::max()) {
            Ui().Message(NotAWholeNumber, MessageIcon::Information, MessageButtons::OK,
                         DefaultButton::First, "提示");
            return true;
        }
        pieces = static_cast<std::int32_t>(*number);
    }
    const std::shared_ptr<IBox> callback = Session().boxCallback;
    // Without a callback any valid whole number is accepted.
    if (!callback) return false;
    Recordset& table = Table();
    const std::string goods = TrimBlanks(table.Collect("Goods_no").Text());
    std::string message;
    bool gathering = false;
    bool cancel = false;
    // The callback gets the typed count for the size, not an increment.
    callback->BeforeReadBox(work_.table, table.Collect("BoxNo").Text(), goods,
                            table.Collect("ColorID").Text(), table.Collect("Long").Text(),
                            GetSizeOfField(goods, columnKey), pieces, message, gathering, cancel);
    return cancel;
}

void LooseCodeSheet::AfterSizeEdit(const std::string& columnKey) {
    if (!IsSizeField(columnKey, "")) return;
    Recordset& table = Table();
    // Quantity is recomputed from the edited line's size columns.
    const std::int32_t quantity = GetGoodsQuantity(table);
    FillRecord(table, [&] { table.Collect("Quantity", Value(quantity)); });
}

void LooseCodeSheet::RecountLines() {
    BusyGuard busy(work_.busy);
    auto lines = Table().Clone();
    for (; !lines->Eof(); lines->MoveNext()) {
        const std::int32_t quantity = GetGoodsQuantity(*lines);
        // Only lines whose Quantity differs from their size sum are rewritten.
        if (lines->Collect("Quantity").Number() == quantity) continue;
        FillRecord(*lines, [&] { lines->Collect("Quantity", Value(quantity)); });
    }
}

bool LooseCodeSheet::DeleteCurrentLine() {
    Recordset& table = Table();
    if (table.Bof() || table.Eof()) return false;
    BusyGuard busy(work_.busy);
    table.Delete();
    // After deleting, the cursor moves on to the next line, or back to the last line when it
    // passes the end.
    table.MoveNext();
    if (table.Eof() && table.RecordCount() > 0) table.MoveLast();
    return true;
}

void LooseCodeSheet::ClearLines() {
    BusyGuard busy(work_.busy);
    DeleteAllRecords(Table(), /*clearFilter=*/true);
}

void LooseCodeSheet::Save() {
    // The operator-cancel flag is reset before the batch is written.
    Session().operatorCancel = false;
    Table().UpdateBatch();
    written_ = true;
}

}  // namespace LumoBusiness63
