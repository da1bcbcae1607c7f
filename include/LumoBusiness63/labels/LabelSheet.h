#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/BillType.h"
#include "LumoBusiness63/EntryRequests.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/labels/LabelTest.h"
#include "LumoBusiness63/scanentry/CollectorFile.h"
#include "LumoBusiness63/scanentry/CollectorRun.h"
#include "LumoBusiness63/scanentry/CollectorState.h"
#include "LumoBusiness63/scanentry/ErrorSound.h"

namespace LumoBusiness63 {

//! The column every goods-label collector file must have.
inline constexpr const char* CollectorLabelColumn = "标签";

enum class TakeLabelOutcome {
    Blank,          //!< nothing to take
    Refused,        //!< the label test failed (announced unless gathering or without a message)
    RefusedByHost,  //!< the host's callback refused the label
    Taken,          //!< taken, or passed but not recorded with its goods item and colour
};

//! The goods-label window's own logic, without a screen: the host's label work table, the label
//! test, adding labels, the conversion into size columns at OK and the collector run. Failures are
//! LumoErrors with the trail names of the window's routines; the window shows them.
class LabelSheet {
  public:
    explicit LabelSheet(ScanEntryRequest arguments);
    ~LabelSheet();

    const ScanEntryRequest& Arguments() const { return arguments_; }
    Recordset& Table() { return *table_; }
    const std::shared_ptr<Recordset>& TablePtr() const { return table_; }
    //! True while a collector run is in progress: the label test's messages stay silent.
    bool& Gathering() { return gathering_; }

    // ---- loading
    //! Opens the work table ("SELECT * FROM " table, static, batch-optimistic) on its first line.
    void OpenWorkTable();
    //! The error sound (AppPath "Qorm.INI" [BarCode]).
    void ReadSettings();
    const ErrorSound& Sound() const { return sound_; }
    //! The number of lines of the work table (not the sum of their pieces).
    long LineCount() const;
    //! The work table has the column CartonMark.
    bool HasCartonColumn() const;
    //! A carton bill: WareCarton (180) or WareLoadOutCarton (210).
    bool IsCartonBill() const;

    // ---- entry
    //! Enter in the label box: the text becomes its upper-cased, trimmed form; a label that passes
    //! the test is added with the carton text. The caller empties the box afterwards.
    TakeLabelOutcome TakeLabel(std::string& text, const std::string& cartonText);
    //! Shift+Enter: removes the lines of the label, keeping the current line where it can; each
    //! step ignores its failure.
    void RemoveLabel(const std::string& text) noexcept;
    //! The label test as the window runs it; a failure with a message is announced (sound, then
    //! ShowMessage) unless a collector run is in progress.
    LabelTestResult TestLabelAndAnnounce(const std::string& labelNo);
    //! Adds the recorded line of a label that passed the test, after the host's callback had its
    //! say (it receives the pieces of the goods item, colour, length and size already in the
    //! table plus one). A label whose goods item or colour is not recorded adds nothing and gives
    //! true; false when the host refused. The table ends on its last line. Failures:
    //! " --> AddLabelRecord".
    bool AddLabelRecord(const std::string& labelNo, const std::string& cartonText);
    //! The pieces of a goods item, colour, length and size in the work table (a filtered clone,
    //! so the table's position and filter stay). Failures: " --> GetSizeQuantity".
    std::int32_t GetSizeQuantity(const std::string& goodsNo, const std::string& colorId,
                                 const std::string& length, const std::string& size);

    // ---- buttons
    //! CmdDelete: removes the current line and moves to the next (or previous) one; false without
    //! a current line.
    bool DeleteCurrentLine();
    //! CmdClear after the operator agreed: every line removed.
    void ClearLines();
    //! CmdOK: checks that the table can be converted (its shape, at least one size column),
    //! writes the pending lines in one batch, then converts the table into size columns. A table
    //! that cannot be converted fails before anything is written; a failure of the conversion
    //! itself leaves the written lines unconverted.
    void Save();
    //! True once Save wrote the pending lines, also when the conversion after it failed.
    bool Written() const { return written_; }
    //! The conversion at OK, in one transaction on the session connection: checks that the table
    //! has exactly the columns CartonMark, LabelNo, Goods_No, Goods_Name, ColorID, Color, Long,
    //! Size, Quantity in this order, adds S1..Sn, places each line's pieces in the column of its
    //! size and folds equal lines into one. Failures roll back and leave with
    //! " --> ConvertToSizeColumns".
    void ConvertToSizeColumns();

    // ---- collector run
    //! Reads the chosen file (blank path: nothing chosen), which must have the column "标签", and
    //! writes its folder into AppPath "Text.DSN". Failures: " --> OpenGatherFile".
    GatherFileCheck OpenGatherFile(const std::string& path);
    //! Copies the opened file into the collected lines and makes empty error lines. Failures:
    //! " --> CloneGatherData".
    void CloneGatherData();
    //! Tests and takes every collected line (the gathering flag must be on); refused lines go to
    //! the error lines. Throws on failure; lines taken so far stay.
    void GatherLines(GatherProgress& progress);
    const std::shared_ptr<Recordset>& CollectedLines() const { return collector_.CollectedLines(); }
    const std::shared_ptr<Recordset>& ErrorLines() const { return collector_.ErrorLines(); }

  private:
    bool InWorkTable(const std::string& labelNo);
    void GatherLine();

    ScanEntryRequest arguments_;
    LabelTestBill bill_;
    std::shared_ptr<Recordset> table_;
    bool gathering_ = false;
    bool written_ = false;
    ErrorSound sound_;

    CollectorState collector_;
};

//! The statements and filters of goods-label entry.
namespace GoodsLabelSql {
std::string OpenWorkTable(const std::string& table);
std::string LabelRecord(const std::string& labelNo);
std::string SizeQuantityFilter(const std::string& goodsNo, const std::string& colorId,
                               const std::string& length, const std::string& size);
std::string RemoveLabelFilter(const std::string& labelNo);
//! The conversion of work table T through the temporary table N for n size columns, in the order
//! it runs: adding S1..Sn, filling each, the grouped copy into N, emptying T, copying back,
//! dropping N.
std::vector<std::string> Conversion(const std::string& table, const std::string& temporary, int n);
}  // namespace GoodsLabelSql

}  // namespace LumoBusiness63
