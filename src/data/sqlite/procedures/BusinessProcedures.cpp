/*
 * Implements and registers stored procedures for the embedded engine. Each handler receives the
 * connection and the declared parameter list, reads inputs by name through ParameterValue, writes
 * outputs into the Parameter values themselves, and returns an empty result.
 * RegisterBusinessProcedures pairs each procedure name with its parameter declarations and
 * handler. The size handlers are those declared in ProcedureSupport.h.
 */
#include "BusinessProcedures.h"

#include "LumoBusiness63/data/sqlite/SqliteConnection.h"
#include "ProcedureSupport.h"

namespace LumoBusiness63 {

namespace {

// ---- p_SetAndGet_Options ---------------------------------------------------------------------

QueryResult SetAndGetOption(SqliteConnection& db, std::vector<Parameter>& parameters) {
    // The name is trimmed, so "Tax " and "Tax" address the same option row.
    const std::string name = TrimBlanks(ParameterValue(parameters, "@Name").Text());
    Parameter& data = ParameterNamed(parameters, "@Data");
    // A nonzero @IsSet upserts the option. ON CONFLICT (Name) needs a unique constraint on Name in
    // Options. An empty @Data is stored as NULL.
    if (ParameterValue(parameters, "@IsSet").Number() != 0) {
        db.RunNative(
            "INSERT INTO Options (Name, Data) VALUES (?, ?) "
            "ON CONFLICT (Name) DO UPDATE SET Data = excluded.Data",
            {Value(name), data.value.IsEmpty() ? Value::Null() : data.value});
        return {};
    }
    QueryResult found = db.RunNative("SELECT Data FROM Options WHERE Name = ?", {Value(name)});
    // In the read path, an unknown name sets @Data to NULL. Otherwise @Data receives the first
    // column of the first row.
    data.value = found.rows.empty() ? Value::Null() : found.rows.front().front();
    return {};
}

// ---- p_DropTable -----------------------------------------------------------------------------

QueryResult DropTable(SqliteConnection& db, std::vector<Parameter>& parameters) {
    // Quotes, brackets, blanks and a "dbo." owner are stripped first. A name left empty drops
    // nothing.
    const std::string table = PlainTableName(ParameterValue(parameters, "@TableName").Text());
    if (table.empty()) return {};
    // Unqualified, so that a temporary table (temp schema) is found before a main one.
    db.RunNative("DROP TABLE IF EXISTS " + QuoteName(table));
    return {};
}

}  // namespace

void RegisterBusinessProcedures() {
    SqliteProcedures::Register({"GetSizeCount",
                                {OutputParameter("@SizeCount", DataType::SmallInt),
                                 InputParameter("@Posted", DataType::SmallInt)},
                                GetSizeCount});
    SqliteProcedures::Register({"p_GetGoodsSizeCount",
                                {InputParameter("@Goods_No", DataType::VarChar, 20),
                                 InputParameter("@GoodsTable", DataType::VarChar, 128),
                                 OutputParameter("@SizeCount", DataType::SmallInt)},
                                GetGoodsSizeCount});
    SqliteProcedures::Register(
        {"p_SetAndGet_Options",
         {InputParameter("@IsSet", DataType::SmallInt),
          InputParameter("@Name", DataType::VarChar, 50),
          Parameter{"@Data", DataType::VarChar, ParameterDirection::InputOutput, 255, {}}},
         SetAndGetOption});
    SqliteProcedures::Register(
        {"p_DropTable", {InputParameter("@TableName", DataType::VarChar, 128)}, DropTable});
    SqliteProcedures::Register(
        {"p_AlterSizeCol", {InputParameter("@Action", DataType::VarChar, 10)}, AlterSizeColumns});
}

}  // namespace LumoBusiness63
