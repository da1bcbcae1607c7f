#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

//! The running figures of a box window as it shows them. The amounts are kept as their captions
//! because each addition reads the shown, rounded value back.
struct BoxTotals {
    long boxCount = 0;
    long pieceCount = 0;
    std::string dpAmount = "0.00";       //!< tag amount
    std::string balanceAmount = "0.00";  //!< settlement amount
};

//! The state of a box window that the accumulation operations work on.
struct BoxWork {
    std::shared_ptr<Recordset> table;  //!< the box work table: static, batch-optimistic
    bool gathering = false;            //!< a collector run is in progress
    bool busy = false;                 //!< the window walks the table: no size-title refresh
    BoxTotals totals;
    std::function<void()> refreshSizeTitles;  //!< the window's titles of the current line
    std::function<void()> refreshTotal;       //!< the loose-code window's piece total
};

//! "#,##0.00" with a leading minus: the caption form of an amount.
std::string CurrencyCaption(double amount);
//! The amount a currency caption shows (thousands separators skipped).
double CaptionAmount(const std::string& caption);

//! Copies every recorded line of a whole box from BoxDetail into the work table, asking the
//! host's box callback before (refusal) and after (prices) each line, raises the amounts by the
//! line pieces times the prices and the box count by one. False when the host refused a line:
//! the lines before it stay. Failures leave with " --> AddBoxRecord".
bool AddBoxRecord(BoxWork& work, const std::string& boxNo);

//! The pieces of a goods item, colour and length already in the work table (a clone is
//! filtered, so the table's own position and filter stay). Failures: " --> GetSizeQuantity".
std::int32_t GetSizeQuantity(Recordset& table, const std::string& goodsNo,
                             const std::string& colorId, const std::string& length);

//! Whether a scanned piece may be counted: goods item (with the operator's brand right), colour,
//! length and size of the goods item. The reason of a refusal is shown through ShowMessage.
//! Failures: " --> CheckBarcode".
bool CheckBarcode(const std::string& goodsNo, const std::string& colorId, const std::string& length,
                  const std::string& size);

//! Counts one checked piece into the line of the box, goods item, colour and length (a new line
//! when there is none), after the host's callback had its say. False when the host refused:
//! nothing changed. Failures: " --> AddRecord".
bool AddRecord(BoxWork& work, const std::string& boxNo, const std::string& goodsNo,
               const std::string& colorId, const std::string& length, const std::string& size);

//! The sum of the size columns of the work table's current line; 0 without a current line.
//! Failures: " --> GetGoodsQuantity".
std::int32_t GetGoodsQuantity(Recordset& table);

//! The statement and filters of the accumulation.
namespace BoxContentSql {
std::string BoxRecord(const std::string& boxNo);
std::string SizeQuantityFilter(const std::string& goodsNo, const std::string& colorId,
                               const std::string& length);
std::string PieceLineFilter(const std::string& boxNo, const std::string& goodsNo,
                            const std::string& colorId, const std::string& length);
}  // namespace BoxContentSql

}  // namespace LumoBusiness63
