// Box entry on the large demo database (about 7 s to make, once):
//  - a collector run of 10,000 boxes (bill type 10, so every box goes through all the goods
//    tests), in boxes per second, against the floor: the same statements prepared once straight
//    on sqlite3, each by itself (the floor the goal names) and in the run's own transaction mode
//    (a box's look-ups in one read snapshot, as a run without a host's callback holds them);
//    and against them sent directly on the connection;
//  - a keyed box of 20 lines, from the Enter key to the grid showing its lines.
#include <sqlite3.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDemo.h"
#include "BenchRatio.h"
#include "DemoDatabase.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/boxes/frmBoxes.h"
#include "LumoBusiness63/data/Command.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/SizeColumns.h"

using namespace LumoBusiness63;

namespace {

// The number of box numbers in the collector file, and of boxes each direct or floor iteration
// looks up. It is also the factor of the per-box rates.
constexpr int CollectedBoxes = 10000;
// The host work table that OpenBoxEntrySession creates and that both windows are given.
constexpr const char* WorkTable = "BoxWork";

struct Bench {
    // The large demo database's folder; the collector file lies in its app/ subfolder.
    std::filesystem::path folder;
    std::string collectorFile;
    // A second connection, opened with ";Dialect=SQLite" appended, used only for the setup
    // inserts.
    std::shared_ptr<Connection> native;
};

std::string BoxNo(int i) {
    std::string digits = std::to_string(i);
    // "BX" and the number zero-padded to seven digits; 42 gives BX0000042.
    return "BX" + std::string(7 - digits.size(), '0') + digits;
}

const Bench& Setup() {
    // A function-local static, built on the first call only, so every benchmark shares one
    // database whatever order they run in.
    static Bench bench = [] {
        Bench b;
        b.folder = LumoBench::LargeDemoFolder("lumo-bench-boxes");
        const std::string connection = DemoData::DemoConnectionString(b.folder, "Shop");
        b.native = Connection::Open(connection + ";Dialect=SQLite");
        // A box of 20 lines for the keyed measurement.
        b.native->Execute(
            "INSERT INTO Boxes (BoxNo, BoxStatus, Flag, Supply_No, Warehouse_No, Customer_ID) "
            "VALUES ('BENCH20', 11, 0, 'S01', 'W01', 'C001')");
        // Gives BENCH20 the first 20 colour-and-length combinations of goods whose codes start
        // with LM, each with S1=2 and S2=1. BM_KeyedBoxOf20Lines checks the grid against this
        // count.
        b.native->Execute(
            "INSERT INTO BoxDetail (BoxNo, SerialNo, Goods_No, ColorID, Long, S1, S2) "
            "SELECT 'BENCH20', ROW_NUMBER() OVER (), gc.Goods_No, gc.ColorID, gl.Long, 2, 1 "
            "FROM GoodsColor gc JOIN GoodsLong gl ON gl.Goods_No = gc.Goods_No "
            "WHERE gc.Goods_No LIKE 'LM%' LIMIT 20");
        // The session opens after the inserts, and creates the work table on the session
        // connection.
        LumoBench::OpenBoxEntrySession(b.folder, WorkTable);
        // A header line, then one box number per line, all ending in CRLF. The text is converted
        // by ToCodePage and written in binary so the line ends stay as they are.
        std::string text = "箱号\r\n";
        for (int i = 1; i <= CollectedBoxes; ++i) text += BoxNo(i) + "\r\n";
        b.collectorFile = (b.folder / "app" / "Box.txt").string();
        std::ofstream(b.collectorFile, std::ios::binary) << ToCodePage(text);
        return b;
    }();
    return bench;
}

// A progress sink that ignores every call, so the run's timing holds no progress display.
class NoProgress : public GatherProgress {
  public:
    void Begin(long) override {}
    void Step(long) override {}
    void End() noexcept override {}
};

void BM_CollectorRun(benchmark::State& state) {
    const Bench& bench = Setup();
    long taken = 0;
    for (auto _ : state) {
        // Each iteration builds a fresh sheet and follows the window's steps in order: work table,
        // settings, gather file, gathering flag, clone, then the gather itself.
        BoxSheet sheet({BillType::Order, WorkTable, true, "C001", "W01", "S01"});
        sheet.OpenWorkTable();
        sheet.ReadSettings();
        if (!sheet.OpenGatherFile(bench.collectorFile).accepted)
            state.SkipWithError("file refused");
        sheet.Work().gathering = true;
        sheet.CloneGatherData();
        NoProgress progress;
        sheet.GatherLines(progress);
        // The work table's record count after the last iteration, reported as a counter.
        taken = sheet.Table().RecordCount();
    }
    state.counters["taken"] = static_cast<double>(taken);
    // kIsRate divides the boxes by the elapsed time and kInvert turns that into seconds per box.
    state.counters["per_box"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * CollectedBoxes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The statements one collected box sends, on the same connection, without the window's work.
void BM_CollectorStatementsDirect(benchmark::State& state) {
    Setup();
    // The session connection that Setup opened, the one the collector run uses.
    Connection& db = Session().Db();
    const std::string sizeColumns = SizeColumnList(0);  // once per run, as the run reads it
    // Reads only the first column of the first row, or an empty Value when there is none.
    // DoNotOptimize keeps the read from being dropped.
    auto first = [&](const std::string& sql) {
        auto rs = db.Execute(sql);
        benchmark::DoNotOptimize(rs->Eof() ? Value() : rs->GetValue(0));
    };
    for (auto _ : state) {
        for (int i = 1; i <= CollectedBoxes; ++i) {
            const std::string box = BoxNo(i);
            auto recorded = db.Execute("SELECT BoxNo, Goods_No, ColorID, Long " + sizeColumns +
                                       "\r\n FROM BoxDetail\r\n WHERE BoxNo = '" + box + "'\r\n");
            // A box without a BoxDetail row makes none of the look-ups below; only the first row's
            // goods, colour and length feed them.
            if (recorded->Eof()) continue;
            const std::string goods = recorded->Collect("Goods_No").Text();
            const std::string color = recorded->Collect("ColorID").Text();
            const std::string length = recorded->Collect("Long").Text();
            first("SELECT * FROM Boxes WHERE (BoxNo = '" + box + "')");
            first("SELECT Goods_No FROM Goods WHERE Goods_No='" + goods + "'");
            first("SELECT [Goods_No] FROM GoodsColor WHERE [Goods_No] ='" + goods +
                  "' AND [ColorId] ='" + color + "'");
            first("SELECT [Goods_No] FROM GoodsLong WHERE [Goods_No] ='" + goods +
                  "' AND [Long] ='" + length + "'");
            first("SELECT [Goods_Name]  FROM Goods  WHERE Goods_No = '" + goods + "' ");
            first("SELECT [Color]  FROM vGoodsColor  WHERE Goods_No = '" + goods +
                  "'     AND ColorID = '" + color + "' ");
        }
    }
    state.counters["per_box"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * CollectedBoxes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: the same statements prepared once straight on sqlite3 and run in the same
// transaction mode (each statement by itself), every column of every row read.
class FloorStatement {
  public:
    FloorStatement(sqlite3* db, const std::string& sql) {
        // Each statement is prepared once with SQLITE_PREPARE_PERSISTENT; a failure throws with
        // sqlite's message.
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~FloorStatement() { sqlite3_finalize(stmt_); }
    FloorStatement(const FloorStatement&) = delete;
    FloorStatement& operator=(const FloorStatement&) = delete;

    //! Runs with the texts bound in order; the first row's columns as texts (empty: no row).
    const std::vector<std::string>& Run(std::initializer_list<const std::string*> values) {
        int i = 0;
        for (const std::string* v : values)
            sqlite3_bind_text(stmt_, ++i, v->data(), static_cast<int>(v->size()), SQLITE_STATIC);
        first_.clear();
        bool firstRow = true;
        // Every row and column is stepped and read so the floor does the window's full reading
        // work; only the first row is kept.
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt_); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
                if (firstRow) first_.emplace_back(text ? text : "");
            }
            firstRow = false;
        }
        // After the reset the statement can run again, and its bindings stay until they are bound
        // anew.
        sqlite3_reset(stmt_);
        // The reference is overwritten by the next Run of the same statement.
        return first_;
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::string> first_;
};

// How the floor program's statements share read transactions.
enum class FloorSnapshots {
    PerStatement,  // each statement by itself
    AsTheRun,      // a box's look-ups in one snapshot, as the run without a host's callback
    WholeRun,      // the whole run in one, what the most a snapshot could save
};

void CollectorFloor(benchmark::State& state, FloorSnapshots snapshots) {
    const Bench& bench = Setup();
    sqlite3* db = nullptr;
    // Opens the same Shop.db directly, read-write. The 5-second busy timeout makes locks held by
    // the other connections wait instead of failing at once.
    sqlite3_open_v2((bench.folder / "Shop.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    // Defines the TSQL collation through CompareTextNoCase, so statements that compare under that
    // collation can be prepared and run on this handle.
    sqlite3_create_collation(
        db, "TSQL", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
            return CompareTextNoCase({static_cast<const char*>(a), static_cast<std::size_t>(n1)},
                                     {static_cast<const char*>(b), static_cast<std::size_t>(n2)});
        });
    {
        std::string sizes;
        // One ", Sk" per size column; three sizes give ", S1, S2, S3".
        for (int k = 1, n = GetSizeCount(1); k <= n; ++k) sizes += ", S" + std::to_string(k);
        FloorStatement recorded(db, "SELECT BoxNo, Goods_No, ColorID, Long" + sizes +
                                        " FROM BoxDetail WHERE BoxNo = ?1");
        FloorStatement registered(db, "SELECT * FROM Boxes WHERE (BoxNo = ?1)");
        FloorStatement goods(db, "SELECT Goods_No FROM Goods WHERE Goods_No = ?1");
        FloorStatement color(
            db, "SELECT Goods_No FROM GoodsColor WHERE Goods_No = ?1 AND ColorId = ?2");
        FloorStatement length(db,
                              "SELECT Goods_No FROM GoodsLong WHERE Goods_No = ?1 AND Long = ?2");
        FloorStatement name(db, "SELECT Goods_Name FROM Goods WHERE Goods_No = ?1");
        FloorStatement colorName(
            db, "SELECT Color FROM vGoodsColor WHERE Goods_No = ?1 AND ColorID = ?2");
        // DEFERRED starts no read snapshot until the first statement after it reads.
        FloorStatement begin(db, "BEGIN DEFERRED");
        FloorStatement commit(db, "COMMIT");
        for (auto _ : state) {
            // With PerStatement neither flag is set, and each statement runs in a transaction of
            // its own.
            const bool whole = snapshots == FloorSnapshots::WholeRun;
            const bool asTheRun = snapshots == FloorSnapshots::AsTheRun;
            if (whole) begin.Run({});
            for (int i = 1; i <= CollectedBoxes; ++i) {
                const std::string box = BoxNo(i);
                if (asTheRun) begin.Run({});
                // The row holds BoxNo, Goods_No, ColorID and Long, then the sizes, so line[1],
                // line[2] and line[3] are goods, colour and length.
                const std::vector<std::string>& line = recorded.Run({&box});
                if (!line.empty()) {
                    registered.Run({&box});
                    goods.Run({&line[1]});
                    color.Run({&line[1], &line[2]});
                    length.Run({&line[1], &line[3]});
                    name.Run({&line[1]});
                    benchmark::DoNotOptimize(colorName.Run({&line[1], &line[2]}));
                }
                if (asTheRun) commit.Run({});
            }
            if (whole) commit.Run({});
        }
    }
    // Reached after the block has closed, so every FloorStatement is finalised before the handle
    // closes.
    sqlite3_close(db);
}

void BM_CollectorFloorSqlite(benchmark::State& state) {
    CollectorFloor(state, FloorSnapshots::PerStatement);
}
void BM_CollectorFloorAsTheRun(benchmark::State& state) {
    CollectorFloor(state, FloorSnapshots::AsTheRun);
}
void BM_CollectorFloorOneSnapshot(benchmark::State& state) {
    CollectorFloor(state, FloorSnapshots::WholeRun);
}

void PressEnter(QLineEdit& box) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(&box, &key);
    }
}

void BM_KeyedBoxOf20Lines(benchmark::State& state) {
    Setup();
    // The window is loaded and shown once, outside the measured loop.
    frmBoxes form({BillType::Order, WorkTable, true, "C001", "W01", "S01"});
    form.Load();
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // Clearing the lines and setting the box number stay untimed; only Enter and the event
        // processing that follows it are measured.
        state.PauseTiming();
        form.Sheet().ClearLines();
        QApplication::processEvents();
        form.TxtBoxNo().setText("BENCH20");
        state.ResumeTiming();
        PressEnter(form.TxtBoxNo());
        QApplication::processEvents();  // the grid paints the new lines
        // 21 rows are expected for BENCH20's 20 lines; any other count marks the run as an error.
        if (form.fg1().Rows() != 21) state.SkipWithError("the box was not taken whole");
    }
    // Clicking Cancel closes the window once the loop is done.
    form.CmdCancel().click();
}

// A run of 10,000 boxes is measured once and each floor three times. The "/iterations:N" suffix
// this adds to the names is what the pairs in main refer to.
BENCHMARK(BM_CollectorRun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CollectorStatementsDirect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CollectorFloorSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectorFloorAsTheRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectorFloorOneSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KeyedBoxOf20Lines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // Runs offscreen unless a platform has been chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Only the collector run against the per-statement floor carries a ratio goal, 1.5. The
    // collector run's rate goal is 10,000 boxes per second.
    return LumoBench::RunWithRatios(
        argc, argv,
        {{"BM_CollectorRun/iterations:1", "BM_CollectorFloorSqlite/iterations:3", 1.5},
         {"BM_CollectorRun/iterations:1", "BM_CollectorFloorAsTheRun/iterations:3", 0},
         {"BM_CollectorRun/iterations:1", "BM_CollectorStatementsDirect/iterations:1", 0},
         {"BM_CollectorFloorOneSnapshot/iterations:3", "BM_CollectorFloorSqlite/iterations:3", 0}},
        {{"BM_CollectorRun/iterations:1", CollectedBoxes, "boxes", 10000},
         {"BM_CollectorFloorSqlite/iterations:3", CollectedBoxes, "boxes", 0}});
}
