/*
 * Counteracts a bill by writing a new bill from the chosen goods of the original. Detail sizes are
 * built with a factor of -1 and PmDetail carton counts are negated. Confirm asks the user, makes
 * staging table names and lets the caller write the chosen goods numbers into one of them. It
 * refuses more than MaxCounteractLines matching lines and otherwise calls Write under a busy
 * pointer. Write numbers the new bill and, in one transaction, copies rows into staging, renumbers
 * them, inserts them back, recomputes quantities and marks the bill unposted. CounteractStatements
 * builds every SQL text; Run sends each to the session connection and then to the optional
 * observer.
 */
#include "LumoBusiness63/counteract/BillCounteract.h"

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Transaction.h"
#include "LumoBusiness63/services/BillNumbers.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Sql.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/services/Utilities.h"

namespace LumoBusiness63 {

namespace {

// The first character of a UTF-8 text, whole.
std::string FirstCharacter(const std::string& text) {
    // The lead byte sets the length: 0xF0 and up gives 4 bytes, 0xE0 up 3, 0xC0 up 2, anything
    // else 1; substr clamps when the text is shorter than that.
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    return text.substr(0, length);
}

// The hourglass while the bill is written.
class BusyPointer {
  public:
    // Busy on construction, off on destruction, so the pointer is reset even when Write throws out
    // of its scope.
    BusyPointer() { Ui().SetBusy(true); }
    ~BusyPointer() {
        try {
            Ui().SetBusy(false);
        } catch (...) {
            // A destructor must not throw; the pointer comes back with the next busy change.
        }
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

// ---- names and texts ---------------------------------------------------------------------------

StagingTables StagingTables::MakeNew() {
    // Five fresh names from NewShortId(true), one per staging table; every statement for this
    // counteract is built from them.
    StagingTables t;
    t.MainTemp = NewShortId(true);
    t.GoodsTemp = NewShortId(true);
    t.DetailTemp = NewShortId(true);
    t.PmDetailTemp = NewShortId(true);
    t.SelectedGoodsTemp = NewShortId(true);
    return t;
}

namespace CounteractText {
std::string ConfirmQuestion(const std::string& billID) {
    return "确认冲减单据[" + billID + "]吗?";
}
std::string SuccessQuestion(const std::string& newBillID) {
    return "单据冲减成功,单据编号[" + newBillID + "],是否定位该单据?";
}
// Example: 250 lines on bill X gives "所选货品在单据[X]中共有250行,一次最多冲减" followed by MaxCounteractLines.
std::string TooManyLines(const std::string& billID, long lines) {
    return "所选货品在单据[" + billID + "]中共有" + std::to_string(lines) + "行,一次最多冲减" +
           std::to_string(MaxCounteractLines) + "行,请减少所选货品后再冲减!";
}
}  // namespace CounteractText

// ---- statements --------------------------------------------------------------------------------

CounteractStatements::CounteractStatements(const CounteractTables& bill,
                                           const StagingTables& staging, std::string operatorNo,
                                           std::string newBillID, int sizeCount)
    : bill_(bill),
      staging_(staging),
      billID_(SqlText(bill.BillID)),
      operator_(SqlText(operatorNo)),
      newBillID_(SqlText(newBillID)),
      sizeCount_(sizeCount) {}

std::string CounteractStatements::GoodsFilter(const CounteractTables& bill) {
    // A filter clause to append to a WHERE: only goods that appear on the bill's goods table. The
    // runs of spaces only pad the text.
    return std::string(" AND Goods_No IN (") + "                 SELECT Goods_No " +
           "                 FROM [" + bill.GoodsTable + "] " + "                 WHERE " +
           bill.MainIDName + " = '" + SqlText(bill.BillID) + "')";
}

std::string CounteractStatements::DropTable(const std::string& table) {
    // Calls p_DropTable with the table name unbracketed.
    return "p_DropTable " + table;
}

std::string CounteractStatements::CountChosenLines() const {
    // Counts lines of the bill's goods table whose goods number is among the chosen goods; Confirm
    // compares the count with MaxCounteractLines.
    return "SELECT COUNT(*) FROM [" + bill_.GoodsTable + "] B INNER JOIN [" +
           staging_.SelectedGoodsTemp + "] C ON B.Goods_No = C.Goods_No WHERE B." +
           bill_.MainIDName + " = '" + billID_ + "'";
}

std::string CounteractStatements::CopyMain() const {
    // SELECT INTO creates MainTemp, so that table must not exist yet. The affected-row count tells
    // ExportDataToTemp whether the bill's main row was found.
    return std::string("SELECT * ") + " INTO [" + staging_.MainTemp + "]" + " FROM [" +
           bill_.MainTable + "]" + " WHERE " + bill_.MainIDName + " = '" + billID_ + "'";
}

std::string CounteractStatements::SetOperator() const {
    return "UPDATE [" + staging_.MainTemp + "] SET Operator = '" + operator_ + "'";
}

std::string CounteractStatements::CopyGoods() const {
    return std::string("SELECT IDENTITY(int,1,1) AS NEWID,B.* ") + " INTO [" + staging_.GoodsTemp +
           "]" + " FROM [" + bill_.MainTable + "] A INNER JOIN [" + bill_.GoodsTable + "] B " +
           "         ON A.[" + bill_.MainIDName + "] = B.[" + bill_.MainIDName + "]" +
           "     INNER JOIN [" + staging_.SelectedGoodsTemp + "] C ON B.Goods_No = C.Goods_No" +
           " WHERE A." + bill_.MainIDName + " = '" + billID_ + "'";
}

std::string CounteractStatements::CopyDetails() const {
    // Details are joined through the staged goods, so each carries its line's NEWID and details of
    // goods not chosen are left out.
    const std::string negatedSizes =
        SizeColumnList(sizeCount_, /*sum=*/false, /*factor=*/-1, "", "", /*isNull=*/true,
                       /*rename=*/true);
    return "SELECT A.[" + bill_.GoodsIDName + "],NEWID,ColorID,Long" + negatedSizes + " INTO [" +
           staging_.DetailTemp + "]" + " FROM [" + staging_.GoodsTemp + "] A INNER JOIN [" +
           bill_.DetailTable + "] B" + "         ON A.[" + bill_.GoodsIDName + "] = B.[" +
           bill_.GoodsIDName + "]" + " WHERE A.[" + bill_.MainIDName + "] = '" + billID_ + "'";
}

std::string CounteractStatements::CopyPmDetails() const {
    return std::string("SELECT B.* ") + " INTO [" + staging_.PmDetailTemp + "]" + " FROM [" +
           bill_.MainTable + "] A INNER JOIN [" + bill_.PmDetailTable + "] B " + "         ON A.[" +
           bill_.MainIDName + "] = B.[" + bill_.MainIDName + "]" + "     INNER JOIN [" +
           staging_.SelectedGoodsTemp + "] C ON B.Goods_No = C.Goods_No" + " WHERE A." +
           bill_.MainIDName + " = '" + billID_ + "'";
}

std::string CounteractStatements::NegateCartons() const {
    return "UPDATE [" + staging_.PmDetailTemp + "] SET CartonQt = - CartonQt";
}

std::string CounteractStatements::RenumberMain() const {
    // The renumbering statements write the new bill ID into every staged row; the staging names
    // are not bracketed here.
    return "UPDATE " + staging_.MainTemp + " SET " + bill_.MainIDName + " = '" + newBillID_ + "'";
}

std::string CounteractStatements::RenumberGoods() const {
    return "UPDATE " + staging_.GoodsTemp + "     SET " + bill_.MainIDName + " = '" + newBillID_ +
           "'" + "        ," + bill_.GoodsIDName + " = '" + newBillID_ +
           "' + REPLACE(STR(NEWID,3),' ','0')";
}

std::string CounteractStatements::RenumberDetails() const {
    // Details get the same line IDs as their goods rows, through the shared NEWID, so the pairs
    // stay joined.
    return "UPDATE " + staging_.DetailTemp + "     SET " + bill_.GoodsIDName + " = '" + newBillID_ +
           "' + REPLACE(STR(NEWID,3),' ','0')";
}

std::string CounteractStatements::RenumberPmDetails() const {
    return "UPDATE " + staging_.PmDetailTemp + " SET " + bill_.MainIDName + " = '" + newBillID_ +
           "'";
}

std::string CounteractStatements::InsertMain() const {
    return "INSERT INTO [" + bill_.MainTable + "] SELECT * FROM [" + staging_.MainTemp + "]";
}

std::string CounteractStatements::DropNumbering() const {
    // Must run before InsertGoods: SELECT * would otherwise carry one column more than the goods
    // table has.
    return "ALTER TABLE [" + staging_.GoodsTemp + "] DROP COLUMN NEWID";
}

std::string CounteractStatements::InsertGoods() const {
    return "INSERT INTO [" + bill_.GoodsTable + "] SELECT * FROM [" + staging_.GoodsTemp + "]";
}

std::string CounteractStatements::InsertDetails() const {
    // Both lists come from the same call, so the inserted and selected size columns line up by
    // name.
    const std::string into = SizeColumnList(sizeCount_);
    const std::string from = SizeColumnList(sizeCount_);
    return "INSERT INTO [" + bill_.DetailTable + "]" + "     (" + bill_.GoodsIDName +
           ",ColorID,Long" + into + ")" + " SELECT " + bill_.GoodsIDName + ",ColorID,Long" + from +
           " FROM [" + staging_.DetailTemp + "]";
}

std::string CounteractStatements::InsertPmDetails() const {
    return "INSERT INTO [" + bill_.PmDetailTable + "] SELECT * FROM [" + staging_.PmDetailTemp +
           "]";
}

std::string CounteractStatements::RecomputeQuantities() const {
    const std::string sizeSum = SizeSumExpression(sizeCount_, /*sum=*/false, "", "");
    // Each new goods line's Quantity becomes the sum, over its detail rows, of the size
    // expression; only lines of the new bill are touched.
    return "UPDATE [" + bill_.GoodsTable + "] SET Quantity=B.Qt" + "     FROM [" +
           bill_.GoodsTable + "] A INNER JOIN (" + "             SELECT A.[" + bill_.GoodsIDName +
           "],SUM(" + sizeSum + ") AS Qt" + "                 FROM [" + bill_.GoodsTable +
           "] A INNER JOIN [" + bill_.DetailTable + "] B ON A." + bill_.GoodsIDName + " = B." +
           bill_.GoodsIDName + "                 WHERE A." + bill_.MainIDName + " = '" +
           newBillID_ + "'" + "                 GROUP BY A.[" + bill_.GoodsIDName + "]" +
           "           ) B ON A.[" + bill_.GoodsIDName + "] = B.[" + bill_.GoodsIDName + "]";
}

std::string CounteractStatements::MarkNewBill() const {
    // The new bill starts unposted, with a remark naming the original bill.
    return "UPDATE [" + bill_.MainTable + "]" +
           "     SET Posted = 0, PostUser = NULL, PostedDate = NULL, Remark = '冲减单据[" +
           billID_ + "]'" + " WHERE [" + bill_.MainIDName + "] = '" + newBillID_ + "'";
}

// ---- the counteract ----------------------------------------------------------------------------

std::string BillCounteract::NewBillPrefix() const {
    // The first character of the original ID followed by the session zone; for example "B" and
    // zone "01" give "B01".
    return FirstCharacter(bill_.BillID) + Session().zone;
}

bool BillCounteract::Confirm(const ChosenGoodsWriter& writeChosenGoods) {
    // Declining the first question returns false before any staging name is made.
    if (!AskYesNo(CounteractText::ConfirmQuestion(bill_.BillID), CounteractText::PromptTitle,
                  DefaultButton::Second))
        return false;
    // Declared outside the try so DropStaging can clean up whatever names were made before a
    // failure.
    StagingTables staging;
    bool close = false;
    Steps at;
    try {
        at(1);
        staging = StagingTables::MakeNew();
        at(2);
        writeChosenGoods(staging.SelectedGoodsTemp);
        at(3);
        const long lines = ChosenLineCount(staging);
        at(4);
        // Too many lines: nothing is written and the method returns false.
        if (lines > MaxCounteractLines) {
            newBillID_.clear();
            Ui().Message(CounteractText::TooManyLines(bill_.BillID, lines),
                         MessageIcon::Exclamation, MessageButtons::OK, DefaultButton::First,
                         CounteractText::PromptTitle);
        } else {
            std::string made;
            at(5);
            {
                BusyPointer busy;
                made = Write(staging);
            }
            at(6);
            // Declining to locate the new bill clears the ID, but the method still returns true,
            // because the bill was written.
            if (!AskYesNo(CounteractText::SuccessQuestion(made), CounteractText::PromptTitle,
                          DefaultButton::First))
                made.clear();
            newBillID_ = made;
            close = true;
        }
    } catch (...) {
        newBillID_.clear();
        ShowErrorBox(CounteractText::Failed, CounteractText::ErrorTitle, at);
    }
    // Runs on every path after the first question, whether the write succeeded or failed.
    DropStaging(staging);
    return close;
}

long BillCounteract::ChosenLineCount(const StagingTables& staging) const {
    const CounteractStatements sql(bill_, staging, "", "");
    auto rs = Session().Db().Execute(sql.CountChosenLines());
    // An empty result counts as zero lines.
    const long count = rs->Eof() ? 0 : static_cast<long>(rs->GetValue(0).Whole());
    rs->Close();
    return count;
}

// Commit is reached only when every step succeeded; any exception leaves the transaction
// uncommitted and propagates to Confirm.
std::string BillCounteract::Write(const StagingTables& staging) {
    Connection& db = Session().Db();
    Transaction transaction(db);
    const std::string prefix = NewBillPrefix();
    // A fixed six-digit number after the prefix; the observer is then shown the numbering SQL as
    // well.
    const std::string newBillID = NextBillID(bill_.MainTable, bill_.MainIDName, prefix,
                                             /*width=*/6, /*fixedWidth=*/true);
    if (observer_) observer_(NextBillIDSql(bill_.MainTable, bill_.MainIDName, prefix));
    const CounteractStatements sql(bill_, staging, Session().operatorNo, newBillID);
    ExportDataToTemp(sql);
    UpdateIDOfTemp(sql);
    ImportDataFromTemp(sql);
    UpdateBillInfo(sql);
    transaction.Commit();
    return newBillID;
}

void BillCounteract::DropStaging(const StagingTables& staging) noexcept {
    // Drops the main, goods and detail staging tables; an empty name means MakeNew never ran, so
    // it is skipped.
    for (const std::string* table : {&staging.MainTemp, &staging.GoodsTemp, &staging.DetailTemp}) {
        if (table->empty()) continue;
        try {
            Session().Db().Execute(CounteractStatements::DropTable(*table));
        } catch (...) {
            // the counteract has completed or failed already; a table left over ends with the
            // connection
        }
    }
}

void BillCounteract::Run(const std::string& statement, std::int64_t* recordsAffected) {
    // The observer sees a statement only after it ran without throwing.
    Session().Db().Execute(statement, recordsAffected);
    if (observer_) observer_(statement);
}

void BillCounteract::ExportDataToTemp(const CounteractStatements& sql) {
    WithTrail("ExportDataToTemp", [&](Steps& at) {
        at(1);
        std::int64_t copied = 0;
        Run(sql.CopyMain(), &copied);
        // Without its main row nothing would be written, yet the counteract would report a new
        // bill; a bill that is not (or no longer) in the table fails instead.
        if (copied == 0)
            throw LumoError(ErrorNumber::RowNotLocated,
                            "单据[" + bill_.BillID + "]不存在,不能冲减");
        at(2);
        Run(sql.SetOperator());
        at(3);
        Run(sql.CopyGoods());
        at(4);
        Run(sql.CopyDetails());
        // Bills without PmDetail rows stop after the details.
        if (!bill_.HasPmDetail()) return;
        at(5);
        Run(sql.CopyPmDetails());
        at(6);
        Run(sql.NegateCartons());
    });
}

void BillCounteract::UpdateIDOfTemp(const CounteractStatements& sql) {
    WithTrail("UpdateIDOfTemp", [&](Steps& at) {
        at(1);
        Run(sql.RenumberMain());
        at(2);
        Run(sql.RenumberGoods());
        at(3);
        Run(sql.RenumberDetails());
        if (!bill_.HasPmDetail()) return;
        at(4);
        Run(sql.RenumberPmDetails());
    });
}

void BillCounteract::ImportDataFromTemp(const CounteractStatements& sql) {
    WithTrail("ImportDataFromTemp", [&](Steps& at) {
        at(1);
        Run(sql.InsertMain());
        at(2);
        // NEWID is removed between the main and goods inserts.
        Run(sql.DropNumbering());
        at(3);
        Run(sql.InsertGoods());
        at(4);
        Run(sql.InsertDetails());
        if (bill_.HasPmDetail()) {
            at(5);
            Run(sql.InsertPmDetails());
        }
        at(6);
        // Quantities are recomputed only after details are in place, since the sum reads the
        // detail table.
        Run(sql.RecomputeQuantities());
    });
}

void BillCounteract::UpdateBillInfo(const CounteractStatements& sql) {
    WithTrail("UpdateBillInfo", [&](Steps& at) {
        at(1);
        Run(sql.MarkNewBill());
    });
}

}  // namespace LumoBusiness63
