// Grid layer: a bound grid follows its record set change by change. Goal: lines added to or
// edited in a bound record set cost at most four times what they cost without a grid (a fixed
// cost per change, never a walk over all rows).
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "BenchRatio.h"
#include "BenchScratch.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/grid/FlexGrid.h"
#include "LumoBusiness63/grid/FlexGridModel.h"
#include "LumoBusiness63/grid/GridFit.h"
#include "LumoBusiness63/grid/GridLayout.h"
#include "LumoBusiness63/grid/mdlVsFlexGrid.h"

using namespace LumoBusiness63;

namespace {

std::shared_ptr<Recordset> EmptyLines() {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("Goods_No", DataType::VarChar, 20);
    rs->Fields().Append("S1", DataType::Integer);
    rs->Fields().Append("Quantity", DataType::Integer);
    rs->Open();
    return rs;
}

void AddLines(Recordset& rs, long count) {
    for (long i = 0; i < count; ++i) {
        rs.AddNew();
        rs.SetValue(0, "G" + std::to_string(i % 500));
        rs.SetValue(1, static_cast<int>(i % 7));
        rs.SetValue(2, static_cast<int>(i % 7));
        rs.Update();
    }
}

void Append(benchmark::State& state, bool bound) {
    for (auto _ : state) {
        auto rs = EmptyLines();
        FlexGridModel grid;
        if (bound) grid.Bind(rs);
        AddLines(*rs, state.range(0));
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Edit(benchmark::State& state, bool bound) {
    auto rs = EmptyLines();
    AddLines(*rs, state.range(0));
    FlexGridModel grid;
    if (bound) grid.Bind(rs);
    auto clone = rs->Clone();
    int value = 0;
    for (auto _ : state) {
        for (long i = 0; i < state.range(0); ++i) clone->SetValueAt(i, 1, ++value % 9);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void AppendPlain(benchmark::State& state) {
    Append(state, false);
}
void AppendBound(benchmark::State& state) {
    Append(state, true);
}
void EditPlain(benchmark::State& state) {
    Edit(state, false);
}
void EditBound(benchmark::State& state) {
    Edit(state, true);
}

// A stock window's lines: seven texts, then ten size counts.
std::shared_ptr<Recordset> StockLines(long count) {
    auto rs = std::make_shared<Recordset>();
    for (const char* name :
         {"Warehouse_No", "Warehouse_Na", "Goods_No", "Goods_Name", "ColorID", "Color", "Long"})
        rs->Fields().Append(name, DataType::VarChar, 20);
    for (int s = 1; s <= 10; ++s) rs->Fields().Append("S" + std::to_string(s), DataType::Integer);
    rs->Open();
    for (long i = 0; i < count; ++i) {
        rs->AddNew();
        rs->SetValue(0, "W" + std::to_string(i / 6));
        rs->SetValue(1, "仓库 " + std::to_string(i / 6));
        rs->SetValue(2, "G001");
        rs->SetValue(3, "货品 G001");
        rs->SetValue(4, std::to_string(i % 6));
        rs->SetValue(5, "颜色 " + std::to_string(i % 6));
        rs->SetValue(6, "");
        for (int s = 0; s < 10; ++s) rs->SetValue(7 + s, static_cast<int>((i + s) % 4));
        rs->Update();
    }
    return rs;
}

// Every cell of a bound grid's columns read through the grid, as column fitting and zero
// blanking read them.
void WalkGridColumns(benchmark::State& state) {
    FlexGridModel grid;
    grid.Bind(StockLines(state.range(0)));
    for (auto _ : state) {
        std::vector<int> cols;
        for (int col = grid.FixedCols(); col < grid.Cols(); ++col) cols.push_back(col);
        std::size_t bytes = 0;
        grid.ForEachText(cols, grid.FixedRows(),
                         [&](int, int, std::string_view text) { bytes += text.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}

// The floor: the same values' texts read straight from the record set.
void WalkRecordsetColumns(benchmark::State& state) {
    auto rs = StockLines(state.range(0));
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (int field = 0; field < rs->FieldCount(); ++field)
            for (long i = 0; i < rs->ViewCount(); ++i) bytes += rs->ValueAt(i, field).Text().size();
        benchmark::DoNotOptimize(bytes);
    }
}

// A stock window's grid filled again: bound to the lines, columns fitted, zero counts blanked.
void FillStockGrid(benchmark::State& state) {
    auto lines = StockLines(state.range(0));
    FlexGrid grid;
    mdlVsFlexGrid::ApplyGridStyle(grid);
    for (auto _ : state) {
        const FlexGrid::Batch batch(grid);
        grid.SetDataSource(lines->Clone());
        FitColumnWidths(grid, {});
        mdlVsFlexGrid::VFG_ZeroToNull(grid, /*sizeColumnsOnly=*/true, "");
    }
}

// A window's saved column layout put back, as every load of the stock window does.
void LoadStockLayout(benchmark::State& state) {
    FlexGrid grid;
    grid.setObjectName("fg1");
    grid.SetDataSource(StockLines(state.range(0)));
    SaveGridLayout(grid, "frmBench", "bench layout.DAT");
    for (auto _ : state) LoadGridLayout(grid, "frmBench", "bench layout.DAT", true);
}

}  // namespace

BENCHMARK(LoadStockLayout)->Arg(360)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillStockGrid)->Arg(360)->Unit(benchmark::kMicrosecond);
BENCHMARK(WalkGridColumns)->Arg(360)->Unit(benchmark::kMicrosecond);
BENCHMARK(WalkRecordsetColumns)->Arg(360)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendPlain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendBound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EditPlain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EditBound)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Layout files go to a folder of the run's own.
    const auto library = LumoBench::FreshFolder("lumo-bench-grid-" + std::to_string(getpid()));
    setenv("LUMO_LIBRARY_PATH", (library.string() + "/").c_str(), 1);
    return LumoBench::RunWithRatios(argc, argv,
                                    {{"AppendBound/10000", "AppendPlain/10000", 4.0},
                                     {"EditBound/10000", "EditPlain/10000", 4.0},
                                     {"WalkGridColumns/360", "WalkRecordsetColumns/360", 1.5}});
}
