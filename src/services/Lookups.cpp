/*
 * Answers goods, colour, size and customer lookups against the host connection, and tidies goods
 * and detail record sets. The LookupSql builders produce the statement text, escaping values with
 * SqlText. The free functions of the same names run it, either as an existence test through HasRow
 * or as a single-value read through FirstValueText. Size counts and options go through stored
 * procedures on the host connection. DeleteEmptyRow removes detail lines with no usable quantity,
 * and goods rows left without any. Functions wrapped in WithTrail mark numbered steps, so an error
 * reports where it happened.
 */
#include "LumoBusiness63/services/Lookups.h"

#include <optional>

#include "HostConnection.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/SizeColumns.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoBusiness63 {

namespace {

using ErrorNumber::InvalidCall;

// True when the statement returns at least one row; the record set is closed before returning.
bool HasRow(const std::string& sql) {
    auto rs = Session().Db().Execute(sql);
    const bool found = rs->IsOpen() && !rs->Eof();
    rs->Close();
    return found;
}

void ProcedureOnHost(Command& command, const std::string& name) {
    command.SetActiveConnection(HostConnection());
    command.SetCommandText(name);
    command.SetCommandType(CommandType::StoredProc);
}

// The detail line's quantity when it is kept: some size column is not 0 and neither colour nor
// length is blank. The walk follows the field order, ending at a blank colour or length.
std::optional<std::int64_t> KeptLineSum(Recordset& details) {
    // Starts as empty, so a line with no non-zero size, or one stopped at a blank colour or
    // length, is dropped. Example: ColorID '01', Long 'A' and sizes 2, 0, 3 give 5. If Long is
    // blank the result is none, even when sizes before it were counted.
    bool empty = true;
    std::int64_t sum = 0;
    for (int i = 0; i < details.FieldCount(); ++i) {
        const std::string& name = details.FieldDefinition(i).name;
        const Value& value = details.GetValue(i);
        const std::string lower = ToLowerAscii(name);
        if ((lower == "colorid" || lower == "long") && TrimBlanks(value.Text()).empty()) {
            empty = true;
            break;
        }
        // Size columns are recognised by IsSizeField; a null or zero size adds nothing.
        if (IsSizeField(name, "") && !value.IsNull() && value.Number() != 0) {
            empty = false;
            sum += value.Whole();
        }
    }
    if (empty) return std::nullopt;
    return sum;
}

// Deletes every row the current filter shows, stepping forward after each delete.
void DeleteVisible(Recordset& rs) {
    while (!rs.Eof()) {
        rs.Delete();
        rs.MoveNext();
    }
}

}  // namespace

namespace LookupSql {

std::string GoodsColorExists(const std::string& goodsNo, const std::string& colorId) {
    // The values go through SqlText, while the table and column names are fixed text.
    return std::string("SELECT ColorID ") + " FROM GoodsColor " + " WHERE Goods_No = '" +
           SqlText(goodsNo) + "'" + "     AND ColorID = '" + SqlText(colorId) + "'";
}

std::string GoodsLongExists(const std::string& goodsNo, const std::string& length) {
    return std::string("SELECT Long ") + " FROM GoodsLong " + " WHERE Goods_No = '" +
           SqlText(goodsNo) + "'" + "     AND Long = '" + SqlText(length) + "'";
}

std::string GoodsSizeExists(const std::string& goodsNo, const std::string& size) {
    return std::string("SELECT Size ") + " FROM vGoodsSize" + " WHERE Goods_No = '" +
           SqlText(goodsNo) + "'" + "     AND Size = '" + SqlText(size) + "'";
}

std::string GoodsExists(const std::string& goodsNo, bool checkRight,
                        const std::string& operatorNo) {
    const std::string goods = SqlText(goodsNo);
    // Without a rights check, any goods number present in Goods matches.
    if (!checkRight) return "SELECT Goods_No FROM Goods WHERE Goods_No='" + goods + "'";
    const std::string user = SqlText(operatorNo);
    // With a rights check, a user holding the brand entry '全部' sees all goods; anyone else sees
    // only goods whose brand is listed for them in RightBrand.
    return "IF Exists (SELECT * FROM RightBrand WHERE UserNo='" + user + "' AND Brand='全部')" +
           " SELECT Goods_No " + " FROM Goods " + " WHERE Goods_No='" + goods + "'" + " ELSE " +
           " SELECT B.Goods_No " + " FROM RightBrand A INNER JOIN Goods B ON A.Brand=B.Brand " +
           " WHERE UserNo='" + user + "' AND Goods_No='" + goods + "'";
}

std::string GetSizeOfField(const std::string& goodsNo, const std::string& column) {
    return std::string("SELECT Size ") + " FROM vGoodsSize " + " WHERE Goods_No = '" +
           SqlText(goodsNo) + "'" + "     AND FieldName = '" + SqlText(column) + "'";
}

std::string GetFieldOfSize(const std::string& goodsNo, const std::string& size) {
    return std::string("SELECT FieldName ") + " FROM vGoodsSize " + " WHERE Goods_No = '" +
           SqlText(goodsNo) + "'" + "     AND Size = '" + SqlText(size) + "'";
}

std::string GetGoodsInfo(const std::string& goodsNo, const std::string& column,
                         const std::string& extra) {
    // The column is placed between brackets as given and extra is appended raw, so both must be
    // statement text the caller controls; only goodsNo is escaped.
    return "SELECT [" + column + "] " + " FROM Goods " + " WHERE Goods_No = '" + SqlText(goodsNo) +
           "' " + extra;
}

std::string GetCustomerInfo(const std::string& customerId, const std::string& column,
                            const std::string& extra) {
    return "SELECT [" + column + "] " + " FROM Customer " + " WHERE Customer_ID='" +
           SqlText(customerId) + "' " + extra;
}

std::string GetColorInfo(const std::string& colorId, const std::string& goodsNo,
                         const std::string& column, const std::string& extra) {
    // Without a goods number the colour is read from DictColor; with one, from vGoodsColor for
    // that goods.
    if (goodsNo.empty())
        return "SELECT [" + column + "] " + " FROM DictColor " + " WHERE ColorID = '" +
               SqlText(colorId) + "' " + extra;
    return "SELECT [" + column + "] " + " FROM vGoodsColor " + " WHERE Goods_No = '" +
           SqlText(goodsNo) + "'" + "     AND ColorID = '" + SqlText(colorId) + "' " + extra;
}

std::string DetailFilter(const std::string& keyColumn, const std::string& keyValue) {
    // Builds the detail filter: the bracketed key column equal to the escaped key value.
    return "[" + keyColumn + "]='" + SqlText(keyValue) + "'";
}

}  // namespace LookupSql

bool GoodsColorExists(const std::string& goodsNo, const std::string& colorId) {
    return HasRow(LookupSql::GoodsColorExists(goodsNo, colorId));
}

bool GoodsLongExists(const std::string& goodsNo, const std::string& length) {
    return HasRow(LookupSql::GoodsLongExists(goodsNo, length));
}

bool GoodsSizeExists(const std::string& goodsNo, const std::string& size) {
    return HasRow(LookupSql::GoodsSizeExists(goodsNo, size));
}

bool GoodsExists(const std::string& goodsNo, bool checkRight) {
    // The rights check uses the session's operator number.
    return HasRow(LookupSql::GoodsExists(goodsNo, checkRight, Session().operatorNo));
}

std::string GetSizeOfField(const std::string& goodsNo, const std::string& column) {
    // Returns "" when no row matches or the value is null, as do the other single-value reads
    // below.
    return FirstValueText(LookupSql::GetSizeOfField(goodsNo, column));
}

std::string GetFieldOfSize(const std::string& goodsNo, const std::string& size) {
    return FirstValueText(LookupSql::GetFieldOfSize(goodsNo, size));
}

std::string GetGoodsInfo(const std::string& goodsNo, const std::string& column,
                         const std::string& extra) {
    return FirstValueText(LookupSql::GetGoodsInfo(goodsNo, column, extra));
}

std::string GetCustomerInfo(const std::string& customerId, const std::string& column,
                            const std::string& extra) {
    return FirstValueText(LookupSql::GetCustomerInfo(customerId, column, extra));
}

std::string GetColorInfo(const std::string& colorId, const std::string& goodsNo,
                         const std::string& column, const std::string& extra) {
    return FirstValueText(LookupSql::GetColorInfo(colorId, goodsNo, column, extra));
}

std::int16_t GetGoodsSizeCountEx(const std::string& goodsNo, const std::string& goodsTable) {
    return WithTrail("GetGoodsSizeCountEx", [&](Steps& at) -> std::int16_t {
        at(1);
        // At least one of the two inputs is required, and both may be given.
        if (goodsNo.empty() && goodsTable.empty())
            throw LumoError(InvalidCall,
                            "GetGoodsSizeCountEx needs a goods number or a goods table");
        at(2);
        Command command;
        ProcedureOnHost(command, "p_GetGoodsSizeCount");
        command.Parameters()["@Goods_No"].value = goodsNo;
        command.Parameters()["@GoodsTable"].value = goodsTable;
        at(3);
        command.Execute();
        at(4);
        // @SizeCount is read from the procedure's parameters after Execute has returned.
        return command.Parameters()["@SizeCount"].value.ToInteger();
    });
}

std::string SetAndGetOption(const std::string& name, const std::string& data, bool store) {
    Command command;
    ProcedureOnHost(command, "p_SetAndGet_Options");
    // @IsSet 1 stores data under name; 0 reads the value back through @Data, which is sent empty.
    command.Parameters()["@IsSet"].value = store ? 1 : 0;
    command.Parameters()["@Name"].value = name;
    command.Parameters()["@Data"].value = store ? data : std::string();
    command.Execute();
    // Storing always returns empty text.
    return store ? std::string() : command.Parameters()["@Data"].value.Text();
}

std::string GetOption(const std::string& name) {
    return SetAndGetOption(name, "", false);
}

bool DeleteEmptyRow(Recordset& goods, Recordset& details, const std::string& keyColumn) {
    return WithTrail("DeleteEmptyRow", [&](Steps& at) {
        at(1);
        // An empty goods set needs no work; every path that returns gives true.
        if (goods.Bof() && goods.Eof()) return true;
        at(2);
        goods.MoveFirst();
        while (!goods.Eof()) {
            at(3);
            // Quantity is reset first, so a row whose details all go ends at 0 before it is
            // deleted.
            goods.Collect("Quantity", 0);
            at(4);
            // Limits details to the lines of this goods row; the last filter is still set when the
            // function returns.
            details.SetFilter(LookupSql::DetailFilter(keyColumn, goods.Collect(keyColumn).Text()));
            at(5);
            bool dropGoods = true;
            // A goods row without a goods number loses every detail line and is then deleted
            // itself.
            if (TrimBlanks(goods.Collect("Goods_no").Text()).empty()) {
                DeleteVisible(details);
            } else {
                std::int64_t quantity = 0;
                for (; !details.Eof(); details.MoveNext()) {
                    at(6);
                    const auto sum = KeptLineSum(details);
                    if (!sum) {
                        // After the delete, the loop's MoveNext steps to the following line.
                        details.Delete();
                        continue;
                    }
                    // One kept line is enough to keep the goods row.
                    dropGoods = false;
                    quantity += *sum;
                }
                at(7);
                goods.Collect("Quantity", static_cast<long long>(quantity));
            }
            at(8);
            if (dropGoods) goods.Delete();
            at(9);
            goods.MoveNext();
        }
        at(10);
        // Deleting the last rows leaves the cursor past the end, so it is moved back onto the last
        // remaining row.
        if (goods.Eof() && !goods.Bof()) goods.MovePrevious();
        return true;
    });
}

}  // namespace LumoBusiness63
