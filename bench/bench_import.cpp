// Bill import of a text file into an order of the large demo database: 20,000 and 40,000 lines
// over the goods of order A99000001 (999 goods items, five colours each, their sizes), against
// reading the same file alone. Prints the time per line, time(40,000) / time(20,000) (goal 2.2:
// no quadratic merge) and import / reading (goal 5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "BenchDemo.h"
#include "BenchRatio.h"
#include "DemoDatabase.h"
#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/BillImport.h"
#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/ScriptedUi.h"

using namespace LumoBusiness63;

namespace {

// The folder is made on the first call only and kept for the whole process; main calls this before
// any benchmark runs, so making it falls outside every timed loop.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = LumoBench::LargeDemoFolder("lumo-bench-import");
    return folder;
}

// Each call drops the previous session and opens a fresh connection on the folder's Shop database.
// Import calls it once per run, and File calls it only when a file must be written.
void OpenSession() {
    ResetSession();
    Session().connection = Connection::Open(DemoData::DemoConnectionString(Folder(), "Shop"));
    Session().operatorNo = DemoData::Sample::Operator;
    Session().zone = DemoData::Sample::Zone;
    Session().appPath = Folder().string() + "/";
}

// goods, colour, length, size of every cell of the big order's goods.
std::vector<std::array<std::string, 4>> Cells() {
    // The ORDER BY keeps every cell of one goods line and colour next to each other, and the
    // grouping in File depends on that.
    std::vector<std::array<std::string, 4>> cells;
    auto rs = Session().Db().Execute(
        "SELECT G.Goods_No, D.ColorID, D.Long, S.Size FROM OrderGoods G"
        " INNER JOIN OrderDetail D ON D.OrderGoodsID = G.OrderGoodsID"
        " INNER JOIN vGoodsSize S ON S.Goods_No = G.Goods_No"
        " WHERE G.OrderID = 'A99000001' ORDER BY G.OrderGoodsID, D.ColorID, S.FieldName");
    for (; !rs->Eof(); rs->MoveNext())
        cells.push_back({rs->GetValue(0).Text(), rs->GetValue(1).Text(), rs->GetValue(2).Text(),
                         rs->GetValue(3).Text()});
    return cells;
}

// A file already written for this line count is reused as it stands, since its text depends only
// on the count.
std::string File(int lines) {
    const std::string path = (Folder() / ("lines" + std::to_string(lines) + ".txt")).string();
    if (std::filesystem::exists(path)) return path;
    OpenSession();
    const auto cells = Cells();
    std::string text = "货号\t颜色编号\t内长\t尺码\t数量\r\n";
    // Every goods item and colour in turn, then the next size: both files touch all 999 goods
    // lines and their colours.
    std::vector<std::vector<std::array<std::string, 4>>> byColour;
    // A new group starts whenever goods or colour differs from the current group's first cell.
    // Length is not part of the key, so cells of different lengths stay in one group.
    for (const auto& c : cells)
        if (byColour.empty() || byColour.back()[0][0] != c[0] || byColour.back()[0][1] != c[1])
            byColour.push_back({c});
        else
            byColour.back().push_back(c);
    for (int i = 0; i < lines; ++i) {
        const auto& sizes = byColour[static_cast<std::size_t>(i) % byColour.size()];
        const auto& c = sizes[(static_cast<std::size_t>(i) / byColour.size()) % sizes.size()];
        text += c[0] + "\t" + c[1] + "\t" + c[2] + "\t" + c[3] + "\t" + std::to_string(1 + i % 3) +
                "\r\n";
    }
    // Binary mode keeps the \r\n endings exactly as written once the text is converted.
    std::ofstream(path, std::ios::binary) << ToCodePage(text);
    return path;
}

// The always-false filter returns no rows but still gives the table's columns, as an empty
// client-side set for the import to fill.
std::shared_ptr<Recordset> EmptyHostSet(const std::string& table) {
    auto rs = std::make_shared<Recordset>();
    rs->SetCursorLocation(CursorLocation::Client);
    rs->Open("SELECT * FROM " + table + " WHERE 1 = 0", Session().connection, CursorType::Static,
             LockType::BatchOptimistic);
    return rs;
}

// The result is thrown away, so no display cost enters the timing.
class NoView : public ImportView {
  public:
    void ShowResult(const std::shared_ptr<Recordset>&) override {}
};

void ReadAlone(benchmark::State& state) {
    const std::string path = File(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto rs = MakeTextReader(TextFormat::Tab)->Read(path);
        benchmark::DoNotOptimize(rs->RecordCount());
    }
    // The rate is inverted, so the counter reports seconds per line rather than lines per second.
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Import(benchmark::State& state) {
    const std::string path = File(static_cast<int>(state.range(0)));
    OpenSession();
    auto ui = std::make_shared<ScriptedUi>();
    // SetUi hands back the previous interface, which is restored when the run ends.
    const auto oldUi = SetUi(ui);
    ImportChoice choice;
    choice.fileName = path;
    choice.formatIndex = 1;
    NoView view;
    long lines = 0;
    for (auto _ : state) {
        // Building the import and its two empty host sets, which are two queries, is left out of
        // the time. Each iteration gets fresh, empty sets.
        state.PauseTiming();
        BillImport import({.MainIDName = "OrderID",
                           .GoodsIDName = "OrderGoodsID",
                           .BillID = "A01000009",
                           .rsGoods = EmptyHostSet("OrderGoods"),
                           .rsDetail = EmptyHostSet("OrderDetail")});
        state.ResumeTiming();
        // On refusal, the last message the scripted interface recorded names the error, and the
        // loop stops.
        if (!import.ImportButton(choice, view)) {
            state.SkipWithError(ui->Messages().empty() ? "refused"
                                                       : ui->Messages().back().text.c_str());
            break;
        }
        // This holds the goods-line count of the last iteration only.
        lines = import.Request().rsGoods->RecordCount();
    }
    state.counters["goods_lines"] = static_cast<double>(lines);
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    SetUi(oldUi);
    ResetSession();
}

BENCHMARK(ReadAlone)->Arg(20000)->Unit(benchmark::kMillisecond);
// Iterations(3) adds the /iterations:3 suffix that the names in main's ratio pairs must match.
BENCHMARK(Import)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // An existing platform choice is kept; otherwise offscreen is used, so no display is needed.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Folder();
    return LumoBench::RunWithRatios(
        argc, argv,
        {{"Import/20000/iterations:3", "ReadAlone/20000", 5.0},
         {"Import/40000/iterations:3", "Import/20000/iterations:3", 2.2}});
}
