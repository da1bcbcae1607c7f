// The statements of a box scan (the box register, its receipt, its exchange, its lines and the
// table look-up form)
// sent in the business dialect through Connection::Execute, against the same work written in
// SQLite's own dialect on prepared statements: the same record sets, or bare values.
// Goal: within 1.3 times.
// LUMO_BENCH_SCALE=large runs on the large demo database (about 7 s to make).
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "BenchRatio.h"
#include "BenchScratch.h"
#include "DemoDatabase.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

using namespace LumoBusiness63;

namespace {

// SizeList and SizeSum both loop from 1 to this count, so the business-dialect texts and the
// SQLite texts name the same columns S1 to S10.
constexpr int SizeColumns = 10;  // GetSizeCount of the demo database

// Built once and shared by all four benchmarks: the database folder and at most 500 box numbers to
// rotate through.
struct Demo {
    std::filesystem::path folder;
    std::vector<std::string> boxes;
};

const Demo& DemoDatabase() {
    // A function-local static, so the database is made only on the first call and every later call
    // returns the same object.
    static Demo demo = [] {
        Demo d;
        d.folder = LumoBench::FreshFolder("lumo-bench-bridge");
        // When LUMO_BENCH_SCALE is unset, the small scale is used.
        const char* scale = std::getenv("LUMO_BENCH_SCALE");
        DemoData::CreateDemoDatabase(d.folder, "Shop",
                                     DemoData::ParseScale(scale ? scale : "small"));
        // The ";Dialect=SQLite" suffix makes the query below be taken as SQLite text.
        auto c =
            Connection::Open(DemoData::DemoConnectionString(d.folder, "Shop") + ";Dialect=SQLite");
        auto rs = c->Execute(
            "SELECT BoxNo FROM Boxes WHERE BoxNo NOT LIKE '%''%' ORDER BY BoxNo LIMIT 500");
        for (; !rs->Eof(); rs->MoveNext()) d.boxes.push_back(rs->GetValue(0).Text());
        return d;
    }();
    return demo;
}

// Each column gets a leading comma so the list can follow B.Long; for example, SizeList("B.")
// gives ",B.S1,B.S2,...,B.S10".
std::string SizeList(const char* prefix) {
    std::string list;
    for (int k = 1; k <= SizeColumns; ++k)
        list += "," + std::string(prefix) + "S" + std::to_string(k);
    return list;
}

// The caller picks the null function for its dialect; for example, SizeSum("ISNULL") gives
// "(ISNULL(S1,0)+ISNULL(S2,0)+...+ISNULL(S10,0))", with "+" only before the second term onward.
std::string SizeSum(const char* isnull) {
    std::string sum;
    for (int k = 1; k <= SizeColumns; ++k)
        sum += std::string(k > 1 ? "+" : "") + isnull + "(S" + std::to_string(k) + ",0)";
    return "(" + sum + ")";
}

// The texts as the library assembles them.
std::vector<std::string> DialectTexts(const std::string& box) {
    // Five statements in the same order as NativeScan's; the box is spliced into four of them, and
    // the last does not depend on the box.
    return {
        "SELECT * FROM Boxes WHERE (BoxNo = '" + box + "')",
        "SELECT B.ReceiptMode\r\n FROM BoxBill A INNER JOIN PuReceipt B ON A.AccBillNo = "
        "B.PuReceiptID\r\n"
        " WHERE A.AccBillType = '厂家收货单'\r\n     AND A.BoxNo = '" +
            box +
            "'\r\n     AND B.Posted = 1\r\n"
            "     AND B.Type = 1\r\n",
        "SELECT [BoxNo2] FROM [CustBoxExchange] WHERE BoxNo2='" + box + "'",
        "SELECT B.BoxNo, B.Goods_No, G.Goods_name, B.ColorID, GC.Color, B.Long" + SizeList("") +
            " , " + SizeSum("ISNULL") +
            " AS Quantity FROM BoxDetail B INNER JOIN Goods G ON B.Goods_No = G.Goods_no"
            "                  INNER JOIN vGoodsColor GC ON G.Goods_no = GC.Goods_No AND B.ColorID "
            "= GC.ColorID"
            " WHERE (B.BoxNo = '" +
            box + "')",
        "SELECT [Balance] FROM [CreditAudit] WHERE Customer_ID='C001'",
    };
}

// Reads every field of every row up to Eof, so a benchmark pays for the whole result;
// DoNotOptimize keeps the reads from being dropped.
void Touch(Recordset& rs) {
    for (; !rs.Eof(); rs.MoveNext())
        for (int c = 0; c < rs.FieldCount(); ++c) benchmark::DoNotOptimize(rs.GetValue(c));
}

void BoxScanThroughBridge(benchmark::State& state) {
    const Demo& demo = DemoDatabase();
    // No Dialect suffix here, so the texts from DialectTexts go through the business dialect.
    auto db = Connection::Open(DemoData::DemoConnectionString(demo.folder, "Shop"));
    std::size_t next = 0;
    for (auto _ : state) {
        // The next++ modulo the box count steps through the boxes and wraps back to the first
        // after the last.
        const std::string& box = demo.boxes[next++ % demo.boxes.size()];
        for (const std::string& text : DialectTexts(box)) {
            auto rs = db->Execute(text);
            Touch(*rs);
        }
    }
}
BENCHMARK(BoxScanThroughBridge)->Unit(benchmark::kMicrosecond);

// The bridge alone: the driver's result, before Connection makes a record set of it.
void BoxScanBridgeDriverOnly(benchmark::State& state) {
    const Demo& demo = DemoDatabase();
    auto db = Connection::Open(DemoData::DemoConnectionString(demo.folder, "Shop"));
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& box = demo.boxes[next++ % demo.boxes.size()];
        // Only the driver's Execute is timed; its result is kept alive by DoNotOptimize and is not
        // walked.
        for (const std::string& text : DialectTexts(box))
            benchmark::DoNotOptimize(db->Driver().Execute(text));
    }
}
BENCHMARK(BoxScanBridgeDriverOnly)->Unit(benchmark::kMicrosecond);

// The same statements in SQLite's dialect, prepared once with their field definitions.
class NativeScan {
  public:
    // All five statements are prepared once with SQLITE_PREPARE_PERSISTENT because they are reused
    // on every iteration; the field definitions are also taken once here, so RunToRecordsets does
    // not rebuild them.
    explicit NativeScan(SqliteConnection& db) : db_(db) {
        const std::string lines =
            "SELECT B.BoxNo, B.Goods_No, G.Goods_name, B.ColorID, GC.Color, B.Long" +
            SizeList("B.") + ", " + SizeSum("IFNULL") +
            " AS Quantity FROM BoxDetail B JOIN Goods G ON B.Goods_No = G.Goods_No "
            "JOIN vGoodsColor GC ON G.Goods_No = GC.Goods_No AND B.ColorID = GC.ColorID "
            "WHERE B.BoxNo = ?1";
        // The order matches DialectTexts; the first four take the box as ?1, and the CreditAudit
        // statement has no parameter.
        for (const std::string& sql :
             {std::string("SELECT * FROM Boxes WHERE BoxNo = ?1"),
              std::string("SELECT B.ReceiptMode FROM BoxBill A JOIN PuReceipt B ON A.AccBillNo = "
                          "B.PuReceiptID "
                          "WHERE A.AccBillType = '厂家收货单' AND A.BoxNo = ?1 AND B.Posted = 1 "
                          "AND B.Type = 1"),
              std::string("SELECT BoxNo2 FROM CustBoxExchange WHERE BoxNo2 = ?1"), lines,
              std::string("SELECT Balance FROM CreditAudit WHERE Customer_ID = 'C001'")}) {
            Statement s{nullptr, sql, {}};
            sqlite3_prepare_v3(db_.Handle(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s.stmt,
                               nullptr);
            for (int c = 0; c < sqlite3_column_count(s.stmt); ++c)
                s.fields.push_back(SqliteFieldOf(db_, s.stmt, c));
            statements_.push_back(std::move(s));
        }
    }
    // Finalizes every prepared statement; the SqliteConnection behind db_ must still be open,
    // which the benchmarks ensure by declaring the connection before the NativeScan.
    ~NativeScan() {
        for (Statement& s : statements_) sqlite3_finalize(s.stmt);
    }
    //! Every column of every row read as a value.
    void RunToValues(const std::string& box) {
        // Each statement is bound, stepped to the end into rows of Values, and then reset so the
        // next call can run it again.
        for (Statement& s : statements_) {
            Bind(s, box);
            std::vector<std::vector<Value>> rows;
            while (sqlite3_step(s.stmt) == SQLITE_ROW) rows.push_back(Row(s.stmt));
            benchmark::DoNotOptimize(rows);
            sqlite3_reset(s.stmt);
        }
    }
    //! Each result as the record set the library works with, as Connection::Execute gives it.
    void RunToRecordsets(const std::string& box, const std::shared_ptr<Connection>& connection) {
        for (Statement& s : statements_) {
            Bind(s, box);
            // ReadRows takes the statement's rows with the cached field definitions; FromResult
            // wraps them as the forward-only, read-only record set tied to the connection, so both
            // sides of the ratio yield the same kind of object.
            auto rs = Recordset::FromResult(db_.ReadRows(s.stmt, s.sql, s.fields), connection,
                                            s.sql, CursorType::ForwardOnly, LockType::ReadOnly);
            Touch(*rs);
        }
    }

  private:
    // The SQL text is kept alongside the handle because FromResult needs it.
    struct Statement {
        sqlite3_stmt* stmt;
        std::string sql;
        std::vector<FieldDef> fields;
    };
    // Binds only when the statement has parameters, which skips the CreditAudit look-up;
    // SQLITE_TRANSIENT makes SQLite keep its own copy of the text.
    static void Bind(Statement& s, const std::string& box) {
        if (sqlite3_bind_parameter_count(s.stmt) > 0)
            sqlite3_bind_text(s.stmt, 1, box.data(), static_cast<int>(box.size()),
                              SQLITE_TRANSIENT);
    }
    // Maps each column by the storage type of the current row: integers to long long, floats to
    // double, NULL to Value::Null, and everything else read as text.
    static std::vector<Value> Row(sqlite3_stmt* stmt) {
        std::vector<Value> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    row.push_back(Value::Null());
                    break;
                default:
                    row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
                    break;
            }
        }
        return row;
    }
    SqliteConnection& db_;
    std::vector<Statement> statements_;
};

// The Dialect=SQLite suffix lets the record sets built in RunToRecordsets refer to a connection
// speaking SQLite's dialect.
std::shared_ptr<Connection> NativeConnection() {
    return Connection::Open(DemoData::DemoConnectionString(DemoDatabase().folder, "Shop") +
                            ";Dialect=SQLite");
}

void BoxScanNativeRecordsets(benchmark::State& state) {
    auto db = NativeConnection();
    // A dynamic_cast on a reference throws std::bad_cast if the driver is not a SqliteConnection;
    // db is declared first, so it outlives scan and its statements.
    NativeScan scan(dynamic_cast<SqliteConnection&>(db->Driver()));
    std::size_t next = 0;
    for (auto _ : state)
        scan.RunToRecordsets(DemoDatabase().boxes[next++ % DemoDatabase().boxes.size()], db);
}
BENCHMARK(BoxScanNativeRecordsets)->Unit(benchmark::kMicrosecond);

void BoxScanNativeValues(benchmark::State& state) {
    auto db = NativeConnection();
    NativeScan scan(dynamic_cast<SqliteConnection&>(db->Driver()));
    std::size_t next = 0;
    for (auto _ : state)
        scan.RunToValues(DemoDatabase().boxes[next++ % DemoDatabase().boxes.size()]);
}
BENCHMARK(BoxScanNativeValues)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The goal compares like with like: record sets from the dialect against record sets from
    // prepared statements. The second line shows the bridge's own share against bare values.
    return LumoBench::RunWithRatios(argc, argv,
                                    {{"BoxScanThroughBridge", "BoxScanNativeRecordsets", 1.3},
                                     {"BoxScanBridgeDriverOnly", "BoxScanNativeValues", 0}});
}
