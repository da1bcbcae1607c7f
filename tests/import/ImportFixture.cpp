/*
 * Implements the shared fixture and its helpers. SetUp points the session at the demo database
 * connection as operator 001 in zone 01, with the temporary folder as the application path, and
 * swaps in a scripted UI that TearDown puts back. The helpers open a bill's host record sets the
 * way the host does, write tab-separated files, build dialog choices and turn record sets into
 * comparable text.
 */
#include "ImportFixture.h"

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/services/Sql.h"

namespace LumoTest {

using namespace LumoBusiness63;

void ImportTest::SetUp() {
    DemoDatabaseTest::SetUp();
    // The session is reset before it is filled, so nothing set by an earlier test carries over.
    ResetSession();
    Session().connection = connection;
    Session().operatorNo = "001";
    Session().zone = "01";
    // The trailing slash matters: files the import writes under the application path, such as
    // Text.DSN, land in this test's folder.
    Session().appPath = dir.Path().string() + "/";
    ui = std::make_shared<ScriptedUi>();
    // The UI in place before the swap is kept so TearDown can put it back.
    oldUi = SetUi(ui);
}

void ImportTest::TearDown() {
    // The UI is put back before the session is cleared, undoing SetUp in reverse order.
    SetUi(oldUi);
    ResetSession();
}

std::shared_ptr<Recordset> ImportTest::HostSet(const std::string& table,
                                               const std::string& keyColumn,
                                               const std::string& billID) {
    auto rs = std::make_shared<Recordset>();
    // A client cursor, a static cursor and batch-optimistic locking keep the rows in memory and
    // hold edits as a batch, the way the host opens these sets.
    rs->SetCursorLocation(CursorLocation::Client);
    // LIKE with the bill ID as a prefix takes every row whose key starts with it. Detail rows are
    // keyed by goods-line IDs such as A01000001001, so they match the bill A01000001 too.
    rs->Open("SELECT * FROM " + table + " WHERE " + keyColumn + " LIKE '" + SqlText(billID) + "%'",
             connection, CursorType::Static, LockType::BatchOptimistic);
    return rs;
}

ImportRequest ImportTest::OrderRequest(const std::string& billID) {
    return {.MainIDName = "OrderID",
            .GoodsIDName = "OrderGoodsID",
            .BillID = billID,
            .rsGoods = HostSet("OrderGoods", "OrderID", billID),
            .rsDetail = HostSet("OrderDetail", "OrderGoodsID", billID)};
}

std::string ImportTest::TextFile(const std::string& name, const Table& table) {
    const std::string path = dir.File(name);
    WriteText(path, table, "\t");
    return path;
}

ImportChoice ImportTest::TabChoice(const std::string& path) {
    ImportChoice choice;
    choice.fileName = path;
    choice.kind = ImportKindOfPath(path);
    choice.formatIndex = 1;
    return choice;
}

std::vector<std::string> ImportTest::Dump(Recordset& rs) {
    std::vector<std::string> rows;
    for (long r = 0; r < rs.ViewCount(); ++r) {
        std::string row;
        for (int f = 0; f < rs.FieldCount(); ++f) {
            const Value& v = rs.ValueAt(r, f);
            // Fields are joined by "|", with null shown as "<null>", so a null and an empty string
            // stay apart in comparisons.
            row += (f ? "|" : "") + (v.IsNull() ? std::string("<null>") : v.Text());
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> ImportTest::MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui->Messages()) texts.push_back(m.text);
    return texts;
}

}  // namespace LumoTest
