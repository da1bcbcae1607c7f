// Data layer: client-side filtering and point look-ups through Connection::Execute.
#include <sqlite3.h>

#include <filesystem>
#include <random>

#include "BenchRatio.h"
#include "BenchScratch.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"

using namespace LumoBusiness63;

namespace {

// The row count of LargeSet.
constexpr int FilterRows = 100000;

std::shared_ptr<Recordset> LargeSet() {
    // Built once and shared; the fixed seed 42 gives the same rows on every run, with Goods_No
    // from G0 to G499, ColorID from "0" to "19" and Quantity from 0 to 99, so about 100000 / (500
    // × 20) = 10 rows match G42 with colour 7.
    static std::shared_ptr<Recordset> rs = [] {
        auto r = std::make_shared<Recordset>();
        r->Fields().Append("Goods_No", DataType::VarChar, 20);
        r->Fields().Append("ColorID", DataType::VarChar, 10);
        r->Fields().Append("Quantity", DataType::Integer, 4);
        r->Open();
        std::mt19937 rng(42);
        for (int i = 0; i < FilterRows; ++i) {
            r->AddNew();
            r->SetValue(0, "G" + std::to_string(rng() % 500));
            r->SetValue(1, std::to_string(rng() % 20));
            r->SetValue(2, static_cast<int>(rng() % 100));
        }
        r->Update();
        return r;
    }();
    return rs;
}

void FilterTwoConditions(benchmark::State& state) {
    auto rs = LargeSet();
    long count = 0;
    for (auto _ : state) {
        // The filter is cleared on each iteration, so the shared set is left unfiltered for the
        // next iteration and for HandWrittenLoop, which reads the same static set.
        rs->SetFilter("Goods_No = 'G42' AND ColorID = '7'");
        count = rs->RecordCount();
        rs->SetFilter("");
    }
    state.counters["matches"] = static_cast<double>(count);
}
BENCHMARK(FilterTwoConditions)->Unit(benchmark::kMillisecond);

// The same two-condition test done by hand over the view; IsText is checked before AsText, and the
// match count is reported so it can be set beside the filter's count.
void HandWrittenLoop(benchmark::State& state) {
    auto rs = LargeSet();
    long count = 0;
    for (auto _ : state) {
        count = 0;
        const long n = rs->ViewCount();
        for (long i = 0; i < n; ++i) {
            const Value& g = rs->ValueAt(i, 0);
            const Value& c = rs->ValueAt(i, 1);
            if (g.IsText() && g.AsText() == "G42" && c.IsText() && c.AsText() == "7") ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["matches"] = static_cast<double>(count);
}
BENCHMARK(HandWrittenLoop)->Unit(benchmark::kMillisecond);

// Walking a record set with MoveFirst/MoveNext against reading the same rows by index; the walk
// must grow linearly with the rows.
std::shared_ptr<Recordset> WalkSet(long rows) {
    // A single integer column holding 0 to rows−1.
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("N", DataType::Integer, 4);
    rs->Open();
    for (long i = 0; i < rows; ++i) {
        rs->AddNew();
        rs->SetValue(0, static_cast<int>(i));
    }
    rs->Update();
    return rs;
}

void WalkWithMoveNext(benchmark::State& state) {
    auto rs = WalkSet(state.range(0));
    auto clone = rs->Clone();  // a second cursor on the same rows, as bound grids have
    long long sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) sum += rs->GetValue(0).AsInteger();
        benchmark::DoNotOptimize(sum);
    }
    // Iterations times rows, reported by the library as a rate per second.
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
// Two sizes so that main can compare the walk of 100000 rows against the walk of 10000 rows, ten
// times as many, within a factor of 12.
BENCHMARK(WalkWithMoveNext)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void WalkFilteredWithMoveNext(benchmark::State& state) {
    auto rs = WalkSet(state.range(0));
    // Every row matches N >= 0, so the filtered walk visits the same rows and differs only by
    // going through a filtered view.
    rs->SetFilter("N >= 0");
    long long sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) sum += rs->GetValue(0).AsInteger();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkFilteredWithMoveNext)->Arg(100000)->Unit(benchmark::kMillisecond);

void ReadByIndex(benchmark::State& state) {
    auto rs = WalkSet(state.range(0));
    long long sum = 0;
    for (auto _ : state) {
        sum = 0;
        const long n = rs->ViewCount();
        for (long i = 0; i < n; ++i) sum += rs->ValueAt(i, 0).AsInteger();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ReadByIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

// Lookups per iteration; the key (i × 7) % LookupRows gives distinct keys for i below 10000, since
// 7 shares no factor with 20000; for example, i = 3000 gives 21000 % 20000 = 1000, which is
// "G1000".
constexpr int Lookups = 10000;
constexpr int LookupRows = 20000;

// Made once per process in a fresh folder with Create=yes; the folder path is then reused by both
// look-up benchmarks.
std::string LookupDatabase() {
    static std::string folder = [] {
        const auto dir = LumoBench::FreshFolder("lumo-bench-data");
        auto c = Connection::Open("Provider=SQLite;Data Source=" + dir.string() +
                                  ";Initial Catalog=Shop;Create=yes;Dialect=SQLite");
        // Goods_No uses collation TSQL, so a bare sqlite3 handle must register a collation of that
        // name before querying, as LookupPreparedSqlite does.
        c->Execute(
            "CREATE TABLE Goods (Goods_No varchar(20) COLLATE TSQL PRIMARY KEY, "
            "Goods_Name varchar(40), Brand varchar(20), Price money)");
        // All 20000 inserts are committed in one transaction rather than one commit each.
        c->BeginTrans();
        for (int i = 0; i < LookupRows; ++i)
            c->Execute("INSERT INTO Goods VALUES ('G" + std::to_string(i) + "','货品" +
                       std::to_string(i) + "','B" + std::to_string(i % 30) + "'," +
                       std::to_string(i % 500) + ")");
        c->CommitTrans();
        return dir.string();
    }();
    return folder;
}

void LookupThroughExecute(benchmark::State& state) {
    // Without Dialect=SQLite, each look-up text goes through the business dialect.
    auto c = Connection::Open("Provider=SQLite;Data Source=" + LookupDatabase() +
                              ";Initial Catalog=Shop");
    for (auto _ : state) {
        for (int i = 0; i < Lookups; ++i) {
            auto rs = c->Execute("SELECT Goods_Name FROM Goods WHERE Goods_No='G" +
                                 std::to_string((i * 7) % LookupRows) + "'");
            benchmark::DoNotOptimize(rs->GetValue(0));
        }
    }
}
BENCHMARK(LookupThroughExecute)->Unit(benchmark::kMillisecond);

void LookupPreparedSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open((LookupDatabase() + "/Shop.db").c_str(), &db);
    // Registers TSQL with CompareTextNoCase so that Goods_No comparisons here use the same
    // ordering.
    sqlite3_create_collation(
        db, "TSQL", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
            return CompareTextNoCase({static_cast<const char*>(a), static_cast<std::size_t>(n1)},
                                     {static_cast<const char*>(b), static_cast<std::size_t>(n2)});
        });
    sqlite3_stmt* stmt = nullptr;
    // Prepared once, then reused for every key by bind, step and reset.
    sqlite3_prepare_v2(db, "SELECT Goods_Name FROM Goods WHERE Goods_No=?", -1, &stmt, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < Lookups; ++i) {
            const std::string key = "G" + std::to_string((i * 7) % LookupRows);
            // The key string dies at the end of the loop body, so SQLITE_TRANSIENT has SQLite copy
            // it.
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string name(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                benchmark::DoNotOptimize(name);
            }
            // The reset lets the next bind and step start the statement again.
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(LookupPreparedSqlite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return LumoBench::RunWithRatios(argc, argv,
                                    {{"WalkWithMoveNext/100000", "ReadByIndex/100000", 3},
                                     {"WalkFilteredWithMoveNext/100000", "ReadByIndex/100000", 3},
                                     {"WalkWithMoveNext/100000", "WalkWithMoveNext/10000", 12},
                                     {"FilterTwoConditions", "HandWrittenLoop", 0},
                                     {"LookupThroughExecute", "LookupPreparedSqlite", 1.3}});
}
