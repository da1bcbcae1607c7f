#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "LumoBusiness63/EntryRequests.h"

namespace LumoBusiness63 {

//! The bill to counteract and its type's table family, as CounteractBill hands them to the
//! counteract window.
using CounteractTables = CounteractRequest;

//! The five global temporary tables of one counteract.
struct StagingTables {
    std::string MainTemp;
    std::string GoodsTemp;
    std::string DetailTemp;
    std::string PmDetailTemp;
    std::string SelectedGoodsTemp;

    //! Five fresh "##" names (NewShortId), made in the order of the members.
    static StagingTables MakeNew();
};

//! Goods-line IDs end in a three-digit line number, so one counteract writes at most this many
//! goods lines.
inline constexpr long MaxCounteractLines = 999;

//! The statement texts of one counteract. Values (bill numbers, operator) pass through SqlText;
//! table and column names come from the bill type's table family. With a size count of 0 each
//! size list asks GetSizeCount(1) on the session connection when it is built.
class CounteractStatements {
  public:
    CounteractStatements(const CounteractTables& bill, const StagingTables& staging,
                         std::string operatorNo, std::string newBillID, int sizeCount = 0);

    //! The condition that restricts the goods control to the goods of the bill.
    static std::string GoodsFilter(const CounteractTables& bill);
    //! "p_DropTable " + name.
    static std::string DropTable(const std::string& table);
    //! The number of goods lines of the bill whose goods the operator chose.
    std::string CountChosenLines() const;

    // ExportDataToTemp
    std::string CopyMain() const;
    std::string SetOperator() const;
    std::string CopyGoods() const;
    std::string CopyDetails() const;
    std::string CopyPmDetails() const;
    std::string NegateCartons() const;
    // UpdateIDOfTemp
    std::string RenumberMain() const;
    std::string RenumberGoods() const;
    std::string RenumberDetails() const;
    std::string RenumberPmDetails() const;
    // ImportDataFromTemp
    std::string InsertMain() const;
    std::string DropNumbering() const;
    std::string InsertGoods() const;
    std::string InsertDetails() const;
    std::string InsertPmDetails() const;
    std::string RecomputeQuantities() const;
    // UpdateBillInfo
    std::string MarkNewBill() const;

  private:
    CounteractTables bill_;
    StagingTables staging_;
    std::string billID_;     // quoted
    std::string operator_;   // quoted
    std::string newBillID_;  // quoted
    int sizeCount_;
};

//! Texts the counteract shows.
namespace CounteractText {
std::string ConfirmQuestion(const std::string& billID);
std::string SuccessQuestion(const std::string& newBillID);
std::string TooManyLines(const std::string& billID, long lines);
inline constexpr const char* Failed = "单据冲减失败,请重试!";
inline constexpr const char* LoadFailed = "程序错误,请重试!";
inline constexpr const char* ErrorTitle = "错误";
inline constexpr const char* PromptTitle = "提示";
}  // namespace CounteractText

//! The counteract of one bill, without a screen: it writes a new bill of the same type that
//! offsets the chosen goods lines (sizes and carton quantities negated, not posted, with a remark
//! naming the old bill) on the session connection, and numbers it with NextBillID under the old
//! number's first character and the session's zone.
class BillCounteract {
  public:
    explicit BillCounteract(CounteractTables bill) : bill_(std::move(bill)) {}

    const CounteractTables& Tables() const { return bill_; }
    //! The condition handed to the goods control.
    std::string GoodsFilter() const { return CounteractStatements::GoodsFilter(bill_); }
    //! The first character of the bill number followed by the session's zone.
    std::string NewBillPrefix() const;

    //! Writes the table of the chosen goods (column Goods_No) under the name it is given.
    using ChosenGoodsWriter = std::function<void(std::string& tableName)>;
    //! The counteract button: asks to confirm (No: nothing happens, false); lets the writer fill
    //! the chosen goods; refuses more than MaxCounteractLines chosen lines with a message before
    //! anything is written; writes the new bill in one transaction; asks whether to go to it
    //! (NewBillID stays set only on Yes) and returns true: the window closes. A failure rolls
    //! everything back, shows the error box and returns false with NewBillID empty. The staging
    //! tables are dropped in every case once the work is done.
    bool Confirm(const ChosenGoodsWriter& writeChosenGoods);
    //! The bill made by the last Confirm that the operator chose to go to, else "".
    const std::string& NewBillID() const { return newBillID_; }
    void ClearNewBillID() { newBillID_.clear(); }

    //! The goods lines of the bill that the chosen goods table selects.
    long ChosenLineCount(const StagingTables& staging) const;
    //! Takes the new number and writes the new bill from the staging tables in one transaction on
    //! the session connection; returns the new number. Any failure rolls the whole transaction
    //! back (no bill, no number used) and passes on with the failing procedure's trail.
    std::string Write(const StagingTables& staging);
    //! Drops MainTemp, GoodsTemp and DetailTemp in this order. A drop that fails is passed over:
    //! the outcome of the counteract stands.
    static void DropStaging(const StagingTables& staging) noexcept;

    //! Called with the text of each statement of the transaction once it has run (NextBillID's
    //! query included); an exception thrown by it fails the counteract at that statement.
    using StatementObserver = std::function<void(const std::string& statement)>;
    void ObserveStatements(StatementObserver observer) { observer_ = std::move(observer); }

  private:
    void ExportDataToTemp(const CounteractStatements& sql);
    void UpdateIDOfTemp(const CounteractStatements& sql);
    void ImportDataFromTemp(const CounteractStatements& sql);
    void UpdateBillInfo(const CounteractStatements& sql);
    //! Executes one statement on the session connection and reports it to the observer.
    void Run(const std::string& statement, std::int64_t* recordsAffected = nullptr);

    CounteractTables bill_;
    std::string newBillID_;
    StatementObserver observer_;
};

}  // namespace LumoBusiness63
