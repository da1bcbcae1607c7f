// Stock window: ShowStock for a goods item that lies in 60 warehouses of the large demo
// database, measured from the call to a filled, titled grid. Baseline: the window's query alone,
// read to its end. Goals: the window (reloaded, or opened afresh) costs at most three times the
// query, and at most 1.5 times the query written against the colour view's tables. Each is run
// five times, the runs taking turns; the ratios compare medians.
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchRatio.h"
#include "BenchScratch.h"
#include "DemoDatabase.h"
#include "LumoBusiness63/Business.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/stock/StockSql.h"
#include "LumoBusiness63/stock/StockWindows.h"
#include "LumoBusiness63/stock/frmStock.h"

using namespace LumoBusiness63;

namespace {

constexpr const char* Goods = DemoData::Sample::Goods;
// The host's one Business object (a Business lets go of the session's connection when it goes).
Business* host = nullptr;

// Also delivers what the window left for the event loop, as the host's loop does between two
// requests: a queue left to grow would make every later posting slower.
void CloseStockWindow() {
    if (frmStock* open = frmStock::OpenInstance()) open->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

void StockQuery(benchmark::State& state) {
    const std::string sql = StockSql::StockData(Goods);
    long rows = 0;
    for (auto _ : state) {
        auto rs = Session().Db().Execute(sql);
        for (rows = 0; !rs->Eof(); rs->MoveNext()) ++rows;
    }
    state.counters["lines"] = static_cast<double>(rows);
}

// The window's query with the colour view written out as its tables, as a hand-tuned query
// would read: the floor the window is held to.
void StockQueryOnTables(benchmark::State& state) {
    std::string sql = StockSql::StockData(Goods);
    const std::string view =
        "LEFT JOIN vGoodsColor D ON A.Goods_No = D.Goods_No AND B.ColorID = D.ColorID";
    const auto at = sql.find(view);
    if (at == std::string::npos) {
        state.SkipWithError("the window's query no longer joins vGoodsColor as expected");
        return;
    }
    sql.replace(at, view.size(),
                "LEFT JOIN GoodsColor GC ON A.Goods_No = GC.Goods_No AND B.ColorID = GC.ColorID"
                " LEFT JOIN DictColor D ON D.ColorID = GC.ColorID");
    long rows = 0;
    for (auto _ : state) {
        auto rs = Session().Db().Execute(sql);
        for (rows = 0; !rs->Eof(); rs->MoveNext()) ++rows;
    }
    state.counters["lines"] = static_cast<double>(rows);
}

void ShowStockReload(benchmark::State& state) {
    host->ShowStock(Goods);
    for (auto _ : state) {
        host->ShowStock(Goods);
        benchmark::DoNotOptimize(frmStock::OpenInstance()->fg1().Rows());
    }
    state.counters["lines"] = frmStock::OpenInstance()->fg1().Rows() - 1;
    CloseStockWindow();
}

void ShowStockFirstOpen(benchmark::State& state) {
    for (auto _ : state) {
        host->ShowStock(Goods);
        benchmark::DoNotOptimize(frmStock::OpenInstance()->fg1().Rows());
        state.PauseTiming();
        CloseStockWindow();
        state.ResumeTiming();
    }
}

}  // namespace

// Each is repeated: the ratios compare medians, one disturbed run does not decide them.
BENCHMARK(StockQuery)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(StockQueryOnTables)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ShowStockReload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ShowStockFirstOpen)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto folder = LumoBench::FreshFolder("lumo-bench-stock-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "library");
    // Window places and layout files go to a folder of the run's own.
    setenv("LUMO_LIBRARY_PATH", ((folder / "library").string() + "/").c_str(), 1);
    DemoData::CreateDemoDatabase(folder, "Shop", DemoData::Scale::Large);
    Business business;
    host = &business;
    business.Connect(Connection::Open(DemoData::DemoConnectionString(folder, "Shop")));
    const long warehouses = static_cast<long>(
        Session()
            .Db()
            .Execute(
                std::string("SELECT COUNT(DISTINCT Warehouse_No) FROM Stock WHERE Goods_No = '") +
                Goods + "'")
            ->GetValue(0)
            .Whole());
    std::printf("%s lies in %ld warehouses\n", Goods, warehouses);
    RegisterStockWindows();
    // The repetitions of the four take turns, so that the machine slowing down or speeding up
    // meanwhile weighs on each alike (a flag given on the command line still decides).
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).find("random_interleaving") != std::string_view::npos;
        }))
        args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    const int result = LumoBench::RunWithRatios(count, args.data(),
                                                {{"StockQuery", "StockQueryOnTables", 1.5},
                                                 {"ShowStockReload", "StockQueryOnTables", 1.5},
                                                 {"ShowStockReload", "StockQuery", 3.0},
                                                 {"ShowStockFirstOpen", "StockQuery", 3.0}});
    CloseStockWindow();
    return result;
}
