#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LumoBusiness63/BillType.h"
#include "LumoBusiness63/EntryRequests.h"
#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/boxes/BoxContent.h"
#include "LumoBusiness63/boxes/BoxTest.h"
#include "LumoBusiness63/scanentry/CollectorFile.h"
#include "LumoBusiness63/scanentry/CollectorRun.h"
#include "LumoBusiness63/scanentry/CollectorState.h"
#include "LumoBusiness63/scanentry/ErrorSound.h"

namespace LumoBusiness63 {

//! The size titles of the work table's current line: every S1..Sn is titled " " first, then each
//! listed column gets its size name. Without lines nothing more; with a blank goods number the
//! colour and length lists are emptied instead.
struct LineSizeTitles {
    int sizeCount = 0;
    bool tableEmpty = true;
    std::string goodsNo;
    std::vector<std::pair<std::string, std::string>> titles;  //!< FieldName, Size
};

enum class TakeBoxOutcome {
    Blank,          //!< nothing to take
    Refused,        //!< the box test failed (the message was announced unless gathering)
    RefusedByHost,  //!< the host's callback refused a line of the box
    Taken,
};

//! The box entry window's own logic, without a screen: the work table, the totals, the box test
//! and the collector run. Failures are LumoErrors with the trail names of the window's routines;
//! the window shows them.
class BoxSheet : public BoxWindow {
  public:
    explicit BoxSheet(ScanEntryRequest arguments);
    ~BoxSheet() override;

    const ScanEntryRequest& Arguments() const { return arguments_; }
    BoxWork& Work() { return work_; }
    const BoxTotals& Totals() const { return work_.totals; }
    Recordset& Table() { return *work_.table; }
    const std::shared_ptr<Recordset>& TablePtr() const { return work_.table; }

    // ---- loading
    //! Opens the work table, counts boxes and pieces, computes the usable credit of a delivery
    //! (WareOut) and moves to the last line.
    void OpenWorkTable();
    //! Error sound (AppPath "Qorm.INI" [BarCode] PlaySound1, SoundFile1) and the option
    //! AllowEmptyStatusByWareReceive.
    void ReadSettings();
    bool PlaysErrorSound() const { return sound_.on; }
    const std::string& ErrorSoundFile() const { return sound_.file; }
    bool AllowsEmptyStatusByWareReceive() const { return bill_.allowEmptyStatusByWareReceive; }
    //! The usable credit shown for a delivery, as its caption; "0.00" for other bills.
    const std::string& CreditCaption() const { return creditCaption_; }

    // ---- entry
    //! Takes the box in the text (upper-cased, trimmed and passed through the rule hook there):
    //! tests it and adds its lines. The caller empties the box afterwards.
    TakeBoxOutcome TakeBox(std::string& text);
    //! Shift+Enter: removes every line of the box, keeping the totals; each step ignores its
    //! failure.
    void RemoveBox(const std::string& text) noexcept;
    //! The box test as the window runs it; a failure is announced (sound, then ShowMessage)
    //! unless a collector run is in progress.
    BoxTestResult TestBoxAndAnnounce(const std::string& boxNo);

    // ---- totals
    //! Adds up the lines' pieces (busy), walking a clone: the work table keeps its current line.
    void RefreshPieceCount();
    //! Recomputes both amounts over all lines through AfterReadBox, which gets each line on a
    //! clone of the work table; the work table keeps its current line. Shows its own error box.
    void ShowAmount() noexcept;
    //! Balance less open deliveries of the window's customer. Failures: " --> GetUsableCredit".
    double GetUsableCredit();
    LineSizeTitles CurrentSizeTitles();

    // ---- buttons
    //! CmdDelete: removes the current line and refreshes the totals; false without a current
    //! line. Throws after clearing the busy flag.
    bool DeleteCurrentLine();
    //! CmdClear after the operator agreed: every line removed, totals at 0.
    void ClearLines();
    //! CmdOK: makes the collector file's rewrite ready, writes the work table in one batch, then
    //! rewrites the file. A file that cannot be rewritten fails before the table is written.
    void Save();
    //! True once Save wrote the work table, also when the rewrite after it failed.
    bool Written() const { return written_; }

    // ---- collector run
    //! Reads the chosen file (blank path: nothing chosen) and writes its folder into AppPath
    //! "Text.DSN". Failures: " --> OpenGatherFile".
    GatherFileCheck OpenGatherFile(const std::string& path);
    //! Copies the opened file into the collected lines and makes empty error lines; the file
    //! becomes the one OK rewrites. Failures: " --> CloneGatherData".
    void CloneGatherData();
    //! Tests and takes every collected line (the gathering flag must be on); refused lines go to
    //! the error lines. Throws on failure; lines taken so far stay.
    void GatherLines(GatherProgress& progress);
    const std::shared_ptr<Recordset>& CollectedLines() const { return collector_.CollectedLines(); }
    const std::shared_ptr<Recordset>& ErrorLines() const { return collector_.ErrorLines(); }

    bool gInCheck(const std::string& TableName, const std::string& ColumnName,
                  const Value& PreValue, const std::string& ColumnName1, const Value& PreValue1,
                  const std::string* ColumnName2 = nullptr, const Value* PreValue2 = nullptr,
                  const std::string* ColumnName3 = nullptr,
                  const Value* PreValue3 = nullptr) override;

  private:
    bool InWorkTable(const std::string& boxNo);
    void GatherLine(int sizeCount, std::int32_t& carry);
    void TakeGatheredBox(Recordset& recorded, std::int32_t& carry);

    ScanEntryRequest arguments_;
    BoxTestBill bill_;
    BoxWork work_;
    ErrorSound sound_;
    std::string creditCaption_ = "0.00";
    bool written_ = false;

    CollectorState collector_;
};

//! The statements of the box entry window.
namespace BoxSheetSql {
std::string OpenWorkTable(const std::string& table);
std::string BoxCount(const std::string& table);
std::string SizeTitles(const std::string& goodsNo);
std::string LastSettlement(const std::string& customer);
std::string OpenDeliveries(const std::string& lastSettlement, const std::string& serverDate,
                           const std::string& customer);
std::string gInCheck(const std::string& TableName, const std::string& ColumnName,
                     const std::string& PreValue,
                     const std::vector<std::pair<std::string, std::string>>& more);
std::string GatheredBoxRecord(const std::string& boxNo, int sizeCount);
std::string RemoveBoxFilter(const std::string& boxNo);
}  // namespace BoxSheetSql

}  // namespace LumoBusiness63
