// Grid layer: a bound grid follows its record set change by change. Goal: lines added to or
// edited in a bound record set cost at most four times what they cost without a grid (a fixed
// cost per change, never a walk over all rows).
#include "BenchRatio.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/grid/FlexGridModel.h"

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

}  // namespace

BENCHMARK(AppendPlain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendBound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EditPlain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EditBound)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return LumoBench::RunWithRatios(argc, argv,
                                    {{"AppendBound/10000", "AppendPlain/10000", 4.0},
                                     {"EditBound/10000", "EditPlain/10000", 4.0}});
}
