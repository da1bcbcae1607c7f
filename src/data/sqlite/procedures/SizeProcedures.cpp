// The size procedures. The size dictionary DictSize gives every size of a size class its column
// FieldName ("S1".."Sn"); a row is Posted once that column exists in the size tables, which are
// listed in SizeColTable.
#include <string>

#include "LumoBusiness63/data/LumoError.h"
#include "ProcedureSupport.h"

namespace LumoBusiness63 {

namespace {

// The position k of a dictionary row whose FieldName is "Sk"; other names have none.
constexpr const char* Position = "CAST(SUBSTR(TRIM(d.FieldName), 2) AS INTEGER)";
constexpr const char* IsSizeColumnName =
    "TRIM(d.FieldName) LIKE 'S_%' AND SUBSTR(TRIM(d.FieldName), 2) NOT GLOB '*[^0-9]*'";

std::string HighestPosition(const std::string& where) {
    return std::string("SELECT IFNULL(MAX(") + Position + "), 0) FROM DictSize d WHERE " +
           IsSizeColumnName + where;
}

// The statements are kept prepared by the connection: the size count is asked for often.
Value Count(SqliteConnection& db, const std::string& sql, const std::vector<Value>& values = {}) {
    sqlite3_stmt* stmt = db.Prepared(sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        SqliteConnection::Bind(stmt, static_cast<int>(i + 1), values[i]);
    return Value(static_cast<int>(db.ReadStatement(stmt, sql).rows.front().front().Whole()));
}

bool IsSizeColumn(const std::string& column) {
    if (column.size() < 2 || (column[0] != 'S' && column[0] != 's')) return false;
    return column.find_first_not_of("0123456789", 1) == std::string::npos;
}

struct SizeTable {
    std::string name;
    std::string sizeType;
};

// The listed size tables that exist in the database.
std::vector<SizeTable> SizeTables(SqliteConnection& db) {
    QueryResult rows = db.RunNative(
        "SELECT s.TableName, IFNULL(NULLIF(TRIM(s.SizeType), ''), 'int') FROM SizeColTable s "
        "JOIN sqlite_master m ON m.type = 'table' AND m.name = TRIM(s.TableName) COLLATE NOCASE "
        "ORDER BY s.TableName");
    std::vector<SizeTable> tables;
    for (const auto& row : rows.rows) tables.push_back({TrimBlanks(row[0].Text()), row[1].Text()});
    return tables;
}

std::vector<std::string> Columns(SqliteConnection& db, const std::string& table) {
    std::vector<std::string> columns;
    for (const auto& row :
         db.RunNative("SELECT name FROM pragma_table_info(?)", {Value(table)}).rows)
        columns.push_back(row[0].Text());
    return columns;
}

bool HasColumn(const std::vector<std::string>& columns, const std::string& name) {
    for (const auto& c : columns)
        if (EqualsNoCase(c, name)) return true;
    return false;
}

// Gives every size table the columns S1..Sm, m the highest position of the whole dictionary.
void AddSizeColumns(SqliteConnection& db) {
    const int highest = static_cast<int>(Count(db, HighestPosition("")).Whole());
    for (const SizeTable& table : SizeTables(db)) {
        const auto columns = Columns(db, table.name);
        for (int k = 1; k <= highest; ++k) {
            const std::string column = "S" + std::to_string(k);
            if (HasColumn(columns, column)) continue;
            db.RunNative("ALTER TABLE " + QuoteName(table.name) + " ADD COLUMN " + column + " " +
                         table.sizeType);
        }
    }
}

// Removes every size column from the size tables, ahead of emptying the dictionary.
void DropSizeColumns(SqliteConnection& db) {
    for (const SizeTable& table : SizeTables(db))
        for (const std::string& column : Columns(db, table.name))
            if (IsSizeColumn(column))
                db.RunNative("ALTER TABLE " + QuoteName(table.name) + " DROP COLUMN " +
                             QuoteName(column));
}

}  // namespace

QueryResult GetSizeCount(SqliteConnection& db, std::vector<Parameter>& parameters) {
    const bool postedOnly = ParameterValue(parameters, "@Posted").Number() != 0;
    ParameterNamed(parameters, "@SizeCount").value =
        Count(db, HighestPosition(postedOnly ? " AND d.Posted <> 0" : ""));
    return {};
}

QueryResult GetGoodsSizeCount(SqliteConnection& db, std::vector<Parameter>& parameters) {
    const std::string goods = TrimBlanks(ParameterValue(parameters, "@Goods_No").Text());
    const std::string table = PlainTableName(ParameterValue(parameters, "@GoodsTable").Text());
    if (goods.empty() && table.empty())
        throw LumoError(ErrorNumber::DatabaseError,
                        "p_GetGoodsSizeCount needs @Goods_No or @GoodsTable");
    std::string where =
        " AND d.Posted <> 0 AND d.Size_Class IN (SELECT g.Size_Class FROM Goods g WHERE 1 = 1";
    std::vector<Value> values;
    if (!goods.empty()) {
        where += " AND g.Goods_No = ?";
        values.emplace_back(goods);
    }
    if (!table.empty())
        where += " AND g.Goods_No IN (SELECT Goods_No FROM " + QuoteName(table) + ")";
    ParameterNamed(parameters, "@SizeCount").value =
        Count(db, HighestPosition(where + ")"), values);
    return {};
}

QueryResult AlterSizeColumns(SqliteConnection& db, std::vector<Parameter>& parameters) {
    const std::string action =
        ToUpperAscii(PlainTableName(ParameterValue(parameters, "@Action").Text()));
    if (action != "ADD" && action != "DROP")
        throw LumoError(ErrorNumber::DatabaseError,
                        "p_AlterSizeCol takes 'ADD' or 'DROP', not '" + action + "'");
    // All tables change together or not at all, inside a caller's transaction or in one of its own.
    db.Savepoint("p_AlterSizeCol");
    try {
        if (action == "ADD")
            AddSizeColumns(db);
        else
            DropSizeColumns(db);
    } catch (...) {
        if (db.TransactionOpen()) {  // an interrupted change makes SQLite roll back everything
                                     // itself
            db.RollbackToSavepoint("p_AlterSizeCol");
            db.ReleaseSavepoint("p_AlterSizeCol");
        }
        throw;
    }
    db.ReleaseSavepoint("p_AlterSizeCol");
    return {};
}

}  // namespace LumoBusiness63
