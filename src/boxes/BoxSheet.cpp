/*
 * Drives whole-box scanning into a work table. OpenWorkTable loads the table, counts its boxes
 * and, for outgoing bills, shows the usable credit; it must run first, since the other methods
 * dereference work_.table. TakeBox normalises a scanned number, applies the box rules, tests it
 * with TestBox against the bill and hands it to AddBoxRecord. The piece count, amount captions and
 * box count are then kept in work_.totals by walking clones of the table. Save writes the batch
 * and then any collector rewrite. BoxSheetSql builds the statement texts.
 */
#include "LumoBusiness63/boxes/BoxSheet.h"

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/mdlBoxes.h"
#include "LumoBusiness63/services/BusyGuard.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/RecordsetHelpers.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

namespace {

// Turns a value into a string literal for the statements by passing it through SqlText and
// wrapping the result in single quotes.
std::string Quoted(const std::string& value) {
    return "'" + SqlText(value) + "'";
}

// A date as the statements carry it: the system's default text form.
std::string DateLiteral(const Value& value) {
    if (value.IsDate()) return value.AsDate().Text();
    if (const auto date = DateTime::Parse(value.Text())) return date->Text();
    return value.Text();
}

}  // namespace

namespace BoxSheetSql {

std::string OpenWorkTable(const std::string& table) {
    return "SELECT * FROM " + table;
}

std::string BoxCount(const std::string& table) {
    // DISTINCT makes a box with several detail lines count once.
    return "SELECT COUNT(DISTINCT BoxNo) FROM " + table;
}

// Ordering by DisplayIndex gives the size titles in their display order.
std::string SizeTitles(const std::string& goodsNo) {
    return std::string("SELECT Size,FieldName,DisplayIndex") + " FROM vGoodsSize A " +
           " WHERE Goods_No=" + Quoted(goodsNo) + " ORDER BY DisplayIndex";
}

// Newest first: the caller reads only the first row as the last settlement.
std::string LastSettlement(const std::string& customer) {
    return "SELECT SaveDate\r\n"
           " FROM HReceivable\r\n"
           " WHERE Customer_ID=" +
           Quoted(customer) +
           "\r\n"
           " ORDER BY SaveDate DESC\r\n";
}

// Sums price times quantity of the customer's unposted deliveries of types 1 and 2, dated after
// the last settlement and up to the server date.
std::string OpenDeliveries(const std::string& lastSettlement, const std::string& serverDate,
                           const std::string& customer) {
    return "SELECT SUM(B.UnitPrice * B.Quantity) AS Amount\r\n"
           " FROM Delivery A INNER JOIN DeliveryGoods B ON A.DeliveryID = B.DeliveryID\r\n"
           " WHERE A.Delivery_Date > " +
           Quoted(lastSettlement) +
           "\r\n"
           "     AND A.Delivery_Date <= " +
           Quoted(serverDate) +
           "\r\n"
           "     AND A.Type IN (1, 2)\r\n"
           "     AND A.Posted = 0\r\n"
           "     AND A.Customer_ID = " +
           Quoted(customer) + "\r\n";
}

// Each further condition with an empty name is skipped. With an empty first value and conditions
// A=x and B=y, plain values give SELECT [C] FROM T WHERE [A] ='x' AND [B] ='y'.
std::string gInCheck(const std::string& TableName, const std::string& ColumnName,
                     const std::string& PreValue,
                     const std::vector<std::pair<std::string, std::string>>& more) {
    std::string sql = "SELECT [" + ColumnName + "] FROM " + TableName;
    bool where = !PreValue.empty();
    if (where) sql += " WHERE [" + ColumnName + "] =" + Quoted(PreValue);
    for (const auto& [name, value] : more) {
        if (name.empty()) continue;
        // Without a first value the first further condition opens the WHERE clause; " AND"
        // straight after the table name would not parse.
        sql += (where ? " AND [" : " WHERE [") + name + "] =" + Quoted(value);
        where = true;
    }
    return sql;
}

// Matches every line of the box, whatever goods the lines hold.
std::string RemoveBoxFilter(const std::string& boxNo) {
    return "BoxNo = " + Quoted(boxNo);
}

}  // namespace BoxSheetSql

// Copies the bill fields from the request. allowEmptyStatusByWareReceive stays at its default
// until ReadSettings reads the option.
BoxSheet::BoxSheet(ScanEntryRequest arguments) : arguments_(std::move(arguments)) {
    bill_.billType = arguments_.billType;
    bill_.customerID = arguments_.customerID;
    bill_.warehouseID = arguments_.warehouseID;
    bill_.supplyNo = arguments_.supplyNo;
}

BoxSheet::~BoxSheet() = default;

// ---- loading ---------------------------------------------------------------------------------

void BoxSheet::OpenWorkTable() {
    // The table is opened with a static cursor and batch-optimistic locking, so edits stay local
    // until Save calls UpdateBatch.
    work_.table = std::make_shared<Recordset>();
    work_.table->Open(BoxSheetSql::OpenWorkTable(arguments_.dataTable), Session().connection,
                      CursorType::Static, LockType::BatchOptimistic);
    auto count = Session().Db().Execute(BoxSheetSql::BoxCount(arguments_.dataTable));
    // An empty count result means no boxes.
    work_.totals.boxCount = count->Eof() ? 0 : static_cast<long>(count->GetValue(0).Whole());
    RefreshPieceCount();
    // The credit caption is shown only for outgoing bills. If it fails, an error box appears, the
    // caption keeps its old text and opening goes on.
    if (arguments_.billType == BillType::WareOut) {
        Steps at;
        try {
            at(1);
            creditCaption_ = CurrencyCaption(GetUsableCredit());
        } catch (...) {
            ShowErrorBox("显示信用额失败,请重试!", "ShowCreditAmount", at);
        }
    }
    // Starts on the last line so the grid shows the most recent entry.
    if (work_.table->RecordCount() > 0) work_.table->MoveLast();
}

void BoxSheet::ReadSettings() {
    sound_ = ErrorSound::Read();
    bill_.allowEmptyStatusByWareReceive =
        NumericValueOfText(GetOption("AllowEmptyStatusByWareReceive")) != 0;
}

// ---- entry -----------------------------------------------------------------------------------

TakeBoxOutcome BoxSheet::TakeBox(std::string& text) {
    // The caller's text is rewritten in place, trimmed and upper-cased. Blank input stops here
    // without touching the table.
    text = ToUpperAscii(TrimBlanks(text));
    if (text.empty()) return TakeBoxOutcome::Blank;
    mdlBoxes::ApplyBoxRules(text);
    if (!TestBoxAndAnnounce(text).passed) return TakeBoxOutcome::Refused;
    // A cancel from the host callback refuses the box, but any of its lines added before the
    // cancel remain.
    if (!AddBoxRecord(work_, text)) return TakeBoxOutcome::RefusedByHost;
    RefreshPieceCount();
    return TakeBoxOutcome::Taken;
}

BoxTestResult BoxSheet::TestBoxAndAnnounce(const std::string& boxNo) {
    BoxTestResult result =
        TestBox(boxNo, bill_, [this](const std::string& box) { return InWorkTable(box); });
    // Only a failed test is announced, and only when the sheet is not gathering and the message is
    // not blank.
    if (result.passed || work_.gathering || TrimBlanks(result.message).empty()) return result;
    sound_.Announce(result.message);
    return result;
}

bool BoxSheet::InWorkTable(const std::string& boxNo) {
    return collector_.InWorkTable(*work_.table, "BoxNo", boxNo);
}

// The number goes into the filter as given, and every line matching it is deleted.
void BoxSheet::RemoveBox(const std::string& text) noexcept {
    DeleteFilteredRecords(*work_.table, BoxSheetSql::RemoveBoxFilter(text));
}

// ---- totals ----------------------------------------------------------------------------------

// The totals walk a clone: the work table stays on the line the grid highlights, which is the
// line Delete removes.
void BoxSheet::RefreshPieceCount() {
    // The busy flag is held for the walk. The sum is rounded after each line, as AddWhole does.
    BusyGuard busy(work_.busy);
    auto lines = work_.table->Clone();
    std::int64_t sum = 0;
    for (; !lines->Eof(); lines->MoveNext())
        sum = static_cast<std::int64_t>(
            RoundHalfEven(static_cast<double>(sum) + lines->Collect("Quantity").Number()));
    work_.totals.pieceCount = static_cast<long>(sum);
}

// Recomputes both amount captions from the whole table, unlike AddBoxRecord, which raises them one
// box at a time.
void BoxSheet::ShowAmount() noexcept {
    Steps at;
    try {
        at(1);
        // The host's callback gets each line on a clone of the work table.
        auto lines = work_.table->Clone();
        const std::shared_ptr<IBox> callback = Session().boxCallback;
        float dpPrice = 0, unitPrice = 0, balancePrice = 0;  // carried from line to line
        double tag = 0, settlement = 0;
        at(2);
        for (; !lines->Eof(); lines->MoveNext()) {
            const double pieces = lines->Collect("Quantity").Number();
            if (callback)
                callback->AfterReadBox(lines, "", TrimBlanks(lines->Collect("Goods_No").Text()),
                                       TrimBlanks(lines->Collect("ColorID").Text()),
                                       TrimBlanks(lines->Collect("Long").Text()), "",
                                       static_cast<std::int32_t>(RoundHalfEven(pieces)), dpPrice,
                                       unitPrice, balancePrice);
            tag += pieces * static_cast<double>(dpPrice);
            settlement += pieces * static_cast<double>(balancePrice);
        }
        at(3);
        // The captions are replaced only after every line was priced. If an exception is thrown,
        // both keep their previous text.
        work_.totals.dpAmount = CurrencyCaption(tag);
        work_.totals.balanceAmount = CurrencyCaption(settlement);
    } catch (...) {
        ShowErrorBox("显示金额失败,请重试!", "ShowAmount", at);
    }
}

// Usable credit is the CreditAudit balance minus unposted deliveries since the last settlement.
// For example, a balance of 5000 with 1200 outstanding gives 3800.
double BoxSheet::GetUsableCredit() {
    return WithTrail("GetUsableCredit", [&](Steps& at) {
        const std::string& customer = arguments_.customerID;
        at(1);
        const double balance =
            LookupValue("CreditAudit", "Customer_ID", customer, "Balance").Number();
        at(2);
        auto last = Session().Db().Execute(BoxSheetSql::LastSettlement(customer));
        // A customer without a settlement gets a fixed early date, so every delivery up to the
        // server date counts.
        const std::string lastDate =
            last->Eof() ? "1900-01-01" : DateLiteral(last->Collect("SaveDate"));
        at(3);
        auto open = Session().Db().Execute(
            BoxSheetSql::OpenDeliveries(lastDate, Session().serverDate.Text(), customer));
        const double openDeliveries = open->Eof() ? 0.0 : open->GetValue(0).Number();
        return balance - openDeliveries;
    });
}

// An empty table reports tableEmpty and no titles. A table whose cursor is on no goods line
// returns the size count alone.
LineSizeTitles BoxSheet::CurrentSizeTitles() {
    LineSizeTitles line;
    line.sizeCount = GetSizeCount(1);
    Recordset& table = *work_.table;
    line.tableEmpty = table.RecordCount() == 0;
    if (line.tableEmpty) return line;
    // A line deleted under the cursor has no goods number any more.
    if (!table.Bof() && !table.Eof() && !(table.Status() & RecordStatus::Deleted))
        line.goodsNo = TrimBlanks(table.Collect("Goods_No").Text());
    if (line.goodsNo.empty()) return line;
    auto sizes = Session().Db().Execute(BoxSheetSql::SizeTitles(line.goodsNo));
    for (; !sizes->Eof(); sizes->MoveNext())
        line.titles.emplace_back(sizes->Collect("FieldName").Text(), sizes->Collect("Size").Text());
    return line;
}

// ---- buttons ---------------------------------------------------------------------------------

bool BoxSheet::DeleteCurrentLine() {
    Recordset& table = *work_.table;
    // Nothing is deleted when the cursor is off the lines.
    if (table.Bof() || table.Eof()) return false;
    BusyGuard busy(work_.busy);
    table.Delete();
    MoveNextSafe(table);
    RefreshPieceCount();
    ShowAmount();
    // The box count is lowered by one per deleted line and never goes below zero.
    if (work_.totals.boxCount > 0) --work_.totals.boxCount;
    return true;
}

void BoxSheet::ClearLines() {
    BusyGuard busy(work_.busy);
    // Clears the filter as well, so every line goes, not only the visible ones.
    DeleteAllRecords(*work_.table, /*clearFilter=*/true);
    RefreshPieceCount();
    ShowAmount();
    work_.totals.boxCount = 0;
}

void BoxSheet::Save() {
    // Whatever can refuse the rewrite does so before the table is written.
    const std::optional<CollectorRewrite> rewrite = collector_.PrepareRewrite();
    // written_ is set only after UpdateBatch returns. If the write throws, the collector rewrite
    // is also not written.
    work_.table->UpdateBatch();
    written_ = true;
    if (rewrite) WriteCollectorRewrite(*rewrite);
}

// True when some row matches all the given conditions. A blank table name gives false without a
// query, and a second or third column given without a value is compared with empty text.
bool BoxSheet::gInCheck(const std::string& TableName, const std::string& ColumnName,
                        const Value& PreValue, const std::string& ColumnName1,
                        const Value& PreValue1, const std::string* ColumnName2,
                        const Value* PreValue2, const std::string* ColumnName3,
                        const Value* PreValue3) {
    if (TrimBlanks(TableName).empty()) return false;
    std::vector<std::pair<std::string, std::string>> more{{ColumnName1, PreValue1.Text()}};
    if (ColumnName2) more.emplace_back(*ColumnName2, PreValue2 ? PreValue2->Text() : "");
    if (ColumnName3) more.emplace_back(*ColumnName3, PreValue3 ? PreValue3->Text() : "");
    auto rs =
        Session().Db().Execute(BoxSheetSql::gInCheck(TableName, ColumnName, PreValue.Text(), more));
    return !rs->Eof();
}

}  // namespace LumoBusiness63
