/*
 * Helpers for the counteract tests: they build the sample order and renotice table sets, prepare
 * and restore the session and UI around each test, read rows and snapshots through the native
 * SQLite connection, and supply a chosen-goods writer. SetUp first runs the demo database set-up,
 * then resets the session, wires in the connection, operator and zone, and installs a scripted UI
 * while keeping the previous one. TearDown puts that UI back and resets the session.
 */
#include "counteract/CounteractFixture.h"

#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoTest {

using namespace LumoBusiness63;

CounteractTables OrderTables(const std::string& billID) {
    return {"Orders",  "OrderGoods",   "OrderDetail", "OrderPmDetail",
            "OrderID", "OrderGoodsID", billID};
}

CounteractTables RenoticeTables(const std::string& billID) {
    // The renotice has an empty name for the pm-detail table.
    return {"Renotice",        "RenoticeGoods", "RenoticeDetail", "", "RenoticeID",
            "RenoticeGoodsID", billID};
}

void CounteractTest::SetUp() {
    DemoDatabaseTest::SetUp();
    ResetSession();
    Session().connection = connection;
    Session().operatorNo = DemoData::Sample::Operator;
    Session().zone = DemoData::Sample::Zone;
    ui = std::make_shared<ScriptedUi>();
    oldUi = SetUi(ui);
}

void CounteractTest::TearDown() {
    SetUi(oldUi);
    ResetSession();
}

std::vector<RowValues> CounteractTest::NativeRows(const std::string& sql) {
    std::vector<RowValues> rows;
    auto rs = native->Execute(sql);
    for (; !rs->Eof(); rs->MoveNext()) {
        RowValues row;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            row[rs->FieldDefinition(i).name] = rs->GetValue(i);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CounteractTest::Snapshot() {
    std::string all;
    auto tables =
        native->Execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    std::vector<std::string> names;
    for (; !tables->Eof(); tables->MoveNext()) names.push_back(tables->GetValue(0).Text());
    for (const std::string& name : names) {
        auto rs = native->Execute("SELECT * FROM \"" + name + "\" ORDER BY rowid");
        // Each table is headed by "== name" and its rows are taken in rowid order. Two snapshots
        // are equal only when every row of every table matches.
        all += "== " + name + "\n" + rs->GetString(-1, "\t", "\n", "NULL");
    }
    return all;
}

bool CounteractTest::TempTableExists(const std::string& name) {
    // The temporary table is looked up under tempdb on the session connection, which is the
    // connection where the staging tables are created.
    auto rs = connection->Execute("SELECT COUNT(*) FROM SysObjects WHERE ID = Object_ID('tempdb.." +
                                  name + "')");
    return rs->GetValue(0).Whole() > 0;
}

BillCounteract::ChosenGoodsWriter CounteractTest::Choosing(std::vector<std::string> goods) {
    return [goods = std::move(goods)](std::string& table) {
        Connection& db = Session().Db();
        // WHERE 1 = 0 creates an empty table with Goods_No's column. Each chosen number is then
        // inserted, escaped by SqlText.
        db.Execute("SELECT Goods_No INTO [" + table + "] FROM Goods WHERE 1 = 0");
        for (const std::string& g : goods)
            db.Execute("INSERT INTO [" + table + "] (Goods_No) VALUES ('" + SqlText(g) + "')");
    };
}

}  // namespace LumoTest
