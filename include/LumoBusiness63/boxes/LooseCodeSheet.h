#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "LumoBusiness63/boxes/BoxContent.h"
#include "LumoBusiness63/scanentry/ErrorSound.h"

namespace LumoBusiness63 {

//! What Business.ShowBoxBySm hands to the loose-code box window.
struct LooseCodeArguments {
    bool allowEdit = true;
    std::string billBoxDetailTable;
};

//! The box-number test of the loose-code window: passed, or the message that refuses the box.
struct LooseBoxCheck {
    bool passed = false;
    std::string message;
};

enum class ScanOutcome {
    Blank,           //!< nothing scanned
    NoBox,           //!< no box number yet ("请输入箱号!")
    UnknownBarcode,  //!< not in the barcode register ("没有此条形码!")
    Refused,         //!< goods item, colour, length or size refused (CheckBarcode's message)
    RefusedByHost,   //!< the host's callback refused the piece
    Counted,
};

//! The loose-code box window's own logic, without a screen: the work table, the box number's
//! test, a scanned piece looked up and counted into its line, the edit rules of the size cells,
//! the total, the buttons' work. Failures are LumoErrors for the window to show.
class LooseCodeSheet {
  public:
    LooseCodeSheet() = default;
    explicit LooseCodeSheet(LooseCodeArguments arguments) : arguments_(std::move(arguments)) {}

    void SetAllowEdit(bool allowEdit) { arguments_.allowEdit = allowEdit; }
    bool AllowEdit() const { return arguments_.allowEdit; }
    void SetBillBoxDetailTable(const std::string& table) { arguments_.billBoxDetailTable = table; }
    const std::string& BillBoxDetailTable() const { return arguments_.billBoxDetailTable; }

    BoxWork& Work() { return work_; }
    //! The open work table; throws when loading did not open it.
    Recordset& Table() const;
    const std::shared_ptr<Recordset>& TablePtr() const { return work_.table; }

    // ---- loading
    //! The barcode section positions from the options BarcodeStartNum and BarcodeEndNum.
    void ReadBarcodeOptions();
    //! Opens the work table (static, batch-optimistic); a table without size columns or without
    //! the columns of a box line is refused with a message naming what is missing.
    void OpenData();
    //! The error sound (AppPath "Qorm.INI" [BarCode]).
    void ReadSettings() { sound_ = ErrorSound::Read(); }

    // ---- entry
    //! The register's verdict on a box number (Boxes: present, not void, the status the receipt
    //! mode wants). Failures leave with " --> CheckBoxNo".
    LooseBoxCheck CheckBoxNo(const std::string& boxNo) const;
    //! A scanned piece for the box: looked up through its section, checked, counted. Refusals
    //! are shown (ShowMessage, with the error sound for an unknown barcode). Failures leave with
    //! " --> ReadBarcode"; the busy flag is clear afterwards in every case.
    ScanOutcome ReadBarcode(const std::string& boxNo, const std::string& barcode);

    // ---- total
    //! The pieces of all lines, walked on a clone (busy meanwhile).
    std::int64_t GetTotalQuantity();
    //! "###,###": thousands grouped, 0 as an empty caption.
    static std::string QuantityCaption(std::int64_t total);

    // ---- the grid's edits
    //! Whether an edit of the cell is refused: never at the end of the table; with AllowEdit
    //! only titled size columns may be edited; without it nothing.
    bool RefusesEdit(const std::string& columnKey, const std::string& title) const;
    //! Whether the text typed into a size cell is refused: a text that is no whole number from 0
    //! up is refused with a message; otherwise the host's BeforeReadBox has its say.
    bool RefusesSizeEdit(const std::string& columnKey, const std::string& text);
    //! After a size cell changed: the line's Quantity is the sum of its size columns.
    void AfterSizeEdit(const std::string& columnKey);
    //! After cells were pasted: every line's Quantity is the sum of its size columns again.
    void RecountLines();

    // ---- buttons
    //! Removes the current line (busy meanwhile); false without a current line.
    bool DeleteCurrentLine();
    //! Removes every line.
    void ClearLines();
    //! OK: OperatorCancel false, then the work table written in one batch. On failure nothing is
    //! written and every pending line stays.
    void Save();
    bool Written() const { return written_; }

  private:
    LooseCodeArguments arguments_;
    BoxWork work_;
    ErrorSound sound_;
    bool written_ = false;
};

//! The statements of the loose-code window.
namespace LooseCodeSql {
std::string OpenWorkTable(const std::string& table);
std::string BoxByNumber(const std::string& boxNo);
//! The barcode register's line of a barcode section (already made safe by GetBarcodeSection).
std::string BarcodeBySection(const std::string& section);
}  // namespace LooseCodeSql

}  // namespace LumoBusiness63
