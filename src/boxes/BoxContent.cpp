/*
 * Builds the lines of a box-scanning work table. AddBoxRecord copies every detail line of a whole
 * box from the database into the table. AddRecord counts one scanned piece into the size column of
 * its box line, creating the line when it is missing. GetSizeQuantity and GetGoodsQuantity sum
 * quantities for the callers. Both adding routines offer each change to the session's box
 * callback, and BeforeReadBox can cancel it. The prices AfterReadBox returns raise the amount
 * captions kept in BoxWork's totals, which CurrencyCaption and CaptionAmount convert to and from
 * grouped text. The database routines run inside WithTrail and mark their progress with numbered
 * at() steps.
 */
#include "LumoBusiness63/boxes/BoxContent.h"

#include <cmath>
#include <cstdio>

#include "LumoBusiness63/IBox.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/Lookups.h"
#include "LumoBusiness63/services/Messages.h"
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

// Line keys are compared and passed on trimmed, so blanks padding the database text never reach
// the filters or the callback.
std::string TrimmedText(Recordset& rs, const char* field) {
    return TrimBlanks(rs.Collect(field).Text());
}

// The running sum converted to a whole number after each addition, as the counts are kept.
std::int32_t AddWhole(std::int32_t sum, double addend) {
    return static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(sum) + addend));
}

void Refresh(const std::function<void()>& hook) {
    if (hook) hook();
}

// Each addition reads the shown caption back, so it works on the rounded value.
void RaiseAmount(std::string& caption, double pieces, float price) {
    caption = CurrencyCaption(CaptionAmount(caption) + pieces * static_cast<double>(price));
}

}  // namespace

// Rounds to whole cents with llround and formats the magnitude, then adds the sign. For example,
// -1234567.891 gives -123456789 cents, which is whole part 1234567 and fraction 89, so the result
// is "-1,234,567.89".
std::string CurrencyCaption(double amount) {
    const long long cents = std::llround(amount * 100.0);
    const unsigned long long whole = static_cast<unsigned long long>(std::llabs(cents)) / 100;
    const int fraction = static_cast<int>(std::llabs(cents) % 100);
    std::string digits = std::to_string(whole);
    // Commas go in from the right, and each insert lands at a smaller index, so positions still to
    // be visited do not shift. Seven digits get commas at indexes 4 and then 1.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    // A dot, two digits (the fraction is always below 100) and the terminator fit easily in eight
    // bytes.
    char tail[8];
    std::snprintf(tail, sizeof tail, ".%02d", fraction);
    // The sign follows the rounded cents, so an amount such as -0.004 prints as "0.00" with no
    // minus sign.
    return (cents < 0 ? "-" : "") + digits + tail;
}

// Reverses CurrencyCaption's grouping: "1,254.50" becomes "1254.50" before NumericValueOfText
// reads it.
double CaptionAmount(const std::string& caption) {
    std::string plain;
    for (char c : caption)
        if (c != ',') plain += c;
    return NumericValueOfText(plain);
}

namespace BoxContentSql {

// Builds the statement for every detail line of one box, joined to the goods name and colour text,
// listing each size column plus their sum as Quantity.
std::string BoxRecord(const std::string& boxNo) {
    // One answer of the size count for both lists of the statement.
    const int sizeCount = GetSizeCount(1);
    // Taking the column list and the sum expression from the same sizeCount keeps the summed
    // columns identical to the listed ones.
    return "SELECT B.BoxNo, B.Goods_No, G.Goods_name, B.ColorID, GC.Color, B.Long" +
           SizeColumnList(sizeCount) + " , " + SizeSumExpression(sizeCount, /*sum=*/false, "", "") +
           " AS Quantity" + " FROM BoxDetail B INNER JOIN Goods G ON B.Goods_No = G.Goods_no" +
           "                  INNER JOIN vGoodsColor GC ON G.Goods_no = GC.Goods_No AND "
           "B.ColorID = GC.ColorID" +
           " WHERE (B.BoxNo = " + Quoted(boxNo) + ")";
}

// This filter has no box number, so it matches lines of the same goods, colour and length in every
// box of the table.
std::string SizeQuantityFilter(const std::string& goodsNo, const std::string& colorId,
                               const std::string& length) {
    return "Goods_No = " + Quoted(goodsNo) + " AND ColorID = " + Quoted(colorId) +
           " AND Long = " + Quoted(length);
}

// Adds the box number to the key, which picks out the single line that a scanned piece belongs to.
std::string PieceLineFilter(const std::string& boxNo, const std::string& goodsNo,
                            const std::string& colorId, const std::string& length) {
    return " BoxNo = " + Quoted(boxNo) + "   AND Goods_No = " + Quoted(goodsNo) +
           "   AND ColorID  = " + Quoted(colorId) + "   AND Long     = " + Quoted(length);
}

}  // namespace BoxContentSql

// Returns false as soon as the callback cancels a line. Lines appended before that stay in the
// table, and the box is then not counted.
bool AddBoxRecord(BoxWork& work, const std::string& boxNo) {
    return WithTrail("AddBoxRecord", [&](Steps& at) {
        at(1);
        auto recorded = Session().Db().Execute(BoxContentSql::BoxRecord(boxNo));
        // The callback is read once for the whole box. Without it no prices arrive, so they stay
        // zero and the amount captions do not change.
        const std::shared_ptr<IBox> callback = Session().boxCallback;
        Recordset& table = *work.table;
        // Only AfterReadBox sets these, so a line whose call leaves them untouched is priced at
        // the previous line's prices.
        float dpPrice = 0, unitPrice = 0, balancePrice = 0;  // carried from line to line
        for (; !recorded->Eof(); recorded->MoveNext()) {
            const std::string goods = TrimmedText(*recorded, "Goods_No");
            const std::string color = TrimmedText(*recorded, "ColorID");
            const std::string length = TrimmedText(*recorded, "Long");
            std::int32_t before = 0;
            if (callback) {
                at(2);
                // The quantity already in the table for this key across all boxes. BeforeReadBox
                // is offered that count plus one.
                before = GetSizeQuantity(table, goods, color, length);
                std::string message;
                bool gathering = false;
                bool cancel = false;
                at(3);
                // The callback may set cancel. The message and gathering outputs are not read
                // here.
                callback->BeforeReadBox(work.table, boxNo, goods, color, length, "", before + 1,
                                        message, gathering, cancel);
                if (cancel) return false;
            }
            at(4);
            AddFilledRecord(table, [&] {
                table.Collect("BoxNo", recorded->Collect("BoxNo"));
                table.Collect("Goods_no", recorded->Collect("Goods_No"));
                table.Collect("ColorID", recorded->Collect("ColorID"));
                table.Collect("Long", recorded->Collect("Long"));
                // Copies whichever returned fields IsSizeField accepts, so the copied size columns
                // follow the statement's column list.
                for (int i = 0; i < recorded->FieldCount(); ++i) {
                    const std::string& name = recorded->FieldDefinition(i).name;
                    if (IsSizeField(name, "")) table.Collect(name, recorded->GetValue(i));
                }
                table.Collect("Goods_Name", Value(recorded->Collect("Goods_name").Text()));
                table.Collect("Color", Value(recorded->Collect("Color").Text()));
                table.Collect("Quantity", recorded->Collect("Quantity"));
            });
            if (callback) {
                at(5);
                // AfterReadBox gets the count from before this line was added, together with the
                // three price slots it may update.
                callback->AfterReadBox(work.table, boxNo, goods, color, length, "", before, dpPrice,
                                       unitPrice, balancePrice);
            }
            at(6);
            // Reads the quantity back from the newly added table line, which is the value the
            // amounts are raised by.
            const double pieces = table.Collect("Quantity").Number();
            RaiseAmount(work.totals.dpAmount, pieces, dpPrice);
            RaiseAmount(work.totals.balanceAmount, pieces, balancePrice);
        }
        at(7);
        // The box is counted once per call, after all its lines, even when the box had no detail
        // lines.
        ++work.totals.boxCount;
        // Leaves the cursor on the table's last line before the size-title refresh runs.
        if (table.RecordCount() > 0) table.MoveLast();
        at(8);
        Refresh(work.refreshSizeTitles);
        return true;
    });
}

// Sums Quantity over a filtered clone, so the caller's table keeps its own cursor while the lines
// are walked.
std::int32_t GetSizeQuantity(Recordset& table, const std::string& goodsNo,
                             const std::string& colorId, const std::string& length) {
    return WithTrail("GetSizeQuantity", [&](Steps& at) {
        at(1);
        auto lines = table.Clone();
        at(2);
        lines->SetFilter(BoxContentSql::SizeQuantityFilter(goodsNo, colorId, length));
        at(3);
        std::int32_t sum = 0;
        for (; !lines->Eof(); lines->MoveNext())
            sum = AddWhole(sum, lines->Collect("Quantity").Number());
        return sum;
    });
}

// Checks goods, colour, length and size in that order. The first missing one shows its message and
// returns false, so each call shows at most one message.
bool CheckBarcode(const std::string& goodsNo, const std::string& colorId, const std::string& length,
                  const std::string& size) {
    return WithTrail("CheckBarcode", [&](Steps& at) {
        auto refuse = [](const std::string& message) {
            ShowMessage(message);
            return false;
        };
        at(1);
        if (!GoodsExists(goodsNo, /*checkRight=*/true))
            return refuse("货号[" + goodsNo + "]不存在!");
        at(2);
        if (!GoodsColorExists(goodsNo, colorId)) return refuse("颜色[" + colorId + "]不存在!");
        at(3);
        if (!GoodsLongExists(goodsNo, length)) return refuse("内长[" + length + "]不存在!");
        at(4);
        // A size is accepted when GetFieldOfSize names a column for it for this goods number.
        if (GetFieldOfSize(goodsNo, size).empty()) return refuse("尺码[" + size + "]不存在!");
        return true;
    });
}

// Counts one scanned piece. The callback sees the count after the piece, and the work table's
// cursor ends on the line that was written.
bool AddRecord(BoxWork& work, const std::string& boxNo, const std::string& goodsNo,
               const std::string& colorId, const std::string& length, const std::string& size) {
    return WithTrail("AddRecord", [&](Steps& at) {
        Recordset& table = *work.table;
        at(1);
        // An empty result for an unknown size would leave nothing to count into, so callers check
        // the barcode with CheckBarcode first.
        const std::string sizeField = GetFieldOfSize(goodsNo, size);
        at(2);
        auto line = table.Clone();
        line->SetFilter(BoxContentSql::PieceLineFilter(boxNo, goodsNo, colorId, length));
        // No line in the filtered clone means this box has no line yet for the goods, colour and
        // length.
        const bool found = !line->Eof();
        at(3);
        const std::int32_t current =
            found ? static_cast<std::int32_t>(line->Collect(sizeField).Whole()) : 0;
        if (const std::shared_ptr<IBox> callback = Session().boxCallback) {
            std::string message;
            bool gathering = false;
            bool cancel = false;
            at(4);
            callback->BeforeReadBox(line, boxNo, goodsNo, colorId, length, size, current + 1,
                                    message, gathering, cancel);
            if (cancel) return false;
        }
        at(5);
        // Moving to the clone's bookmark puts the work table's cursor on the matched line, so
        // FillRecord updates that line instead of adding one.
        if (found)
            table.SetBookmark(line->GetBookmark());
        else
            table.AddNew();
        FillRecord(table, [&] {
            // Only a new line gets its keys, with the goods name and colour text looked up for
            // display.
            if (!found) {
                table.Collect("BoxNo", Value(boxNo));
                table.Collect("Goods_No", Value(goodsNo));
                table.Collect("Goods_Name", Value(GetGoodsInfo(goodsNo, "Goods_Name")));
                table.Collect("ColorID", Value(colorId));
                table.Collect("Color", Value(GetColorInfo(colorId, goodsNo, "Color")));
                table.Collect("Long", Value(length));
            }
            at(6);
            // The size column and Quantity both rise by one, which keeps Quantity equal to the sum
            // of the line's size columns.
            table.Collect(sizeField, Value(table.Collect(sizeField).Number() + 1));
            table.Collect("Quantity", Value(table.Collect("Quantity").Number() + 1));
        });
        at(7);
        Refresh(work.refreshSizeTitles);
        Refresh(work.refreshTotal);
        return true;
    });
}

// Sums the size columns of the current row with AddWhole. It returns 0 when the cursor is on no
// row.
std::int32_t GetGoodsQuantity(Recordset& table) {
    return WithTrail("GetGoodsQuantity", [&](Steps& at) {
        at(1);
        if (table.Bof() || table.Eof()) return std::int32_t{0};
        at(2);
        std::int32_t sum = 0;
        for (int i = 0; i < table.FieldCount(); ++i)
            if (IsSizeField(table.FieldDefinition(i).name, ""))
                sum = AddWhole(sum, table.GetValue(i).Number());
        return sum;
    });
}

}  // namespace LumoBusiness63
