// Spreadsheet export: 100,000 rows of 12 columns written to an .xlsx file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/clsExcel.h"

using namespace LumoBusiness63;

namespace {

constexpr long ExportRows = 100000;

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Six text and six number columns, read from SQLite as a goods-line result would be.
std::shared_ptr<Recordset> GoodsLines() {
    static std::shared_ptr<Recordset> rs = [] {
        auto connection = Connection::Open("Provider=SQLite;Data Source=" + BenchFolder().string() +
                                           ";Initial Catalog=Bench;Create=yes;Dialect=SQLite");
        return connection->Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(ExportRows) +
            ") SELECT 'G' || (i % 500) AS Goods_No, '货品' || (i % 500) AS Goods_Name,"
            " 'C' || (i % 20) AS ColorID, '颜色' || (i % 20) AS Color, (i % 3) AS Long,"
            " 'B' || i AS BoxNo, i % 7 AS S1, i % 5 AS S2, i % 3 AS S3, i % 11 AS S4,"
            " (i % 7) + (i % 5) + (i % 3) + (i % 11) AS Quantity, (i % 1000) * 1.25 AS Amount"
            " FROM n");
    }();
    return rs;
}

void ExportGoodsLines(benchmark::State& state) {
    auto rs = GoodsLines();
    const std::string path = (BenchFolder() / "export.xlsx").string();
    for (auto _ : state) {
        clsExcel excel;
        excel.IsSave(true);
        excel.SaveFileName(path);
        excel.ExportExcel(rs, nullptr, "数据导入错误信息", 0, 3, true, 1);
        if (!std::filesystem::exists(path)) state.SkipWithError("the export wrote no file");
        std::filesystem::remove(path);
    }
    state.counters["rows"] = static_cast<double>(rs->RecordCount());
    state.counters["columns"] = rs->FieldCount();
}
BENCHMARK(ExportGoodsLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(BenchFolder());
    return 0;
}
