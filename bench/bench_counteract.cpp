// The counteract of the largest bill of the large demo database: order A99000001, 999 goods lines
// of five colours each (about 5,000 detail rows), every goods item chosen. Each iteration writes
// one new bill (A01000008, A01000009, ...) through the whole transaction, after one untimed bill
// that takes the first write to the fresh database; the goods chooser's
// part (listing the bill's goods and writing the 999 chosen ones) is timed on its own.
// The large demo database takes some seconds to make, once per run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "BenchDemo.h"
#include "DemoDatabase.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/counteract/BillCounteract.h"
#include "LumoBusiness63/counteract/ctlGoods.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/services/ScriptedUi.h"
#include "LumoBusiness63/services/Utilities.h"

using namespace LumoBusiness63;

namespace {

constexpr const char* BigOrder = "A99000001";

CounteractTables BigOrderTables() {
    return {"Orders",  "OrderGoods",   "OrderDetail", "OrderPmDetail",
            "OrderID", "OrderGoodsID", BigOrder};
}

const std::filesystem::path& LargeDemo() {
    static const std::filesystem::path folder = LumoBench::LargeDemoFolder("lumo-bench-counteract");
    return folder;
}

void OpenSession() {
    ResetSession();
    Session().connection = Connection::Open(DemoData::DemoConnectionString(LargeDemo(), "Shop"));
    Session().operatorNo = DemoData::Sample::Operator;
    Session().zone = DemoData::Sample::Zone;
}

void CounteractBigOrder(benchmark::State& state) {
    OpenSession();
    auto ui = std::make_shared<ScriptedUi>();
    const auto oldUi = SetUi(ui);
    BillCounteract counteract(BigOrderTables());
    const auto chooseAll = [](std::string& table) {
        Session().Db().Execute("SELECT DISTINCT Goods_No INTO [" + table +
                               "] FROM OrderGoods WHERE OrderID = '" + BigOrder + "'");
    };
    const auto writeOne = [&] {
        ui->Clear();
        ui->AnswerNext(MessageResult::Yes);
        ui->AnswerNext(MessageResult::Yes);
        return counteract.Confirm(chooseAll) && !counteract.NewBillID().empty();
    };
    // The first write to the freshly made database grows its files; that is not the counteract's.
    if (!writeOne()) state.SkipWithError("the untimed first counteract wrote no bill");
    for (auto _ : state) {
        if (!writeOne()) {
            state.SkipWithError(ui->Messages().empty() ? "no bill"
                                                       : ui->Messages().back().text.c_str());
            break;
        }
    }
    // What the last iteration wrote.
    const std::string made = counteract.NewBillID();
    auto lines =
        Session().Db().Execute("SELECT COUNT(*) FROM OrderGoods WHERE OrderID = '" + made + "'");
    state.counters["lines"] = lines->GetValue(0).Number();
    auto details = Session().Db().Execute(
        "SELECT COUNT(*) FROM OrderDetail WHERE OrderGoodsID LIKE '" + made + "%'");
    state.counters["details"] = details->GetValue(0).Number();
    SetUi(oldUi);
    ResetSession();
}
BENCHMARK(CounteractBigOrder)->Unit(benchmark::kMillisecond)->Iterations(5);

void GoodsChooserBigOrder(benchmark::State& state) {
    OpenSession();
    ctlGoods control;
    control.ActiveConnection(Session().connection);
    control.Filter(CounteractStatements::GoodsFilter(BigOrderTables()));
    control.Operator(DemoData::Sample::Operator);
    control.BillQuantities("OrderGoods", "OrderID", BigOrder);
    for (auto _ : state) {
        control.Fill();
        control.ChooseShown(true);
        std::string table = NewShortId(true);
        control.SaveSelected(table);
        state.PauseTiming();
        Session().Db().Execute("p_DropTable " + table);
        state.ResumeTiming();
    }
    state.counters["goods"] = static_cast<double>(control.ChosenGoods().size());
    ResetSession();
}
BENCHMARK(GoodsChooserBigOrder)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    LargeDemo();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
