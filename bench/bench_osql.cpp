// The query tool printing long results: the built osql run on a script of one SELECT TOP n over a
// table of 40,000 rows, its output thrown away. Printing must grow linearly with the rows:
// time(40,000) / time(4,000) at most 12 (the start of the tool counts in both).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchRatio.h"
#include "BenchScratch.h"
#include "LumoBusiness63/data/Connection.h"

using namespace LumoBusiness63;

namespace {

constexpr int TableRows = 40000;

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const auto f = LumoBench::FreshFolder("lumo-bench-osql");
        auto db = Connection::Open("Provider=SQLite;Data Source=" + f.string() +
                                   ";Initial Catalog=Shop;Create=yes;Dialect=SQLite");
        db->Execute(
            "CREATE TABLE Lines (BoxNo varchar(20), Goods_No varchar(20), Color varchar(20), "
            "S1 int, S2 int, Quantity int)");
        db->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(TableRows) +
                    ") INSERT INTO Lines SELECT 'B' || i, 'G' || (i % 500), '颜色' || (i % 20), "
                    "i % 7, i % 5, (i % 7) + (i % 5) FROM n");
        return f;
    }();
    return folder;
}

void PrintTop(benchmark::State& state) {
    const std::string script =
        (Folder() / ("top" + std::to_string(state.range(0)) + ".sql")).string();
    std::ofstream(script) << "SELECT TOP " << state.range(0) << " * FROM Lines\nGO\n";
    const std::string command = std::string(OSQL_PATH) + " -E -S " + Folder().string() +
                                " -d Shop -i " + script + " -o /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("osql failed");
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(PrintTop)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return LumoBench::RunWithRatios(argc, argv, {{"PrintTop/40000", "PrintTop/4000", 12}});
}
