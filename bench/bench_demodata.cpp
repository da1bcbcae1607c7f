// Time to generate the demo business database at each scale.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "DemoDatabase.h"

namespace {

using LumoBusiness63::DemoData::Scale;

// The scale comes from the benchmark argument; every iteration regenerates the database in the
// same temporary folder, the MiB counter is the returned file's size divided by 2^20, and the
// folder is removed afterwards.
void BM_GenerateDemoDatabase(benchmark::State& state) {
    const auto scale = static_cast<Scale>(state.range(0));
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    for (auto _ : state) {
        const auto path = LumoBusiness63::DemoData::CreateDemoDatabase(folder, "Shop", scale);
        state.counters["MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_GenerateDemoDatabase)
    ->Arg(static_cast<int>(Scale::Small))
    ->Name("GenerateDemoDatabase/small")
    ->Unit(benchmark::kMillisecond);
// The large scale runs only once because of Iterations(1).
BENCHMARK(BM_GenerateDemoDatabase)
    ->Arg(static_cast<int>(Scale::Large))
    ->Name("GenerateDemoDatabase/large")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
